/*
 * Turns a signed number into decimal text with no terminator, collecting the digits lowest first
 * and then copying them out reversed.
 */
#include "rt/int_text.h"

uint16_t text_format_int(int32_t value, uint8_t* out) {
    // Negating as unsigned lets -2147483648 become 2147483648 without overflow.
    uint32_t magnitude =
        value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    uint8_t digits[10];
    uint16_t n = 0;
    do {
        digits[n++] = static_cast<uint8_t>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    uint16_t length = 0;
    if (value < 0) out[length++] = '-';
    while (n > 0)
        out[length++] = digits[--n];
    return length;
}
