// An exact reference for the Real6 arithmetic, written from the byte layout
// alone: operands and results as exact rationals, rounded once to 40 bits, to
// nearest with ties away from zero; zero below exponent byte 1, overflow at
// 256 and above. Used by the unit tests and the fuzzer.
#pragma once

#include <gmpxx.h>

#include <cstdint>
#include <string>

#include "real6/real6.h"

namespace real6_exact {

inline mpq_class power_of_two(long k) {
    mpz_class p = 1;
    mpz_mul_2exp(p.get_mpz_t(), p.get_mpz_t(), static_cast<mp_bitcnt_t>(k < 0 ? -k : k));
    return k < 0 ? mpq_class(mpz_class(1), p) : mpq_class(p);
}

inline uint64_t stored_significand(Real6 x) {
    uint64_t m = 0;
    for (int i = 5; i >= 1; --i)
        m = m << 8 | x.bytes[i];
    return (m & ((uint64_t{1} << 39) - 1)) | uint64_t{1} << 39;
}

inline mpq_class exact(Real6 x) {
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

inline Nearest nearest(const mpq_class& r) {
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
inline Nearest one_above(Nearest n) {
    if (++n.m == uint64_t{1} << 40) {
        n.m = uint64_t{1} << 39;
        ++n.e;
    }
    return n;
}

inline bool overflows(const Nearest& n) {
    return !n.zero && n.e >= 256;
}

inline Real6 to_real6(const Nearest& n) {
    Real6 x{};
    if (n.zero || n.e <= 0) return x;
    x.bytes[0] = static_cast<uint8_t>(n.e);
    for (int i = 1; i <= 5; ++i)
        x.bytes[i] = static_cast<uint8_t>(n.m >> (8 * (i - 1)));
    x.bytes[5] = static_cast<uint8_t>((x.bytes[5] & 0x7F) | (n.negative ? 0x80 : 0));
    return x;
}

enum class Op { add, sub, mul, div };
inline const char* const op_names[] = {"+", "-", "*", "/"};

inline Real6Result run(Op op, Real6 a, Real6 b) {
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

inline mpq_class exact_result(Op op, Real6 a, Real6 b) {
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

// a + b as the sum's window forms it, before its one rounding: the smaller
// operand P shifted right by d = E_Q - E_P places, the bits that fall off
// the window's bottom lost, then added to or subtracted from Q exactly. A P
// 41 or more places below leaves Q as it stands. With equal signs, or d <= 8,
// nothing that is lost changes the rounded result; with different signs and
// d >= 9 the difference misses the lost bits and may round one unit higher.
inline mpq_class window_sum(Real6 a, Real6 b) {
    const Real6& p = a.bytes[0] <= b.bytes[0] ? a : b;
    const Real6& q = a.bytes[0] <= b.bytes[0] ? b : a;
    const int d = q.bytes[0] - p.bytes[0];
    if (d >= 41) return exact(q);
    const mpq_class kept = mpq_class(mpz_class(std::to_string((stored_significand(p) << 8) >> d))) *
                           power_of_two(long{q.bytes[0]} - 176);
    return exact(q) + ((p.bytes[5] & 0x80) ? mpq_class(-kept) : kept);
}

inline Real6 negated(Real6 x) {
    x.bytes[5] ^= 0x80;
    return x;
}

// Whether `got` is a op b: for a sum, the window model above rounded once; for
// a product or quotient, the exact result rounded once. A sum is exact when that
// is the nearest value and one_above when the lost bits raised it one unit in
// magnitude, as they may for different signs; a model result that is neither
// counts as wrong too.
enum class Verdict { exact, one_above, wrong };

inline Verdict judge(Op op, Real6 a, Real6 b, const Real6Result& got) {
    const bool sum = op == Op::add || op == Op::sub;
    const Real6 b_signed = op == Op::sub ? negated(b) : b;
    // A sum with a zero operand is the other operand as it stands (any bytes
    // with exponent byte 0 are a zero), b with its sign inverted for a
    // difference.
    if (sum && (a.bytes[0] == 0 || b.bytes[0] == 0)) {
        const Real6 want = b.bytes[0] == 0 ? a : b_signed;
        return !got.overflow && got.value == want ? Verdict::exact : Verdict::wrong;
    }
    const Nearest n = nearest(exact_result(op, a, b));
    const Nearest want = sum ? nearest(window_sum(a, b_signed)) : n;
    if (overflows(want)) return got.overflow ? Verdict::exact : Verdict::wrong;
    if (got.overflow || got.value != to_real6(want)) return Verdict::wrong;
    if (to_real6(want) == to_real6(n)) return Verdict::exact;
    return to_real6(want) == to_real6(one_above(n)) ? Verdict::one_above : Verdict::wrong;
}

} // namespace real6_exact
