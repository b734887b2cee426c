// Putting bytes into an output stream's buffer; a full buffer goes out in one
// write of buf_size bytes.
#include "rt/frame.h"
#include "rt/text_stream.h"

namespace {

// bytes == nullptr puts blanks.
bool put(TextStream& f, const uint8_t* bytes, uint16_t count) {
    if (io_result != 0) return false;
    if (f.mode != text_mode_output) {
        io_result = rt_err_not_output;
        return false;
    }
    while (count > 0) {
        uint16_t room = static_cast<uint16_t>(f.buf_size - f.buf_pos);
        uint16_t n = count < room ? count : room;
        uint8_t* to = f.buffer + f.buf_pos;
        if (bytes != nullptr) {
            for (uint16_t i = 0; i < n; ++i)
                to[i] = bytes[i];
            bytes += n;
        } else {
            for (uint16_t i = 0; i < n; ++i)
                to[i] = ' ';
        }
        f.buf_pos = static_cast<uint16_t>(f.buf_pos + n);
        count = static_cast<uint16_t>(count - n);
        if (f.buf_pos == f.buf_size) {
            // A failed write does not stop the loop: the bytes are lost.
            uint16_t r = f.io_fn != nullptr ? f.io_fn(f) : (f.buf_pos = 0, 0);
            if (r != 0) io_result = r;
        }
    }
    return true;
}

} // namespace

bool text_put_spaces(TextStream& f, uint16_t count) {
    return put(f, nullptr, count);
}
bool text_put_chars(TextStream& f, const uint8_t* bytes, uint16_t count) {
    return put(f, bytes, count);
}
