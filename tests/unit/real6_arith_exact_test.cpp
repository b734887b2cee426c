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

namespace {

using real6_arith_test::compose;
using real6_arith_test::hex;

// ---- the reference, from the byte layout alone ----

mpq_class power_of_two(long k) {
    mpz_class p = 1;
    mpz_mul_2exp(p.get_mpz_t(), p.get_mpz_t(), static_cast<mp_bitcnt_t>(k < 0 ? -k : k));
    return k < 0 ? mpq_class(mpz_class(1), p) : mpq_class(p);
}

uint64_t stored_significand(Real6 x) {
    uint64_t m = 0;
    for (int i = 5; i >= 1; --i)
        m = m << 8 | x.bytes[i];
    return (m & ((uint64_t{1} << 39) - 1)) | uint64_t{1} << 39;
}

mpq_class exact(Real6 x) {
    if (x.bytes[0] == 0) return 0;
    mpq_class v = mpq_class(mpz_class(std::to_string(stored_significand(x)))) *
                  power_of_two(long{x.bytes[0]} - 168);
    return (x.bytes[5] & 0x80) ? mpq_class(-v) : v;
}

// A rounded result before the exponent range is applied.
struct Nearest {
    bool zero; // exact zero
    bool negative;
    long e;     // exponent byte, possibly outside 1..255
    uint64_t m; // in [2^39, 2^40)
};

Nearest nearest(const mpq_class& r) {
    if (r == 0) return {true, false, 0, 0};
    const mpq_class a = abs(r);
    long e = static_cast<long>(mpz_sizeinbase(a.get_num_mpz_t(), 2)) -
             static_cast<long>(mpz_sizeinbase(a.get_den_mpz_t(), 2)) + 129;
    while (a >= power_of_two(e - 128))
        ++e;
    while (a < power_of_two(e - 129))
        --e;
    const mpq_class scaled = a * power_of_two(168 - e) + mpq_class(1, 2);
    mpz_class n;
    mpz_fdiv_q(n.get_mpz_t(), scaled.get_num_mpz_t(), scaled.get_den_mpz_t());
    uint64_t m = std::stoull(n.get_str());
    if (m == uint64_t{1} << 40) {
        m = uint64_t{1} << 39;
        ++e;
    }
    return {false, r < 0, e, m};
}

// The next value above in magnitude.
Nearest one_above(Nearest n) {
    if (++n.m == uint64_t{1} << 40) {
        n.m = uint64_t{1} << 39;
        ++n.e;
    }
    return n;
}

bool overflows(const Nearest& n) {
    return !n.zero && n.e >= 256;
}

Real6 to_real6(const Nearest& n) {
    Real6 x{};
    if (n.zero || n.e <= 0) return x;
    x.bytes[0] = static_cast<uint8_t>(n.e);
    for (int i = 1; i <= 5; ++i)
        x.bytes[i] = static_cast<uint8_t>(n.m >> (8 * (i - 1)));
    x.bytes[5] = static_cast<uint8_t>((x.bytes[5] & 0x7F) | (n.negative ? 0x80 : 0));
    return x;
}

// ---- operands ----

enum class Op { add, sub, mul, div };
const char* const op_names[] = {"+", "-", "*", "/"};

Real6Result run(Op op, Real6 a, Real6 b) {
    switch (op) {
    case Op::add:
        return real6_add(a, b);
    case Op::sub:
        return real6_sub(a, b);
    case Op::mul:
        return real6_mul(a, b);
    case Op::div:
        return real6_div(a, b);
    }
    return {};
}

mpq_class exact_result(Op op, Real6 a, Real6 b) {
    switch (op) {
    case Op::add:
        return exact(a) + exact(b);
    case Op::sub:
        return exact(a) - exact(b);
    case Op::mul:
        return exact(a) * exact(b);
    case Op::div:
        return exact(a) / exact(b);
    }
    return 0;
}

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

    // Exact rounding, or for a difference of different signs with exponent bytes
    // 9 or more apart, that or one unit above it in magnitude.
    void check(Op op, Real6 a, Real6 b) {
        const Real6Result got = run(op, a, b);
        const Nearest n = nearest(exact_result(op, a, b));
        const bool negative_b = ((b.bytes[5] & 0x80) != 0) != (op == Op::sub);
        const bool different_signs = ((a.bytes[5] & 0x80) != 0) != negative_b;
        const int d = a.bytes[0] > b.bytes[0] ? a.bytes[0] - b.bytes[0] : b.bytes[0] - a.bytes[0];
        const bool may_be_above = (op == Op::add || op == Op::sub) && different_signs && d >= 9 &&
                                  a.bytes[0] != 0 && b.bytes[0] != 0;
        ++checked;
        const std::string where =
            hex(a) + std::string(" ") + op_names[static_cast<int>(op)] + " " + hex(b);
        if (overflows(n)) {
            EXPECT_TRUE(got.overflow) << where << ": no overflow, got " << hex(got.value);
            return;
        }
        ASSERT_FALSE(got.overflow) << where << ": overflow, expected " << hex(to_real6(n));
        if (got.value == to_real6(n)) return;
        if (may_be_above && got.value == to_real6(one_above(n))) {
            ++one_unit_above;
            return;
        }
        ADD_FAILURE() << where << "\n  expected " << hex(to_real6(n))
                      << (may_be_above ? " or " + hex(to_real6(one_above(n))) : std::string())
                      << "\n       got " << hex(got.value);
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
