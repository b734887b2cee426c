// The write operations of a statement and the two statement ends.
#include "rt/frame.h"
#include "rt/int_text.h"
#include "rt/text_stream.h"

namespace {

// Right-aligned in `width`: blanks first, never cut.
void write_field(TextStream& f, const uint8_t* bytes, uint16_t length, int16_t width) {
    // Signed 32-bit arithmetic lets the pad go negative when the text is wider than the field;
    // length 3 in width 5 gives 2 blanks.
    int32_t pad = int32_t{width} - length;
    if (pad > 0) text_put_spaces(f, static_cast<uint16_t>(pad));
    if (length != 0) text_put_chars(f, bytes, length);
}

// Calls the slot without a null test, so callers check flush_fn first.
void flush(TextStream& f) {
    uint16_t r = f.flush_fn(f);
    if (r != 0) io_result = r;
}

} // namespace

void text_write_str(TextStream& f, const uint8_t* s, int16_t width) {
    write_field(f, s + 1, s[0], width);
}

void text_write_int(TextStream& f, int32_t value, int16_t width) {
    uint8_t text[text_int_text_max];
    write_field(f, text, text_format_int(value, text), width);
}

// On a file flush_fn is null, so the bytes stay buffered.
void text_write_end(TextStream& f) {
    if (f.flush_fn != nullptr && io_result == 0) flush(f);
}

void text_write_ln(TextStream& f) {
    static constexpr uint8_t crlf[2] = {0x0D, 0x0A};
    // text_put_chars returns true even when a write failed inside it, so this flush can still run
    // then.
    if (text_put_chars(f, crlf, 2) && f.flush_fn != nullptr) flush(f);
}
