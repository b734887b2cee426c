// Integers as text: parsing a token and formatting a value.
#pragma once

#include <cstdint>

struct TextIntParse {
    int32_t value;
    bool failed;   // value and rest mean nothing when set
    uint16_t rest; // bytes at the end that were not consumed
};

// Decimal, or hexadecimal after "$", with an optional sign in front.
TextIntParse text_parse_int(const uint8_t* text, uint16_t length);

// Longest decimal text of a 32-bit value: "-2147483648".
constexpr uint16_t text_int_text_max = 11;

// Decimal digits of `value` into `out`; returns the length (1 to 11).
uint16_t text_format_int(int32_t value, uint8_t* out);
