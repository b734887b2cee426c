// Multiplication and division on the bits of two Real6 values. Included
// through real6/real6.h.
#pragma once

#include <cstdint>

#include "real6/detail/real6_fields.h"
#include "real6/detail/real6_wide.h"
#include "real6/detail/real6_window.h"

namespace real6_detail {

// a * b on their bits: the top 48 bits of the product of the two windows, the
// bits below them dropped. A zero operand gives zero.
constexpr Outcome mul_bits(uint64_t a, uint64_t b) {
    if (exponent_of(a) == 0 || exponent_of(b) == 0) return 0;
    const Exponent e = exponent_word_of(a) + exponent_word_of(b) - 128;
    const uint64_t w = product_top48(significand_of(a), significand_of(b));
    return round_pack((a ^ b) & sign_mask, normalise_once(w, e));
}

// a / b on their bits, b not zero: 42 quotient bits of the significands as the
// window's top. A zero dividend gives zero.
constexpr Outcome div_bits(uint64_t a, uint64_t b) {
    if (exponent_of(a) == 0) return 0;
    const Exponent e = exponent_word_of(a) - exponent_word_of(b) + 129;
    const uint64_t w = quotient42(significand_of(a), significand_of(b)) << 6;
    return round_pack((a ^ b) & sign_mask, normalise_once(w, e));
}

} // namespace real6_detail
