#include "rt/frame.h"
#include "rt/int_text.h"
#include "rt/text_stream.h"

int32_t text_read_int(TextStream& f) {
    uint8_t token[text_int_token_capacity];
    uint16_t length = text_read_token(f, token, text_int_token_capacity);
    if (length == 0) return 0; // no number before the end of data: zero, no failure
    TextIntParse p = text_parse_int(token, length);
    if (p.failed || p.rest != 0) {
        io_result = rt_err_invalid_number;
        return 0;
    }
    return p.value;
}
