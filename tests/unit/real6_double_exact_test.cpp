// Real6 to and from double against exact rationals: the value of each side
// from its bytes, and the rounding written out on that value.
#include <gmpxx.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "real6/real6_double.h"
#include "real6_arith_support.h"

namespace {

using real6_arith_test::compose;
using real6_arith_test::hex;

// The exact value of a Real6 from its bytes: (-1)^s * M * 2^(E - 168).
mpq_class exact(Real6 x) {
    if (x.bytes[0] == 0) return 0;
    uint64_t m = uint64_t{1} << 39;
    for (int i = 1; i <= 5; ++i)
        m |= uint64_t{i == 5 ? uint8_t(x.bytes[i] & 0x7F) : x.bytes[i]} << 8 * (i - 1);
    mpq_class v{mpz_class{static_cast<unsigned long>(m >> 32)} * 4294967296u +
                static_cast<unsigned long>(m & 0xFFFFFFFF)};
    const int k = x.bytes[0] - 168;
    if (k >= 0)
        v *= mpz_class{1} << k;
    else
        v /= mpz_class{1} << -k;
    return (x.bytes[5] & 0x80) ? mpq_class{-v} : v;
}

mpq_class exact(double d) {
    mpq_class v{d};
    return v;
}

double double_of_bits(uint64_t bits) {
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// The Real6 nearest to v, a tie to even; overflow above the largest, zero
// below 2^-128 after rounding.
struct Want {
    bool overflow;
    Real6 value;
};
Want nearest(const mpq_class& v) {
    if (v == 0) return {false, Real6{}};
    const bool negative = v < 0;
    mpq_class a = abs(v);
    int e = 168;
    // Scale a * 2^(168 - e) into [2^39, 2^40).
    mpq_class m = a;
    const mpq_class low{mpz_class{1} << 39}, high{mpz_class{1} << 40};
    while (m >= high) {
        m /= 2;
        ++e;
    }
    while (m < low) {
        m *= 2;
        --e;
    }
    mpz_class q = m.get_num() / m.get_den();
    const mpq_class rest = m - mpq_class{q};
    if (rest > mpq_class{1, 2} || (rest == mpq_class{1, 2} && q % 2 == 1)) ++q;
    if (q == high.get_num()) {
        q /= 2;
        ++e;
    }
    if (e > 255) return {true, Real6{}};
    if (e < 1) return {false, Real6{}};
    const uint64_t bits =
        uint64_t{mpz_class{q >> 32}.get_ui()} << 32 | mpz_class{q & 0xFFFFFFFFu}.get_ui();
    return {false, compose(e, bits, negative)};
}

std::vector<uint64_t> random_bits(int count, uint64_t seed) {
    std::vector<uint64_t> r;
    for (int i = 0; i < count; ++i) {
        seed = seed * 6364136223846793005u + 1442695040888963407u;
        r.push_back(seed);
    }
    return r;
}

TEST(Real6Double, ToDoubleIsExactAndFromDoubleGivesItBack) {
    const std::vector<uint64_t> ms = random_bits(200, 7);
    for (int e = 1; e <= 255; ++e) {
        for (std::size_t i = 0; i < ms.size(); ++i) {
            const Real6 x = compose(e, ms[i] >> 24 | uint64_t{1} << 39, i % 2 == 1);
            const double d = real6_to_double(x);
            ASSERT_EQ(exact(d), exact(x)) << hex(x);
            const Real6Result back = real6_from_double(d);
            ASSERT_FALSE(back.overflow) << hex(x);
            ASSERT_EQ(back.value, x) << hex(x);
        }
    }
}

// Every binary exponent from below 2^-129 to above 2^128, with random
// fractions and the fractions around each rounding edge: just below, at and
// above a tie, with an even and an odd kept part, and the carry into the next
// power of two.
TEST(Real6Double, FromDoubleRoundsToNearestEven) {
    std::vector<uint64_t> fractions = {
        0,      0xFFFFFFFFFFFFFu, 0x1000, 0x3000,           0x0FFF,
        0x1001, 0x2FFF,           0x3001, 0xFFFFFFFFFF000u, 0xFFFFFFFFFEFFFu};
    for (uint64_t r : random_bits(60, 11))
        fractions.push_back(r & 0xFFFFFFFFFFFFFu);
    for (uint64_t r : random_bits(20, 13))
        fractions.push_back((r & 0xFFFFFFFFFE000u) | 0x1000);
    for (int field = 1023 - 135; field <= 1023 + 130; ++field) {
        for (uint64_t f : fractions) {
            for (uint64_t sign : {uint64_t{0}, uint64_t{1} << 63}) {
                const double d = double_of_bits(sign | uint64_t(field) << 52 | f);
                const Want want = nearest(exact(d));
                const Real6Result got = real6_from_double(d);
                ASSERT_EQ(got.overflow, want.overflow) << d;
                if (!want.overflow) {
                    ASSERT_EQ(got.value, want.value) << d << ' ' << hex(got.value);
                }
            }
        }
    }
}

} // namespace
