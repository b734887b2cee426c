// The checked arithmetic entries: the reporting forms, with a failure turned
// into a run-time error at the program's call. Each is there twice: on the
// operands' bits, which the macros of real6/real6_ops.h call, and as the
// function, which (real6_add_checked)(a, b) and a pointer to it call. Both
// take the return point of their own call, the program's.
#include "real6/real6.h"
#include "rt/frame.h"

namespace {

using namespace real6_detail;

// The bits of the value of o, or run-time error 205 at `return_point` when o
// overflowed.
uint64_t value_or_overflow_error(Outcome o, const void* return_point) {
    if ((o & overflow_outcome) != 0) rt_error_at(rt_err_float_overflow, return_point);
    return o;
}

uint64_t sum_or_error(uint64_t a, uint64_t b, const void* return_point) {
    return value_or_overflow_error(add_bits(a, b), return_point);
}

uint64_t difference_or_error(uint64_t a, uint64_t b, const void* return_point) {
    return value_or_overflow_error(add_bits(a, b ^ sign_mask), return_point);
}

uint64_t product_or_error(uint64_t a, uint64_t b, const void* return_point) {
    return value_or_overflow_error(mul_bits(a, b), return_point);
}

// A zero divisor is error 200 whatever the dividend.
uint64_t quotient_or_error(uint64_t a, uint64_t b, const void* return_point) {
    if (exponent_of(b) == 0) rt_error_at(rt_err_division_by_zero, return_point);
    return value_or_overflow_error(div_bits(a, b), return_point);
}

} // namespace

RT_ENTRY uint64_t real6_detail::add_checked_bits(OperandBits operands) {
    return sum_or_error(operands.a, operands.b, RT_RETURN_POINT());
}

RT_ENTRY uint64_t real6_detail::sub_checked_bits(OperandBits operands) {
    return difference_or_error(operands.a, operands.b, RT_RETURN_POINT());
}

RT_ENTRY uint64_t real6_detail::mul_checked_bits(OperandBits operands) {
    return product_or_error(operands.a, operands.b, RT_RETURN_POINT());
}

RT_ENTRY uint64_t real6_detail::div_checked_bits(OperandBits operands) {
    return quotient_or_error(operands.a, operands.b, RT_RETURN_POINT());
}

RT_ENTRY Real6(real6_add_checked)(Real6 a, Real6 b) {
    return real6_of_bits(sum_or_error(bits_of(a), bits_of(b), RT_RETURN_POINT()));
}

RT_ENTRY Real6(real6_sub_checked)(Real6 a, Real6 b) {
    return real6_of_bits(difference_or_error(bits_of(a), bits_of(b), RT_RETURN_POINT()));
}

RT_ENTRY Real6(real6_mul_checked)(Real6 a, Real6 b) {
    return real6_of_bits(product_or_error(bits_of(a), bits_of(b), RT_RETURN_POINT()));
}

RT_ENTRY Real6(real6_div_checked)(Real6 a, Real6 b) {
    return real6_of_bits(quotient_or_error(bits_of(a), bits_of(b), RT_RETURN_POINT()));
}
