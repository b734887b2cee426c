// An exact model of the decimal conversion: the digits accumulated one at a
// time, each step exactly rounded to 40 bits, then the decimal scale applied
// with the powers of ten formed as the conversion forms them. Used by the unit
// tests and the fuzzer.
#pragma once

#include <gmpxx.h>

#include <string>

#include "real6/real6.h"
#include "tests/support/real6_exact.h"

namespace real6_text_model {

using real6_exact::power_of_two;

inline mpq_class power_of_ten(long k) {
    mpz_class p;
    mpz_ui_pow_ui(p.get_mpz_t(), 10, static_cast<unsigned long>(k < 0 ? -k : k));
    return k < 0 ? mpq_class(mpz_class(1), p) : mpq_class(p);
}

inline mpq_class value_of(Real6 x) {
    return real6_exact::exact(x);
}

// A model value: a Real6, or overflow.
struct Model {
    bool overflow;
    Real6 value;
};

// q >= 0 rounded to 40 significant bits, to nearest with a tie away from zero,
// then put into the exponent range: zero below exponent byte 1, overflow above
// 255. The rounding comes first, so a value just below 2^-128 may round up to it.
inline Model nearest(const mpq_class& q) {
    const real6_exact::Nearest n = real6_exact::nearest(q);
    return {real6_exact::overflows(n),
            real6_exact::overflows(n) ? Real6{} : real6_exact::to_real6(n)};
}

// 10^n as the conversion forms it: the nearest value to the table's power,
// then exactly rounded multiplications by ten.
inline Real6 model_power(long n) {
    Real6 p = nearest(power_of_ten(n / 4 * 4)).value;
    for (long i = 0; i < n % 4; ++i)
        p = nearest(10 * value_of(p)).value;
    return p;
}

// x * 10^t or x / 10^-t, each rounded once; failed outside -38..38.
inline Model model_scale(Real6 x, long t) {
    if (t < -38 || t > 38) return {true, Real6{}};
    const mpq_class p = value_of(model_power(t < 0 ? -t : t));
    return nearest(t >= 0 ? mpq_class(value_of(x) * p) : mpq_class(value_of(x) / p));
}

// A well-formed number, in parts.
struct Number {
    bool negative;
    std::string digits; // integer and fraction digits together
    long fraction;      // how many of them follow the point
    long exponent;
};

// The conversion of a well-formed number as a sequence of exact operations,
// each rounded where the conversion rounds. Overflow anywhere is a failure.
inline Model model_conversion(const Number& n) {
    Real6 a{};
    for (char c : n.digits) {
        const Model ten_a = nearest(10 * value_of(a));
        if (ten_a.overflow) return ten_a;
        const Model sum = nearest(value_of(ten_a.value) + (c - '0'));
        if (sum.overflow) return sum;
        a = sum.value;
    }
    long t = n.exponent - n.fraction;
    if (t < -36) {
        a = model_scale(a, -36).value;
        t += 36;
    }
    Model r = model_scale(a, t);
    if (!r.overflow && n.negative && r.value.bytes[0] != 0) r.value.bytes[5] |= 0x80;
    return r;
}

// Distance from the exact value in units of the last place of the result.
inline double ulps_from(const mpq_class& exact, Real6 got) {
    const mpq_class d = abs(value_of(got) - exact) / power_of_two(long{got.bytes[0]} - 168);
    return d.get_d();
}

} // namespace real6_text_model
