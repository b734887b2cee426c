// A buffer of the caller's own for a stream.
#include "rt/frame.h"
#include "rt/text_stream.h"

bool text_set_buffer(TextStream& f, uint8_t* buffer, uint16_t size) {
    if (buffer == nullptr || size == 0) {
        buffer = f.inline_buffer;
        size = text_buffer_size;
    }
    uint16_t unread = 0;
    if (f.mode == text_mode_input) {
        unread = static_cast<uint16_t>(f.buf_end - f.buf_pos);
        if (unread > size) return false;
        // Front to back: the new buffer may be the old one.
        for (uint16_t i = 0; i < unread; ++i)
            buffer[i] = f.buffer[f.buf_pos + i];
    } else if (f.mode == text_mode_output && f.buf_pos > 0 && f.io_fn != nullptr) {
        if (uint16_t r = f.io_fn(f); r != 0) io_result = r;
    }
    f.buffer = buffer;
    f.buf_size = size;
    f.buf_pos = 0;
    f.buf_end = unread;
    return true;
}
