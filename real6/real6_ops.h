// Definitions of the constexpr Real6 operations declared in real6/real6.h.
// Each unpacks its operands, works on a 48-bit window and ends in round_pack.
#pragma once

#include <bit>
#include <cstdint>

#include "real6/detail/real6_add_mags.h"
#include "real6/detail/real6_fields.h"
#include "real6/detail/real6_wide.h"
#include "real6/detail/real6_window.h"

constexpr Real6 real6_from_int(int32_t v) {
    using namespace real6_detail;
    if (v == 0) return real6_zero;
    uint32_t magnitude = v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
    const int k = std::countl_zero(magnitude);
    magnitude <<= k;
    return pack(v < 0, 160 - k, uint64_t{magnitude} << 8);
}

constexpr Real6Order real6_compare(Real6 a, Real6 b) {
    using namespace real6_detail;
    const bool negative = is_negative(a);
    if (negative != is_negative(b)) return negative ? Real6Order::less : Real6Order::greater;
    // Magnitudes: exponent byte first; two zeros are equal whatever else they hold.
    int order = 0;
    if (exponent_of(a) != exponent_of(b)) {
        order = exponent_of(a) < exponent_of(b) ? -1 : 1;
    } else if (exponent_of(a) != 0) {
        const uint64_t ma = significand_of(a);
        const uint64_t mb = significand_of(b);
        order = ma == mb ? 0 : (ma < mb ? -1 : 1);
    }
    if (negative) order = -order;
    return static_cast<Real6Order>(order);
}

constexpr Real6Result real6_add(Real6 a, Real6 b) {
    using namespace real6_detail;
    if (exponent_of(b) == 0) return {a, false};
    if (exponent_of(a) == 0) return {b, false};
    // p has the smaller exponent byte; on a draw p is a.
    const bool a_smaller = exponent_of(a) <= exponent_of(b);
    const Real6 p = a_smaller ? a : b;
    const Real6 q = a_smaller ? b : a;
    const int d = exponent_of(q) - exponent_of(p);
    if (d >= 41) return {q, false};
    const uint64_t wq = significand_of(q) << 8;
    const uint64_t wp = (significand_of(p) << 8) >> d;
    if (is_negative(p) == is_negative(q))
        return add_windows(is_negative(p), exponent_of(q), wp, wq);
    return subtract_windows(is_negative(p), exponent_of(q), wp, wq);
}

constexpr Real6Result real6_sub(Real6 a, Real6 b) {
    return real6_add(a, real6_detail::with_sign_flipped(b));
}

constexpr Real6Result real6_mul(Real6 a, Real6 b) {
    using namespace real6_detail;
    if (exponent_of(a) == 0 || exponent_of(b) == 0) return {real6_zero, false};
    const bool negative = is_negative(a) != is_negative(b);
    const int32_t e = int32_t{exponent_of(a)} + exponent_of(b) - 128;
    return normalise_round_pack(negative, e, product_top48(significand_of(a), significand_of(b)));
}

constexpr Real6Result real6_div(Real6 a, Real6 b) {
    using namespace real6_detail;
    if (exponent_of(a) == 0) return {real6_zero, false};
    const bool negative = is_negative(a) != is_negative(b);
    const int32_t e = int32_t{exponent_of(a)} - exponent_of(b) + 129;
    const uint64_t w = quotient42(significand_of(a), significand_of(b)) << 6;
    return normalise_round_pack(negative, e, w);
}
