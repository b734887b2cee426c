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

#include "real6/detail/real6_wide.h"

namespace real6_detail {

// s in [2^40, 2^42), the exact sum of a quotient and an estimate: s rounded
// to 40 significant bits as the Real6 addition rounds (nearest, a tie up),
// then halved. In [2^39, 2^41), and even when at least 2^40.
constexpr uint64_t half_rounded_sum(uint64_t s) {
    const uint64_t h = s >> 41; // s has 42 bits: round at bit 1, not bit 0
    return ((s + 1 + h) >> 1) & ~h;
}

// The first pass: the quotient of a and the first estimate is exactly 2^r at
// the exponent byte e0 + 1, 2^(40 + r) units. No division is needed.
constexpr uint64_t root_first_pass(uint64_t ma, int r) {
    return half_rounded_sum((uint64_t{1} << (40 + r)) + ma);
}

// A later pass on the estimate y in [2^39, 2^41) units. The Real6 quotient of
// the significands is floor(ma * 2^41 / m) in [2^40, 2^42), rounded to 40
// significant bits. Whether it has 42 bits (ma >= m) is known before it
// arrives, and with it the quotient's exponent byte and its place in units.
constexpr uint64_t root_pass(uint64_t ma, int r, uint64_t y) {
    const int s = static_cast<int>(y >> 40); // y is at e0 + 1
    const uint64_t m = y >> s;
    const uint64_t g = ma >= m ? 1 : 0; // the quotient has 42 bits
    // Rounded at bit 1 + g, the quotient is its significand times 2^(1 + g);
    // in units that significand counts 2^(r - s + g), so the rounded quotient
    // moves right by 1 + s - r.
    const uint64_t rounded = (quotient42(ma, m) + 1 + g) & ~(1 + 2 * g);
    return half_rounded_sum((rounded >> (1 + s - r)) + y);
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
// the first for which the next pass moves less than 2^19 units. `guess`
// passes run without a test between them, so that the loop's end does not wait
// for the divisions; then the passes' stop tests confirm the count, and when
// they do not, the iteration runs again, one test per pass.
constexpr uint64_t root_estimate(uint64_t ma, int r, int guess) {
    uint64_t y = ma;
    uint64_t u = root_first_pass(ma, r);
    bool stopped_early = false;
    for (int pass = 1; pass < guess; ++pass) {
        stopped_early |= root_settled(u, y);
        y = u;
        u = root_pass(ma, r, y);
    }
    if (stopped_early) [[unlikely]] {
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
