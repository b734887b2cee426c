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
// failure message names a.
::testing::AssertionResult same_as_reference(Real6 a) {
    const Real6 want = real6_sqrt_reference::root(a).value;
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

} // namespace
