// Real6 to and from double on every target, GMP or not: the round trip over
// every exponent byte, and the values at the edges. (The rounding of every
// double is checked against exact rationals in real6_double_exact_test.cpp.)
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "real6/real6_double.h"
#include "real6_arith_support.h"

namespace {

using real6_arith_test::compose;
using real6_arith_test::hex;

static_assert(real6_to_double(real6_from_int(-3)) == -3.0);
static_assert(real6_from_double(0.5).value == Real6{{0x80, 0, 0, 0, 0, 0}});
static_assert(real6_from_double(1e39).overflow);

TEST(Real6Double, RoundTripOverEveryExponentByte) {
    uint64_t s = 17;
    for (int e = 1; e <= 255; ++e) {
        for (int i = 0; i < 64; ++i) {
            s = s * 6364136223846793005u + 1442695040888963407u;
            const Real6 x = compose(e, s >> 24 | uint64_t{1} << 39, i % 2 == 1);
            const double d = real6_to_double(x);
            EXPECT_EQ(std::ldexp(std::fabs(d), 168 - e),
                      static_cast<double>(s >> 24 | uint64_t{1} << 39))
                << hex(x);
            const Real6Result back = real6_from_double(d);
            ASSERT_FALSE(back.overflow) << hex(x);
            ASSERT_EQ(back.value, x) << hex(x);
        }
    }
}

TEST(Real6Double, Edges) {
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_TRUE(real6_from_double(inf).overflow);
    EXPECT_TRUE(real6_from_double(-inf).overflow);
    EXPECT_TRUE(real6_from_double(std::numeric_limits<double>::quiet_NaN()).overflow);
    EXPECT_TRUE(real6_from_double(std::numeric_limits<double>::max()).overflow);
    for (double d : {0.0, -0.0, std::numeric_limits<double>::denorm_min(),
                     -std::numeric_limits<double>::min(), std::ldexp(1.0, -129)}) {
        const Real6Result r = real6_from_double(d);
        EXPECT_FALSE(r.overflow) << d;
        EXPECT_EQ(r.value, Real6{}) << d;
    }
    EXPECT_FALSE(std::signbit(real6_to_double(Real6{{0, 0, 0, 0, 0, 0x80}})));
    // Just below 2^-128 rounds up to it; just above the largest rounds down
    // to it, and the tie above it overflows.
    EXPECT_EQ(real6_from_double(std::ldexp(1.0, -128) * (1 - std::ldexp(1.0, -42))).value,
              (Real6{{1, 0, 0, 0, 0, 0}}));
    const Real6 largest{{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}};
    const double top = real6_to_double(largest);
    EXPECT_EQ(real6_from_double(std::nextafter(top, inf)).value, largest);
    EXPECT_TRUE(real6_from_double(top + std::ldexp(1.0, 86)).overflow);
    // Ties between two Real6: to the even one.
    const double one = 1.0, half_unit = std::ldexp(1.0, -40);
    EXPECT_EQ(real6_from_double(one + half_unit).value, real6_from_int(1));
    EXPECT_EQ(real6_from_double(one + 3 * half_unit).value, (Real6{{0x81, 2, 0, 0, 0, 0}}));
    EXPECT_EQ(real6_from_double(-(one + 3 * half_unit)).value, (Real6{{0x81, 2, 0, 0, 0, 0x80}}));
}

} // namespace
