// The wide products and quotients under multiplication and division: the
// portable forms against a bit-serial reference, and against the fast forms
// wherever the compiler has them, over edge operands and random ones.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "real6/detail/real6_wide.h"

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
#endif
    };
    const uint64_t quotients[] = {
        quotient42_portable(ma, mb),
        quotient42(ma, mb),
#if defined(REAL6_HAVE_DIVQ)
        quotient42_divq(ma, mb),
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

} // namespace
