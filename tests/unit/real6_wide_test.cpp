// The wide products and quotients under multiplication and division: the
// portable forms against a bit-serial reference, and against the fast forms
// wherever the compiler has them, over edge operands and random ones. Then the
// fast multiplication and division on whole operands against the portable
// ones, which take the rounding steps one by one.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "real6/detail/real6_wide.h"
#include "real6/real6.h"
#include "real6_arith_support.h"

namespace {

using namespace real6_detail;

constexpr uint64_t p39 = uint64_t{1} << 39;
constexpr uint64_t ones40 = (uint64_t{1} << 40) - 1;

// floor(ma * mb / 2^32) by shift and add, the 80-bit product in two words.
uint64_t serial_product_top48(uint64_t ma, uint64_t mb) {
    uint64_t high = 0; // bits 64 and up
    uint64_t low = 0;
    for (int i = 0; i < 40; ++i) {
        if (((mb >> i) & 1) == 0) continue;
        const uint64_t add_low = i == 0 ? ma : ma << i;
        const uint64_t add_high = i == 0 ? 0 : ma >> (64 - i);
        low += add_low;
        high += add_high + (low < add_low ? 1 : 0);
    }
    return high << 32 | low >> 32;
}

// floor(ma * 2^41 / mb) by restoring division, one quotient bit a step.
uint64_t serial_quotient42(uint64_t ma, uint64_t mb) {
    uint64_t r = ma;
    uint64_t q = 0;
    for (int i = 0; i < 42; ++i) {
        q <<= 1;
        if (r >= mb) {
            r -= mb;
            q |= 1;
        }
        r <<= 1;
    }
    return q;
}

// Significands in [2^39, 2^40): the ends, runs of ones from either end,
// single bits, and random ones.
std::vector<uint64_t> significands() {
    std::vector<uint64_t> s = {p39, p39 + 1, ones40, ones40 - 1, p39 | 0x5555555555};
    for (int k = 0; k < 39; ++k) {
        s.push_back(p39 | uint64_t{1} << k);
        s.push_back(ones40 & ~((uint64_t{1} << k) - 1));
        s.push_back(p39 | ((uint64_t{1} << k) - 1));
    }
    std::mt19937_64 rng(48);
    for (int k = 0; k < 60; ++k)
        s.push_back(p39 | (rng() & (p39 - 1)));
    return s;
}

// The forms evaluated by the compiler, at the ends of the range.
static_assert(product_top48_portable(p39, p39) == uint64_t{1} << 46);
static_assert(product_top48_portable(ones40, ones40) == (uint64_t{1} << 48) - 512);
static_assert(quotient42_portable(ones40, p39) == (uint64_t{1} << 42) - 4);
static_assert(quotient42_portable(p39, ones40) == (uint64_t{1} << 40) + 1);

// Every form of both primitives on ma and mb, reported on the first mismatch.
::testing::AssertionResult all_forms_agree(uint64_t ma, uint64_t mb) {
    const uint64_t product = serial_product_top48(ma, mb);
    const uint64_t quotient = serial_quotient42(ma, mb);
    const uint64_t products[] = {
        product_top48_portable(ma, mb),
        product_top48(ma, mb),
#if defined(REAL6_HAVE_INT128)
        product_top48_int128(ma, mb),
        product_top48_of_window(ma << 8, mb),
#endif
    };
    const uint64_t quotients[] = {
        quotient42_portable(ma, mb),
        quotient42(ma, mb),
#if defined(REAL6_HAVE_DIVQ)
        quotient42_divq(ma, mb),
#endif
#if defined(REAL6_HAVE_INT128)
        // From a Real6's bits, its exponent byte all ones and its sign set.
        quotient42_of_bits((ma & (p39 - 1)) << 8 | sign_mask | 0xFF, mb),
#endif
    };
    for (uint64_t p : products)
        if (p != product)
            return ::testing::AssertionFailure()
                   << std::hex << ma << " * " << mb << ": " << p << ", expected " << product;
    for (uint64_t q : quotients)
        if (q != quotient)
            return ::testing::AssertionFailure()
                   << std::hex << ma << " / " << mb << ": " << q << ", expected " << quotient;
    return ::testing::AssertionSuccess();
}

TEST(Real6Wide, EveryFormOnEdgeOperands) {
    const std::vector<uint64_t> s = significands();
    for (uint64_t ma : s)
        for (uint64_t mb : s)
            ASSERT_TRUE(all_forms_agree(ma, mb));
}

TEST(Real6Wide, EveryFormOnRandomOperands) {
    std::mt19937_64 rng(4040);
    for (int i = 0; i < 100000; ++i) {
        const uint64_t ma = p39 | (rng() & (p39 - 1));
        const uint64_t mb = p39 | (rng() & (p39 - 1));
        ASSERT_TRUE(all_forms_agree(ma, mb));
    }
}

#if defined(REAL6_HAVE_INT128)
// The bits of a Real6 with exponent byte e, significand m and sign s.
constexpr uint64_t real6_bits(uint64_t e, uint64_t m, uint64_t s) {
    return real6_detail::bits_of(real6_arith_test::compose(static_cast<int>(e), m, s != 0));
}

// Windows where the steps that round_pack_once and round_pack_normalised fold
// together decide: bit 47 set or clear, a guard byte just below, at and above
// half, stored bits all ones (the rounding carries out), and all zeros.
std::vector<uint64_t> windows_to_round() {
    std::vector<uint64_t> w;
    for (uint64_t high : {uint64_t{1} << 46, (uint64_t{1} << 47) - 256, uint64_t{1} << 47,
                          (uint64_t{1} << 48) - 256, (uint64_t{3} << 46) | 0x5500})
        for (uint64_t guard : {0x00, 0x3F, 0x40, 0x7F, 0x80, 0xBF, 0xC0, 0xFF})
            w.push_back((high & ~uint64_t{0xFF}) | guard);
    return w;
}

// Every exponent from far below exponent byte 1 to far above 255.
TEST(Real6Wide, FoldedRoundingMatchesTheSteps) {
    for (uint64_t t : windows_to_round())
        for (Exponent e = -140; e <= 400; ++e) {
            ASSERT_EQ(round_pack_once(sign_mask, e, t), round_pack(sign_mask, normalise_once(t, e)))
                << std::hex << t << std::dec << " at " << e;
            if (t >= window_top) {
                ASSERT_EQ(round_pack_normalised(0, e, t), round_pack(0, Window{t, e}))
                    << std::hex << t << std::dec << " at " << e;
            }
        }
}

// The fast and portable multiplication and division on a and b, reported on
// the first mismatch.
::testing::AssertionResult both_ways_agree(uint64_t a, uint64_t b) {
    const uint64_t products[] = {mul_bits_fast(a, b), mul_bits_portable(a, b)};
    if (products[0] != products[1])
        return ::testing::AssertionFailure() << std::hex << a << " * " << b << ": " << products[0]
                                             << ", portable " << products[1];
    if ((b & 0xFF) == 0) return ::testing::AssertionSuccess();
    const uint64_t quotients[] = {div_bits_fast(a, b), div_bits_portable(a, b)};
    if (quotients[0] != quotients[1])
        return ::testing::AssertionFailure() << std::hex << a << " / " << b << ": " << quotients[0]
                                             << ", portable " << quotients[1];
    return ::testing::AssertionSuccess();
}

// The edge significands against each other at every pair of exponent bytes
// from a set that reaches both ends of the range and its middle, both signs.
TEST(Real6Wide, FastOperationsOnEdgeOperands) {
    const std::vector<uint64_t> s = significands();
    const uint64_t exponents[] = {0,   1,   2,   3,   63,  64,  65,  66,  127,
                                  128, 129, 130, 191, 192, 193, 253, 254, 255};
    for (size_t i = 0; i < s.size(); i += 3)
        for (size_t j = 0; j < s.size(); j += 2)
            for (uint64_t ea : exponents)
                for (uint64_t eb : exponents)
                    ASSERT_TRUE(
                        both_ways_agree(real6_bits(ea, s[i], i & 1), real6_bits(eb, s[j], eb & 1)));
}

// Random operands at any exponents, and products and quotients on the edge of
// the one-place normalisation (significands a unit apart, products near 2^79).
TEST(Real6Wide, FastOperationsOnRandomOperands) {
    std::mt19937_64 rng(4848);
    for (int i = 0; i < 200000; ++i) {
        const uint64_t ma = p39 | (rng() & (p39 - 1));
        const uint64_t mb = p39 | (rng() & (p39 - 1));
        const uint64_t ea = rng() % 256;
        const uint64_t eb = rng() % 256;
        ASSERT_TRUE(both_ways_agree(real6_bits(ea, ma, rng() & 1), real6_bits(eb, mb, rng() & 1)));
        const uint64_t near = ma + (rng() % 3) - 1;
        if (near >= p39 && near <= ones40) {
            ASSERT_TRUE(both_ways_agree(real6_bits(ea, near, 0), real6_bits(eb, ma, 0)));
        }
        // ma * across near 2^79
        const auto across = static_cast<uint64_t>((uint128{1} << 79) / ma) + (rng() % 3) - 1;
        if (across >= p39 && across <= ones40) {
            ASSERT_TRUE(both_ways_agree(real6_bits(ea, ma, 1), real6_bits(eb, across, 0)));
        }
    }
}
#endif

} // namespace
