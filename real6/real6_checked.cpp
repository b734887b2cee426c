// The checked arithmetic entries: the reporting forms, with a failure turned
// into a run-time error at the program's call.
#include "real6/real6.h"
#include "rt/frame.h"

namespace {

// The value of r, or run-time error 205 at `return_point` when r overflowed.
Real6 value_or_overflow_error(Real6Result r, const void* return_point) {
    if (r.overflow) rt_error_at(rt_err_float_overflow, return_point);
    return r.value;
}

} // namespace

RT_ENTRY Real6 real6_add_checked(Real6 a, Real6 b) {
    return value_or_overflow_error(real6_add(a, b), RT_RETURN_POINT());
}

RT_ENTRY Real6 real6_sub_checked(Real6 a, Real6 b) {
    return value_or_overflow_error(real6_sub(a, b), RT_RETURN_POINT());
}

RT_ENTRY Real6 real6_mul_checked(Real6 a, Real6 b) {
    return value_or_overflow_error(real6_mul(a, b), RT_RETURN_POINT());
}

// The divisor is tested first: a zero divisor is error 200 whatever the dividend.
RT_ENTRY Real6 real6_div_checked(Real6 a, Real6 b) {
    if (real6_detail::exponent_of(b) == 0) rt_error_at(rt_err_division_by_zero, RT_RETURN_POINT());
    return value_or_overflow_error(real6_div(a, b), RT_RETURN_POINT());
}
