// Addition on the bits of two Real6 values. Included through real6/real6.h.
#pragma once

#include <cstdint>

#include "real6/detail/real6_fields.h"
#include "real6/detail/real6_window.h"

namespace real6_detail {

// a + b on their bits. A zero operand gives the other unchanged; so does a
// smaller operand 41 or more binary orders below the larger one, q.
//
// Both signs alike: w = wq + wp, possibly carrying into bit 48. Different signs:
// w = wq - wp, negative only when the exponents are equal and p is the larger
// magnitude, and then its sign is the result's. The bits shifted out of wp are
// lost before either: a difference does not borrow from them.
constexpr Outcome add_bits(uint64_t a, uint64_t b) {
    if (exponent_of(b) == 0) return a;
    if (exponent_of(a) == 0) return b;
    // p has the smaller exponent byte; on a draw p is a.
    const bool a_smaller = exponent_of(a) <= exponent_of(b);
    const uint64_t p = a_smaller ? a : b;
    const uint64_t q = a_smaller ? b : a;
    const int d = exponent_of(q) - exponent_of(p);
    if (d >= 41) return q;
    const uint64_t wp = window_of(p) >> d;
    const uint64_t subtract = 0 - ((p ^ q) >> 47); // all ones for different signs
    int64_t w = static_cast<int64_t>(window_of(q) + ((wp ^ subtract) - subtract));
    const uint64_t negative = static_cast<uint64_t>(w >> 63); // all ones when w < 0
    w = (w ^ static_cast<int64_t>(negative)) - static_cast<int64_t>(negative);
    if (w == 0) return 0;
    const uint64_t sign = (q & sign_mask) ^ (negative & sign_mask);
    return normalise_round_pack(sign, exponent_of(q), static_cast<uint64_t>(w));
}

// a + b for two positive values: add_bits without the sign cases, so that a
// carry out of bit 47 is the only normalising there is.
constexpr Outcome add_positive_bits(uint64_t a, uint64_t b) {
    const bool a_smaller = exponent_of(a) <= exponent_of(b);
    const uint64_t p = a_smaller ? a : b;
    const uint64_t q = a_smaller ? b : a;
    const int d = exponent_of(q) - exponent_of(p);
    if (d >= 41) return q;
    const uint64_t w = window_of(q) + (window_of(p) >> d);
    const int carry = static_cast<int>(w >> 48);
    return round_pack(0, {w >> carry, exponent_of(q) + carry});
}

} // namespace real6_detail
