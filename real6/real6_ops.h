// Definitions of the constexpr Real6 operations declared in real6/real6.h.
// Each unpacks its operands, works on a 48-bit window and ends in round_pack.
#pragma once

#include <bit>
#include <cstdint>

#include "real6/detail/real6_add.h"
#include "real6/detail/real6_fields.h"
#include "real6/detail/real6_mul_div.h"

constexpr Real6 real6_from_int(int32_t v) {
    using namespace real6_detail;
    uint64_t bits = 0;
    if (v != 0) {
        uint32_t magnitude = v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
        const int k = std::countl_zero(magnitude);
        magnitude <<= k;
        bits = pack(v < 0 ? sign_mask : 0, 160 - k, uint64_t{magnitude} << 8);
    }
    return real6_of_bits(bits);
}

constexpr Real6Order real6_compare(Real6 a, Real6 b) {
    using namespace real6_detail;
    const uint64_t x = bits_of(a);
    const uint64_t y = bits_of(b);
    const bool negative = (x & sign_mask) != 0;
    if (((x ^ y) & sign_mask) != 0) return negative ? Real6Order::less : Real6Order::greater;
    // Magnitudes: the exponent byte first, then bytes 5 down to 1; two zeros
    // are equal whatever else they hold.
    int order = 0;
    if (exponent_of(x) != exponent_of(y)) {
        order = exponent_of(x) < exponent_of(y) ? -1 : 1;
    } else if (exponent_of(x) != 0) {
        order = (x >> 8) == (y >> 8) ? 0 : ((x >> 8) < (y >> 8) ? -1 : 1);
    }
    return static_cast<Real6Order>(negative ? -order : order);
}

// Always inline, as add_bits is (real6/detail/real6_add.h): clang would
// otherwise call it out of line from a loop that sums.
[[gnu::always_inline]] constexpr Real6Result real6_add(Real6 a, Real6 b) {
    using namespace real6_detail;
    return result_of(add_bits(bits_of(a), bits_of(b)));
}

[[gnu::always_inline]] constexpr Real6Result real6_sub(Real6 a, Real6 b) {
    using namespace real6_detail;
    return result_of(add_bits(bits_of(a), bits_of(b) ^ sign_mask));
}

constexpr Real6Result real6_mul(Real6 a, Real6 b) {
    using namespace real6_detail;
    return result_of(mul_bits(bits_of(a), bits_of(b)));
}

constexpr Real6Result real6_div(Real6 a, Real6 b) {
    using namespace real6_detail;
    return result_of(div_bits(bits_of(a), bits_of(b)));
}

namespace real6_detail {
// real6_sqrt on the operand's bits.
RT_CALL_SITE uint64_t sqrt_bits(uint64_t bits);
} // namespace real6_detail

// real6_sqrt is also a macro, as a C library's getc is: a six-byte record
// passed by value is put together in memory by the caller and read back as
// one word, and that read waits until the stores have left for the cache,
// behind everything before them. The macro hands the out-of-line part a word
// made in registers instead, and its call is the program's own (its location
// the place in the program; rt_call_result keeps the call one, not a jump, at
// the end of a function too). (real6_sqrt)(x) calls the function. The macro
// takes what the function takes, a braced record too (whose commas would
// otherwise split it into several macro arguments), evaluates it once, and
// begins with a name, so that ::real6_sqrt(x) is a call as well.
#define real6_sqrt(...)                                                                            \
    real6_detail::real6_of_bits(                                                                   \
        ::rt_call_result(::real6_detail::sqrt_bits(::real6_detail::bits_of(__VA_ARGS__))))

namespace real6_detail {
// The two operands of a checked operation as words made in registers, taken
// as one argument so that the macros below can pass what a call of the
// function takes (braced records too) and evaluate each operand once, first
// to last.
struct OperandBits {
    uint64_t a, b;
    constexpr OperandBits(Real6 x, Real6 y) : a(bits_of(x)), b(bits_of(y)) {}
};
// The checked operations on the operands' bits: the bits of the result, or
// the run-time error at the call.
RT_CALL_SITE uint64_t add_checked_bits(OperandBits operands);
RT_CALL_SITE uint64_t sub_checked_bits(OperandBits operands);
RT_CALL_SITE uint64_t mul_checked_bits(OperandBits operands);
RT_CALL_SITE uint64_t div_checked_bits(OperandBits operands);
} // namespace real6_detail

// The checked operations are macros too, as real6_sqrt is and for the same
// reason: passed by value to an out-of-line function, the six-byte records
// are put together on the stack by the caller, a few bytes at a time, and
// read back as words, which waits for the stores. (real6_add_checked)(a, b)
// calls the function.
//
// So the five names are reserved: a call of one qualified with another
// namespace or made on an object, or a declaration with that name, meets the
// macro, and an alias or member of the name is spelled in parentheses
// (console_rt(3)). An expansion that began with the name itself would need a
// second declaration of it, an overload on the operands' bits, and then
// &real6_sqrt, or real6_sqrt handed to a template, would name an overload set
// and no longer compile without a target type.
#define real6_add_checked(...)                                                                     \
    real6_detail::real6_of_bits(::rt_call_result(::real6_detail::add_checked_bits({__VA_ARGS__})))
#define real6_sub_checked(...)                                                                     \
    real6_detail::real6_of_bits(::rt_call_result(::real6_detail::sub_checked_bits({__VA_ARGS__})))
#define real6_mul_checked(...)                                                                     \
    real6_detail::real6_of_bits(::rt_call_result(::real6_detail::mul_checked_bits({__VA_ARGS__})))
#define real6_div_checked(...)                                                                     \
    real6_detail::real6_of_bits(::rt_call_result(::real6_detail::div_checked_bits({__VA_ARGS__})))
