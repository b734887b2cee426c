// Square root by Newton's iteration on the Real6 operations themselves.
#include "real6/real6.h"
#include "rt/frame.h"

namespace {

using namespace real6_detail;

// a positive: y := (a / y + y) / 2 from an estimate with a's significand and
// half its exponent, until a step falls 20 binary orders below the estimate.
// The operations work on bits throughout; for every positive a their overflow
// flags stay clear, so they are not looked at.
Real6 newton_root(Real6 a) {
    constexpr uint64_t value_bits = (uint64_t{1} << 48) - 1;
    const uint64_t x = bits_of(a);
    const int32_t e0 = 128 + ((exponent_of(x) - 128) >> 1); // floor division
    uint64_t y = (x & ~uint64_t{0xFF}) | static_cast<uint64_t>(e0);
    const int32_t threshold = e0 - 20;
    for (;;) {
        // Halved by one off the exponent byte: u is about twice a root, far
        // above the smallest value.
        const uint64_t u = (add_positive_bits(div_bits(x, y) & value_bits, y) & value_bits) - 1;
        const uint64_t step = add_bits(u, y ^ sign_mask);
        y = u;
        if (exponent_of(step) < threshold) return real6_of_bits(y); // a zero step too
    }
}

} // namespace

RT_ENTRY Real6 real6_sqrt(Real6 a) {
    if (exponent_of(a) == 0) return a;
    if (is_negative(a)) rt_error_at(rt_err_invalid_float_op, RT_RETURN_POINT());
    return newton_root(a);
}
