// Square root by Newton's iteration on the Real6 operations themselves.
#include "real6/real6.h"
#include "rt/frame.h"

namespace {

using real6_detail::exponent_of;

// a positive: y := (a / y + y) / 2 from an estimate with a's significand and
// half its exponent, until a step falls 20 binary orders below the estimate.
// For every positive a the overflow flags stay clear, so they are not looked at.
Real6 newton_root(Real6 a) {
    Real6 y = a;
    y.bytes[0] = static_cast<uint8_t>(128 + ((exponent_of(a) - 128) >> 1)); // floor division
    const int threshold = exponent_of(y) - 20;
    for (;;) {
        Real6 u = real6_add(real6_div(a, y).value, y).value;
        --u.bytes[0]; // halved: u is about twice a root, far above the smallest value
        const Real6 step = real6_sub(u, y).value;
        y = u;
        if (exponent_of(step) < threshold) return y; // a zero step has exponent byte 0
    }
}

} // namespace

RT_ENTRY Real6 real6_sqrt(Real6 a) {
    if (exponent_of(a) == 0) return a;
    if (real6_detail::is_negative(a)) rt_error_at(rt_err_invalid_float_op, RT_RETURN_POINT());
    return newton_root(a);
}
