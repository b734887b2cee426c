// Square root by Newton's iteration, computed on the significands.
#include "real6/detail/real6_root.h"
#include "real6/real6.h"
#include "rt/frame.h"

namespace {

using namespace real6_detail;

// a positive: the iteration from the estimate with a's significand and half
// its exponent. The result is at the first estimate's exponent byte, or one
// above it when it has 41 bits in units of that byte.
uint64_t root_bits(uint64_t x) {
    const int32_t e0 = 128 + ((exponent_of(x) - 128) >> 1); // floor division
    const int r = exponent_of(x) & 1;
    const uint64_t ma = significand_of(x);
    const uint64_t y = root_units(ma, r);
    const int up = static_cast<int>(y >> 40);
    return pack(0, e0 + up, y >> up);
}

} // namespace

// Both entries report a negative operand at their caller, the program.
RT_ENTRY uint64_t real6_detail::sqrt_bits(uint64_t bits) {
    if (exponent_of(bits) == 0) return bits;
    if ((bits & sign_mask) != 0) rt_error_at(rt_err_invalid_float_op, RT_RETURN_POINT());
    return root_bits(bits);
}

RT_ENTRY Real6(real6_sqrt)(Real6 a) {
    const uint64_t bits = bits_of(a);
    if (exponent_of(bits) == 0) return a;
    if ((bits & sign_mask) != 0) rt_error_at(rt_err_invalid_float_op, RT_RETURN_POINT());
    return real6_of_bits(root_bits(bits));
}
