// Opening and closing a bound stream.
#include "rt/frame.h"
#include "rt/text_stream.h"

namespace {

// Calls an operation slot; a failure replaces io_result.
uint16_t call(TextStreamOp op, TextStream& f) {
    if (op == nullptr) return 0;
    uint16_t r = op(f);
    if (r != 0) io_result = r;
    return r;
}

void open_as(TextStream& f, uint16_t requested) {
    if (f.mode == text_mode_input || f.mode == text_mode_output) {
        text_close(f);
    } else if (f.mode != text_mode_closed) {
        io_result = rt_err_not_assigned;
        return;
    }
    f.mode = requested;
    f.buf_pos = 0;
    f.buf_end = 0;
    if (call(f.open_fn, f) != 0) f.mode = text_mode_closed;
}

} // namespace

void text_open_read(TextStream& f) {
    open_as(f, text_mode_input);
}
void text_open_write(TextStream& f) {
    open_as(f, text_mode_output);
}
void text_open_append(TextStream& f) {
    open_as(f, text_mode_inout);
}

uint16_t text_close(TextStream& f) {
    uint16_t failed = 0;
    if (f.mode == text_mode_output) {
        failed = call(f.io_fn, f); // the waiting bytes; a failure does not stop the close
    } else if (f.mode != text_mode_input) {
        io_result = rt_err_not_open;
        return rt_err_not_open;
    }
    if (uint16_t r = call(f.close_fn, f); r != 0) failed = r;
    f.mode = text_mode_closed;
    return failed;
}
