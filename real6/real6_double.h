// Six-byte reals to and from IEEE double, for programs of their own (reading
// and writing old data files, printing with the C library). Header only: no
// source of the library includes it, so the library itself stays free of
// floating point; a double is only passed in and out, and the work is done on
// its bits in integer arithmetic.
#pragma once

#include <bit>
#include <cstdint>
#include <limits>

#include "real6/real6.h"

static_assert(std::numeric_limits<double>::is_iec559, "double must be IEEE binary64");

namespace real6_detail {

// The bits of a Real6 result from the bits of a double: rounded to 40
// significant bits, a tie to even; overflow_outcome for a NaN, an infinity and
// a magnitude that rounds above the largest Real6; 0 for one that rounds below
// 2^-128, subnormals and both zeros included.
constexpr Outcome bits_of_double(uint64_t d) {
    const uint64_t sign = d >> 16 & sign_mask;
    // 1.f * 2^(field - 1023) = 1.f * 2^(E - 129): E = field - 894. The 52
    // fraction bits keep their top 39; the 13 below decide the rounding:
    // adding 0xFFF and the kept part's lowest bit carries into bit 13 exactly
    // above half, and at half when that bit is 1. Done on the magnitude whole,
    // a carry out of the 39 bits leaves them 0 and adds one to the field.
    const uint64_t magnitude = d & ~(uint64_t{1} << 63);
    const uint64_t rounded = (magnitude + 0xFFF + (magnitude >> 13 & 1)) >> 13;
    const int32_t e = static_cast<int32_t>(rounded >> 39) - 894;
    // Infinities and NaNs (field 0x7FF) land above 255 too, and zeros and
    // subnormals (field 0) below 1.
    if (static_cast<uint32_t>(e - 1) < 255)
        return sign | (rounded & (implied_bit - 1)) << 8 | static_cast<uint64_t>(e);
    return e > 255 ? overflow_outcome : 0;
}

} // namespace real6_detail

// The exact value of x; a zero gives +0.0.
constexpr double real6_to_double(Real6 x) {
    using namespace real6_detail;
    const uint64_t bits = bits_of(x);
    if (exponent_of(bits) == 0) return 0.0;
    const uint64_t d = (bits & sign_mask) << 16 | uint64_t(exponent_of(bits) + 894) << 52 |
                       (bits >> 8 & (implied_bit - 1)) << 13;
    return std::bit_cast<double>(d);
}

// v rounded to nearest, a tie to even. overflow is set, and the value is
// unspecified, for a NaN, an infinity and a magnitude that rounds above the
// largest Real6; one that rounds below 2^-128 (-0.0 too) gives six zero bytes.
constexpr Real6Result real6_from_double(double v) {
    using namespace real6_detail;
    return result_of(bits_of_double(std::bit_cast<uint64_t>(v)));
}
