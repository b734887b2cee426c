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
//
// Where a 128-bit type is at hand, root_units takes most roots from a close
// approximation of the root instead (root_direct, below), and runs the
// iteration only where its result depends on the path it takes, or where the
// approximation cannot tell.
#pragma once

#include <bit>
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

// The iteration's last estimate for ma and r, in units, by running it.
constexpr uint64_t root_iteration(uint64_t ma, int r) {
    return root_estimate(ma, r, root_passes_guess(ma, r));
}

#if defined(REAL6_HAVE_INT128)
// The root without the iteration, where the iteration's result is known from
// the root alone.
//
// Near the root the pass has a closed form. Take r = 0 and an estimate y, the
// quotient a / y and their halved sum all below 2^40 units, so in units of 1.
// With B = ma * 2^40 (a in units squared) and S = sqrt(B): the quotient is
// floor(B / y + 1/2), the sum with the integer y is floor(T + 1/2) for T =
// B / y + y, and the halved sum rounded is floor((floor(T + 1/2) + 1) / 2) =
// floor(T / 2 + 3/4). As T / 2 = S + (y - S)^2 / (2y), a pass is
//
//     y' = floor(S + 3/4 + (y - S)^2 / (2y)).
//
// For r = 1 the same holds in units of 2 once the estimate, the quotient and
// the sum are all at or above 2^40 units: with B = ma * 2^39 and y, y' counted
// in units of 2, and the stop test's bound 2^18 of them. The passes before the
// end need not be in either range; these statements are about the pass that
// the stop test accepts.
//
// Monotonicity. (y - S)^2 / (2y) grows with y for y >= S, so the pass is
// non-decreasing in y above the root, and y' >= floor(S + 3/4) > S - 1/4
// from any y. (That is within the formula's range; across 2^40 units a step
// of y is 2 units and the quotient's unit may change, which this does not
// cover.) The stop test is not: the result is not always a fixed point of
// the pass, nor a function of S. For ma = 0x8945B7DDAA, r = 0, S has the
// fraction 0.0795, floor(S + 3/4) = 0xBB7614203E is the pass's one fixed
// point near S, and the iteration, which accepts a pass from an estimate some
// 2^19 units above S, ends at 0xBB7614203F, from which a further pass would
// go down to the fixed point. So no test of the neighbours of an integer root
// finds the result; the path decides it, in the fractions below.
//
// The last pass. Let the accepted pass run from y to u = y', |u - y| < L (L =
// 2^19, or 2^18 for r = 1), and d = y - S. Then u <= S + 3/4 + d^2 / (2y),
// so d - d^2 / (2(S + d)) < L + 3/4 for d >= 0; the left side grows with d
// and exceeds L + 3/4 at d = L + 1, so |d| < L + 1 (for d < 0, from u > S -
// 1/4). So e = d^2 / (2y) < e_max = (L + 1)^2 / (2(S - L - 1)): 0.17678 for
// r = 0 (S >= 2^39.5) and 0.0625004 for r = 1 (S >= 2^39 + 2^20). Now u =
// floor(S + 3/4 + e). With the fraction f of S in [1/4, 1), S + 3/4 + e
// lies in [floor(S) + 1, floor(S) + 1.93); with f in [0, 1/4 - e_max), in
// [floor(S) + 3/4, floor(S) + 1); either way u = floor(S + 3/4). Only f in [1/4 - e_max, 1/4)
// leaves u to the path (the example above has f = 0.0795 with r = 0), and
// there the iterated way takes it (about one root in six for r = 0;
// root_decided, below, says how few of those still run the passes).
//
// For r = 1 the accepted pass is always the fifth, from an estimate far
// closer than L. Count in units of 1 here, with R = sqrt(ma * 2^41) in
// [2^40, 2^40.5) and rho = y / R - 1 for an estimate y. The first pass gives
// rho_1 in (0.0606, 0.2501] ((2^41 + ma) / 2 rounded, over R: the larger the
// smaller ma), and a later pass R + R rho^2 / (2(1 + rho)) within 2 units
// (root_estimate). So rho_2 lies in (0.00173, 0.02502), rho_3 in (1.49e-6,
// 3.06e-4) and rho_4 below 4.7e-8. The fourth step is y_3 - y_4 > 2^40 *
// 1.49e-6 - 100 > 2^19 units, and the steps before it are larger still, so
// none of them is accepted; the fifth starts from d = y_4 - R in (-2, 4.7e-8
// * 2^40.5 + 2), below 73100 units, 36550 units of 2. So e < 36550^2 / (2(2^39
// + 2^20)) < 0.001215 for r = 1: f in [0.248785, 1/4) is left to the path, one
// root in 400 or so.
//
// The ranges. An estimate in the other binade (y >= 2^40 for r = 0, y or its
// quotient below 2^40 for r = 1) is more than 2^21 units from the root when
// ma < 2^40 - 2^22 (r = 0: S < 2^40 - 2^21) or ma >= 2^39 + 2^22 (r = 1: S >=
// 2^39 + 2^20 in units of 2), and then its step exceeds L even with the
// roundings' 1.5 units: the accepted pass lies in the formula's range.

