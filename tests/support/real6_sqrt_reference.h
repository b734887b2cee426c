// The square root written out step by step on the public Real6 operations,
// the slow way: a reference for real6_sqrt, which computes the same iteration
// on integers. Used by the unit tests and the fuzzer.
#pragma once

#include <cstdint>

#include "real6/real6.h"

namespace real6_sqrt_reference {

struct Root {
    Real6 value;
    int passes; // times the loop body ran; 0 for a zero operand, -1 if unsettled
};

// The iteration settles within five passes for every operand; a broken
// operation under it may never settle, and after this many passes the
// reference gives up rather than hang its caller.
constexpr int most_passes = 64;

// The exponent byte of the first estimate: 128 + floor((e - 128) / 2).
constexpr int first_exponent(int e) {
    return 128 + (e >= 128 ? (e - 128) / 2 : -((129 - e) / 2));
}

// a not negative. From the estimate with a's bytes and the exponent byte
// above: q = a / y, u = q + y, u halved by one off its exponent byte,
// delta = u - y, y = u, until delta's exponent byte falls below the first
// estimate's less 20; passes -1 and the last y after most_passes passes
// without that.
inline Root root(Real6 a) {
    if (a.bytes[0] == 0) return {a, 0};
    Real6 y = a;
    y.bytes[0] = static_cast<uint8_t>(first_exponent(a.bytes[0]));
    const int t = y.bytes[0] - 20;
    for (int passes = 1; passes <= most_passes; ++passes) {
        Real6 u = real6_add(real6_div(a, y).value, y).value;
        u.bytes[0] = static_cast<uint8_t>(u.bytes[0] - 1);
        const Real6 delta = real6_sub(u, y).value;
        y = u;
        if (delta.bytes[0] < t) return {y, passes};
    }
    return {y, -1};
}

} // namespace real6_sqrt_reference
