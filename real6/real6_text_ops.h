// Powers of ten for the reading of real numbers: the table of every fourth
// power, multiplication by ten and scaling by a power of ten. Included through
// real6/real6_text.h, after the declarations.
#pragma once

#include <cstdint>

#include "real6/detail/real6_fields.h"
#include "real6/detail/real6_mul_div.h"
#include "real6/detail/real6_window.h"
#include "real6/real6.h"

// Entry k is the Real6 nearest to 10^(4k). Up to 10^16 the power has at most 40
// significant bits and is exact; from 10^20 on it is rounded, and none of the
// roundings is a tie.
inline constexpr Real6 real6_pow10_table[10] = {
    {{0x81, 0x00, 0x00, 0x00, 0x00, 0x00}}, // 10^0
    {{0x8E, 0x00, 0x00, 0x00, 0x40, 0x1C}}, // 10^4
    {{0x9B, 0x00, 0x00, 0x20, 0xBC, 0x3E}}, // 10^8
    {{0xA8, 0x00, 0x10, 0xA5, 0xD4, 0x68}}, // 10^12
    {{0xB6, 0x04, 0xBF, 0xC9, 0x1B, 0x0E}}, // 10^16
    {{0xC3, 0xAC, 0xC5, 0xEB, 0x78, 0x2D}}, // 10^20, rounded down
    {{0xD0, 0xCD, 0xCE, 0x1B, 0xC2, 0x53}}, // 10^24, rounded up
    {{0xDE, 0xF9, 0x78, 0x39, 0x3F, 0x01}}, // 10^28, rounded up
    {{0xEB, 0x2B, 0xA8, 0xAD, 0xC5, 0x1D}}, // 10^32, rounded down
    {{0xF8, 0xC9, 0x7B, 0xCE, 0x97, 0x40}}, // 10^36, rounded down
};

// The largest scale real6_scale10 takes either way: 10^38 still is a Real6.
inline constexpr int32_t real6_scale10_limit = 38;

namespace real6_detail {

// x non-negative and not zero, held as its window (guard byte 0) and exponent
// byte: 10x rounded, held the same way. An exponent above 255 is overflow.
// 10x = 8 * (5/4 of the significand). The window M * 256 has zeros in its low
// bits, so neither the quarter added nor the bit that normalising may shift
// out loses anything: only the rounding step is inexact.
constexpr Window mul10_window(Window x) {
    const Window n = normalise_carry(x.w + (x.w >> 2), x.e + 3);
    return round_window(n.w, n.e);
}

} // namespace real6_detail

constexpr Real6Result real6_mul10(Real6 x) {
    using namespace real6_detail;
    const uint64_t bits = bits_of(x);
    if (exponent_of(bits) == 0) return result_of(bits);
    return result_of(pack_window(0, mul10_window({window_of(bits), exponent_of(bits)})));
}

namespace real6_detail {

// 10^n for n from 0 to 38 as real6_scale10 forms it: entry n / 4 of the table,
// then n mod 4 multiplications by ten, each rounded (10^38 is 10^36 times ten
// twice). None of them overflows. Built once, at compile time, so that a scale
// costs one lookup.
struct Powers10 {
    Real6 p[real6_scale10_limit + 1];
};
constexpr Powers10 make_powers10() {
    Powers10 t{};
    for (int32_t n = 0; n <= real6_scale10_limit; ++n) {
        Real6 p = real6_pow10_table[n / 4];
        for (int32_t i = 0; i < n % 4; ++i)
            p = real6_mul10(p).value;
        t.p[n] = p;
    }
    return t;
}
inline constexpr Powers10 powers10 = make_powers10();

// real6_scale10 on bits, its failure as overflow.
constexpr Outcome scale10_bits(uint64_t x, int32_t t) {
    if (t < -real6_scale10_limit || t > real6_scale10_limit) return overflow_outcome;
    // x * 1 is x exactly, zero included.
    if (t == 0) return x;
    return t > 0 ? mul_bits(x, bits_of(powers10.p[t])) : div_bits(x, bits_of(powers10.p[-t]));
}

} // namespace real6_detail

constexpr Real6Scale real6_scale10(Real6 x, int32_t t) {
    const Real6Result r =
        real6_detail::result_of(real6_detail::scale10_bits(real6_detail::bits_of(x), t));
    return {r.value, r.overflow};
}