// Reciprocal square roots to start from: at m = i * 2^56, i in [64, 256],
// v = floor(2^63 / sqrt(m)) = floor(sqrt(2^70 / i)), at most 2^32 - 1, and
// the fall d to the next one; between them the chord, above the convex curve
// by less than 2^-15 of it.
struct RecipSqrtChord {
    uint32_t v;
    uint32_t d;
};
struct RecipSqrtTable {
    RecipSqrtChord at[192];
};
constexpr uint64_t recip_sqrt_point(int i) {
    const uint128 target = (uint128{1} << 70) / static_cast<uint64_t>(i);
    uint64_t lo = 0;
    uint64_t hi = uint64_t{1} << 33;
    while (hi - lo > 1) {
        const uint64_t mid = lo + (hi - lo) / 2;
        (uint128{mid} * mid <= target ? lo : hi) = mid;
    }
    const uint64_t most = (uint64_t{1} << 32) - 1;
    return lo < most ? lo : most;
}
constexpr RecipSqrtTable make_recip_sqrt_table() {
    RecipSqrtTable t{};
    for (int i = 64; i < 256; ++i)
        t.at[i - 64] = {static_cast<uint32_t>(recip_sqrt_point(i)),
                        static_cast<uint32_t>(recip_sqrt_point(i) - recip_sqrt_point(i + 1))};
    return t;
}
inline constexpr RecipSqrtTable recip_sqrt_table = make_recip_sqrt_table();

