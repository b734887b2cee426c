// Addition on the bits of two Real6 values. Included through real6/real6.h.
#pragma once

#include <cstdint>

#include "real6/detail/real6_fields.h"
#include "real6/detail/real6_window.h"

namespace real6_detail {

// p, q nonzero with different signs, q's exponent byte d = 0 or 1 above p's:
// q + p, where the difference may cancel any number of leading bits. With
// d = 0 it is negative when p is the larger magnitude, and then p's sign is
// the result's.
constexpr Outcome cancelling_sum_bits(uint64_t p, uint64_t q, int d) {
    int64_t w = static_cast<int64_t>(window_of(q) - (window_of(p) >> d));
    const uint64_t negative = static_cast<uint64_t>(w >> 63); // all ones when w < 0
    w = (w ^ static_cast<int64_t>(negative)) - static_cast<int64_t>(negative);
    if (w == 0) return 0;
    const uint64_t sign = (q & sign_mask) ^ (negative & sign_mask);
    return normalise_round_pack(sign, exponent_word_of(q), static_cast<uint64_t>(w));
}

// a + b on their bits. A zero operand gives the other unchanged; so does a
// smaller operand 41 or more binary orders below the larger one, q.
//
// Both signs alike: w = wq + wp, possibly carrying into bit 48. Different signs:
// w = wq - wp. The bits shifted out of wp are lost before either: a difference
// does not borrow from them. Only a difference of windows at most one place
// apart can fall more than one place below bit 47; cancelling_sum_bits takes
// those. Which operand is p and whether it is in reach are masks, not
// branches: operand data decides them.
//
// Always inline: clang 14 at -O2 otherwise calls it out of line from a
// program's loop, record and all, where g++ inlines it.
[[gnu::always_inline]] constexpr Outcome add_bits(uint64_t a, uint64_t b) {
    if (exponent_of(b) == 0) return a;
    if (exponent_of(a) == 0) return b;
    // p has the smaller exponent byte; on a draw p is a.
    const int64_t distance = int64_t{exponent_word_of(b)} - int64_t{exponent_word_of(a)};
    const uint64_t b_smaller = static_cast<uint64_t>(distance >> 63);
    const uint64_t differ = a ^ b;
    const uint64_t p = a ^ (differ & b_smaller);
    const uint64_t q = b ^ (differ & b_smaller);
    const uint64_t d = (static_cast<uint64_t>(distance) ^ b_smaller) - b_smaller;
    const uint64_t subtract = differ >> 47; // 1 for different signs
    // Different signs and d <= 1, as one test: alike signs add 2 to d. Written
    // as two, the compiler may test the signs first, where random operands
    // mispredict half of the time.
    if (d + ((subtract ^ 1) << 1) <= 1) [[unlikely]]
        return cancelling_sum_bits(p, q, static_cast<int>(d));
    // Out of reach, wp shifts out whole: w is wq.
    const uint64_t wp = window_of(p) >> (d < 41 ? d : 63);
    // A difference lies in [2^46, 2^48) and a sum in [2^47, 2^49): a difference
    // doubled is in the sum's range, and the bit that normalise_carry may then
    // drop is the 0 that doubling brought in.
    const uint64_t w = window_of(q) + ((wp ^ (0 - subtract)) + subtract);
    const auto s = static_cast<Exponent>(subtract);
    return round_pack(q & sign_mask, normalise_carry(w << s, exponent_word_of(q) - s));
}

} // namespace real6_detail
