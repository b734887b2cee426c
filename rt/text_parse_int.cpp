/*
 * Parses an optional sign and then decimal digits, or hexadecimal ones after $, giving a value, a
 * failure, or a value with the count of bytes left unread. text_read_int takes leftover bytes as
 * an invalid number too.
 */
#include "rt/int_text.h"

namespace {

int hex_digit(uint8_t b) {
    if (b >= '0' && b <= '9') return b - '0';
    if (b >= 'A' && b <= 'F') return b - 'A' + 10;
    if (b >= 'a' && b <= 'f') return b - 'a' + 10;
    return -1;
}

constexpr uint32_t digit_limit = 1u << 28; // one more digit could leave 32 bits

} // namespace

TextIntParse text_parse_int(const uint8_t* text, uint16_t length) {
    TextIntParse failed{0, true, 0};
    uint16_t i = 0;
    if (length == 0) return failed;
    bool negative = false;
    if (text[0] == '+' || text[0] == '-') {
        negative = text[0] == '-';
        if (++i == length) return failed;
    }
    uint32_t value = 0;
    uint16_t rest = 0;
    if (text[i] == '$') {
        if (++i == length) return failed;
        for (; i < length; ++i) {
            int d = hex_digit(text[i]);
            if (d < 0) break;
            if (value >= digit_limit) return failed;
            value = value * 16 + static_cast<uint32_t>(d);
        }
        // $FFFFFFFF gives -1 here; with bytes left over, the signed range checks below apply
        // instead.
        if (i == length) {
            // Every 32-bit pattern is a valid hexadecimal number.
            if (negative) value = 0u - value;
            return {static_cast<int32_t>(value), false, 0};
        }
    } else {
        for (; i < length; ++i) {
            uint8_t b = text[i];
            if (b < '0' || b > '9') break;
            // No valid number is refused: 268435456 with one more digit is at least 2684354560,
            // beyond both signed limits.
            if (value >= digit_limit) return failed;
            value = value * 10 + (b - '0');
        }
    }
    rest = static_cast<uint16_t>(length - i);
    // Also reached when no digit was found: "x" gives 0 with rest 1, so callers must check rest.
    if (value == 0) return {0, false, rest};
    if (!negative) {
        if (value > 2147483647u) return failed;
        return {static_cast<int32_t>(value), false, rest};
    }
    if (value > 2147483648u) return failed;
    return {static_cast<int32_t>(0u - value), false, rest};
}
