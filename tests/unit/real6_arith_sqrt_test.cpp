// Real6 square roots of every integer from 0 to 32767, checked exactly with
// integers.
#include <gmpxx.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "real6/real6.h"
#include "real6_arith_support.h"

namespace {

using real6_arith_test::hex;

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
    return real6_arith_test::compose(r.e, r.m, false);
}

Root one_above(Root r) {
    if (++r.m == uint64_t{1} << 40) return {r.e + 1, uint64_t{1} << 39};
    return r;
}

// The iteration as documented, written out on the public operations, counting
// its steps.
int newton_steps(Real6 a, Real6& y) {
    y = a;
    y.bytes[0] = static_cast<uint8_t>(
        128 + (a.bytes[0] >= 128 ? (a.bytes[0] - 128) / 2 : -((129 - a.bytes[0]) / 2)));
    const int t = y.bytes[0] - 20;
    for (int steps = 1;; ++steps) {
        Real6 u = real6_add(real6_div(a, y).value, y).value;
        u.bytes[0] -= 1;
        const Real6 delta = real6_sub(u, y).value;
        y = u;
        if (delta.bytes[0] < t) return steps;
    }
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

        Real6 y;
        const int steps = newton_steps(real6_from_int(n), y);
        EXPECT_TRUE(steps >= 2 && steps <= 5) << where << ": " << steps << " steps";
        EXPECT_EQ(y, r) << where << ", the documented iteration gives " << hex(y);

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

} // namespace
