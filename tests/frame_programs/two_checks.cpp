// Fails at one of two call sites, chosen by the number it reads: 1 fails at the
// first, anything else at the second. Each site must report its own location.
#include "rt/frame.h"
#include "rt/text_stream.h"

int main() {
    rt_start();
    rt_stack_check(0);
    int32_t which = text_read_int(ConsoleIn);
    text_read_ln(ConsoleIn);
    rt_io_check();
    if (which == 1) rt_run_error(7);
    io_result = 8;
    rt_io_check();
    rt_halt(0);
}