// m in [2^62, 2^64): Z = 2^29 sqrt(m) closely, without a division or a
// square check: the result t lies in (Z - 21, Z + 1).
//
// With f = 2^63 / sqrt(m), in (2^31, 2^32], the chord gives x within (-2, 3)
// of the chord through the unrounded points (the points and the fall are
// rounded down, the fraction of m is cut at 32 bits, the product at the
// unit), and that chord lies above f by less than 2^-15 of it, so x / f is
// in (1 - 2^-30, 1 + 2^-15 + 2^-29.4) and e = m x^2 / 2^126 - 1 in (-2^-29,
// 2^-13.99). Then Z = (m x / 2^34) (1 + e)^(-1/2), and (1 + e)^(-1/2) is
// taken from its series to the cube, P(e) = 1 - e/2 + e^2 (3/8 - 5e/16),
// which falls short of it by 35/128 e^4 (1 + e')^(-9/2) for some e' between
// 0 and e: at least 0, below 2^-57.83.
//
// The steps, each rounded down, at the scale 2^62 unless said otherwise:
// g = floor(2^62 e), exactly, as the high word of m x^2 less 2^62; e2 =
// floor(g^2 / 2^64), e^2 at the scale 2^60; k = 3 * 2^59 - floor(5g / 16);
// h = floor(e2 k / 2^64), at the scale 2^58; p = 2^62 - floor(g / 2) + 16h.
// Against P(g / 2^62), p / 2^62 loses below 2^-58 to h's rounding and below
// 0.3751 * 2^-60 to e2's, and gains at most 2^-63 from g / 2's and 2^-89
// from k's: within (-1.1 * 2^-58, 2^-62.9). P falls with a slope below 0.51
// and g / 2^62 lies in (e - 2^-62, e], so P(g / 2^62) - P(e) is in [0,
// 2^-62.9). So p / 2^62 = (1 + e)^(-1/2) (1 + eta), eta in (-2^-56.84,
// 2^-61.8). With w = floor(m x / 2^32) = (m x / 2^32)(1 - theta), theta in
// [0, 2^-61] (m x > 2^93), the result floor(w p / 2^64) is floor(Z (1 +
// eta)(1 - theta)), and Z < 2^61: before the floor within (-19.5, 0.58) of
// Z. The products that the chain waits for are high words of 64-bit ones;
// w is formed beside them.
constexpr uint64_t root_times_2_29(uint64_t m) {
    const RecipSqrtChord c = recip_sqrt_table.at[(m >> 56) - 64];
    const uint64_t x = c.v - ((c.d * ((m >> 24) & 0xFFFFFFFF)) >> 32);
    const uint64_t w = static_cast<uint64_t>((uint128{m} * (x << 32)) >> 64);
    const uint64_t high = static_cast<uint64_t>((uint128{m} * (x * x)) >> 64);
    const int64_t g = static_cast<int64_t>(high - (uint64_t{1} << 62));
    __extension__ using int128 = __int128;
    const uint64_t e2 = static_cast<uint64_t>((int128{g} * g) >> 64);
    const uint64_t k = (uint64_t{3} << 59) - static_cast<uint64_t>((5 * g) >> 4);
    const uint64_t h = static_cast<uint64_t>((uint128{e2} * k) >> 64);
    const uint64_t p = (uint64_t{1} << 62) - static_cast<uint64_t>(g >> 1) + (h << 4);
    return static_cast<uint64_t>((uint128{w} * p) >> 64);
}

// 2^21 S within (-21, 1) for S = sqrt(ma * 2^(40 - r)) = sqrt(m * 2^16), m =
// ma * 2^(24 - r): what both ways of the root start from.
constexpr uint64_t root_scaled(uint64_t ma, int r) {
    return root_times_2_29(ma << (24 - r));
}

// The iteration's last estimate for ma and r, in units, as root_estimate
// gives it, where the root alone decides it (above); 0 where it does not.
//
// A = t / 2^21 is within 2^-16 of S (root_times_2_29). floor(A + 3/4) is
// floor(S + 3/4) unless an integer lies between A + 3/4 and S + 3/4, which
// needs the fraction of A within 2^-16 of 1/4; a fraction f of S in [1/4 -
// e_max, 1/4) gives A a fraction within 2^-16 of f. So the way answers where
// the fraction of A is outside [1/4 - e_max - 2^-16, 1/4 + 2^-16), taken
// here as [(4798 - 1) / 2^16, (2^14 + 1) / 2^16) for r = 0 and [(16304 - 1) /
// 2^16, (2^14 + 1) / 2^16) for r = 1, both a little wider.
//
// t is root_scaled(ma, r); the iterated way takes the same t.
constexpr uint64_t root_direct(uint64_t ma, int r, uint64_t t) {
    // Masks and sums of r rather than branches on it: r is operand data.
    // The range: ma < 2^40 - 2^22 for r = 0, ma >= 2^39 + 2^22 for r = 1.
    const uint64_t odd = 0 - static_cast<uint64_t>(r);
    const uint64_t low = odd & ((uint64_t{1} << 39) + (uint64_t{1} << 22));
    const uint64_t span = (uint64_t{1} << 40) - (uint64_t{1} << 22) - (odd & (uint64_t{1} << 39));
    const uint64_t fraction = t & 0x1FFFFF;
    const uint64_t path_dependent_from = 4797 * 32 + (odd & ((16303 - 4797) * 32));
    constexpr uint64_t path_dependent_to = (0x4000 + 1) * 32;
    if (ma - low >= span || (fraction >= path_dependent_from && fraction < path_dependent_to))
        return 0;
    return ((t + 0x180000) >> 21) << r; // floor(A + 3/4), in units
}

constexpr uint64_t root_direct(uint64_t ma, int r) {
    return root_direct(ma, r, root_scaled(ma, r));
}

