// text_parse_int against an independent model written with 128-bit integers:
// the value, the failure and the rest must agree for every byte string.
#include <cstdint>
#include <cstdlib>

#include "rt/int_text.h"

namespace {

struct Model {
    bool failed;
    int32_t value;
    uint16_t rest;
};

int digit(uint8_t b, int base) {
    int d = b >= '0' && b <= '9'   ? b - '0'
            : b >= 'a' && b <= 'f' ? b - 'a' + 10
            : b >= 'A' && b <= 'F' ? b - 'A' + 10
                                   : 99;
    return d < base ? d : -1;
}

Model model(const uint8_t* s, size_t n) {
    size_t i = 0;
    bool neg = false;
    if (n == 0) return {true, 0, 0};
    if (s[0] == '+' || s[0] == '-') neg = s[i++] == '-';
    if (i == n) return {true, 0, 0};
    int base = 10;
    if (s[i] == '$') {
        base = 16;
        if (++i == n) return {true, 0, 0};
    }
    __int128 v = 0;
    size_t start = i;
    for (; i < n && digit(s[i], base) >= 0; ++i) {
        // A digit that would follow a value of 2^28 or more is refused.
        if (v >= (__int128(1) << 28)) return {true, 0, 0};
        v = v * base + digit(s[i], base);
    }
    (void)start;
    uint16_t rest = static_cast<uint16_t>(n - i);
    if (base == 16 && rest == 0) return {false, int32_t(uint32_t(uint64_t(neg ? -v : v))), 0};
    if (v == 0) return {false, 0, rest};
    if (neg ? v > (__int128(1) << 31) : v > (__int128(1) << 31) - 1) return {true, 0, 0};
    return {false, int32_t(neg ? -v : v), rest};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0xFFFF) return 0;
    TextIntParse got = text_parse_int(data, static_cast<uint16_t>(size));
    Model want = model(data, size);
    if (got.failed != want.failed) std::abort();
    if (!want.failed && (got.value != want.value || got.rest != want.rest)) std::abort();
    return 0;
}
