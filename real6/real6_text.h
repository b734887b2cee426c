// Real numbers as text: decimal text to Real6 and back, and the read and
// write items over a stream.
#pragma once

#include <cstdint>

#include "real6/real6.h"
#include "rt/text_stream.h"

struct Real6Parse {
    Real6 value;
    bool failed;   // value and rest mean nothing when set
    uint16_t rest; // bytes at the end of the text that were not consumed
};

struct Real6Scale {
    Real6 value;
    bool failed;
};

// 10 * x for a non-negative x, rounded; overflow when the result leaves the range.
constexpr Real6Result real6_mul10(Real6 x);

// x * 10^t (t >= 0) or x / 10^-t for a non-negative x; fails for |t| > 38 and
// on overflow. A result below the smallest Real6 is zero.
constexpr Real6Scale real6_scale10(Real6 x, int32_t t);

// Converts `length` bytes of decimal text.
Real6Parse real6_from_text(const uint8_t* text, uint16_t length);

// A read item: the next token of `f` (at most 64 bytes) as a Real6. Sets
// io_result to 106 when the token is no number; zero when there is no token.
Real6 text_read_real(TextStream& f);

// Writing. decimals >= 0: fixed-point form, exactly that many digits after the
// point (none and no point for 0), correctly rounded from the exact value, a
// tie to even, a minus sign on every negative value ("-0.00" too); decimals
// above real6_text_decimals_max are taken as that maximum. decimals < 0:
// floating form d.ddd...E+XX (no point with one digit; zero is 0E+00), with
// the fewest significant digits whose correctly rounded text real6_from_text
// reads back to the same bytes, or 13 correctly rounded digits when no text
// of at most 12 digits reads back.
constexpr int16_t real6_text_decimals_max = 64;
// Longest text of either form: a sign, 39 integer digits, the point and 64
// decimals.
constexpr uint16_t real6_text_max = 105;

namespace real6_detail {
// real6_to_text on the bits of x (bits_of).
uint16_t text_of_bits(uint64_t bits, int16_t decimals, uint8_t* out);
} // namespace real6_detail

// The text of x into `out`, which holds real6_text_max bytes; returns its
// length (1 to real6_text_max). The bytes of out after the text may change.
// Inline, so that the caller loads the six bytes into one word itself: g++
// passes a Real6 by value as a 4-byte and a 2-byte store and one 8-byte load
// of them, which cannot take its bytes from the stores and waits for them to
// reach the cache (about a quarter of the shortest form's time in a loop over
// an array).
inline uint16_t real6_to_text(Real6 x, int16_t decimals, uint8_t* out) {
    return real6_detail::text_of_bits(real6_detail::bits_of(x), decimals, out);
}

// A write item: the text of x, padded on the left with blanks to `width`,
// never cut. Does nothing while io_result is nonzero.
void text_write_real(TextStream& f, Real6 x, int16_t width, int16_t decimals);

#include "real6/real6_text_ops.h" // real6_pow10_table, real6_mul10, real6_scale10