// The iteration's path from its first pass on, without running it.
//
// Without its roundings the pass is Newton's step N(y) = (y + S^2 / y) / 2,
// and N(y) - S = (y - S)^2 / (2y), N(y) + S = (y + S)^2 / (2y). So from the
// first pass's estimate y1 (known exactly from ma) the unrounded estimates
// Y1 = y1, Y2 = N(Y1), ... have the offsets Dj = Yj - S = 2S rj / (1 - rj),
// rj = p^(2^(j-1)) for p = (y1 - S) / (y1 + S): one division, then
// squarings. Again in units for r = 0 and in units of 2 for r = 1, L the stop
// test's bound (2^19 or 2^18), and S >= 2^39 either way.
//
// The rounded estimates yj stay near Yj. A pass rounds its quotient and its
// sum once each, to within half their last places (2 units, 4 for the sum),
// so it gives N(y) within 1.5 units. N'(x) = (1 - S^2 / x^2) / 2 lies in
// [-1/2, 1/2) for x >= S / sqrt(2), and is at most (x - S) / x for x >= S;
// every yj is above S - 1.5 and every Yj above S (y1 >= S + 1.5 in the
// range below). So the gap gj = yj - Yj has g1 = 0, |gj| <= 3 for every j, and
// |g(j+1)| <= 1.5 + 3 (Dj + 3) / S.
//
// The accepted pass, from ya. The first pass, from ma, moves by 2^21 units
// or more in the range. A later pass from yj, dj = yj - S, moves by
// -dj (2S + dj) / (2 (S + dj)) within 1.5 units, a step that grows with dj
// and exceeds L + 7 for dj >= L + 8: with D(a-1) >= L + 12 (and so every D
// before it), no pass before ya's is settled. With Da < L - 7, |da| < L - 4
// and ya's pass, in the closed form's range (above), moves by at most |da| +
// 1: it is settled, and gives floor(S + 3/4 + e), e = da^2 / (2 ya) < 1/4:
// floor(S) + 1 exactly when f + e >= 1/4, f the fraction of S. Then
// D(a-1) < 2 sqrt(S L) < 2^30.5, so |ga| < 1.6 (0 when a = 1), and e lies
// within 1.6 (L + 5) / S < 2^-19.8 of E = N(Ya) - S = D(a+1), as the slope
// of d^2 / (2 (S + d)) is at most |d| / S there. The tests on D(a-1) and Da
// confirm a, which the caller guesses.
//
// The computation, in 64 bits, from s with 2^21 S in (s - 32, s + 32), T =
// floor(s / 32) / 2^16 within 2^-15 of S. p is found from T for S, as q =
// floor(n' / d') for the numerator 2^16 y1 - 2^16 T moved to [2^62, 2^63)
// and the top 32 bits d' of 2^16 y1 + 2^16 T: q in [2^30, 2^32), within a
// part 2^-29 of p (and 2^-14 / D1 more for T). Each rj is held as m 2^-(32 +
// x), m in [2^31, 2^32), squared as m^2 with its top 32 bits kept: a part
// 2^-31 lost each time, and the parts before doubled, so below 2^-24 by r5.
// With s32 = floor(s / 2^29), 2S rj 2^16 is about s32 m / 2^(7 + x), and E
// 2^32 about s32 m / 2^(x - 9): errors below 1/8 in Dj near L and below 2^-24
// in E, with 1 / (1 - rj) left out (below 0.18 in Da below L, that is Da rj,
// about L^2 / (2S), inside the one unit between the test's L - 8 and the
// L - 7 needed; less than a part 2^-40 of E). So the tests below, D(a-1) >= L + 16 and Da < L - 8,
// are safe. The result floor(S + 3/4 + e) is floor(X + 3/4 + E), X = s / 2^21, where X + 3/4 + E
// lies farther than 2^-16 + 2^-18 from floor(X) + 1, the one integer within 1/20 of it (E < 0.2):
// the margin 2^-18 covers E's 2^-19.8 and 2^-24, and 2^-16 X's distance from S. That is floor(X) +
// 1 exactly when the fraction of X and E add up to 1/4 or more.
//
// ma, r, s and a guess of a in [1, 4]: the iteration's last estimate, in
// units, where these bounds decide it; 0 where they do not (of the roots that
// the root alone leaves open, about one in 4000 for r = 0 and one in 30 for r
// = 1, whose f + e lies within 0.0013 of 1/4; every root outside the range;
// a wrong a).
constexpr uint64_t root_decided(uint64_t ma, int r, uint64_t s, int a) {
    const uint64_t odd = 0 - static_cast<uint64_t>(r);
    const uint64_t low = odd & ((uint64_t{1} << 39) + (uint64_t{1} << 22));
    const uint64_t span = (uint64_t{1} << 40) - (uint64_t{1} << 22) - (odd & (uint64_t{1} << 39));
    if (ma - low >= span || a < 1 || a > 4) return 0;
    const uint64_t y1 = root_first_pass(ma, r) >> r;
    const uint64_t n = (y1 << 16) - (s >> 5);
    const uint64_t d = (y1 << 16) + (s >> 5);
    const int zn = std::countl_zero(n);
    const int zd = std::countl_zero(d);
    const uint64_t q = ((n << zn) >> 1) / ((d << zd) >> 32);
    const int b0 = q < (uint64_t{1} << 31) ? 1 : 0;
    uint64_t m = q << b0; // r1 = m 2^-(32 + x)
    int x = zn - zd - 1 + b0;
    const uint64_t s32 = s >> 29;
    const uint64_t bound = uint64_t{1} << (35 - r); // L in units of 2^-16
    // D(a-1) and Da, in units of 2^-16.
    uint64_t before = ~uint64_t{0};
    uint64_t at = 0;
    for (int j = 1; j <= a; ++j) {
        before = at;
        at = (s32 * m) >> (7 + x < 63 ? 7 + x : 63);
        const uint64_t square = m * m;
        const int b = static_cast<int>(~square >> 63);
        m = square >> (32 - b);
        x = 2 * x + b;
    }
    if (a == 1) before = ~uint64_t{0};
    const uint64_t fraction = s & 0x1FFFFF;
    if (before < bound + (16 << 16) || at >= bound - (8 << 16)) return 0;
    // The fraction of X and E in units of 2^-32. Da < L makes x at least 38.
    const uint64_t c = (fraction << 11) + ((s32 * m) >> (x - 9 < 63 ? x - 9 : 63));
    constexpr uint64_t quarter = uint64_t{1} << 30;
    constexpr uint64_t margin = uint64_t{1} << 14;
    constexpr uint64_t width = (uint64_t{1} << 16) + margin;
    if (c + width <= quarter) return (s >> 21) << r;
    if (c >= quarter + width) return ((s >> 21) + 1) << r;
    return 0;
}

