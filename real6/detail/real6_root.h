// The square root's Newton iteration, y := (a / y + y) / 2 rounded as the
// Real6 division and addition round it, computed exactly on integers. Plain
// integer functions on significands, independent of Real6.
//
// Let a have the significand ma and the exponent byte 128 + 2k + r (r = 0 or
// 1); the first estimate has ma and the exponent byte e0 = 128 + k. Every
// value below is an integer count of the unit 2^(e0 - 168), the last place of
// a significand at e0. In these units a is ma * 2^(40 + r) units squared, and
// nothing depends on k.
//
// The first estimate is ma itself. After the first pass every estimate and
// every quotient lies in [2/3, 1.6) * 2^40 units, that is at the exponent
// byte e0 or e0 + 1: a value y in [2^39, 2^41) units is the significand y at
// e0, or y / 2 at e0 + 1 (y even). The first pass gives (2^(40 + r) + ma) / 2,
// in [0.75, 1] * 2^40 for r = 0 and [1.25, 1.5] * 2^40 for r = 1; from there
// the estimates fall toward the root, which lies in [2^39.5, 2^40.5), and the
// quotients rise toward it. So the sum of a quotient and an estimate is exact
// before its one rounding, and so is the difference of two estimates.
#pragma once

#include <cstdint>
#include <type_traits>

#include "real6/detail/real6_wide.h"

namespace real6_detail {

// d in [2^40, 2^42), a value in half units: rounded to 40 significant bits
// as the Real6 operations round (nearest, a tie up), in units. That is at
// bit 1 for 41 bits and bit 2 for 42. In [2^39, 2^41), and even when at
// least 2^40.
constexpr uint64_t rounded_half_units(uint64_t d) {
    const uint64_t h = d >> 41;
    return ((d + 1 + h) >> 1) & ~h;
}

// ma in [2^39, 2^40), y in [2^39, 2^41): floor(ma * 2^(41 + r) / y), below
// 2^43. In two 64-bit divisions: ma * 2^20 (below 2^60) gives the high
// quotient bits and a remainder below y; that remainder times 2^(21 + r)
// (below 2^63) the low 21 + r bits.
constexpr uint64_t root_quotient_portable(uint64_t ma, int r, uint64_t y) {
    const uint64_t n = ma << 20;
    const uint64_t high = n / y;
    const uint64_t rest = n - high * y;
    return high << (21 + r) | (rest << (21 + r)) / y;
}

#if defined(REAL6_HAVE_DIVQ)
// root_quotient_portable by one hardware 128/64 division. The high word of
// the dividend is below y, so the quotient fits 64 bits.
constexpr uint64_t root_quotient_divq(uint64_t ma, int r, uint64_t y) {
    if (std::is_constant_evaluated()) return root_quotient_portable(ma, r, y);
    uint64_t q;
    uint64_t rest;
    asm("divq %4" : "=a"(q), "=d"(rest) : "a"(ma << (41 + r)), "d"(ma >> (23 - r)), "rm"(y) : "cc");
    return q;
}
#endif

constexpr uint64_t root_quotient(uint64_t ma, int r, uint64_t y) {
#if defined(REAL6_HAVE_DIVQ) && !defined(CONSOLE_RT_PORTABLE_ARITH)
    return root_quotient_divq(ma, r, y);
#else
    return root_quotient_portable(ma, r, y);
#endif
}

// The first pass: the quotient of a and the first estimate is exactly 2^r at
// the exponent byte e0 + 1, 2^(40 + r) units, and their sum, in half units
// of the halved sum, is rounded as any sum. No division is needed.
constexpr uint64_t root_first_pass(uint64_t ma, int r) {
    return rounded_half_units((uint64_t{1} << (40 + r)) + ma);
}

// A later pass on the estimate y in [2^39, 2^41) units. The quotient a / y is
// root_quotient in half units, and rounding it there is the Real6 division's
// rounding: that truncates at 42 significant bits and rounds to 40 from the
// top 41 alone. Whether it has 42 bits (a / y >= 2^40, ma * 2^r >= y) is
// known before it arrives. The exact sum with y, counted in half units of its
// half, is rounded the same way; it is formed here in half units itself, z =
// 2 * (q + y), and rounded from there.
constexpr uint64_t root_pass(uint64_t ma, int r, uint64_t y) {
    const uint64_t h = (ma << r) >= y ? 1 : 0;
    const uint64_t z = ((root_quotient(ma, r, y) + 1 + h) & ~(1 + 2 * h)) + 2 * y;
    const uint64_t k = z >> 42; // the sum has 42 bits
    return ((z + 2 + 2 * k) >> 2) & ~k;
}

// The stop test on consecutive estimates: the Real6 difference u - y, exact
// and a whole number of units, has an exponent byte below e0 - 20 exactly
// when it is below 2^19 units in magnitude (a zero difference included).
constexpr bool root_settled(uint64_t u, uint64_t y) {
    constexpr uint64_t bound = uint64_t{1} << 19;
    return u - y + (bound - 1) < 2 * bound - 1; // -2^19 < u - y < 2^19, modulo 2^64
}

// How many passes the iteration takes for ma and r, found once with the
// iteration itself: for r = 1 always five; for r = 0 fewer the closer ma is to
// 2^40, since the first estimate then is the closer to the root. Only a guess:
// root_estimate checks it.
constexpr int root_passes_guess(uint64_t ma, int r) {
    if (r != 0) return 5;
    return 5 - (ma >= 0x89458F8101) - (ma >= 0xEA1B8E0FF0) - (ma >= 0xFF80100100) -
           (ma >= 0xFFFFF00002);
}

// The last estimate of the iteration for ma in [2^39, 2^40) and r, in units:
// the first u whose step from the estimate before is settled.
//
// `guess` passes run without a test between them, so that the loop's end does
// not wait for the divisions. Then two tests confirm the count, because a
// settled pass is followed by settled ones: each pass gives u = (y + a / y) / 2
// within 2 units, so u - R = (y - R)^2 / (2y) within 2 units, R the root, and
// u - y = -(y - R)(y + R) / (2y) within 2 units. A step below 2^19 units thus
// leaves y within 2^20 + 4 of R, the next estimate within 4 of R (y >= 2^39)
// and the next step below 8 units. So when pass `guess` is settled and the one
// before it is not, `guess` is the count; when the one before is settled too,
// the iteration runs again from the start, and when pass `guess` is not
// settled, on from there, one test a pass.
constexpr uint64_t root_estimate(uint64_t ma, int r, int guess) {
    uint64_t before = 0; // the estimate before y
    uint64_t y = ma;
    uint64_t u = root_first_pass(ma, r);
    for (int pass = 1; pass < guess; ++pass) {
        before = y;
        y = u;
        u = root_pass(ma, r, y);
    }
    if (guess >= 2 && root_settled(y, before)) [[unlikely]] {
        y = ma;
        u = root_first_pass(ma, r);
    }
    while (!root_settled(u, y))
        [[unlikely]] {
            y = u;
            u = root_pass(ma, r, y);
        }
    return u;
}

} // namespace real6_detail
