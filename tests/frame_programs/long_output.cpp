// Writes as many numbered lines as the number it reads, one statement each,
// each checked: output long enough to fill many buffers.
#include "rt/frame.h"
#include "rt/text_stream.h"

int main() {
    rt_start();
    rt_stack_check(0);
    int32_t lines = text_read_int(ConsoleIn);
    text_read_ln(ConsoleIn);
    rt_io_check();
    static const uint8_t line[] = {5, 'l', 'i', 'n', 'e', ' '};
    for (int32_t i = 1; i <= lines; ++i) {
        text_write_str(ConsoleOut, line, 0);
        text_write_int(ConsoleOut, i, 6);
        text_write_ln(ConsoleOut);
        rt_io_check();
    }
    rt_halt(0);
}
