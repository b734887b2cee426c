// Six-byte reals, computed in integer arithmetic alone.
//
// Byte 0 is the exponent byte E (0 means zero); bytes 1 to 5 hold the 39 stored
// significand bits below an implied leading 1, least significant byte first,
// with the sign in bit 7 of byte 5. Value: (-1)^sign * M * 2^(E - 168), where M
// is the 40-bit significand with its implied bit 39.
#pragma once

#include <cstdint>

#include "rt/call_site.h"

struct Real6 {
    uint8_t bytes[6];
    friend constexpr bool operator==(const Real6&, const Real6&) = default;
};
static_assert(sizeof(Real6) == 6);

enum class Real6Order : int8_t { less = -1, equal = 0, greater = 1 };

// Result of an operation that reports overflow to its caller. When overflow is
// set, value is unspecified. Eight bytes, aligned as one: the operations make
// it as one 64-bit word, and a compiler keeps it as one.
struct alignas(8) Real6Result {
    Real6 value;
    bool overflow;
};

// Reporting forms: pure, never end the program.
constexpr Real6 real6_from_int(int32_t v);
constexpr Real6Order real6_compare(Real6 a, Real6 b);
constexpr Real6Result real6_add(Real6 a, Real6 b);
constexpr Real6Result real6_sub(Real6 a, Real6 b);
constexpr Real6Result real6_mul(Real6 a, Real6 b);
constexpr Real6Result real6_div(Real6 a, Real6 b); // b must not be zero

// Entries for arithmetic written in a program: a failure is a run-time error at
// the program's call (205 overflow, 200 zero divisor, 207 negative root).
RT_CALL_SITE Real6 real6_sqrt(Real6 a);
RT_CALL_SITE Real6 real6_add_checked(Real6 a, Real6 b);
RT_CALL_SITE Real6 real6_sub_checked(Real6 a, Real6 b);
RT_CALL_SITE Real6 real6_mul_checked(Real6 a, Real6 b);
RT_CALL_SITE Real6 real6_div_checked(Real6 a, Real6 b);

#include "real6/real6_ops.h" // the constexpr definitions
