// Writes a text that waits in ConsoleOut's buffer, then divides the first
// number it reads by the second, in 32 bits: a zero divisor traps, and so
// does the one quotient that does not fit, -2147483648 / -1.
#include "rt/frame.h"
#include "rt/short_string.h"
#include "rt/text_stream.h"

constexpr auto held = cp866<5>("held ");

int32_t q;

__attribute__((noinline)) int32_t divide(int32_t a, int32_t b) {
    return a / b;
}

int main() {
    rt_start();
    rt_stack_check(0);
    int32_t a = text_read_int(ConsoleIn);
    int32_t b = text_read_int(ConsoleIn);
    text_read_ln(ConsoleIn);
    rt_io_check();
    text_write_str(ConsoleOut, held, 0);
    q = divide(a, b);
    text_write_int(ConsoleOut, q, 0);
    text_write_ln(ConsoleOut);
    rt_io_check();
    rt_halt(0);
}
