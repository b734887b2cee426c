// The 48-bit working window: a 40-bit significand over a guard byte. The
// primitives here are plain integer functions, independent of Real6; they are
// branch-free, since operand data decides every one of their cases.
#pragma once

#include <cstdint>

namespace real6_detail {

// A window is normalised when this bit is set and it is below window_limit.
inline constexpr uint64_t window_top = uint64_t{1} << 47;
inline constexpr uint64_t window_limit = uint64_t{1} << 48;

// A window and its exponent.
struct Window {
    uint64_t w;
    int32_t e;
};

// w in [1, 2^49): w moved until bit 47 is its top bit, e changed by as many
// places. Moving left brings in zeros; moving right (from [2^48, 2^49)) drops
// the lowest bit.
constexpr Window normalise(uint64_t w, int32_t e) {
    const int k = __builtin_clzll(w) - 15; // 0 to 48: top bit to bit 48, then one back
    return {(w << k) >> 1, e + 1 - k};
}

// w in [2^46, 2^48), as a product or quotient leaves it: one place left (a 0
// entering) when bit 47 is clear.
constexpr Window normalise_once(uint64_t w, int32_t e) {
    const int s = static_cast<int>(w >> 47) ^ 1;
    return {w << s, e - s};
}

// w normalised: adds half a unit to the guard byte (nearest, a tie away from
// zero). A carry out of bit 47 leaves [2^48, 2^48 + 128), which moved right
// once is 2^47 above the guard byte, with e + 1. Only the guard byte counts:
// what was dropped below it before plays no part.
constexpr Window round_window(uint64_t w, int32_t e) {
    w += 0x80;
    const int carry = static_cast<int>(w >> 48);
    return {w >> carry, e + carry};
}

} // namespace real6_detail
