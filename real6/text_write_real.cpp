/*
 * Formats a real into a local buffer, then writes it to the stream behind its padding.
 */
#include "real6/real6_text.h"

void text_write_real(TextStream& f, Real6 x, int16_t width, int16_t decimals) {
    uint8_t text[real6_text_max];
    const uint16_t length = real6_to_text(x, decimals, text);
    // Right-aligned in `width`: blanks first, never cut.
    const int32_t pad = int32_t{width} - length;
    // Width 8 and length 5 give 3 blanks.
    if (pad > 0) text_put_spaces(f, static_cast<uint16_t>(pad));
    text_put_chars(f, text, length);
}
