// Multiplication and division on the bits of two Real6 values. Included
// through real6/real6.h.
//
// Each has two forms. The portable one takes the steps one by one: the wide
// product or quotient in 32- and 64-bit steps, normalise_once, round_pack.
// The fast one, where the compiler offers a 128-bit type, shortens the path
// from an operand's bits to the result's: the first operand enters the
// product as its window in two steps, and round_pack_once does the
// normalisation, the rounding and the exponent's range test on one sum.
// Defining CONSOLE_RT_PORTABLE_ARITH makes the portable forms the ones used;
// the fast forms stay defined, so that a test can compare the two.
#pragma once

#include <cstdint>
#include <type_traits>

#include "real6/detail/real6_fields.h"
#include "real6/detail/real6_wide.h"
#include "real6/detail/real6_window.h"

namespace real6_detail {

// x = w + 0x80 + (e - 1) * 2^47 for a normalised window w at exponent e: the
// rounded window's pack. The implied bit (bit 47 of w + 0x80) adds the one
// back and a rounding carry (w + 0x80 reaching 2^48, its significand bits
// then all 0, as round_window makes them) adds one more, so x / 2^47 is the
// rounded exponent and bits 8-46 of x the stored bits: round_window and
// pack_window in one, with no separate carry step.
constexpr Outcome pack_rounded_sum(uint64_t sign, uint64_t x) {
    return pack_window(sign, {x, static_cast<Exponent>(static_cast<int64_t>(x) >> 47)});
}

// w normalised at exponent e: round_pack through pack_rounded_sum.
constexpr Outcome round_pack_normalised(uint64_t sign, Exponent e, uint64_t w) {
    return pack_rounded_sum(sign, (static_cast<uint64_t>(e - 1) << 47) + (w + 0x80));
}

// t in [2^46, 2^48) at exponent e, as a product of windows leaves it:
// normalise_once and round_pack through pack_rounded_sum. The window w is t,
// or t one place left when bit 47 of t is clear, a select rather than a shift
// by a computed count; its exponent less one is e - 1 or e - 2, that is e - 2
// plus bit 47 of t, added at bit 47 as it stands.
constexpr Outcome round_pack_once(uint64_t sign, Exponent e, uint64_t t) {
    const uint64_t top = t & window_top;
    const uint64_t w = top != 0 ? t : t << 1;
    return pack_rounded_sum(sign, (static_cast<uint64_t>(e - 2) << 47) + top + (w + 0x80));
}

// a * b on their bits: the top 48 bits of the product of the two windows, the
// bits below them dropped. A zero operand gives zero.
constexpr Outcome mul_bits_portable(uint64_t a, uint64_t b) {
    if (exponent_of(a) == 0 || exponent_of(b) == 0) return 0;
    const Exponent e = exponent_word_of(a) + exponent_word_of(b) - 128;
    const uint64_t w = product_top48_portable(significand_of(a), significand_of(b));
    return round_pack((a ^ b) & sign_mask, normalise_once(w, e));
}

// a / b on their bits, b not zero: 42 quotient bits of the significands as the
// window's top. A zero dividend gives zero.
constexpr Outcome div_bits_portable(uint64_t a, uint64_t b) {
    if (exponent_of(a) == 0) return 0;
    const Exponent e = exponent_word_of(a) - exponent_word_of(b) + 129;
    const uint64_t w = quotient42_portable(significand_of(a), significand_of(b)) << 6;
    return round_pack((a ^ b) & sign_mask, normalise_once(w, e));
}

#if defined(REAL6_HAVE_INT128)
// mul_bits_portable on a 128-bit product and round_pack_once. a's window is
// its bits with the exponent byte cleared and bit 47 set (the implied bit
// over the sign), two steps; b's significand takes the wider move to bit 63.
constexpr Outcome mul_bits_fast(uint64_t a, uint64_t b) {
    if (exponent_of(a) == 0 || exponent_of(b) == 0) return 0;
    const Exponent e = exponent_word_of(a) + exponent_word_of(b) - 128;
    const uint64_t t = product_top48_of_window(window_of(a), significand_of(b));
    return round_pack_once((a ^ b) & sign_mask, e, t);
}

// quotient42 of a's significand and mb, a given as its bits. With the
// hardware division the dividend ma * 2^41 comes from them in two steps a
// word: the high word is a's bits 31-47 with bit 16 set (the implied bit over
// the sign), the low word a's bits 8-30 at bit 41.
constexpr uint64_t quotient42_of_bits(uint64_t a, uint64_t mb) {
#if defined(REAL6_HAVE_DIVQ)
    if (!std::is_constant_evaluated())
        return divide_128_by_64(a >> 31 | uint64_t{1} << 16, a << 33 & ~((uint64_t{1} << 41) - 1),
                                mb);
#endif
    return quotient42(significand_of(a), mb);
}

// div_bits_portable on the fast quotient42, normalised and rounded in fewer
// steps after the division. The quotient's bit 41 is set exactly when
// ma >= mb, so its move to the window (6 places, or 7 with the exponent one
// lower) is known from the operands while the division runs.
constexpr Outcome div_bits_fast(uint64_t a, uint64_t b) {
    if (exponent_of(a) == 0) return 0;
    const uint64_t mb = significand_of(b);
    const auto below = static_cast<Exponent>(significand_of(a) < mb);
    const Exponent e = exponent_word_of(a) - exponent_word_of(b) + 129 - below;
    const uint64_t q = quotient42_of_bits(a, mb);
    return round_pack_normalised((a ^ b) & sign_mask, e, q << (6 + below));
}
#endif

#if defined(REAL6_HAVE_INT128) && !defined(CONSOLE_RT_PORTABLE_ARITH)
constexpr Outcome mul_bits(uint64_t a, uint64_t b) {
    return mul_bits_fast(a, b);
}
constexpr Outcome div_bits(uint64_t a, uint64_t b) {
    return div_bits_fast(a, b);
}
#else
constexpr Outcome mul_bits(uint64_t a, uint64_t b) {
    return mul_bits_portable(a, b);
}
constexpr Outcome div_bits(uint64_t a, uint64_t b) {
    return div_bits_portable(a, b);
}
#endif

} // namespace real6_detail
