// Real6 arithmetic: the documented byte examples, comparison, and the integer
// primitives underneath.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "real6/real6.h"
#include "real6_arith_support.h"

namespace {

using real6_arith_test::bytes;
using real6_arith_test::hex;

// Pins down Real6 results as stored bytes, both in static assertions and at run time. Rows of the
// example table pass through one dispatcher and are then judged by value or by the overflow flag.
// A second table and a byte-by-byte sweep check ordering, with table rows tried in both
// directions. The last part checks the integer quotient under division in both kinds of
// evaluation, and the forms of call the square root accepts.
constexpr Real6 largest = bytes("FF FF FF FF FF 7F");
// Exponent byte 1 is the lowest for a nonzero value, so this is 2^-128; halving it must give zero.
constexpr Real6 smallest = bytes("01 00 00 00 00 00");
constexpr Real6 zero = bytes("00 00 00 00 00 00");
// Byte 0 is the exponent, with 0x81 standing for 2^0. The top bit of byte 5 is the sign and the
// leading one of the significand is implied, so zero bytes 1 to 5 mean exactly 1.0.
constexpr Real6 one = bytes("81 00 00 00 00 00");
constexpr Real6 two = bytes("82 00 00 00 00 00");
constexpr Real6 half = bytes("80 00 00 00 00 00");
constexpr Real6 three = bytes("82 00 00 00 00 40");
// 0x83 gives 2^2, and 0x20 of the 0x80 steps in byte 5 adds a quarter: 4 * 1.25 = 5. Setting bit 7
// turns 0x20 into 0xA0 for minus five.
constexpr Real6 five = bytes("83 00 00 00 00 20");
constexpr Real6 minus_five = bytes("83 00 00 00 00 A0");
// The repeating pattern AA ends in AB because the cut-off remainder rounds the last place up.
constexpr Real6 minus_third = bytes("7F AB AA AA AA AA");

// Usable in constant expressions, as a program's constants are written.
constexpr Real6 four_and_a_half = real6_div(real6_from_int(9), real6_from_int(2)).value;
static_assert(four_and_a_half == bytes("83 00 00 00 00 10"));
// A tenth is 2^-4 * 1.6, hence exponent byte 0x7D; its repeating CC pattern is rounded up to CD in
// the lowest byte.
static_assert(real6_div(real6_from_int(1), real6_from_int(10)).value == bytes("7D CD CC CC CC 4C"));
static_assert(real6_mul(four_and_a_half, real6_from_int(-2)).value == bytes("84 00 00 00 00 90"));
static_assert(real6_sub(real6_from_int(3), real6_from_int(5)).value == real6_from_int(-2));
static_assert(real6_compare(four_and_a_half, real6_from_int(4)) == Real6Order::greater);

enum class Op { from_int, add, sub, mul, div, sqrt };

// One row of the byte table. Which operands count depends on op: from_int reads v alone, sqrt
// reads a alone, the others read a and b. When overflow is true, expected is not looked at.
struct Example {
    const char* name;
    Op op;
    int32_t v; // operand of from_int
    Real6 a;
    Real6 b;
    Real6 expected;
    bool overflow;
};

constexpr Example conv(const char* name, int32_t v, Real6 expected) {
    return {name, Op::from_int, v, {}, {}, expected, false};
}
constexpr Example op(const char* name, Op o, Real6 a, Real6 b, Real6 expected) {
    return {name, o, 0, a, b, expected, false};
}
// Leaves expected zeroed, since an overflowing row is judged by the flag alone.
constexpr Example overflows(const char* name, Op o, Real6 a, Real6 b) {
    return {name, o, 0, a, b, {}, true};
}
constexpr Example root(const char* name, Real6 a, Real6 expected) {
    return {name, Op::sqrt, 0, a, {}, expected, false};
}

// Underflow rows expect zero without the overflow flag, unlike the overflow rows. In the tie row,
// the last place of 1 is worth 2^-39, so adding 2^-40 is exactly half a unit and rounds away from
// zero to 81 01. The root of the smallest value is 2^-64, exponent byte 129 - 64 = 65, or 0x41.
const Example examples[] = {
    conv("0", 0, zero),
    conv("1", 1, one),
    conv("-1", -1, bytes("81 00 00 00 00 80")),
    conv("2", 2, two),
    conv("3", 3, three),
    conv("4", 4, bytes("83 00 00 00 00 00")),
    conv("10", 10, bytes("84 00 00 00 00 20")),
    conv("32767", 32767, bytes("8F 00 00 00 FE 7F")),
    conv("-32768", -32768, bytes("90 00 00 00 00 80")),
    conv("2147483647", 2147483647, bytes("9F 00 FE FF FF 7F")),
    conv("-2147483648", INT32_MIN, bytes("A0 00 00 00 00 80")),

    op("1 / 2", Op::div, one, two, half),
    op("9 / 2", Op::div, real6_from_int(9), two, bytes("83 00 00 00 00 10")),
    op("1 / 10", Op::div, one, real6_from_int(10), bytes("7D CD CC CC CC 4C")),
    op("1 / 3", Op::div, one, three, bytes("7F AB AA AA AA 2A")),
    op("2 / 3", Op::div, two, three, bytes("80 AB AA AA AA 2A")),
    op("0 / -5", Op::div, zero, minus_five, zero),
    op("0 * -5", Op::mul, zero, minus_five, zero),
    op("-5 * 0", Op::mul, minus_five, zero, zero),
    op("smallest * 0.5 underflows", Op::mul, smallest, half, zero),
    op("smallest / 2 underflows", Op::div, smallest, two, zero),
    op("largest * 1", Op::mul, largest, one, largest),
    overflows("largest * 2", Op::mul, largest, two),
    overflows("largest / 0.5", Op::div, largest, half),

    op("1 + 2^-40, a tie", Op::add, one, bytes("59 00 00 00 00 00"), bytes("81 01 00 00 00 00")),
    op("1 + 2^-41, too far below", Op::add, one, bytes("58 00 00 00 00 00"), one),
    op("2^-41 + 1, too far below", Op::add, bytes("58 00 00 00 00 00"), one, one),
    // Exponent bytes 41 apart: 1 unchanged, though 80 FF FF FF FF 7F is nearer.
    op("1 - 3 * 2^-42, too far below", Op::add, one, bytes("58 00 00 00 00 C0"), one),
    op("3 - 5", Op::sub, three, five, bytes("82 00 00 00 00 80")),
    op("5 - 5", Op::sub, five, five, zero),
    op("-5 + 5", Op::add, minus_five, five, zero),
    op("-1/3 + 0 keeps the operand", Op::add, minus_third, zero, minus_third),
    op("0 + -1/3 keeps the operand", Op::add, zero, minus_third, minus_third),
    op("0 - -1/3 flips its sign", Op::sub, zero, minus_third, bytes("7F AB AA AA AA 2A")),
    op("-1/3 - 0 keeps the operand", Op::sub, minus_third, zero, minus_third),
    // d = 9, different signs: the bit shifted out of the smaller operand is
    // not borrowed from, so the exact difference, just below a tie
    // (80 FF FF FF 7F 7F is nearest), rounds up.
    op("1 - (2^-9 + 129 * 2^-48), no borrow", Op::add, one, bytes("78 81 00 00 00 80"),
       bytes("80 00 00 00 80 7F")),
    // Exponent bytes one apart, different signs: the difference falls 40
    // places, which only the cancelling path normalises.
    op("1 - (1 - 2^-40), one apart", Op::sub, one, bytes("80 FF FF FF FF 7F"),
       bytes("59 00 00 00 00 00")),
    op("neighbours at exponent byte 1 underflow", Op::sub, bytes("01 01 00 00 00 00"), smallest,
       zero),
    overflows("largest + largest", Op::add, largest, largest),
    overflows("largest - -largest", Op::sub, largest, bytes("FF FF FF FF FF FF")),

    root("sqrt 0", zero, zero),
    root("sqrt of a zero with other bits, its sign bit too, unchanged", bytes("00 12 34 56 78 9A"),
         bytes("00 12 34 56 78 9A")),
    root("sqrt 1", one, one),
    root("sqrt 2", two, bytes("81 FA 33 F3 04 35")),
    root("sqrt 3, one unit above nearest", three, bytes("81 C3 42 D7 B3 5D")),
    root("sqrt 5", five, bytes("82 C0 DC BC 1B 0F")),
    root("sqrt 10", real6_from_int(10), bytes("82 D3 D6 C1 62 4A")),
    root("sqrt 16384", real6_from_int(16384), bytes("88 00 00 00 00 00")),
    root("sqrt 32761", real6_from_int(32761), bytes("88 00 00 00 00 35")),
    root("sqrt 32767", real6_from_int(32767), bytes("88 AC 2E 3E 04 35")),
    root("sqrt largest", largest, bytes("C0 FA 33 F3 04 35")),
    root("sqrt smallest", smallest, bytes("41 00 00 00 00 00")),
};

// Brings all six operations to one result type. Conversion and square root return a bare Real6, so
// they are wrapped with overflow false.
Real6Result run(const Example& e) {
    switch (e.op) {
    case Op::from_int:
        return {real6_from_int(e.v), false};
    case Op::add:
        return real6_add(e.a, e.b);
    case Op::sub:
        return real6_sub(e.a, e.b);
    case Op::mul:
        return real6_mul(e.a, e.b);
    case Op::div:
        return real6_div(e.a, e.b);
    case Op::sqrt:
        return {real6_sqrt(e.a), false};
    }
    // Reached only if op holds none of the enumerators, as each case returns.
    return {};
}

// Lists only the operands the operation reads, so a failure message shows no filler zeros.
std::string operands(const Example& e) {
    if (e.op == Op::from_int) return std::to_string(e.v);
    if (e.op == Op::sqrt) return hex(e.a);
    return hex(e.a) + " , " + hex(e.b);
}

TEST(Real6Arith, ByteExamples) {
    for (const Example& e : examples) {
        const Real6Result r = run(e);
        if (e.op == Op::sqrt) {
            // Parentheses around the name keep a function-like macro from expanding, so this calls
            // the function itself and compares it with what run got from the plain spelling.
            EXPECT_EQ((real6_sqrt)(e.a), r.value) << e.name << ", the function";
        }
        if (e.overflow) {
            EXPECT_TRUE(r.overflow) << e.name << ": " << operands(e) << " did not overflow";
        } else {
            // The flag is tested along with the value, so a correct value with a stray overflow
            // also fails.
            EXPECT_TRUE(!r.overflow && r.value == e.expected)
                << e.name << ": " << operands(e) << "\n  expected " << hex(e.expected)
                << "\n       got " << hex(r.value) << (r.overflow ? " (overflow)" : "");
        }
    }
}

struct OrderCase {
    const char* name;
    Real6 a;
    Real6 b;
    Real6Order expected; // a against b; b against a must be the reverse
};

// Sign is decided first, then exponent, then significand. With exponent byte 82 against 81, the
// positive row has 2 above 1.99..., while the negative row has -2 below -1.99.... A zero exponent
// byte makes the remaining bytes irrelevant except for the sign bit.
const OrderCase order_cases[] = {
    {"0 < 1", zero, one, Real6Order::less},
    {"-1 < 0", bytes("81 00 00 00 00 80"), zero, Real6Order::less},
    {"-1 < 1, same other bytes", bytes("81 00 00 00 00 80"), one, Real6Order::less},
    {"-smallest < largest", bytes("01 00 00 00 00 80"), largest, Real6Order::less},
    {"-2 < -1", bytes("82 00 00 00 00 80"), bytes("81 00 00 00 00 80"), Real6Order::less},
    {"exponent decides over significand", bytes("81 FF FF FF FF 7F"), two, Real6Order::less},
    {"negative: exponent decides reversed", bytes("82 00 00 00 00 80"), bytes("81 FF FF FF FF FF"),
     Real6Order::less},
    {"zero is zero whatever its other bytes", bytes("00 12 34 56 78 1A"), zero, Real6Order::equal},
    {"a sign bit on zero bytes makes them lesser", bytes("00 00 00 00 00 80"), zero,
     Real6Order::less},
    {"x against itself", minus_third, minus_third, Real6Order::equal},
    {"largest against itself", largest, largest, Real6Order::equal},
    {"smallest > 0", smallest, zero, Real6Order::greater},
};

TEST(Real6Arith, CompareTable) {
    // Reversal by negation needs less and greater to be opposite numbers and equal to be zero.
    const auto reverse = [](Real6Order o) { return static_cast<Real6Order>(-static_cast<int>(o)); };
    for (const OrderCase& c : order_cases) {
        EXPECT_EQ(real6_compare(c.a, c.b), c.expected)
            << c.name << ": " << hex(c.a) << " , " << hex(c.b);
        // Swapping the operands catches a comparison that is right in one direction only, and
        // gives equal rows a check for symmetry.
        EXPECT_EQ(real6_compare(c.b, c.a), reverse(c.expected))
            << c.name << " (reversed): " << hex(c.b) << " , " << hex(c.a);
    }
}

// Each significand byte, from byte 5 down to byte 1, decides when all above it
// are equal, whatever the bytes below it hold; for negatives the order reverses.
TEST(Real6Arith, CompareEachSignificandByte) {
    for (int i = 1; i <= 5; ++i) {
        for (uint8_t sign : {uint8_t{0}, uint8_t{0x80}}) {
            Real6 lo = bytes("90 00 00 00 00 00");
            Real6 hi = lo;
            // Both values keep bit 7 clear, so when i is 5 the sign can still be set without
            // disturbing the digits compared.
            lo.bytes[i] = 0x41;
            hi.bytes[i] = 0x42;
            // For i = 3 this gives lo = 90 FF FF 41 00 00 and hi = 90 00 00 42 00 00. A comparison
            // that started from byte 1 would wrongly put lo above hi. For i = 1 there are no lower
            // bytes to fill.
            for (int j = 1; j < i; ++j) {
                lo.bytes[j] = 0xFF; // lower bytes favour lo
                hi.bytes[j] = 0x00;
            }
            // The sign goes in last, by OR, because byte 5 may already hold the deciding digit.
            lo.bytes[5] |= sign;
            hi.bytes[5] |= sign;
            const Real6Order expected = sign ? Real6Order::greater : Real6Order::less;
            EXPECT_EQ(real6_compare(lo, hi), expected)
                << "byte " << i << ": " << hex(lo) << " , " << hex(hi);
        }
    }
}

} // namespace

