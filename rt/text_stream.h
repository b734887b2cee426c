// Buffered text streams over platform handles, and the statement operations
// built on them.
//
// Failures are never returned: an operation stores its code in io_result and
// every read and write does nothing while io_result is nonzero. The program
// calls rt_io_check after each statement.
#pragma once

#include <cstdint>

struct TextStream;

// An operation slot: takes the stream, returns 0 or an error code.
using TextStreamOp = uint16_t (*)(TextStream&);

enum : uint16_t {
    text_mode_closed = 0xD7B0,
    text_mode_input = 0xD7B1,
    text_mode_output = 0xD7B2,
    text_mode_inout = 0xD7B3,
};

constexpr uint16_t text_buffer_size = 128;
constexpr uint16_t text_name_size = 80;

struct TextStream {
    uint16_t handle;
    uint16_t mode;
    uint16_t buf_size;
    // 1 when text_bind had to cut the name: opening the stream then fails.
    uint16_t name_cut;
    uint16_t buf_pos; // input: next unread byte; output: bytes waiting
    uint16_t buf_end; // input: bytes the last fill delivered; 0 on output
    uint8_t* buffer;  // points at inline_buffer once bound
    TextStreamOp open_fn;
    TextStreamOp io_fn;
    TextStreamOp flush_fn;
    TextStreamOp close_fn;
    uint8_t user_data[16];
    char name[text_name_size]; // NUL-terminated; empty is the standard handle
    uint8_t inline_buffer[text_buffer_size];
};

// The two console streams of every program.
extern TextStream ConsoleIn;
extern TextStream ConsoleOut;

// Binding and opening. `name` is a length-prefixed string (byte 0 the length).
// A name longer than text_name_size - 1 bytes is cut, and opening the stream
// then fails with 3 (path not found) rather than touch another file.
void text_bind(TextStream& f, const uint8_t* name);
void text_open_read(TextStream& f);
void text_open_write(TextStream& f);
void text_open_append(TextStream& f);
// Writes the waiting output and closes the stream; returns the code that it
// stored in io_result, 0 when it stored none.
uint16_t text_close(TextStream& f);

// Gives the stream a buffer of the caller's own, `size` bytes, in place of
// its 128-byte one, so that each fill or write moves up to `size` bytes; a
// null buffer or a size of 0 gives it back its own. The buffer must outlive
// the stream's use of it; text_bind gives the stream its own again. Output
// waiting in the old buffer is written first (a failure goes to io_result, as
// any write's). On input the unread bytes move to the new buffer; when they do
// not fit, nothing changes and the result is false.
bool text_set_buffer(TextStream& f, uint8_t* buffer, uint16_t size);

// The operation slots that text_handle_open fills in.
uint16_t text_handle_open(TextStream& f);
uint16_t text_handle_fill(TextStream& f);
uint16_t text_handle_write(TextStream& f);
uint16_t text_handle_write_device(TextStream& f);
uint16_t text_handle_close(TextStream& f);
void text_append_seek(TextStream& f);

// Putting bytes into an output stream; each reports whether it ran.
bool text_put_spaces(TextStream& f, uint16_t count);
bool text_put_chars(TextStream& f, const uint8_t* bytes, uint16_t count);

// Statement operations. `s` is a length-prefixed string.
void text_write_str(TextStream& f, const uint8_t* s, int16_t width);
void text_write_int(TextStream& f, int32_t value, int16_t width);
void text_write_end(TextStream& f);
void text_write_ln(TextStream& f);
int32_t text_read_int(TextStream& f);
void text_read_ln(TextStream& f);

// Collects the next token, at most `capacity` bytes, into `out`; returns its
// length (0 when there is none or the scan did not run).
uint16_t text_read_token(TextStream& f, uint8_t* out, uint16_t capacity);

// Token capacities of the two read operations.
constexpr uint16_t text_int_token_capacity = 32;
constexpr uint16_t text_real_token_capacity = 64;
