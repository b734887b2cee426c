// The 48-bit working window: a 40-bit significand over a guard byte. The
// primitives here are plain integer functions, independent of Real6.
#pragma once

#include <bit>
#include <cstdint>

namespace real6_detail {

// A window is normalised when this bit is set; every sum stays below 2 * window_top.
inline constexpr uint64_t window_top = uint64_t{1} << 47;
inline constexpr uint64_t window_limit = uint64_t{1} << 48;

// w in [1, 2^48): how far w must move left to set bit 47 (0 to 47).
constexpr int leading_zeros48(uint64_t w) {
    return std::countl_zero(w) - 16;
}

// The rounded window and its exponent.
struct Rounded {
    uint64_t window;
    int32_t exponent;
};

// w normalised: adds half a unit to the guard byte (nearest, a tie away from
// zero); a carry out of bit 47 gives 2^47 and e + 1. Only the guard byte
// counts: whatever was dropped below it before plays no part.
constexpr Rounded round_window(uint64_t w, int32_t e) {
    w += 0x80;
    if (w >= window_limit) return {window_top, e + 1};
    return {w, e};
}

} // namespace real6_detail
