// Real6 add, sub, mul and div against an exact reference: the operands and
// the result as exact rationals, rounded once to 40 bits, to nearest with ties
// away from zero; zero below exponent byte 1, overflow at 256 and above.
#include <gmpxx.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "real6/real6.h"
#include "real6_arith_support.h"
#include "tests/support/real6_exact.h"

namespace {

using real6_arith_test::bytes;
using real6_arith_test::compose;
using real6_arith_test::hex;

using namespace real6_exact;

// Significands with the implied bit: the ends of the range, single bits, runs of
// ones from either end (their products and sums fall on ties and near-ties),
// and random ones.
std::vector<uint64_t> significand_patterns() {
    const uint64_t top = uint64_t{1} << 39;
    const uint64_t all = (uint64_t{1} << 40) - 1;
    std::vector<uint64_t> s = {top, top + 1, top + 0x7F, top + 0x80,         top + 0x81,
                               all, all - 1, all - 0x80, top | 0x5555555555, top | 0x2AAAAAAAAA};
    for (int k = 0; k < 39; ++k) {
        s.push_back(top | uint64_t{1} << k);
        s.push_back(all & ~((uint64_t{1} << k) - 1)); // ones from the top
        s.push_back(top | ((uint64_t{1} << k) - 1));  // ones from the bottom
    }
    std::mt19937_64 rng(40);
    for (int k = 0; k < 40; ++k)
        s.push_back(top | (rng() & (top - 1)));
    return s;
}

class Real6Exact : public ::testing::Test {
  protected:
    std::mt19937_64 rng{20260101};
    const std::vector<uint64_t> patterns = significand_patterns();
    long checked = 0;
    long one_unit_above = 0;

    uint64_t any_significand() {
        if (rng() % 2) return patterns[rng() % patterns.size()];
        return (uint64_t{1} << 39) | (rng() & ((uint64_t{1} << 39) - 1));
    }
    Real6 any(int e) { return compose(e, any_significand(), rng() % 2); }

    void check(Op op, Real6 a, Real6 b) {
        const Real6Result got = run(op, a, b);
        ++checked;
        switch (judge(op, a, b, got)) {
        case Verdict::exact:
            return;
        case Verdict::one_above:
            ++one_unit_above;
            return;
        case Verdict::wrong:
            break;
        }
        const Nearest n = nearest(exact_result(op, a, b));
        ADD_FAILURE() << hex(a) << " " << op_names[static_cast<int>(op)] << " " << hex(b)
                      << "\n  expected " << (overflows(n) ? "overflow" : hex(to_real6(n)))
                      << "\n       got " << (got.overflow ? "overflow" : hex(got.value));
    }
    void check_all(Real6 a, Real6 b) {
        for (Op op : {Op::add, Op::sub, Op::mul, Op::div})
            if (op != Op::div || b.bytes[0] != 0) check(op, a, b);
    }
};

const int boundary_exponents[] = {1,   2,   3,   40,  64,  126, 127, 128,
                                  129, 130, 131, 191, 200, 253, 254, 255};

// Every pair of boundary exponents, with significand patterns on both sides:
// underflow and overflow of products and quotients, and their edges.
TEST_F(Real6Exact, BoundaryExponentPairs) {
    for (int ea : boundary_exponents)
        for (int eb : boundary_exponents)
            for (int k = 0; k < 24; ++k)
                check_all(any(ea), any(eb));
}

// Every exponent distance from 0 to 45, either operand the larger, both signs.
TEST_F(Real6Exact, SumsAtEveryDistance) {
    for (int d = 0; d <= 45; ++d)
        for (int eq : {46, 128, 160, 255})
            for (int k = 0; k < 300; ++k) {
                const Real6 p = any(eq - d);
                const Real6 q = any(eq);
                check(Op::add, p, q);
                check(Op::add, q, p);
                check(Op::sub, p, q);
                check(Op::sub, q, p);
            }
    // Bits lost below the window do show as one unit above the nearest value.
    EXPECT_GT(one_unit_above, 0);
}

// 1 + b, b negative and 10 binary orders below: the two bits of b that fall
// below the window are lost, the window's difference is a tie and rounds up,
// one unit above the nearest value. The reference takes that result and
// refuses the nearest one.
TEST_F(Real6Exact, LostBitsRaiseADifference) {
    const Real6 a = bytes("81 00 00 00 00 00");
    const Real6 b = bytes("77 03 CF 00 00 80");
    const Real6Result got = real6_add(a, b);
    EXPECT_EQ(hex(got.value), "80 99 FF FF BF 7F");
    EXPECT_EQ(judge(Op::add, a, b, got), Verdict::one_above);
    EXPECT_EQ(judge(Op::add, a, b, {bytes("80 98 FF FF BF 7F"), false}), Verdict::wrong);
}

// Equal and neighbouring magnitudes of opposite sign: total and deep cancellation,
// down to zero at the bottom of the range.
TEST_F(Real6Exact, Cancellation) {
    for (int e : boundary_exponents)
        for (int k = 0; k < 200; ++k) {
            const uint64_t m = any_significand();
            const uint64_t near = m ^ (uint64_t{1} << (rng() % 39)); // differs in one bit
            check(Op::sub, compose(e, m, false), compose(e, m, false));
            check(Op::add, compose(e, m, true), compose(e, m, false));
            check(Op::add, compose(e, m, false), compose(e, near, true));
            check(Op::sub, compose(e, m, true), compose(e, near, true));
            if (e > 1) check(Op::sub, compose(e, m, false), compose(e - 1, near, false));
        }
}

// Zero operands, and random operands over the whole range.
TEST_F(Real6Exact, RandomOperands) {
    const Real6 zero{};
    for (int k = 0; k < 2000; ++k) {
        const Real6 x = any(1 + static_cast<int>(rng() % 255));
        check_all(zero, x);
        check_all(x, zero);
    }
    for (int k = 0; k < 60000; ++k)
        check_all(any(1 + static_cast<int>(rng() % 255)), any(1 + static_cast<int>(rng() % 255)));
    for (int k = 0; k < 60000; ++k) { // exponents close enough for the sum to matter
        const int e = 1 + static_cast<int>(rng() % 255);
        const int f = std::clamp(e + static_cast<int>(rng() % 21) - 10, 1, 255);
        check_all(any(e), any(f));
    }
}

} // namespace
