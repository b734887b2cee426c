#include "real6/real6_text.h"
#include "rt/frame.h"

Real6 text_read_real(TextStream& f) {
    uint8_t token[text_real_token_capacity];
    const uint16_t length = text_read_token(f, token, text_real_token_capacity);
    if (length == 0) return Real6{}; // no number before the end of data: zero, no failure
    const Real6Parse p = real6_from_text(token, length);
    if (p.failed || p.rest != 0) {
        // Replaces a read failure met while the token was collected.
        io_result = rt_err_invalid_number;
        return Real6{};
    }
    return p.value;
}
