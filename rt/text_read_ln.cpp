// Ending a read-line statement: skip to just after the next CR, and an LF that
// follows it, even when the LF only comes with the next fill. A lone LF is no
// line end; Ctrl-Z stops the skip and stays unread.
#include "rt/text_scan.h"

namespace {

struct LineConsumer {
    bool after_cr;

    bool consume(const uint8_t* p, uint16_t n, uint16_t& used) {
        if (after_cr) {
            used = p[0] == text_lf ? 1 : 0;
            return true;
        }
        for (uint16_t i = 0; i < n; ++i) {
            if (p[i] == text_eof) {
                used = i;
                return true;
            }
            if (p[i] == text_cr) {
                if (i + 1 < n) {
                    used = static_cast<uint16_t>(p[i + 1] == text_lf ? i + 2 : i + 1);
                    return true;
                }
                after_cr = true;
                break;
            }
        }
        used = n;
        return false;
    }
};

} // namespace

void text_read_ln(TextStream& f) {
    LineConsumer c{false};
    text_scan(f, c);
}
