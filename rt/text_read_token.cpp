// Collecting a token: blanks and control bytes before it are skipped (so it may
// stand lines further on), the first blank or control byte after it ends it.
#include "rt/text_scan.h"

namespace {

struct TokenConsumer {
    uint8_t* out;
    uint16_t capacity;
    uint16_t length;
    bool collecting;

    bool consume(const uint8_t* p, uint16_t n, uint16_t& used) {
        uint16_t i = 0;
        if (!collecting) {
            while (i < n && p[i] <= 0x20 && p[i] != text_eof)
                ++i;
            used = i;
            if (i == n) return false;
            if (p[i] == text_eof) return true; // the token is empty; Ctrl-Z stays
            collecting = true;
        }
        while (i < n && length < capacity) {
            if (p[i] <= 0x20) break; // the ending byte stays unread
            out[length++] = p[i++];
        }
        used = i;
        return i < n || length == capacity;
    }
};

} // namespace

uint16_t text_read_token(TextStream& f, uint8_t* out, uint16_t capacity) {
    TokenConsumer c{out, capacity, 0, false};
    if (capacity == 0 || !text_scan(f, c)) return 0;
    return c.length;
}
