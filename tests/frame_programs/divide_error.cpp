// Divides by the number it reads; 0 traps.
#include "rt/frame.h"
#include "rt/text_stream.h"

int16_t q;

// Turning off the sanitizer's zero check here leaves a zero divisor to the division itself.
__attribute__((noinline, no_sanitize("integer-divide-by-zero"))) int16_t divide(int16_t a,
                                                                                int16_t b) {
    return static_cast<int16_t>(a / b);
}

int main() {
    rt_start();
    rt_stack_check(0);
    // The cast keeps the low 16 bits, so 65536 also becomes 0 and traps.
    int16_t d = static_cast<int16_t>(text_read_int(ConsoleIn));
    text_read_ln(ConsoleIn);
    rt_io_check();
    q = divide(100, d);
    text_write_int(ConsoleOut, q, 0);
    text_write_ln(ConsoleOut);
    rt_io_check();
    rt_halt(0);
}
