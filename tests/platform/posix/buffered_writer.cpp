// Writes numbered lines without end through a 30,000-byte buffer of its own,
// each statement checked: a write of many pages to a reader that may stall.
// 30,000 is no multiple of a page, so a write into a pipe can fill it midway.
#include "rt/frame.h"
#include "rt/text_stream.h"

namespace {
uint8_t out_buf[30000];
}

int main() {
    rt_start();
    rt_stack_check(0);
    text_set_buffer(ConsoleOut, out_buf, sizeof out_buf);
    static const uint8_t line[] = {5, 'l', 'i', 'n', 'e', ' '};
    for (int32_t i = 1;; ++i) {
        text_write_str(ConsoleOut, line, 0);
        text_write_int(ConsoleOut, i, 6);
        text_write_ln(ConsoleOut);
        rt_io_check();
    }
}
