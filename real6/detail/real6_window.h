// The 48-bit working window: a 40-bit significand over a guard byte. The
// primitives here are plain integer functions, independent of Real6; they are
// branch-free, since operand data decides every one of their cases.
#pragma once

#include <bit>
#include <cstdint>

namespace real6_detail {

// A window is normalised when this bit is set and it is below window_limit.
inline constexpr uint64_t window_top = uint64_t{1} << 47;
inline constexpr uint64_t window_limit = uint64_t{1} << 48;

// The bits of a normalised window below its top bit and above its guard byte:
// the significand bits that a Real6 stores, in place.
inline constexpr uint64_t stored_bits = window_top - 0x100;

// Exponents in the working arithmetic: a signed machine word, so that a
// 64-bit target widens nothing on the way to a 64-bit pack and a 32-bit one
// does no 64-bit arithmetic on them. Every exponent here lies within a few
// hundred of 0.
using Exponent = std::intptr_t;

// A window and its exponent.
struct Window {
    uint64_t w;
    Exponent e;
};

// w in [1, 2^49): w moved until bit 47 is its top bit, e changed by as many
// places. Moving left brings in zeros; moving right (from [2^48, 2^49)) drops
// the lowest bit.
constexpr Window normalise(uint64_t w, Exponent e) {
    const Exponent k = std::countl_zero(w) - 15; // 0 to 48: top bit to bit 48, then one back
    return {(w << k) >> 1, e + 1 - k};
}

// w in [2^47, 2^49), as a sum leaves it: one place right (its lowest bit
// dropped) when it carried into bit 48.
constexpr Window normalise_carry(uint64_t w, Exponent e) {
    const auto carry = static_cast<Exponent>(w >> 48);
    return {w >> carry, e + carry};
}

// w in [2^46, 2^48), as a product, a quotient or a difference of windows at
// least two places apart leaves it: one place left (a 0 entering) when bit 47
// is clear.
constexpr Window normalise_once(uint64_t w, Exponent e) {
    const auto s = static_cast<Exponent>(w >> 47) ^ 1;
    return {w << s, e - s};
}

// w normalised: adds half a unit to the guard byte (nearest, a tie away from
// zero) and drops the guard byte. A carry out of bit 47 leaves [2^48, 2^48 +
// 128), whose significand bits are all 0: the window is then 2^47, with e + 1.
// Only the guard byte counts: what was dropped below it before plays no part.
constexpr Window round_window(uint64_t w, Exponent e) {
    w += 0x80;
    return {(w & stored_bits) | window_top, e + static_cast<Exponent>(w >> 48)};
}

// wq a window at exponent e with guard byte 0, wp a window (or 0) at an
// exponent d >= 0 places below: their sum, normalised, the bits of wp shifted
// out below bit 0 lost. Past d = 40 wp only ever reaches the guard byte, where
// rounding cannot carry out of it, so the rounded sum is wq there.
constexpr Window add_below(uint64_t wq, Exponent e, uint64_t wp, Exponent d) {
    return normalise_carry(wq + (wp >> (d < 63 ? d : 63)), e);
}

} // namespace real6_detail
