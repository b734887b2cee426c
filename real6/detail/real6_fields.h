// Unpacking a Real6 into its fields and the one pack that every rounding
// operation ends in. Included through real6/real6.h, after Real6 is defined.
#pragma once

#include <cstdint>

#include "real6/detail/real6_window.h"

namespace real6_detail {

inline constexpr uint64_t implied_bit = uint64_t{1} << 39;
inline constexpr uint8_t sign_bit = 0x80;

constexpr uint8_t exponent_of(Real6 x) {
    return x.bytes[0];
}
constexpr bool is_negative(Real6 x) {
    return (x.bytes[5] & sign_bit) != 0;
}

// The 40-bit significand with its implied bit 39 set, whatever the exponent byte.
constexpr uint64_t significand_of(Real6 x) {
    return uint64_t{x.bytes[1]} | uint64_t{x.bytes[2]} << 8 | uint64_t{x.bytes[3]} << 16 |
           uint64_t{x.bytes[4]} << 24 | uint64_t{x.bytes[5] & 0x7Fu} << 32 | implied_bit;
}

constexpr Real6 with_sign_flipped(Real6 x) {
    x.bytes[5] ^= sign_bit;
    return x;
}

inline constexpr Real6 real6_zero{};

// e in [1, 255], m in [2^39, 2^40): the Real6 of sign, exponent byte e and significand m.
constexpr Real6 pack(bool negative, int32_t e, uint64_t m) {
    return Real6{{static_cast<uint8_t>(e), static_cast<uint8_t>(m), static_cast<uint8_t>(m >> 8),
                  static_cast<uint8_t>(m >> 16), static_cast<uint8_t>(m >> 24),
                  static_cast<uint8_t>(((m >> 32) & 0x7F) | (negative ? sign_bit : 0))}};
}

// w normalised, e any: rounds w and packs it. Below exponent byte 1 the result
// is zero (never an error); at 256 and above it is overflow, value zero.
constexpr Real6Result round_pack(bool negative, int32_t e, uint64_t w) {
    const Rounded r = round_window(w, e);
    if (r.exponent <= 0) return {real6_zero, false};
    if (r.exponent >= 256) return {real6_zero, true};
    return {pack(negative, r.exponent, r.window >> 8), false};
}

// w in [2^46, 2^48), as a product or quotient leaves it: one shift left when
// bit 47 is clear (a 0 enters at the bottom), then round_pack.
constexpr Real6Result normalise_round_pack(bool negative, int32_t e, uint64_t w) {
    if (w < window_top) return round_pack(negative, e - 1, w << 1);
    return round_pack(negative, e, w);
}

} // namespace real6_detail
