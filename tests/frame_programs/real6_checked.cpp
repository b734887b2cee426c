// Ends in the run-time error of one checked Real6 operation, chosen by the
// number it reads (anything else passes and prints an exponent byte), or of
// the read itself when it is no number. The operands are read from volatile
// bytes, so nothing is decided at compile time. The read statement and cases
// 11 to 14 make their call at the end of a function of their own (in tail
// position, where the optimiser would make it a jump): each failure must still
// be reported at that call, not at the call of the function.
#include "real6/real6.h"
#include "rt/frame.h"
#include "rt/text_stream.h"

namespace {

volatile uint8_t largest_bytes[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F};
volatile int32_t two_int = 2;

Real6 largest() {
    Real6 x;
    for (int i = 0; i < 6; ++i)
        x.bytes[i] = largest_bytes[i];
    return x;
}

} // namespace

[[gnu::noinline]] void ask(int32_t& n) {
    n = text_read_int(ConsoleIn);
    text_read_ln(ConsoleIn);
    rt_io_check();
}

[[gnu::noinline]] Real6 tail_add(Real6 a, Real6 b) {
    return real6_add_checked(a, b);
}

[[gnu::noinline]] Real6 tail_add_call(Real6 a, Real6 b) {
    return (real6_add_checked)(a, b);
}

[[gnu::noinline]] Real6 tail_root(Real6 x) {
    return real6_sqrt(x);
}

[[gnu::noinline]] Real6 tail_root_call(Real6 x) {
    return (real6_sqrt)(x);
}

int main() {
    rt_start();
    rt_stack_check(0);
    int32_t which = 0;
    ask(which);
    const Real6 two = real6_from_int(two_int);
    const Real6 zero = real6_from_int(two_int - 2);
    const Real6 minus_one = real6_from_int(1 - two_int);
    const Real6 minus_largest = real6_sub(zero, largest()).value;
    Real6 r;
    switch (which) {
    case 1:
        r = real6_add_checked(largest(), largest());
        break;
    case 2:
        r = real6_sub_checked(largest(), minus_largest);
        break;
    case 3:
        r = real6_mul_checked(largest(), two);
        break;
    case 4:
        r = real6_div_checked(largest(), real6_div(two, real6_from_int(4)).value);
        break;
    case 5:
        r = real6_div_checked(two, zero);
        break;
    case 6:
        r = real6_div_checked(zero, zero);
        break;
    case 7:
        r = real6_sqrt(minus_one);
        break;
    case 8:
        r = (real6_sqrt)(minus_one);
        break;
    case 9:
        r = (real6_add_checked)(largest(), largest());
        break;
    case 10:
        r = (real6_div_checked)(two, zero);
        break;
    case 11:
        r = tail_add(largest(), largest());
        break;
    case 12:
        r = tail_add_call(largest(), largest());
        break;
    case 13:
        r = tail_root(minus_one);
        break;
    case 14:
        r = tail_root_call(minus_one);
        break;
    default:
        r = real6_mul_checked(two, two);
        break;
    }
    text_write_int(ConsoleOut, r.bytes[0], 0);
    text_write_ln(ConsoleOut);
    rt_io_check();
    rt_halt(0);
}
