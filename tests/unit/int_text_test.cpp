// Integer text: parsing tokens and formatting values.
#include <gtest/gtest.h>

#include <string>

#include "rt/int_text.h"

namespace {

// Feeds tables of literal cases to the integer parser and formatter and compares the results. The
// helper passes a string's bytes with an explicit length, so the parser sees an empty text as
// length zero. Parsing is judged by its failure flag, its value and the count of characters left
// over; formatting by the exact characters written. Mismatches print the text or value concerned.
TextIntParse parse(const std::string& s) {
    return text_parse_int(reinterpret_cast<const uint8_t*>(s.data()),
                          static_cast<uint16_t>(s.size()));
}

TEST(IntText, ParseTable) {
    // rest counts the characters the parse left unread: "1e3" yields 1 with 2 left. A text whose
    // first character is no digit still succeeds with 0, so "abc" leaves 3, while an empty text or
    // a bare sign or $ fails.
    struct Case {
        std::string text;
        bool failed;
        int32_t value;
        uint16_t rest;
    } cases[] = {
        {"0", false, 0, 0},
        {"-0", false, 0, 0},
        {"+5", false, 5, 0},
        {std::string(29, '0') + "12", false, 12, 0},
        {"2147483647", false, 2147483647, 0},
        {"2147483648", true, 0, 0},
        {"-2147483648", false, INT32_MIN, 0},
        {"-2147483649", true, 0, 0},
        {"4294967296", true, 0, 0},  // overflows the digit limit on the way
        {"99999999999", true, 0, 0}, // fails before the last digit
        {"$7FFFFFFF", false, 2147483647, 0},
        {"$FFFFFFFF", false, -1, 0},
        {"-$FFFFFFFF", false, 1, 0},
        {"$80000000", false, INT32_MIN, 0},
        {"$ff", false, 255, 0},
        {"$100000000", true, 0, 0},
        {"$" + std::string(12, '0') + "1", false, 1, 0},
        {"12abc", false, 12, 3},
        {"abc", false, 0, 3},
        {"1e3", false, 1, 2},
        {"$G", false, 0, 1},
        {"$1G", false, 1, 1},
        {"-$80000001x", true, 0, 0}, // with a rest the range still counts
        {"", true, 0, 0},
        {"+", true, 0, 0},
        {"-", true, 0, 0},
        {"$", true, 0, 0},
        {"-$", true, 0, 0},
        {"0x10", false, 0, 3},
        {" 1", false, 0, 2},
    };
    for (auto& c : cases) {
        TextIntParse p = parse(c.text);
        EXPECT_EQ(p.failed, c.failed) << '"' << c.text << '"';
        // The zeros in failing rows are only fillers, so value and rest are compared only when
        // success was both expected and reported.
        if (!c.failed && !p.failed) {
            EXPECT_EQ(p.value, c.value) << '"' << c.text << '"';
            EXPECT_EQ(p.rest, c.rest) << '"' << c.text << '"';
        }
    }
}

TEST(IntText, FormatTable) {
    struct Case {
        int32_t value;
        const char* text;
    } cases[] = {{0, "0"},
                 {7, "7"},
                 {-546, "-546"},
                 {2147483647, "2147483647"},
                 {INT32_MIN, "-2147483648"},
                 {-1, "-1"},
                 {1000000, "1000000"}};
    for (auto& c : cases) {
        uint8_t out[text_int_text_max];
        uint16_t n = text_format_int(c.value, out);
        // The returned length bounds the string, so the formatter need not write a terminating
        // zero.
        EXPECT_EQ(std::string(reinterpret_cast<char*>(out), n), c.text);
    }
}

} // namespace