namespace {

// Both operands are 40-bit significands with bit 39 set, so their ratio lies strictly between 1/2
// and 2 and q needs at most 42 bits.
struct QuotientCase {
    uint64_t ma;
    uint64_t mb;
    uint64_t q; // floor(ma * 2^41 / mb)
};

constexpr uint64_t p39 = uint64_t{1} << 39;
constexpr uint64_t ones40 = (uint64_t{1} << 40) - 1;

// The rows pair the ends of the significand range and their neighbours, where the quotient is
// largest, smallest or just under a whole number. For (ones40 - 1) / ones40 the exact quotient is
// slightly less than 2^41 - 2, so the floor is 2^41 - 3.
constexpr QuotientCase quotient_cases[] = {
    {p39, p39, uint64_t{1} << 41},
    {ones40, p39, (uint64_t{1} << 42) - 4},
    {p39, ones40, (uint64_t{1} << 40) + 1},
    {ones40, ones40, uint64_t{1} << 41},
    {ones40 - 1, ones40, (uint64_t{1} << 41) - 3},
    {3 * (p39 / 2), p39 + 1, 0x2FFFFFFFFFA},
};

// Used in a static assertion, so a wrong row stops the build; the run-time test over the same
// table names the operands.
constexpr bool quotients_hold_in_constant_evaluation() {
    for (const QuotientCase& c : quotient_cases)
        if (real6_detail::quotient42(c.ma, c.mb) != c.q) return false;
    return true;
}
static_assert(quotients_hold_in_constant_evaluation());

// The quotient is computed one way when evaluated by the compiler and another at
// run time; both must give the same bits.
TEST(Real6Arith, QuotientAtRunTimeAsInConstantEvaluation) {
    // An ordinary loop inside a test body does not demand constant evaluation, so these calls take
    // the run-time way even though the table is constexpr.
    for (const QuotientCase& c : quotient_cases)
        EXPECT_EQ(real6_detail::quotient42(c.ma, c.mb), c.q) << std::hex << c.ma << " / " << c.mb;
}

// real6_sqrt is a macro as well as a function: it takes what the function
// takes, a braced record and a call qualified with :: included, and
// evaluates its operand once.
TEST(Real6Arith, SqrtMacroTakesWhatTheFunctionTakes) {
    int evaluations = 0;
    // Counts its own calls; a macro that expanded its operand twice would leave the count at 2.
    const auto nine = [&evaluations] {
        ++evaluations;
        return real6_from_int(9);
    };
    EXPECT_EQ(real6_sqrt(nine()), three);
    EXPECT_EQ(evaluations, 1);
    EXPECT_EQ(real6_sqrt(Real6{{0x83, 0, 0, 0, 0, 0}}), two);
    // Braces do not shield commas from the preprocessor, so it sees six macro arguments here. The
    // macro has to pass them on together for the record to arrive whole.
    EXPECT_EQ(real6_sqrt({{0x83, 0, 0, 0, 0, 0}}), two);
    // With :: in front, the macro's expansion must begin with something that may follow ::. The
    // right side suppresses the macro, so both spellings must agree.
    EXPECT_EQ(::real6_sqrt(five), (real6_sqrt)(five));
}

} // namespace
