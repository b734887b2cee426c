// Helpers of the Real6 arithmetic tests: values written as their six bytes in
// hex, and printed back the same way on a mismatch.
#pragma once

#include <cstdint>
#include <string>

#include "real6/real6.h"

namespace real6_arith_test {

constexpr uint8_t hex_digit(char c) {
    return static_cast<uint8_t>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
}

// "81 00 00 00 00 80": bytes 0 to 5, in the order they are stored.
constexpr Real6 bytes(const char (&text)[18]) {
    Real6 x{};
    for (int i = 0; i < 6; ++i)
        x.bytes[i] = static_cast<uint8_t>(hex_digit(text[3 * i]) << 4 | hex_digit(text[3 * i + 1]));
    return x;
}

inline std::string hex(Real6 x) {
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    for (int i = 0; i < 6; ++i) {
        if (i > 0) s += ' ';
        s += digits[x.bytes[i] >> 4];
        s += digits[x.bytes[i] & 15];
    }
    return s;
}

// The Real6 of exponent byte e, significand m (its bit 39, the implied one, is
// not stored) and a sign, written from the byte layout alone.
constexpr Real6 compose(int e, uint64_t m, bool negative) {
    Real6 x{};
    x.bytes[0] = static_cast<uint8_t>(e);
    for (int i = 1; i <= 5; ++i)
        x.bytes[i] = static_cast<uint8_t>(m >> (8 * (i - 1)));
    x.bytes[5] = static_cast<uint8_t>((x.bytes[5] & 0x7F) | (negative ? 0x80 : 0));
    return x;
}

} // namespace real6_arith_test
