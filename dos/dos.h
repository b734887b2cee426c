// The DOS services that the run-time needs, as plain functions: the whole
// contract between console_rt and a platform layer.
//
// console_rt is compiled against this header alone. An executable links one
// implementation of it: a platform layer (dos/posix, dos/win32, dos/int21,
// dos/wasi) or the test double in tests/support. Every service that can fail
// returns a DOS error number, 0 for success; counts come back through
// reference arguments. dos/README.md says how a layer is laid out.
//
// Start: dos_init is the layer's one start, and only a first call does
// anything. rt_start calls it before any other service, and every service
// that needs the start (dos_set_vectors in every layer, and what else the
// layer needs it for) calls it itself, so that a program that calls the
// services directly, without rt_start, need not. What the process had that
// the vectors change (POSIX: the signal actions and mask; DOS: the interrupt
// vectors) is saved at the first dos_set_vectors, not at dos_init, and put
// back when the vectors are emptied: a program's own changes made before its
// first dos_set_vectors are what it gets back.
//
// Handles: 0 to 2 are standard input, output and error; 3 and 4 are kept for
// the system's other standard handles and are never handed out; a handle that
// dos_open or dos_create gives is never below dos_first_file_handle. The
// run-time never closes a handle below it.
//
// Breaks: the break vector is called only inside a request that waits, at a
// safe point of it: a read or a write of a terminal, console, pipe, socket or
// FIFO, and the open of a FIFO. A read takes a break before it hands over any
// byte (the read then starts again if the vector returns); a write takes one
// before it hands over any byte or while it cannot go on, and otherwise after
// every byte it was given has gone (the write is complete if the vector
// returns). A request on a regular file never
// waits, so it never takes one. Without a break vector a break has the
// system's default effect, the end of the process.
//
// Device failures: a request during which a device fails (a read or write
// fault, no room on a device or pipe, a pipe whose reader has gone)
// calls the critical-error vector with its function number and the device
// error, and fails with the code the vector returns; with no vector installed
// it fails with dos_err_general_failure.
#pragma once

#include <cstdint>

using DosHandle = uint16_t;

// The lowest handle of a named file: below it are the standard handles.
constexpr DosHandle dos_first_file_handle = 5;

// DOS function numbers, as the critical-error handler is told them.
enum : uint8_t {
    dos_fn_create = 0x3C,
    dos_fn_open = 0x3D,
    dos_fn_close = 0x3E,
    dos_fn_read = 0x3F,
    dos_fn_write = 0x40,
    dos_fn_seek = 0x42,
    dos_fn_ioctl = 0x44,
};

// The first function number whose failure can carry an extended error
// number; the handler answers dos_err_not_extended for one below it.
constexpr uint8_t dos_fn_first_extended = 0x39;

// DOS error numbers that the platform layer reports.
enum : uint16_t {
    dos_err_invalid_function = 1,
    dos_err_file_not_found = 2,
    dos_err_path_not_found = 3,
    dos_err_too_many_open_files = 4,
    dos_err_access_denied = 5,
    dos_err_invalid_handle = 6,
    dos_err_general_failure = 31, // also the fallback for anything unlisted
    // The critical-error handler's answer for a request below
    // dos_fn_first_extended, which has no extended error number to give.
    dos_err_not_extended = 0xFFFF,
};

// Device error numbers handed to the critical-error handler.
enum : uint16_t {
    dos_device_write_fault = 10,
    dos_device_read_fault = 11,
};

enum : uint8_t { dos_access_read = 0, dos_access_write = 1, dos_access_read_write = 2 };
enum : uint8_t { dos_seek_set = 0, dos_seek_cur = 1, dos_seek_end = 2 };

// The layer's start (see above): whatever it must set up before the first
// request, once; a second call does nothing.
void dos_init();

// 3Fh: read up to n bytes; got = 0 means end of data. On a terminal a typed
// line arrives ending in CR LF (where the system ends it in LF alone the CR is
// put in), never more than n bytes per call: an LF that does not fit comes
// alone with the next read. Once a read of a standard handle on a terminal
// has given got = 0 (end of data typed at the start of a line: Ctrl-D, or
// Ctrl-Z on a Windows console), that handle stays at its end, as a file does:
// every later read gives got = 0 without asking the terminal again. n = 0
// reads nothing: it gives 0, or the failure that a read of the handle would
// have where the layer can tell it without waiting (a handle not open, or
// open for writing only).
uint16_t dos_read(DosHandle h, uint8_t* buf, uint16_t n, uint16_t& got);

// 40h: write n bytes, any n up to 65,535; written < n is a short write (a full
// disk). n = 0 writes nothing. On a file it cuts the file at the current
// position, the one dos_seek gives, or fails where the system refuses to cut
// that handle; on anything else it gives 0, or the failure that a write of
// the handle would have where the layer can tell it without writing (a handle
// not open, or open for reading only). A handle opened for appending (POSIX
// O_APPEND) is cut too, and its writes, which land at the end whatever the
// position, then follow the cut. Its position is where its last write or seek
// left it, 0 when just opened (the shell's >> seeks nowhere): seek before
// cutting it.
uint16_t dos_write(DosHandle h, const uint8_t* buf, uint16_t n, uint16_t& written);

// 4400h: is the handle a character device?
uint16_t dos_is_device(DosHandle h, bool& device);

// Named files, on handles from dos_first_file_handle up.
uint16_t dos_close(DosHandle h);                                   // 3Eh
uint16_t dos_open(const char* name, uint8_t access, DosHandle& h); // 3Dh
uint16_t dos_create(const char* name, DosHandle& h);               // 3Ch, normal attributes

// 42h: move to `offset` from the start, the current position or the end, and
// give the new position. Positions are exact: a layer whose files are smaller
// (DOS: below 4 GiB) fails with dos_err_invalid_function for a position beyond
// its range rather than wrap, as every layer does for one before the start.
uint16_t dos_seek(DosHandle h, int64_t offset, uint8_t whence, uint64_t& pos);

// 06h: one byte to standard output, no break check, errors dropped; on an
// output left non-blocking it waits until the byte can go.
void dos_direct_out(uint8_t ch);

// 4Ch: end the process. Every way out of a run ends here; nothing of the
// layer's that would outlive the process stays behind (DOS's interrupt
// vectors, a console's code pages). Over POSIX and WASI what the program's
// own C stdio still buffers is written first, after the run-time's output;
// not after a break, SIGTERM or SIGHUP (the break vector was called and did
// not return): the run ended because it waited, perhaps on that very output.
[[noreturn]] void dos_exit(uint8_t code);

// The four event vectors (35h reads them, 25h sets them). An empty entry is the
// system's default behaviour. dos_get_vectors gives what dos_set_vectors last
// installed, all empty before.
struct DosVectors {
    // The divide-error trap; fault_point is the faulting instruction. Never returns.
    void (*divide_error)(const void* fault_point);
    // The break key, taken where the contract above says. If it returns, the
    // interrupted request carries on. Over POSIX a SIGTERM or SIGHUP is taken
    // here too, once; the process then dies of that signal in dos_exit.
    void (*break_key)();
    // A device failed during request `function`; the request fails with the code
    // this returns.
    uint16_t (*critical_error)(uint8_t function, uint16_t device_error);
    // A call through the overlay manager's interrupt. Never returns.
    void (*overlay_trap)(const void* return_point);
};

void dos_get_vectors(DosVectors& out);
void dos_set_vectors(const DosVectors& v);

// Where the program image starts in memory: code locations are measured from here.
uintptr_t dos_image_base();
