// Real6 square roots checked exactly with GMP: the roots of the integers from 0
// to 32767, also against the iteration written out on the public operations
// (tests/support/real6_sqrt_reference.h), and the square root's division.
#include <gmpxx.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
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

// The Real6 nearest to the root of n > 0, as exponent byte and significand. The
// root of n * 4^k is never a tie (an odd square is never four times an integer).
struct Root {
    int e;
    uint64_t m;
};

Root nearest_root(uint32_t n) {
    int e = 129;
    while (uint64_t{1} << 2 * (e - 128) <= n)
        ++e;               // root below 2^(e - 128)
    const int k = 168 - e; // m = root * 2^k, in [2^39, 2^40)
    mpz_class x = n;
    mpz_mul_2exp(x.get_mpz_t(), x.get_mpz_t(), static_cast<mp_bitcnt_t>(2 * k));
    mpz_class m = sqrt(x);
    if (4 * x >= (2 * m + 1) * (2 * m + 1)) ++m;
    uint64_t mm = std::stoull(m.get_str());
    if (mm == uint64_t{1} << 40) return {e + 1, uint64_t{1} << 39};
    return {e, mm};
}

Real6 make(Root r) {
    return compose(r.e, r.m, false);
}

Root one_above(Root r) {
    if (++r.m == uint64_t{1} << 40) return {r.e + 1, uint64_t{1} << 39};
    return r;
}

TEST(Real6Sqrt, EveryIntegerTo32767) {
    Real6 previous{};
    int one_unit_above = 0;
    for (int32_t n = 0; n <= 32767; ++n) {
        const Real6 r = real6_sqrt(real6_from_int(n));
        const std::string where = "sqrt " + std::to_string(n) + " = " + hex(r);
        if (n == 0) {
            ASSERT_EQ(r, Real6{}) << where;
            continue;
        }
        ASSERT_EQ(real6_compare(previous, r), Real6Order::less)
            << where << " after " << hex(previous);
        previous = r;

        const real6_sqrt_reference::Root ref = real6_sqrt_reference::root(real6_from_int(n));
        EXPECT_TRUE(ref.passes >= 2 && ref.passes <= 5) << where << ": " << ref.passes << " passes";
        EXPECT_EQ(r, ref.value) << where << ", the iteration gives " << hex(ref.value);

        const Root nearest = nearest_root(static_cast<uint32_t>(n));
        if (r == make(nearest)) continue;
        ++one_unit_above;
        EXPECT_EQ(r, make(one_above(nearest))) << where << ", nearest " << hex(make(nearest));
    }
    EXPECT_GT(one_unit_above, 0);
}

TEST(Real6Sqrt, SquaresAreExact) {
    for (int32_t k = 0; k <= 181; ++k)
        EXPECT_EQ(real6_sqrt(real6_from_int(k * k)), real6_from_int(k))
            << "sqrt " << k * k << " = " << hex(real6_sqrt(real6_from_int(k * k)));
}

// The square root's division, floor(ma * 2^(41 + r) / y), in both its forms
// against GMP: the ends of both ranges, y near ma and 2 * ma (quotients near
// the ends of theirs), and random operands.
TEST(Real6Sqrt, RootQuotient) {
    std::mt19937_64 rng(41);
    std::vector<uint64_t> mas = {top, top + 1, all_ones, all_ones - 1};
    for (int k = 0; k < 60; ++k)
        mas.push_back(top | (rng() & (top - 1)));
    for (uint64_t ma : mas)
        for (int r : {0, 1}) {
            std::vector<uint64_t> ys = {top,    top + 1, 2 * all_ones + 1, 2 * all_ones, ma, ma + 1,
                                        ma - 1, 2 * ma,  2 * ma + 1,       2 * ma - 1};
            for (int k = 0; k < 20; ++k)
                ys.push_back(top + rng() % (3 * top));
            for (uint64_t y : ys) {
                if (y < top || y >= 4 * top) continue; // y in [2^39, 2^41)
                mpz_class n(std::to_string(ma));
                mpz_mul_2exp(n.get_mpz_t(), n.get_mpz_t(), static_cast<mp_bitcnt_t>(41 + r));
                mpz_class q;
                mpz_fdiv_q(q.get_mpz_t(), n.get_mpz_t(), mpz_class(std::to_string(y)).get_mpz_t());
                const uint64_t want = std::stoull(q.get_str());
                EXPECT_EQ(real6_detail::root_quotient_portable(ma, r, y), want)
                    << ma << " * 2^" << 41 + r << " / " << y;
#if defined(REAL6_HAVE_DIVQ)
                EXPECT_EQ(real6_detail::root_quotient_divq(ma, r, y), want)
                    << ma << " * 2^" << 41 + r << " / " << y;
#endif
            }
        }
}

} // namespace
