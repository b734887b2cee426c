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

using namespace real6_detail;

// The digits 0 to 9 as real6_from_int gives them, held as windows at their
// exponent bytes; 0 is an empty window at exponent 0.
struct DigitWindows {
    Window d[10];
};
constexpr DigitWindows make_digit_windows() {
    DigitWindows t{};
    for (int32_t d = 1; d <= 9; ++d) {
        const uint64_t bits = bits_of(real6_from_int(d));
        t.d[d] = {window_of(bits), exponent_of(bits)};
    }
    return t;
}
constexpr DigitWindows digit_windows = make_digit_windows();

// a := real6_add(real6_mul10(a), d) for the accumulator a, held as its window
// (guard byte 0) and exponent byte, 0 for zero. Ten times a nonzero a is 10 or
// more, so its exponent byte is at least the digit's (on a draw, the sum of
// two values of one sign is the same whichever counts as the smaller), and the
// sum of two non-negative values needs no more than add_below. An exponent
// above 255 is overflow; each step adds to the exponent, so it stays so.
constexpr Window times_ten_plus(Window a, Window d) {
    if (a.e == 0) return d;
    const Window ten_a = mul10_window(a);
    const Window sum = add_below(ten_a.w, ten_a.e, d.w, ten_a.e - d.e);
    return round_window(sum.w, sum.e);
}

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
    // One loop for both runs, on the accumulator's window, which is packed
    // once, at the end.
    Window a{0, 0};
    int32_t digits = 0;
    int32_t point_at = -1; // digits taken before the point; -1: no point
    for (; i < length; ++i) {
        const uint8_t b = text[i];
        if (is_digit(b)) {
            a = times_ten_plus(a, digit_windows.d[b - '0']);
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

    // An overflow of the accumulator fails only now, whatever follows it.
    if (a.e > 255) return failed;
    uint64_t x = a.e == 0 ? 0 : pack(0, a.e, a.w >> 8);
    if (t < first_scale) {
        x = scale10_bits(x, first_scale); // a division, which cannot overflow
        t -= first_scale;
    }
    const Outcome scaled = scale10_bits(x, t);
    if (scaled & overflow_outcome) return failed;

    // A zero keeps its sign bit clear, whatever the text said.
    const uint64_t sign = first == '-' && exponent_of(scaled) != 0 ? sign_mask : 0;
    return {real6_of_bits(scaled | sign), false, static_cast<uint16_t>(length - i)};
}
