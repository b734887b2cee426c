// Reading real numbers: the conversion against its byte examples and limits,
// and the read item through the platform test double.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "real6/real6_text.h"
#include "real6_arith_support.h"
#include "real6_text_support.h"
#include "rt/frame.h"
#include "tests/support/dos_fake.h"

namespace {

using real6_arith_test::bytes;
using real6_arith_test::hex;
using namespace real6_text_test;

// The exponent byte is 0. The tables expect this value for a result too small to hold, such as
// 1E-39, and the read item returns it when it fails.
constexpr Real6 zero{};
// The first byte is the exponent, with 81 standing for 2^0. The other five hold the fraction,
// lowest byte first, under an implied leading one; the top bit of the last byte is the sign.
constexpr Real6 one = bytes("81 00 00 00 00 00");
constexpr Real6 four = bytes("83 00 00 00 00 00");
// 83 gives 2^2, and 10 in the last byte is 16/128 of the fraction, so 4 * 1.125 = 4.5.
constexpr Real6 four_and_a_half = bytes("83 00 00 00 00 10");
constexpr Real6 seven = bytes("83 00 00 00 00 60");
// This is the result of scaling by a power of ten. The digit 1 followed by 38 zeros ends one unit
// higher, at B6, because that mantissa is rounded while its digits accumulate.
constexpr Real6 ten_to_38 = bytes("FF B5 50 99 76 16");
constexpr Real6 largest = bytes("FF FF FF FF FF 7F");

// The token is a std::string so that rows can join runs of zeros to it; the helper passes its
// length along, so an empty token is a valid row.
struct Row {
    std::string token;
    Expect want;
};

// ---- the examples ----

TEST(Real6FromText, Examples) {
    // Several spellings reach the same computation. With E the written exponent and f the count of
    // decimals, 4.5, 45e-1 and 0.45E1 each give mantissa 45 and scale -1. Likewise 0.1E39 passes
    // with scale 38 where 1E39 fails with 39. Long tails of zeros are not neutral: they enlarge
    // both mantissa and scale, so the 17th zero after 4.5 changes the last bit.
    const Row rows[] = {
        {"4.5", gives(four_and_a_half)},
        {"45e-1", gives(four_and_a_half)},
        {"0.45E1", gives(four_and_a_half)},
        {"4.5e0", gives(four_and_a_half)},
        {"4", gives(four)},
        {"4.", gives(four)},
        {"4.0", gives(four)},
        {"+4", gives(four)},
        {" 4.5", gives(four_and_a_half)}, // a blank in the sign's place
        {"-1", gives(bytes("81 00 00 00 00 80"))},
        {".5", gives(bytes("80 00 00 00 00 00"))},
        {"5.", gives(bytes("83 00 00 00 00 20"))},
        {"0.1", gives(bytes("7D CD CC CC CC 4C"))},
        {"123.456", gives(bytes("87 FE D4 78 E9 76"))},
        {"1E-5", gives(bytes("70 1B 47 AC C5 27"))},
        {"1E10", gives(bytes("A2 00 00 F9 02 15"))},
        {"1e10", gives(bytes("A2 00 00 F9 02 15"))},
        {"1E+10", gives(bytes("A2 00 00 F9 02 15"))},
        {"1E$A", gives(bytes("A2 00 00 F9 02 15"))},
        // A hexadecimal exponent is a 32-bit pattern: $FFFFFFF6 is -10.
        {"1E$FFFFFFF6", gives(parse("1E-10").value)},
        {"1E-$FFFFFFF6", gives(bytes("A2 00 00 F9 02 15"))},
        // 2^40 and above it, where the accumulation starts to round.
        {"1099511627776", gives(bytes("A9 00 00 00 00 00"))},
        {"1099511627777", gives(bytes("A9 01 00 00 00 00"))}, // a tie, away from zero
        {"1099511627779", gives(bytes("A9 02 00 00 00 00"))},
        {"4.49999999999", gives(bytes("83 FF FF FF FF 0F"))},
        {"4.499999999999", gives(four_and_a_half)},
        {"3.99999999999", gives(bytes("82 FD FF FF FF 7F"))},
        {"3.999999999999", gives(four)},
        {"4.5" + zeros(16), gives(four_and_a_half)},
        {"4.5" + zeros(17), gives(bytes("83 01 00 00 00 10"))},
        {"1E38", gives(ten_to_38)},
        {"10E37", gives(ten_to_38)},
        {"1.0E38", gives(ten_to_38)},
        {"0.1E39", gives(ten_to_38)},
        {"1" + zeros(38), gives(bytes("FF B6 50 99 76 16"))},
        {"1.7014118346E38", gives(bytes("FF FE FF FF FF 7F"))},
        {"1E-38", gives(bytes("02 53 ED DC C7 59"))},
        {"2.94E-39", gives(bytes("01 E0 6E 18 0E 00"))},
        {"2.9E-39", gives(zero)},
        {"1E-39", gives(zero)},
        {"1E-63", gives(zero)},
        {"1E-$3F", gives(zero)},
        {"0", gives(zero)},
        {"-0", gives(zero)}, // never a negative zero
        {"-0.0", gives(zero)},
        {".", gives(zero)},
        {"+.", gives(zero)},
        {"-.", gives(zero)},
        {".E5", gives(zero)},
        {zeros(61) + "4.5", gives(four_and_a_half)},
        // Bytes that belong to no number stay as the rest.
        {"4,5", gives(four, 2)},
        {"4.5x", gives(four_and_a_half, 1)},
        {"1D5", gives(one, 2)},
        {"1e5.0", gives(bytes("91 00 00 00 50 43"), 2)},
        {"1Ex", gives(one, 1)},
        {"1E5x", gives(bytes("91 00 00 00 50 43"), 1)},
        // No number at all, or an exponent without one.
        {"", fails},
        {"+", fails},
        {"-", fails},
        {"+-1", fails},
        {"--1", fails},
        {"E5", fails},
        {"$10", fails},
        {"abc", fails},
        {"1E", fails},
        {"1E+", fails},
        {"1E$", fails},
        // Out of range.
        {"1E64", fails},
        {"1E-64", fails},
        {"1E39", fails},
        {"1E$3F", fails},
        {"0E39", fails},
        {"0.000000000001E-63", fails},
        {"1.70141183461E38", fails},
        {"1.8E38", fails},
        {"2E38", fails},
    };
    // A mismatch does not stop the loop, so one run reports every wrong row with its token.
    for (const Row& r : rows)
        expect_conversion(r.token, r.want);
}

// Each limit from both sides: the written exponent, the scale t = E - f, the
// accumulated mantissa, and the result.
TEST(Real6FromText, Limits) {
    // Two separate ranges apply. The written exponent may go from -63 to 63, and the scale from
    // -74 to 38. 1E63 meets the first but not the second, while 0.00000000001E-63 has 11 decimals
    // and lands on -63 - 11 = -74. The digits alone must also fit: 4 followed by a point and 38
    // zeros accumulates 4 * 10^38 and fails, although its value is 4.
    const Row rows[] = {
        {"1E63", fails}, // a written exponent in range, a scale that is not
        {"0E63", fails},
        {"1E-63", gives(zero)},
        {"0E-63", gives(zero)},
        {"1E-64", fails},
        {"1E2147483648", fails}, // no 32-bit exponent
        {"0E38", gives(zero)},
        {"0E39", fails}, // fails before the zero is looked at
        {"0.0E39", gives(zero)},
        {"0.1E39", gives(ten_to_38)},
        {"0.00000000001E-63", gives(zero)}, // t = -74, scaled twice
        {"0.000000000001E-63", fails},      // t = -75
        {"1" + zeros(38), gives(bytes("FF B6 50 99 76 16"))},
        {"2" + zeros(38), fails}, // the mantissa overflows, whatever the exponent
        {"2" + zeros(38) + "E-38", fails},
        {"4." + zeros(38), fails},
        {"1.7014118346E38", gives(bytes("FF FE FF FF FF 7F"))},
        {"1.70141183461E38", fails},
        {"1E-38", gives(bytes("02 53 ED DC C7 59"))},
        {"2.938735877055E-39", gives(bytes("01 00 00 00 00 00"))}, // just below, rounded up
        {"2.93873587705E-39", gives(zero)},
        {"-2.9E-39", gives(zero)},
        {"1E-40", gives(zero)},
    };
    for (const Row& r : rows)
        expect_conversion(r.token, r.want);
}

// The power is checked before the operand, which is why the token 0E39 fails instead of giving
// zero. A scale below -38 therefore cannot be done in one call, and the conversion scales twice
// there.
TEST(Real6Scale10, FailsOutsideThirtyEightEvenForZero) {
    for (const Real6 x : {zero, one}) {
        EXPECT_TRUE(real6_scale10(x, 39).failed) << hex(x);
        EXPECT_TRUE(real6_scale10(x, -39).failed) << hex(x);
        EXPECT_FALSE(real6_scale10(x, -38).failed) << hex(x);
        // Power 0 must give the operand back unchanged, zero included.
        EXPECT_EQ(real6_scale10(x, 0).value, x) << hex(x);
    }
    EXPECT_EQ(hex(real6_scale10(one, 38).value), "FF B5 50 99 76 16");
    // The power is in range here, so this failure comes from the result being too large.
    EXPECT_TRUE(real6_scale10(largest, 1).failed);
}

// ---- the read item ----

class ReadReal : public ::testing::Test {
  protected:
    // The test double and the runtime's files and io_result are shared by all tests in the
    // program, so each test starts by resetting them.
    void SetUp() override {
        fake_reset();
        rt_reset_cells();
    }