// root_decided at the accepted pass that root_passes_guess gives: what the
// iterated way answers without running the passes, 0 where it runs them.
constexpr uint64_t root_decided_at_guess(uint64_t ma, int r, uint64_t s) {
    return root_decided(ma, r, s, root_passes_guess(ma, r) - 1);
}

// The iterated way, out of line, given s, 2^21 S within 32, as root_direct
// finds it: the iteration runs only where root_decided leaves the result open.
[[gnu::noinline]] constexpr uint64_t root_iterated(uint64_t ma, int r, uint64_t s) {
    if (const uint64_t u = root_decided_at_guess(ma, r, s); u != 0) [[likely]]
        return u;
    return root_iteration(ma, r);
}
#endif

// The iteration's last estimate for ma and r, in units.
#if defined(REAL6_HAVE_INT128) && !defined(CONSOLE_RT_PORTABLE_ARITH)
// The direct way, and for about one root in eleven the iterated way, out of
// line (its registers the direct way then need not save), from the same t.
constexpr uint64_t root_units(uint64_t ma, int r) {
    const uint64_t t = root_scaled(ma, r);
    if (const uint64_t u = root_direct(ma, r, t); u != 0) [[likely]]
        return u;
    return root_iterated(ma, r, t);
}
#else
constexpr uint64_t root_units(uint64_t ma, int r) {
    return root_iteration(ma, r);
}
#endif

} // namespace real6_detail
