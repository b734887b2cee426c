// Reading real numbers against an exact model of the conversion's roundings:
// the powers of ten, multiplication by ten, and the whole conversion of random
// numbers.
#include <gmpxx.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <random>
#include <string>

#include "real6/real6_text.h"
#include "real6_arith_support.h"
#include "real6_text_support.h"
#include "tests/support/real6_text_model.h"

namespace {

using real6_arith_test::bytes;
using real6_arith_test::compose;
using real6_arith_test::hex;
using namespace real6_text_test;

constexpr Real6 zero{};
constexpr Real6 one = bytes("81 00 00 00 00 00");

using namespace real6_text_model;

TEST(Real6Pow10Table, EveryEntryIsTheNearestValueToItsPower) {
    for (long k = 0; k < 10; ++k) {
        const mpq_class power = power_of_ten(4 * k);
        const Real6 entry = real6_pow10_table[k];
        EXPECT_EQ(hex(entry), hex(nearest(power).value)) << "10^" << 4 * k;
        // Within half a unit and not a tie: the nearest value is unique.
        EXPECT_LT(ulps_from(power, entry), 0.5) << "10^" << 4 * k;
        EXPECT_EQ(value_of(entry) == power, k <= 4) << "10^" << 4 * k;
    }
}

// Every scale of one: the power as the table entry and up to three exactly
// rounded multiplications by ten form it, and its reciprocal rounded once.
TEST(Real6Scale10, EveryPowerOfOne) {
    for (long n = 0; n <= 38; ++n) {
        const Real6 p = model_power(n);
        EXPECT_EQ(hex(real6_scale10(one, static_cast<int32_t>(n)).value), hex(p)) << "10^" << n;
        EXPECT_EQ(hex(real6_scale10(one, static_cast<int32_t>(-n)).value),
                  hex(nearest(1 / value_of(p)).value))
            << "10^-" << n;
    }
}

// Every exponent byte, with significands at the ends of the range and whose
// product with 5 falls on ties and carries.
TEST(Real6Mul10, IsTenTimesRoundedToNearest) {
    const uint64_t top = uint64_t{1} << 39;
    const uint64_t all = (uint64_t{1} << 40) - 1;
    const uint64_t significands[] = {top,          top + 1,      top + 2,      top + 3,
                                     all,          all - 1,      all - 2,      0xCCCCCCCCCC,
                                     0xCCCCCCCCCD, 0xCCCCCCCCCB, 0x9999999999, 0xE666666666};
    for (int e = 1; e <= 255; ++e)
        for (uint64_t m : significands) {
            const Real6 x = compose(e, m, false);
            const Real6Result got = real6_mul10(x);
            const Model want = nearest(10 * value_of(x));
            ASSERT_EQ(got.overflow, want.overflow) << hex(x);
            if (!want.overflow) {
                EXPECT_EQ(hex(got.value), hex(want.value)) << hex(x);
            }
        }
    EXPECT_EQ(real6_mul10(zero).value, zero);
    EXPECT_FALSE(real6_mul10(zero).overflow);
}

// ---- random numbers against the model ----

class RandomNumbers {
  public:
    explicit RandomNumbers(uint64_t seed) : rng_(seed) {}

    // A number and a token for it, at most 64 bytes.
    std::pair<Number, std::string> next() {
        Number n{};
        std::string token;
        const int sign = pick(3);
        n.negative = sign == 2;
        token += sign == 0 ? "" : sign == 1 ? "+" : "-";
        std::string whole = digits(pick(4) == 0 ? 0 : 1 + pick(pick(2) ? 6 : 24));
        std::string fraction = digits(pick(3) == 0 ? 0 : pick(pick(2) ? 6 : 24));
        const bool point = whole.empty() || !fraction.empty() || pick(4) == 0;
        token += whole;
        if (point) token += "." + fraction;
        n.digits = whole + fraction;
        n.fraction = static_cast<long>(fraction.size());
        if (pick(3) != 0) {
            n.exponent = pick(127) - 63;
            token += pick(2) ? "E" : "e";
            token += exponent_text(n.exponent);
        }
        if (token.size() > 64) return next();
        return {n, token};
    }

  private:
    std::mt19937_64 rng_;

    int pick(int n) { return static_cast<int>(rng_() % static_cast<uint64_t>(n)); }

    // Leading zeros now and then; otherwise any digits.
    std::string digits(int count) {
        std::string s;
        const int zeros = pick(4) == 0 ? pick(count + 1) : 0;
        for (int i = 0; i < count; ++i)
            s += i < zeros ? '0' : static_cast<char>('0' + pick(10));
        return s;
    }

    std::string exponent_text(long e) {
        const long magnitude = e < 0 ? -e : e;
        std::string sign = e < 0 ? "-" : (pick(3) == 0 ? "+" : "");
        if (pick(4) == 0) {
            static const char hex_digits[] = "0123456789abcdef";
            std::string h;
            for (long v = magnitude; v > 0 || h.empty(); v /= 16)
                h.insert(h.begin(), pick(2) ? hex_digits[v % 16]
                                            : static_cast<char>(toupper(hex_digits[v % 16])));
            return sign + "$" + h;
        }
        return sign + std::string(static_cast<std::size_t>(pick(2)), '0') +
               std::to_string(magnitude);
    }
};

// Bit for bit the model's sequence of roundings; close to the exact decimal
// value whenever the digits are few enough to be accumulated exactly.
TEST(Real6FromText, RandomNumbersFollowTheModel) {
    RandomNumbers numbers(20240604);
    int converted = 0;
    double worst = 0;
    for (int k = 0; k < 20000; ++k) {
        const auto [n, token] = numbers.next();
        const Model want = model_conversion(n);
        expect_conversion(token, want.overflow ? fails : gives(want.value));
        if (want.overflow || want.value.bytes[0] == 0) continue;
        ++converted;
        const std::string significant =
            n.digits.substr(std::min(n.digits.size(), n.digits.find_first_not_of('0')));
        if (significant.size() > 12) continue;
        mpq_class exact =
            mpq_class(mpz_class(n.digits, 10)) * power_of_ten(n.exponent - n.fraction);
        if (n.negative) exact = -exact;
        const double ulps = ulps_from(exact, want.value);
        worst = std::max(worst, ulps);
        EXPECT_LE(ulps, 2.0) << token << " gives " << hex(want.value);
    }
    EXPECT_GT(converted, 5000); // the generator reaches the range often enough
    RecordProperty("worst_ulps", std::to_string(worst));
}

} // namespace
