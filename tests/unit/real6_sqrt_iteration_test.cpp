// Real6 square roots against the iteration written out on the public
// operations (tests/support/real6_sqrt_reference.h): every exponent byte, the
// significands where the pass count changes, any guessed pass count and random
// operands. Without GMP, so that every target runs them on its own division.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "real6/detail/real6_root.h"
#include "real6/real6.h"
#include "real6_arith_support.h"
#include "tests/support/real6_sqrt_reference.h"

namespace {

using real6_arith_test::compose;
using real6_arith_test::hex;

constexpr uint64_t top = uint64_t{1} << 39;
constexpr uint64_t all_ones = (uint64_t{1} << 40) - 1;

// real6_sqrt(a), the macro and the function, against the reference; the
// failure message names a. A reference that does not settle (an operation
// under it broken) fails too.
::testing::AssertionResult same_as_reference(Real6 a) {
    const real6_sqrt_reference::Root ref = real6_sqrt_reference::root(a);
    if (ref.passes < 0)
        return ::testing::AssertionFailure()
               << "sqrt " << hex(a) << ": the reference iteration does not settle";
    const Real6 want = ref.value;
    for (const Real6 got : {real6_sqrt(a), (real6_sqrt)(a)})
        if (!(got == want))
            return ::testing::AssertionFailure() << "sqrt " << hex(a) << "\n  expected "
                                                 << hex(want) << "\n       got " << hex(got);
    return ::testing::AssertionSuccess();
}

// Every exponent byte, odd and even (the first estimate's exponent rounds
// toward minus infinity), with significands at the ends of the range, single
// bits, runs of ones and random ones.
TEST(Real6Sqrt, EveryExponentByte) {
    std::vector<uint64_t> significands = {top,
                                          top + 1,
                                          top + 2,
                                          top + 3,
                                          all_ones,
                                          all_ones - 1,
                                          top | 0x5555555555,
                                          top | 0x2AAAAAAAAA};
    for (int k = 0; k < 39; k += 3) {
        significands.push_back(top | uint64_t{1} << k);
        significands.push_back(all_ones & ~((uint64_t{1} << k) - 1));
    }
    std::mt19937_64 rng(14);
    for (int k = 0; k < 16; ++k)
        significands.push_back(top | (rng() & (top - 1)));
    for (int e = 1; e <= 255; ++e)
        for (uint64_t m : significands)
            ASSERT_TRUE(same_as_reference(compose(e, m, false)));
}

// The pass count depends on the significand and on the parity of the exponent
// byte alone. Where it changes from one significand to the next, the iteration
// ends either side of the stop test's edge: both sides, and the values around
// them, against the reference. The edges are found by bisection between the
// points of a coarse scan whose pass counts differ.
TEST(Real6Sqrt, WherePassCountsChange) {
    constexpr int scan_points = 1 << 14;
    constexpr uint64_t step = top / scan_points;
    int edges = 0;
    for (int e : {128, 129}) {
        auto passes = [e](uint64_t m) {
            return real6_sqrt_reference::root(compose(e, m, false)).passes;
        };
        uint64_t below = top;
        int below_passes = passes(below);
        for (int i = 1; i <= scan_points; ++i) {
            const uint64_t above = i == scan_points ? all_ones : top + i * step;
            const int above_passes = passes(above);
            if (above_passes != below_passes) {
                uint64_t lo = below; // passes(lo) == below_passes != passes(hi)
                uint64_t hi = above;
                while (hi - lo > 1) {
                    const uint64_t mid = lo + (hi - lo) / 2;
                    (passes(mid) == below_passes ? lo : hi) = mid;
                }
                ++edges;
                for (uint64_t m = hi - 64; m <= hi + 64 && m <= all_ones; ++m)
                    for (int ee : {e - 126, e, e + 126})
                        ASSERT_TRUE(same_as_reference(compose(ee, m, false)));
            }
            below = above;
            below_passes = above_passes;
        }
    }
    EXPECT_GE(edges, 4);
}

// The pass count is guessed, then checked: any guess, too low, right or too
// high, gives the iteration's own result.
TEST(Real6Sqrt, AnyGuessedPassCount) {
    std::mt19937_64 rng(5);
    for (int k = 0; k < 3000; ++k) {
        const int e = 128 + k % 2;
        const uint64_t m = k < 40 ? all_ones - k / 2 : top | (rng() & (top - 1));
        const Real6 want = real6_sqrt_reference::root(compose(e, m, false)).value;
        // The root in units of the last place at the first estimate's exponent byte, 128.
        const uint64_t units = real6_detail::significand_of(real6_detail::bits_of(want))
                               << (want.bytes[0] - 128);
        for (int guess = 0; guess <= 7; ++guess)
            ASSERT_EQ(real6_detail::root_estimate(m, e & 1, guess), units)
                << "sqrt " << hex(compose(e, m, false)) << ", " << guess << " passes guessed";
    }
}

TEST(Real6Sqrt, RandomOperands) {
    std::mt19937_64 rng(20261224);
    for (int k = 0; k < 100000; ++k) {
        Real6 a;
        for (uint8_t& byte : a.bytes)
            byte = static_cast<uint8_t>(rng());
        a.bytes[5] &= 0x7F;
        ASSERT_TRUE(same_as_reference(a));
    }
}

#if defined(REAL6_HAVE_INT128)
// floor(sqrt(m * 2^58)) by bisection.
uint64_t bisected_root_times_2_29(uint64_t m) {
    const real6_detail::uint128 n = real6_detail::uint128{m} << 58;
    uint64_t lo = uint64_t{1} << 60;
    uint64_t hi = uint64_t{1} << 61;
    while (hi - lo > 1) {
        const uint64_t mid = lo + (hi - lo) / 2;
        (real6_detail::uint128{mid} * mid <= n ? lo : hi) = mid;
    }
    return lo;
}

// The approximate root under the direct way, t in (Z - 21, Z + 1) for Z =
// sqrt(m * 2^58), that is from floor(Z) - 20 to ceil(Z): at both ends of its
// range, at and either side of each table interval's start, across each
// interval (the chord's error is largest inside), and random.
TEST(Real6Sqrt, ApproximateRootWithinItsBound) {
    constexpr uint64_t least = uint64_t{1} << 62;
    std::vector<uint64_t> ms = {least, least + 1, ~uint64_t{0}, ~uint64_t{0} - 1};
    for (uint64_t i = 64; i < 256; ++i) {
        for (uint64_t m : {i << 56, (i << 56) - 1, (i << 56) + 1})
            ms.push_back(m);
        for (uint64_t j = 1; j < 16; ++j)
            ms.push_back((i << 56) + j * (uint64_t{1} << 52) + (j & 1) * ((uint64_t{1} << 24) - 1));
    }
    std::mt19937_64 rng(62);
    for (int k = 0; k < 20000; ++k)
        ms.push_back((rng() | uint64_t{1} << 63) >> (k & 1));
    int below = 0;
    for (uint64_t m : ms) {
        if (m < least) continue;
        const uint64_t z = bisected_root_times_2_29(m); // floor(Z)
        const uint64_t t = real6_detail::root_times_2_29(m);
        const bool exact = real6_detail::uint128{z} * z == real6_detail::uint128{m} << 58;
        ASSERT_TRUE(t + 20 >= z && t <= z + (exact ? 0 : 1))
            << std::hex << m << ": " << t << ", the root's floor " << z;
        below += t < z;
    }
    EXPECT_GT(below, 0);
}

// The root taken from the root alone, where it is, against the iteration:
// random significands (most of which it answers), the ends of its range,
// operands whose result the path decides, with fractions of the root just
// above where the direct way stops answering, and roots with fractions within
// 2^-16 (the approximation's error) either side of 1/4 and of where the
// path-dependent fractions begin, 1/4 - e_max (all found by search).
TEST(Real6Sqrt, DirectRootAgreesWithIteration) {
    struct Case {
        uint64_t ma;
        int r;
    };
    // Path-dependent roots with fractions just above where the way stops
    // answering; fractions within 2^-16 below 1/4, and at or above it; within
    // 2^-16 below 1/4 - e_max, and at or above it; just outside the fractions
    // widened by 2^-16, which the way answers.
    std::vector<Case> cases = {
        {0x8945B7DDAA, 0}, {0x894762335C, 0}, {0x8947918221, 0}, {0x8945CE4B68, 0},
        {0x802108A0B5, 1}, {0x800901A876, 1}, {0x803A9561E0, 1}, {0x801C2A9793, 1},
        {0x8C42C6003B, 0}, {0x8D8AFDEBB3, 1}, {0x8006563EBC, 1}, {0xE3B4BDE902, 0},
        {0x9E1BAC5CAA, 0}, {0xACB164D653, 0}, {0xEF151DF431, 1}, {0xFA57D5F598, 1},
        {0xECBDCC30DA, 1}, {0xCAD488DCD4, 0}, {0xC1004A64C9, 0}, {0xADBB165057, 0},
        {0xA43A835679, 1}, {0xB1197F018F, 1}, {0xEA9624AEC2, 1}, {0xA6C202901E, 0},
        {0x84DAA21535, 0}, {0xE333EE52A9, 0}, {0x90987E5396, 1}, {0xE1486AB32B, 1},
        {0xC24013F5AA, 1}, {0xB39FDDC5E5, 0}, {0x87F1CF89A2, 0}, {0xF3AC14FC72, 0},
        {0x979FF4D1F0, 1}, {0xAFF9F3EC7E, 1}, {0xA71C95E6B6, 1}, {0x931DA3A0EE, 0},
        {0x99F3226BA8, 0}, {0xCD1EE2C2F1, 0}, {0xA4B14ED002, 1}, {0x86DE58A16E, 0},
        {0x816E1CC648, 0}, {0x962C67A85C, 1}, {0xA307E955C0, 1},
    };
    for (int k = -2000; k < 2000; ++k) {
        cases.push_back({all_ones + 1 - (uint64_t{1} << 22) + k, 0});
        cases.push_back({top + (uint64_t{1} << 22) + k, 1});
    }
    std::mt19937_64 rng(23);
    const int random_count = 400000;
    for (int k = 0; k < random_count; ++k)
        cases.push_back({top | (rng() & (top - 1)), k & 1});
    int answered = 0;
    for (const Case& c : cases) {
        const uint64_t direct = real6_detail::root_direct(c.ma, c.r);
        const uint64_t want = real6_detail::root_iteration(c.ma, c.r);
        if (direct != 0) {
            ++answered;
            ASSERT_EQ(direct, want) << "sqrt " << hex(compose(128 + c.r, c.ma, false));
        }
        ASSERT_EQ(real6_detail::root_units(c.ma, c.r), want)
            << "sqrt " << hex(compose(128 + c.r, c.ma, false));
    }
    // About ten in eleven: all but 1/4 - e_max and 2^-15 of the fractions, e_max
    // 0.17678 for r = 0 and 0.001215 for r = 1.
    EXPECT_GT(answered, random_count * 90 / 100);
}
#endif

} // namespace
