// The checked Real6 operations when they do not fail (their failures end the
// program: tests/frame_programs/real6_checked.cpp): the macros and the
// functions give what the reporting forms give, and the macros take what the
// functions take.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "real6/real6.h"
#include "real6_arith_support.h"

namespace {

using real6_arith_test::bytes;

constexpr Real6 two = bytes("82 00 00 00 00 00");
constexpr Real6 three = bytes("82 00 00 00 00 40");
constexpr Real6 five = bytes("83 00 00 00 00 20");
constexpr Real6 zero = bytes("00 00 00 00 00 00");

// Random operands over every exponent byte that leaves each operation's
// result in range, both signs, zeros among them: each form of each operation
// gives the reporting form's value.
TEST(Real6Checked, EveryFormGivesTheReportingFormsValue) {
    std::mt19937_64 rng(23);
    const auto any = [&rng] {
        Real6 x;
        x.bytes[0] = rng() % 16 == 0 ? 0 : static_cast<uint8_t>(66 + rng() % 126);
        for (int i = 1; i <= 5; ++i)
            x.bytes[i] = static_cast<uint8_t>(rng());
        return x;
    };
    using Form = Real6 (*)(Real6, Real6);
    for (int n = 0; n < 20000; ++n) {
        const Real6 a = any();
        const Real6 b = any();
        const struct {
            Real6 want, by_macro;
            Form function;
        } cases[] = {
            {real6_add(a, b).value, real6_add_checked(a, b), &(real6_add_checked)},
            {real6_sub(a, b).value, real6_sub_checked(a, b), &(real6_sub_checked)},
            {real6_mul(a, b).value, real6_mul_checked(a, b), &(real6_mul_checked)},
        };
        for (const auto& c : cases) {
            ASSERT_EQ(c.by_macro, c.want) << n;
            ASSERT_EQ(c.function(a, b), c.want) << n;
        }
        if (b.bytes[0] != 0) {
            ASSERT_EQ(real6_div_checked(a, b), real6_div(a, b).value) << n;
            ASSERT_EQ((real6_div_checked)(a, b), real6_div(a, b).value) << n;
        }
    }
}

// As a call of the function does, a macro evaluates each operand once, the
// first before the second, and takes braced records and a call qualified
// with ::.
TEST(Real6Checked, MacrosTakeWhatTheFunctionsTake) {
    int order = 0;
    int first = 0;
    int second = 0;
    const auto take = [&order](int& when, Real6 x) {
        when = ++order;
        return x;
    };
    EXPECT_EQ(real6_sub_checked(take(first, five), take(second, two)), three);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
    EXPECT_EQ(real6_add_checked({{0x82, 0, 0, 0, 0, 0x40}}, Real6{{0x82, 0, 0, 0, 0, 0}}), five);
    EXPECT_EQ(real6_mul_checked(two, {{0x82, 0, 0, 0, 0, 0x40}}), real6_from_int(6));
    EXPECT_EQ(::real6_div_checked(real6_from_int(6), two), three);
    EXPECT_EQ(::real6_add_checked(zero, two), (real6_add_checked)(two, zero));
}

// The five names are macros wherever a '(' follows them; an alias, a wrapper
// and a member of such a name are declared and called in parentheses.
namespace mine {
using ::real6_add_checked;
using ::real6_sqrt;
Real6(real6_sub_checked)(Real6 a, Real6 b) {
    return ::real6_sub_checked(a, b);
}
} // namespace mine

struct Ops {
    Real6(real6_mul_checked)(Real6 a, Real6 b) const { return real6_mul_checked(a, b); }
};

TEST(Real6Checked, NamesInParenthesesAreTheFunctions) {
    EXPECT_EQ((mine::real6_add_checked)(two, three), five);
    EXPECT_EQ((mine::real6_sub_checked)(five, two), three);
    EXPECT_EQ((mine::real6_sqrt)(real6_from_int(9)), three);
    const Ops o;
    EXPECT_EQ((o.real6_mul_checked)(two, three), real6_from_int(6));
    // Each name is one function, whose address needs no target type.
    const auto root = &real6_sqrt;
    const auto sum = &real6_add_checked;
    EXPECT_EQ(root(real6_from_int(25)), five);
    EXPECT_EQ(sum(two, three), five);
}

} // namespace
