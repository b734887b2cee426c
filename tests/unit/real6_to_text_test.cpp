// Writing real numbers: both text forms against the C library's printf of the
// same value as a double (each Real6 is one exactly), the floating form read
// back through real6_from_text, and the write item through the test double.
#if defined(__MINGW32__) && !defined(__USE_MINGW_ANSI_STDIO)
#define __USE_MINGW_ANSI_STDIO 1 // MinGW's own printf, correctly rounded
#endif
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "real6/real6_double.h"
#include "real6/real6_text.h"
#include "real6_arith_support.h"
#include "rt/frame.h"
#include "tests/support/dos_fake.h"

namespace {

using real6_arith_test::bytes;
using real6_arith_test::compose;
using real6_arith_test::hex;

std::string text_of(Real6 x, int decimals) {
    uint8_t out[real6_text_max + 8];
    const uint16_t n = real6_to_text(x, static_cast<int16_t>(decimals), out);
    return std::string(reinterpret_cast<const char*>(out), n);
}

std::string printf_text(const char* format, int precision, double v) {
    char out[400];
    const int n = std::snprintf(out, sizeof out, format, precision, v);
    return std::string(out, static_cast<std::size_t>(n));
}

bool reads_back(const std::string& text, Real6 x) {
    const Real6Parse p = real6_from_text(reinterpret_cast<const uint8_t*>(text.data()),
                                         static_cast<uint16_t>(text.size()));
    return !p.failed && p.rest == 0 && p.value == x;
}

// The first of the correctly rounded texts of 1 to 12 significant digits
// (printf's %.*E) that reads back to x; empty when none does.
std::string shortest_reading_text(Real6 x) {
    const double v = real6_to_double(x);
    for (int n = 1; n <= 12; ++n) {
        const std::string t = printf_text("%.*E", n - 1, v);
        if (reads_back(t, x)) return t;
    }
    return {};
}

// Significands for every exponent byte: the two ends, and random bits.
std::vector<uint64_t> significands(int count) {
    std::vector<uint64_t> m = {0, (uint64_t{1} << 39) - 1, 1};
    uint64_t s = 0x9E3779B97F4A7C15u;
    while (static_cast<int>(m.size()) < count) {
        s = s * 6364136223846793005u + 1442695040888963407u;
        m.push_back(s >> 25 & ((uint64_t{1} << 39) - 1));
    }
    return m;
}

TEST(Real6ToText, Examples) {
    const Real6 tenth = bytes("7D CD CC CC CC 4C");
    const struct {
        Real6 x;
        int decimals;
        const char* text;
    } rows[] = {
        {tenth, 0, "0"},
        {tenth, 1, "0.1"},
        {tenth, 12, "0.100000000000"},
        {tenth, 13, "0.1000000000000"},
        {tenth, 14, "0.10000000000002"},
        {tenth, 15, "0.100000000000023"},
        {tenth, -1, "1E-01"},
        {real6_div(real6_from_int(1), real6_from_int(3)).value, 12, "0.333333333333"},
        {real6_div(real6_from_int(1), real6_from_int(3)).value, -1, "3.333333333335E-01"},
        {bytes("01 00 00 00 00 00"), 40, "0.0000000000000000000000000000000000000029"},
        {bytes("01 00 00 00 00 00"), -1, "2.938735877056E-39"},
        {bytes("FF FF FF FF FF FF"), 0, "-170141183460314489226776631181521715200"},
        {bytes("FF FF FF FF FF 7F"), -1, "1.701411834603E+38"},
        {bytes("82 00 00 00 00 20"), 0, "2"},    // 2.5, a tie: to even
        {bytes("82 00 00 00 00 60"), 0, "4"},    // 3.5
        {bytes("7F 00 00 00 00 40"), 1, "0.4"},  // 0.375 ... 0.4 (above the tie)
        {bytes("7E 00 00 00 00 00"), 2, "0.12"}, // 0.125, a tie: to even
        {bytes("81 00 00 00 00 80"), 2, "-1.00"},
        {bytes("79 00 00 00 00 80"), 2, "-0.00"}, // -1/256: the sign stays
        {Real6{}, 3, "0.000"},
        {Real6{}, -1, "0E+00"},
        {bytes("00 12 34 56 78 9A"), 1, "0.0"}, // exponent byte 0: zero, whatever else
        {real6_from_int(100), -1, "1E+02"},
        {real6_from_int(-123456), -1, "-1.23456E+05"},
        // Above 10^18, 13 digits over a 5 and then more than zeros: up, not
        // to even (3.5886608714245000007e35 and the like).
        {bytes("F7 B6 A4 ED 3A 0A"), -1, "3.588660871425E+35"},
        {bytes("D1 CF E8 3B 66 7E"), -1, "2.402733942945E+24"},
        {bytes("F3 7B 92 E2 55 05"), -1, "2.163491993437E+34"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(text_of(r.x, r.decimals), r.text) << hex(r.x) << " decimals " << r.decimals;
}

TEST(Real6ToText, LongestTextAndDecimalsAboveTheMaximum) {
    const Real6 largest_negative = bytes("FF FF FF FF FF FF");
    EXPECT_EQ(text_of(largest_negative, real6_text_decimals_max).size(), real6_text_max);
    EXPECT_EQ(text_of(largest_negative, 1000), text_of(largest_negative, real6_text_decimals_max));
    const Real6 smallest = bytes("01 00 00 00 00 80");
    EXPECT_EQ(text_of(smallest, INT16_MAX), printf_text("%.*f", 64, real6_to_double(smallest)));
}

// Every exponent byte, both signs, 100 significands each, 0 to 40 decimals.
TEST(Real6ToText, FixedFormIsPrintfOfTheSameValue) {
    const std::vector<uint64_t> ms = significands(100);
    int mismatches = 0;
    for (int e = 1; e <= 255; ++e) {
        for (std::size_t i = 0; i < ms.size(); ++i) {
            const Real6 x = compose(e, ms[i], i % 2 == 1);
            const double v = real6_to_double(x);
            for (int d = 0; d <= 40; ++d) {
                const std::string want = printf_text("%.*f", d, v);
                if (text_of(x, d) != want && ++mismatches <= 10)
                    ADD_FAILURE() << hex(x) << " decimals " << d << ": " << text_of(x, d)
                                  << " want " << want;
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// j * 2^-(d+1) with j odd is halfway between two texts of d decimals.
TEST(Real6ToText, FixedFormTiesGoToEven) {
    int ties = 0;
    for (int d = 0; d <= 40; ++d) {
        for (int bits = 1; bits <= 40; ++bits) {
            for (uint64_t low : {uint64_t{1}, uint64_t{3}, uint64_t{0x5A5A5A5A5B}}) {
                const uint64_t j =
                    (uint64_t{1} << (bits - 1)) | (low & ((uint64_t{1} << (bits - 1)) - 1)) | 1;
                // j * 2^-(d+1): exponent byte 168 - (d + 1) + (40 - bits) - ... with M = j << (40 -
                // bits)
                const int e = 168 - (d + 1) - (40 - bits);
                if (e < 1) continue;
                const Real6 x = compose(e, j << (40 - bits), (j & 2) != 0);
                const std::string want = printf_text("%.*f", d, real6_to_double(x));
                EXPECT_EQ(text_of(x, d), want) << hex(x) << " decimals " << d;
                ++ties;
            }
        }
    }
    EXPECT_GT(ties, 3000);
}

// The floating form is the first of the correctly rounded texts of 1 to 12
// significant digits (printf's %.*E) that reads back, else the one of 13.
// Also counts how many values read back, and how many need 12 digits.
TEST(Real6ToText, FloatingFormIsTheShortestTextThatReadsBack) {
    const std::vector<uint64_t> ms = significands(400);
    long values = 0, read_back = 0, thirteen_reads_back = 0;
    for (int e = 1; e <= 255; ++e) {
        for (std::size_t i = 0; i < ms.size(); ++i) {
            const Real6 x = compose(e, ms[i], i % 2 == 1);
            std::string want = shortest_reading_text(x);
            ++values;
            if (!want.empty()) {
                ++read_back;
            } else {
                want = printf_text("%.*E", 12, real6_to_double(x));
                thirteen_reads_back += reads_back(want, x);
            }
            const std::string got = text_of(x, -1);
            ASSERT_EQ(got, want) << hex(x);
            ASSERT_LE(got.size(), real6_text_max);
        }
    }
    std::printf("floating form: %ld values, %ld read back in at most 12 digits, %ld of the rest "
                "in 13\n",
                values, read_back, thirteen_reads_back);
    EXPECT_GT(read_back, values / 3);
}

// Below 10^-17 a text's reading divides by a rounded power of ten (twice
// below 10^-36), and whether it gives x back is decided on the quotient's
// bits. These values each have a candidate text whose quotient lies at one
// end of the range that gives x, or one past it, with x at the quotient's
// exponent (e) or one below (e - 1).
TEST(Real6ToText, FloatingFormAtTheEndsOfARoundedQuotient) {
    const struct {
        Real6 x;
        const char* edge;
    } rows[] = {
        {bytes("34 2A 4E 7E 13 19"), "e, lowest"},
        {bytes("4B 60 B5 13 DC 05"), "e, one below the lowest"},
        {bytes("61 FB 5B 17 9A 11"), "e, highest"},
        {bytes("3A 82 20 0D D9 0D"), "e, one above the highest"},
        {bytes("3A BB 16 0C D5 4C"), "e - 1, lowest"},
        {bytes("32 FF FF FF FF 7F"), "e - 1, one below the lowest"},
        {bytes("3B DF B6 5A 8A 70"), "e - 1, highest"},
        {bytes("4C D7 3F 01 30 4D"), "e - 1, one above the highest"},
        {bytes("2A 01 00 00 00 00"), "two divisions, e, lowest"},
        {bytes("0E 90 3D 4D 83 43"), "two divisions, e, one below the lowest"},
        {bytes("23 B5 45 0F 28 0D"), "two divisions, e, highest"},
        {bytes("01 14 09 62 20 26"), "two divisions, e, one above the highest"},
        {bytes("23 A1 F1 71 E4 23"), "two divisions, e - 1, lowest"},
        {bytes("0D FF FF FF FF 7F"), "two divisions, e - 1, one below the lowest"},
        {bytes("19 56 CB D9 A6 06"), "two divisions, e - 1, highest"},
        {bytes("0F 80 E7 3D CF 5D"), "two divisions, e - 1, one above the highest"},
    };
    for (const auto& r : rows) {
        std::string want = shortest_reading_text(r.x);
        if (want.empty()) want = printf_text("%.*E", 12, real6_to_double(r.x));
        EXPECT_EQ(text_of(r.x, -1), want) << hex(r.x) << " " << r.edge;
    }
}

class Real6Write : public ::testing::Test {
  protected:
    void SetUp() override {
        fake_reset();
        rt_reset_cells();
        static const uint8_t no_name[1] = {0};
        text_bind(ConsoleOut, no_name);
        text_open_write(ConsoleOut);
    }
    std::string written() {
        text_close(ConsoleOut);
        return fake_handle(1).output;
    }
};

TEST_F(Real6Write, WidthsPadOnTheLeftAndNeverCut) {
    const Real6 x = bytes("83 00 00 00 00 10"); // 4.5
    text_write_real(ConsoleOut, x, 0, 2);
    text_write_real(ConsoleOut, x, 1, 2);
    text_write_real(ConsoleOut, x, 4, 2);
    text_write_real(ConsoleOut, x, 7, 2);
    text_write_real(ConsoleOut, x, -5, 0);
    text_write_real(ConsoleOut, x, 8, -1);
    EXPECT_EQ(written(), "4.504.504.50   4.504 4.5E+00");
    EXPECT_EQ(io_result, 0);
}

TEST_F(Real6Write, LongerThanTheBufferAndPendingFailure) {
    const Real6 x = bytes("FF FF FF FF FF FF");
    text_write_real(ConsoleOut, x, 200, real6_text_decimals_max);
    EXPECT_EQ(written(),
              std::string(200 - real6_text_max, ' ') + text_of(x, real6_text_decimals_max));

    fake_reset();

    rt_reset_cells();
    SetUp();
    io_result = 101;
    text_write_real(ConsoleOut, x, 10, 2);
    EXPECT_EQ(io_result, 101);
    io_result = 0;
    EXPECT_EQ(written(), "");
}

} // namespace
