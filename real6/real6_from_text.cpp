// Decimal text to Real6: the digits are accumulated as one integer, whatever
// the point says, and the decimal scale is applied once at the end. Besides
// the roundings of the accumulation (none while the digits stay below 2^40),
// the result goes through those of the power of ten and of one multiplication
// or division (two divisions below 10^-36).
#include "real6/real6_text.h"
#include "rt/int_text.h"

namespace {

// The largest written exponent either way; a larger one fails even when the
// digits after the point would bring the scale back into range.
constexpr int32_t exponent_limit = 63;

// The deepest single scaling; a smaller scale is applied in two steps.
constexpr int32_t first_scale = -36;

constexpr Real6 digit_values[10] = {
    real6_from_int(0), real6_from_int(1), real6_from_int(2), real6_from_int(3), real6_from_int(4),
    real6_from_int(5), real6_from_int(6), real6_from_int(7), real6_from_int(8), real6_from_int(9),
};

constexpr bool is_digit(uint8_t b) {
    return b >= '0' && b <= '9';
}

} // namespace

Real6Parse real6_from_text(const uint8_t* text, uint16_t length) {
    constexpr Real6Parse failed{Real6{}, true, 0};
    if (length == 0) return failed;
    const uint8_t first = text[0];
    uint16_t i = first == '+' || first == '-' || first == ' ' ? 1 : 0;

    // The digits before and after the point, accumulated as one integer:
    // a := 10a + d, each step rounded to 40 bits once the digits pass 2^40.
    // One loop for both runs keeps the accumulator in registers.
    Real6 a{};
    int32_t digits = 0;
    int32_t point_at = -1; // digits taken before the point; -1: no point
    for (; i < length; ++i) {
        const uint8_t b = text[i];
        if (is_digit(b)) {
            const Real6Result ten_a = real6_mul10(a);
            if (ten_a.overflow) return failed;
            const Real6Result sum = real6_add(ten_a.value, digit_values[b - '0']);
            if (sum.overflow) return failed;
            a = sum.value;
            ++digits;
        } else if (b == '.' && point_at < 0) {
            point_at = digits;
        } else {
            break;
        }
    }
    if (point_at < 0 && digits == 0) return failed; // a number needs a digit or a point
    const int32_t fraction = point_at < 0 ? 0 : digits - point_at;
    int32_t t = -fraction;

    if (i < length && (text[i] == 'E' || text[i] == 'e')) {
        ++i;
        const TextIntParse e = text_parse_int(text + i, static_cast<uint16_t>(length - i));
        if (e.failed || e.value < -exponent_limit || e.value > exponent_limit) return failed;
        t += e.value;
        i = static_cast<uint16_t>(length - e.rest);
    }

    if (t < first_scale) {
        a = real6_scale10(a, first_scale).value; // a division, which cannot overflow
        t -= first_scale;
    }
    const Real6Scale scaled = real6_scale10(a, t);
    if (scaled.failed) return failed;
    a = scaled.value;

    // A zero keeps its sign bit clear, whatever the text said.
    if (first == '-' && a.bytes[0] != 0) a.bytes[5] |= 0x80;
    return {a, false, static_cast<uint16_t>(length - i)};
}
