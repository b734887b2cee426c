/*
 * Puts a stream into its closed starting state and copies in its name; only the open slot is set,
 * because opening fills in the others.
 */
#include "rt/text_stream.h"

void text_bind(TextStream& f, const uint8_t* name) {
    f.handle = 0;
    f.mode = text_mode_closed;
    f.buf_size = text_buffer_size;
    f.name_cut = 0;
    f.buf_pos = 0;
    f.buf_end = 0;
    f.buffer = f.inline_buffer;
    f.open_fn = text_handle_open;
    f.io_fn = nullptr;
    f.flush_fn = nullptr;
    f.close_fn = nullptr;
    for (auto& b : f.user_data)
        b = 0;
    unsigned length = name != nullptr ? name[0] : 0;
    unsigned n = 0;
    while (n < length && n < text_name_size - 1 && name[1 + n] != 0) {
        f.name[n] = static_cast<char>(name[1 + n]);
        ++n;
    }
    f.name[n] = 0;
    // Stopping at a NUL is no cut; 80 bytes without one keep 79 and set the mark.
    if (n < length && name[1 + n] != 0) f.name_cut = 1;
}