    // Call this after the resets, since it sets up the state they clear. The fills are the byte
    // counts the double hands out per read, which lets a test place the end of a fill exactly
    // after a token.
    void open_in(const std::string& input, std::vector<uint16_t> fills = {}) {
        fake_handle(0).input = input;
        fake_handle(0).fills = std::move(fills);
        static const uint8_t no_name[1] = {0};
        text_bind(ConsoleIn, no_name);
        text_open_read(ConsoleIn);
    }
    // Input not yet consumed lies in two places: bytes already fetched into the file's buffer, and
    // bytes the double has still to deliver. Joining them makes the result independent of how much
    // a fill fetched.
    std::string unread() {
        std::string s(reinterpret_cast<char*>(ConsoleIn.buffer) + ConsoleIn.buf_pos,
                      ConsoleIn.buf_end - ConsoleIn.buf_pos);
        return s + fake_handle(0).input.substr(fake_handle(0).read_pos);
    }
};

// The 61 zeros and 4.5 fill the 64 bytes exactly, so the second read starts at 000007 with no
// blank between and gives 7. Without the cut, the whole run would be one number, 4.5000007.
TEST_F(ReadReal, LongWordIsCutAfterSixtyFourBytes) {
    open_in(zeros(61) + "4.5" + "000007\r\n");
    EXPECT_EQ(hex(text_read_real(ConsoleIn)), hex(four_and_a_half));
    EXPECT_EQ(hex(text_read_real(ConsoleIn)), hex(seven));
    EXPECT_EQ(io_result, 0);
}

// The read item is stricter than the conversion: 4,5 converts to 4 with a rest of 2 bytes, but
// here any rest is error 106 and the value is zero. Reaching the end of data or Ctrl-Z before a
// token gives zero without an error.
TEST_F(ReadReal, StatementsOverLines) {
    struct Case {
        const char* name;
        std::string input;
        Real6 value;
        uint16_t io;
        // After error 106 the line end is still there, because text_read_ln does nothing while a
        // failure is pending. Ctrl-Z also stays unread, even by text_read_ln.
        std::string left; // after text_read_real and text_read_ln
    } cases[] = {
        {"blank line skipped", "  \r\n 4.5\r\nnext", four_and_a_half, 0, "next"},
        {"rest of line skipped", "4.5 abc\r\nnext", four_and_a_half, 0, "next"},
        {"negative", "-1\r\n", bytes("81 00 00 00 00 80"), 0, ""},
        {"end of data", "  \r\n", zero, 0, ""},
        {"Ctrl-Z", " \x1a 4.5\r\n", zero, 0, "\x1a 4.5\r\n"},
        {"no number", "4,5\r\nnext", zero, 106, "\r\nnext"},
        {"out of range", "1E39\r\n", zero, 106, "\r\n"},
    };
    for (auto& c : cases) {
        // SetUp runs once for the whole test, so each case resets again; otherwise the 106 left by
        // one case would make the next read return zero at once.
        fake_reset();
        rt_reset_cells();
        open_in(c.input);
        EXPECT_EQ(hex(text_read_real(ConsoleIn)), hex(c.value)) << c.name;
        text_read_ln(ConsoleIn);
        // Checked after both calls, so this also shows that text_read_ln leaves the code of the
        // failed read in place.
        EXPECT_EQ(io_result, c.io) << c.name;
        EXPECT_EQ(unread(), c.left) << c.name;
    }
}

// A non-zero io_result turns the read into a no-op that returns zero. The value 42 differs from
// the 106 of a bad number, so an overwritten code would show.
TEST_F(ReadReal, PendingFailureConsumesNothing) {
    open_in("4.5\r\n");
    io_result = 42;
    EXPECT_EQ(text_read_real(ConsoleIn), zero);
    EXPECT_EQ(io_result, 42);
    // No read call reached the double, so opening the file does not fetch data either.
    EXPECT_TRUE(fake_calls_of(dos_fn_read).empty());
    io_result = 0;
    // With the code cleared, the same token converts, which proves the first call took none of it.
    EXPECT_EQ(text_read_real(ConsoleIn), four_and_a_half);
}

// The fill after the token's bytes fails: its code stays when they convert,
// 106 replaces it when they do not.
TEST_F(ReadReal, ReadFailureWhileCollecting) {
    // The inputs have no line end, so after three bytes the reader must ask for more to learn
    // whether the token goes on.
    struct Case {
        std::string input;
        Real6 value;
        uint16_t io;
    } cases[] = {{"4.5", four_and_a_half, 6}, {"4,5", zero, 106}};
    for (auto& c : cases) {
        fake_reset();
        rt_reset_cells();
        open_in(c.input, {3});
        // The first read delivers the three bytes and the second fails with code 6. The fault is
        // set after the reset, which would otherwise remove it, and before the first read.
        fake_fault({dos_fn_read, 0, 2, false, FakeFault::error, 6});
        EXPECT_EQ(hex(text_read_real(ConsoleIn)), hex(c.value)) << c.input;
        EXPECT_EQ(io_result, c.io) << c.input;
    }
}

} // namespace
