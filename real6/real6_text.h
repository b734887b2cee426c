// Reading real numbers: decimal text to Real6, and the read item over a stream.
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

#include "real6/real6_text_ops.h" // real6_pow10_table, real6_mul10, real6_scale10
