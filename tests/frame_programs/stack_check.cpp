// Asks the stack check for as many bytes as the number it reads.
#include "rt/frame.h"
#include "rt/text_stream.h"

int main() {
    rt_start();
    rt_stack_check(0);
    int32_t n = text_read_int(ConsoleIn);
    text_read_ln(ConsoleIn);
    rt_io_check();
    rt_stack_check(static_cast<uint16_t>(n));
    rt_halt(0);
}
