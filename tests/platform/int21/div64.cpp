// Divides the pairs of 64-bit numbers it reads, one pair a line as two groups
// of 16 hexadecimal digits, and writes for each line the unsigned quotient and
// remainder and the signed quotient and remainder, in the same form. The
// operands pass through volatile cells, so every division is a call of the
// compiler's helpers.
#include <cstdint>

#include "tests/platform/int21/test_io.h"

namespace {

uint8_t input[16384];
uint16_t input_len;
volatile uint64_t n_cell;
volatile uint64_t d_cell;

int hex_value(uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The next group of hexadecimal digits from `at`; false at the end.
bool next_number(uint16_t& at, uint64_t& v) {
    while (at < input_len && hex_value(input[at]) < 0)
        ++at;
    if (at == input_len) return false;
    v = 0;
    for (int d; at < input_len && (d = hex_value(input[at])) >= 0; ++at)
        v = v << 4 | static_cast<unsigned>(d);
    return true;
}

void put_hex(uint64_t v, uint8_t after) {
    uint8_t text[17];
    for (int i = 15; i >= 0; --i, v >>= 4)
        text[i] = "0123456789ABCDEF"[v & 0xF];
    text[16] = after;
    put(text, 17);
}

} // namespace

int main() {
    input_len = read_input(input, sizeof input);
    uint16_t at = 0;
    uint64_t n;
    uint64_t d;
    while (next_number(at, n) && next_number(at, d)) {
        n_cell = n;
        d_cell = d;
        put_hex(n_cell / d_cell, ' ');
        put_hex(n_cell % d_cell, ' ');
        put_hex(static_cast<uint64_t>(static_cast<int64_t>(n_cell) / static_cast<int64_t>(d_cell)),
                ' ');
        put_hex(static_cast<uint64_t>(static_cast<int64_t>(n_cell) % static_cast<int64_t>(d_cell)),
                '\n');
    }
    return 0;
}
