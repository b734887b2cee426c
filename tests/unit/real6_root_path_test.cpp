// The iterated way of the square root taken without running the iteration
// (root_decided, real6/detail/real6_root.h) against the iteration itself:
// random operands that the close root leaves open, and rows at the edges of
// its tests, found by search. Without GMP, so that every target runs them.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "real6/detail/real6_root.h"
#include "real6/real6.h"
#include "real6_arith_support.h"
#include "tests/support/real6_sqrt_reference.h"

#if defined(REAL6_HAVE_INT128)
namespace {

using real6_arith_test::compose;
using real6_arith_test::hex;

constexpr uint64_t top = uint64_t{1} << 39;

// floor(2^21 S), bit by bit. root_decided takes it give or take 31.
uint64_t root_at_2_21(uint64_t ma, int r) {
    const real6_detail::uint128 n = real6_detail::uint128{ma} << (82 - r);
    uint64_t root = 0;
    for (uint64_t bit = uint64_t{1} << 60; bit != 0; bit >>= 1)
        if (real6_detail::uint128{root | bit} * (root | bit) <= n) root |= bit;
    return root;
}

uint64_t iteration(uint64_t ma, int r) {
    return real6_detail::root_iteration(ma, r);
}

// The root in units, from the iteration written out on the public operations.
uint64_t reference_units(uint64_t ma, int r) {
    const Real6 root = real6_sqrt_reference::root(compose(128 + r, ma, false)).value;
    return real6_detail::significand_of(real6_detail::bits_of(root)) << (root.bytes[0] - 128);
}

// Operands of both parities, those that the root alone leaves open (the
// way's own) and one in eight of the others: the decided result is the
// iteration's, with the guessed a and with every other a (which it must
// refuse or answer alike), and it answers nearly all of the way's own. (For
// r = 1 these have f within 0.0013 of 1/4, so that f + e lies near 1/4 more
// often.)
TEST(Real6RootPath, DecidedAgreesWithIteration) {
    std::mt19937_64 rng(2312);
    int open[2] = {0, 0};
    int decided[2] = {0, 0};
    for (int k = 0; k < 800000; ++k) {
        const uint64_t ma = top | (rng() & (top - 1));
        const int r = k & 1;
        const bool own = real6_detail::root_direct(ma, r) == 0;
        if (!own && k % 16 > 1) continue;
        open[r] += own;
        const uint64_t s = root_at_2_21(ma, r) + (k % 4 < 2 ? 31 : -31);
        const uint64_t want = iteration(ma, r);
        for (int a = 0; a <= 5; ++a) {
            const uint64_t got = real6_detail::root_decided(ma, r, s, a);
            ASSERT_TRUE(got == 0 || got == want)
                << "sqrt " << hex(compose(128 + r, ma, false)) << ", a " << a;
        }
        // The count is of what the iterated way itself asks for.
        decided[r] += own && real6_detail::root_decided_at_guess(ma, r, s) != 0;
        ASSERT_EQ(real6_detail::root_iterated(ma, r, s), want)
            << "sqrt " << hex(compose(128 + r, ma, false));
    }
    EXPECT_GT(decided[0], open[0] - open[0] / 500);
    EXPECT_GT(decided[1], open[1] - open[1] / 10);
}

// Rows at the edges of each test, found by searching for operands where a
// change to the test (a bound moved, a scale off by one bit) gives a result
// other than the iteration's: the pass tests either side of L with the right
// a and with one too high or too low (r = 0 near the pass counts' changes),
// the width for X's distance from S, and E's scale.
TEST(Real6RootPath, EdgesOfTheTests) {
    // Whether root_decided answers with floor(2^21 S) - 31 and + 31 for s.
    struct Row {
        uint64_t ma;
        int r;
        int a;
        bool decided_below;
        bool decided_above;
    };
    const Row rows[] = {
        // D(a-1) or Da near L, a right or wrong.
        {0x89454F8102, 0, 3, false, false},
        {0x8945832E78, 0, 3, false, false},
        {0x89458E815F, 0, 4, false, false},
        {0xEA1B4E0FFD, 0, 2, false, false},
        {0xEA1B887C04, 0, 2, false, false},
        {0xEA1B8DC83D, 0, 3, false, false},
        {0xFF7FD0010E, 0, 1, false, false},
        {0xFF800FC110, 0, 1, false, false},
        {0xFF80100100, 0, 2, false, false},
        // The fraction of s / 2^21 and E add up to just above 1/4, S below s.
        {0x842EB3A19F, 0, 4, false, false},
        {0xB58623D74C, 0, 3, true, false},
        {0x9C7CEE24B5, 0, 3, true, false},
        // E's scale, each a.
        {0x894599D018, 0, 3, true, true},
        {0x894599D028, 0, 3, true, true},
        {0xEA1B93120E, 0, 2, true, true},
        {0xEA1B931214, 0, 2, true, true},
        {0xFF80103FF2, 0, 1, true, true},
        {0xFF801040F0, 0, 1, true, true},
        {0x8247BEDBD4, 1, 4, true, true},
        {0x855AD2D339, 1, 4, true, true},
        {0x80DC6A9868, 1, 4, true, true},
        {0x80A8335CBC, 1, 4, true, true},
        {0x8761C26C40, 1, 4, true, true},
    };
    for (const Row& row : rows) {
        const uint64_t want = reference_units(row.ma, row.r);
        const std::string name = "sqrt " + hex(compose(128 + row.r, row.ma, false));
        for (int k : {-31, 31}) {
            const uint64_t s = root_at_2_21(row.ma, row.r) + k;
            const uint64_t got = real6_detail::root_decided(row.ma, row.r, s, row.a);
            const bool decided = k < 0 ? row.decided_below : row.decided_above;
            EXPECT_EQ(got, decided ? want : 0) << name << ", a " << row.a << ", s at " << k;
            EXPECT_EQ(real6_detail::root_iterated(row.ma, row.r, s), want) << name;
        }
    }
}

// Outside the range of the closed form the iteration runs.
TEST(Real6RootPath, OutsideTheRange) {
    for (uint64_t k = 0; k < 64; ++k) {
        const uint64_t high = (uint64_t{1} << 40) - (uint64_t{1} << 22) + k * 4099;
        const uint64_t low = top + (uint64_t{1} << 22) - 1 - k * 4099;
        for (const auto& [ma, r] : {std::pair{high, 0}, std::pair{low, 1}}) {
            const uint64_t s = root_at_2_21(ma, r);
            for (int a = 1; a <= 4; ++a)
                ASSERT_EQ(real6_detail::root_decided(ma, r, s, a), 0u) << std::hex << ma;
            ASSERT_EQ(real6_detail::root_iterated(ma, r, s), reference_units(ma, r))
                << std::hex << ma;
        }
    }
}

} // namespace
#endif
