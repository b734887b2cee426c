// The read engine shared by every read operation.
//
// A consumer is a small state machine with
//     bool consume(const uint8_t* bytes, uint16_t n, uint16_t& used);
// It is handed the unread bytes of the buffer (n > 0), consumes `used` of them
// from the front and returns true when it is done, or false when it consumed
// all n and continues in the state it reached once more bytes arrive.
#pragma once

#include <cstdint>

#include "rt/frame.h"
#include "rt/text_stream.h"

// Runs `consumer` over the stream, filling the buffer as needed. Returns false
// when it did not run (a pending failure, or a stream not open for input). The
// end of data, or a failed fill, just ends the scan.
template <class Consumer>
bool text_scan(TextStream& f, Consumer& consumer) {
    if (io_result != 0) return false;
    if (f.mode != text_mode_input) {
        io_result = rt_err_not_input;
        return false;
    }
    for (;;) {
        if (f.buf_pos == f.buf_end) {
            if (f.io_fn != nullptr) {
                uint16_t r = f.io_fn(f);
                if (r != 0) io_result = r;
            }
            if (f.buf_pos == f.buf_end) return true;
        }
        uint16_t used = 0;
        bool done = consumer.consume(f.buffer + f.buf_pos,
                                     static_cast<uint16_t>(f.buf_end - f.buf_pos), used);
        f.buf_pos = static_cast<uint16_t>(f.buf_pos + used);
        if (done) return true;
    }
}

constexpr uint8_t text_cr = 0x0D;
constexpr uint8_t text_lf = 0x0A;
constexpr uint8_t text_eof = 0x1A; // Ctrl-Z: the end of the data
