// Text streams over the platform test double: buffering, statement ends, modes,
// line ends across fills, failures and what they leave.
#include <gtest/gtest.h>

#include <string>

#include "rt/frame.h"
#include "rt/int_text.h"
#include "rt/text_stream.h"
#include "tests/support/dos_fake.h"

namespace {

// Builds the length-prefixed form that the stream calls take: "k=" becomes the bytes 2, 'k', '='.
// The length sits in one byte, so a text over 255 bytes would carry a wrong length.
std::string pstr(const std::string& s) {
    return std::string(1, char(s.size())) + s;
}
// The pointer leads into s itself. With a temporary, as in bytes(pstr("x")), it stays valid only
// until the end of the full expression that made it.
const uint8_t* bytes(const std::string& s) {
    return reinterpret_cast<const uint8_t*>(s.data());
}

const uint8_t no_name[1] = {0};

// SetUp runs once per test, while io_result and the console streams are shared globals. Tests that
// loop over cases therefore repeat both resets at the top of each pass, or a code left by one case
// would block the next.
class Streams : public ::testing::Test {
  protected:
    void SetUp() override {
        fake_reset();
        rt_reset_cells();
    }

    // ConsoleIn over `input`, delivered in fills of the given sizes.
    void open_in(const std::string& input, std::vector<uint16_t> fills = {}) {
        fake_handle(0).input = input;
        // Each entry caps one read: {3, 128} hands over three bytes first, which lets a test place
        // a fill boundary inside a line end.
        fake_handle(0).fills = fills;
        text_bind(ConsoleIn, no_name);
        text_open_read(ConsoleIn);
    }
    void open_out(bool device) {
        // Set before the open, because opening the stream picks its flush function by whether the
        // handle is a device.
        fake_handle(1).device = device;
        text_bind(ConsoleOut, no_name);
        text_open_write(ConsoleOut);
    }
    // Lists the sizes asked for, not the sizes accepted, so a write cut short still appears at its
    // full request and a write of 0 bytes appears as well.
    std::vector<uint16_t> write_sizes() {
        std::vector<uint16_t> sizes;
        for (auto& c : fake_calls_of(dos_fn_write))
            sizes.push_back(c.requested);
        return sizes;
    }
};

TEST_F(Streams, FileStreamWritesWholeBuffersAndTheRestAtClose) {
    open_out(false);
    std::string s(200, 'x');
    text_write_str(ConsoleOut, bytes(pstr(s)), 0);
    text_write_ln(ConsoleOut);
    // 200 characters and the line end make 202 bytes. The first 128 leave when the buffer fills;
    // the other 74 wait, since a statement end does not flush a file.
    EXPECT_EQ(write_sizes(), std::vector<uint16_t>{128});
    text_close(ConsoleOut);
    EXPECT_EQ(write_sizes(), (std::vector<uint16_t>{128, 74}));
    EXPECT_EQ(fake_handle(1).output, s + "\r\n");
    EXPECT_EQ(io_result, 0);
}

TEST_F(Streams, DeviceStreamWritesAtEveryStatementEnd) {
    open_out(true);
    text_write_str(ConsoleOut, bytes(pstr("k=")), 0);
    text_write_end(ConsoleOut);
    text_write_int(ConsoleOut, -546, 0);
    text_write_ln(ConsoleOut);
    EXPECT_EQ(write_sizes(), (std::vector<uint16_t>{2, 6}));
    text_close(ConsoleOut);
    // The first two sizes are "k=" and "-546" with CR LF. Closing a device stream still issues a
    // write when nothing waits, hence the 0.
    EXPECT_EQ(write_sizes(), (std::vector<uint16_t>{2, 6, 0}));
    EXPECT_EQ(fake_handle(1).output, "k=-546\r\n");
}

TEST_F(Streams, FieldWidthsPadOnTheLeftAndNeverCut) {
    struct Case {
        std::string text;
        int16_t width;
        std::string out;
    } cases[] = {
        {"ab", 5, "   ab"}, {"ab", 2, "ab"}, {"ab", 0, "ab"}, {"ab", -3, "ab"}, {"", 3, "   "}};
    for (auto& c : cases) {
        fake_reset();
        rt_reset_cells();
        open_out(false);
        text_write_str(ConsoleOut, bytes(pstr(c.text)), c.width);
        text_close(ConsoleOut);
        EXPECT_EQ(fake_handle(1).output, c.out) << c.text << " width " << c.width;
    }
    fake_reset();
    rt_reset_cells();
    open_out(false);
    text_write_int(ConsoleOut, 7, 3);
    // The magnitude 2147483648 does not fit in an int32_t, so plain negation before the conversion
    // would overflow.
    text_write_int(ConsoleOut, INT32_MIN, 0);
    text_write_int(ConsoleOut, 0, 1);
    text_close(ConsoleOut);
    EXPECT_EQ(fake_handle(1).output, "  7-21474836480");
}

TEST_F(Streams, WrongModesSetTheirCodes) {
    open_in("12\r\n");
    open_out(false);
    EXPECT_EQ(text_read_int(ConsoleOut), 0);
    EXPECT_EQ(io_result, 104);
    // Cleared by hand after each expected failure: a pending code would make the next operation
    // return early and keep the old value.
    io_result = 0;
    text_write_str(ConsoleIn, bytes(pstr("x")), 0);
    EXPECT_EQ(io_result, 105);
    io_result = 0;
    text_close(ConsoleIn);
    // The first close succeeds, and the second finds the stream already closed.
    text_close(ConsoleIn);
    EXPECT_EQ(io_result, 103);
    io_result = 0;
    TextStream never_bound{};
    text_open_read(never_bound);
    EXPECT_EQ(io_result, 102);
}

TEST_F(Streams, CrAtTheEndOfOneFillAndLfAtTheStartOfTheNext) {
    // The first fill is "12" and CR, the second starts with LF. The line read has to fetch again
    // after the CR to see whether an LF belongs to the same line end.
    open_in("12\r\n34\r\n", {3, 128});
    EXPECT_EQ(text_read_int(ConsoleIn), 12);
    text_read_ln(ConsoleIn);
    EXPECT_EQ(text_read_int(ConsoleIn), 34);
    EXPECT_EQ(io_result, 0);
}

// Each value costs one integer read and one line read, which drops the rest of the line. In
// "5\n6\r\n7" the line read after 5 passes over the 6 up to CR LF, so 7 comes next. A CR alone
// does end a line, so "1\r2" gives 1 and 2. At the end of data or at Ctrl-Z the integer is 0 and
// no failure is set.
TEST_F(Streams, ReadStatementsOverLines) {
    struct Case {
        const char* name;
        std::string input;
        std::vector<int32_t> values; // text_read_int then text_read_ln, once per value
        std::string left;            // unread input afterwards
    } cases[] = {
        {"blank lines skipped", "  \r\n\r\n 42\r\nnext", {42}, "next"},
        {"rest of line skipped", "12 34\r\n56", {12, 56}, ""},
        {"lone LF is no line end", "5\n6\r\n7", {5, 7}, ""},
        {"32-byte token cut", std::string(32, '0') + "7\r\n", {0}, ""},
        {"end of data", "", {0, 0}, ""},
        {"Ctrl-Z stays",
         "\x1a"
         "5\r\n",
         {0, 0},
         "\x1a"
         "5\r\n"},
        {"CR then other byte", "1\r2\r\n", {1, 2}, ""},
    };
    for (auto& c : cases) {
        fake_reset();
        rt_reset_cells();
        open_in(c.input);
        for (int32_t v : c.values) {
            EXPECT_EQ(text_read_int(ConsoleIn), v) << c.name;
            text_read_ln(ConsoleIn);
        }
        EXPECT_EQ(io_result, 0) << c.name;
        // Unread input lies in two places: the bytes fetched into the stream's buffer but not
        // consumed, then those the fake has not delivered yet.
        std::string unread(reinterpret_cast<char*>(ConsoleIn.buffer) + ConsoleIn.buf_pos,
                           ConsoleIn.buf_end - ConsoleIn.buf_pos);
        unread += fake_handle(0).input.substr(fake_handle(0).read_pos);
        EXPECT_EQ(unread, c.left) << c.name;
    }
}

TEST_F(Streams, TokenCutLeavesTheRestForTheNextOperation) {
    // A token holds at most 32 bytes. The zeros use them up, and the 7 stays in the buffer as the
    // start of the next token.
    open_in(std::string(32, '0') + "7\r\n");
    EXPECT_EQ(text_read_int(ConsoleIn), 0);
    EXPECT_EQ(text_read_int(ConsoleIn), 7);
}

TEST_F(Streams, PendingFailureStopsReadsAndWrites) {
    open_in("5\r\n");
    open_out(true);
    io_result = 42;
    EXPECT_EQ(text_read_int(ConsoleIn), 0);
    text_read_ln(ConsoleIn);
    text_write_str(ConsoleOut, bytes(pstr("x")), 0);
    text_write_ln(ConsoleOut);
    text_write_end(ConsoleOut);
    EXPECT_EQ(io_result, 42);
    EXPECT_TRUE(fake_calls_of(dos_fn_read).empty());
    EXPECT_TRUE(fake_calls_of(dos_fn_write).empty());
    io_result = 0;
    EXPECT_EQ(text_read_int(ConsoleIn), 5); // nothing was consumed
}

// A device error becomes 150 plus its number, so 11 gives 161, while an ordinary error keeps its
// own number. A short count is failure 101 on a file but is accepted on a device.
TEST_F(Streams, PlatformFailuresReachIoResult) {
    struct Case {
        const char* name;
        FakeFault fault;
        bool device;
        uint16_t code;
    } cases[] = {
        {"read EIO", {dos_fn_read, 0, 1, false, FakeFault::device_error, 11}, false, 161},
        {"write fault", {dos_fn_write, 1, 1, false, FakeFault::device_error, 10}, true, 160},
        {"bad handle", {dos_fn_read, 0, 1, false, FakeFault::error, 6}, false, 6},
        {"short file write", {dos_fn_write, 1, 1, false, FakeFault::short_count, 3}, false, 101},
        {"short device write", {dos_fn_write, 1, 1, false, FakeFault::short_count, 3}, true, 0},
    };
    for (auto& c : cases) {
        fake_reset();
        rt_reset_cells();
        // rt_start binds both console streams, so the opens below need no bind of their own. They
        // are opened again because the device flag changes after the start.
        FakeExit e = fake_run([] { rt_start(); });
        ASSERT_FALSE(e.exited);
        fake_handle(0).input = "77\r\n";
        fake_handle(1).device = c.device;
        text_open_read(ConsoleIn);
        text_open_write(ConsoleOut);
        fake_fault(c.fault);
        text_write_str(ConsoleOut, bytes(pstr("hello")), 0);
        text_write_ln(ConsoleOut);
        text_close(ConsoleOut);
        // A write failure is still pending here, so this read returns at once and leaves the code
        // for the check below.
        int32_t v = text_read_int(ConsoleIn);
        EXPECT_EQ(io_result, c.code) << c.name;
        if (c.fault.function == dos_fn_read) {
            EXPECT_EQ(v, 0) << c.name;
        }
    }
}

// text_close returns the code it stores in io_result, the last one when both
// the waiting bytes' write and the close fail, and 0 when it stores none.
TEST_F(Streams, CloseReturnsTheCodeItStored) {
    struct Case {
        const char* name;
        // The faults name handle 5, the one the opened file receives. In the last case one of
        // three bytes is accepted, which stores 101, and the failing close then replaces it with
        // 6.
        std::vector<FakeFault> faults;
        uint16_t code;
    } cases[] = {
        {"nothing fails", {}, 0},
        {"the write", {{dos_fn_write, 5, 1, false, FakeFault::error, 5}}, 5},
        {"the close", {{dos_fn_close, 5, 1, false, FakeFault::error, 6}}, 6},
        {"both",
         {{dos_fn_write, 5, 1, false, FakeFault::short_count, 1},
          {dos_fn_close, 5, 1, false, FakeFault::error, 6}},
         6},
    };
    for (auto& c : cases) {
        fake_reset();
        rt_reset_cells();
        TextStream f;
        text_bind(f, bytes(pstr("out.txt")));
        text_open_write(f);
        // The three bytes stay in the buffer, so the close has a write to perform and the write
        // fault can strike there.
        text_write_str(f, bytes(pstr("abc")), 0);
        for (auto& fault : c.faults)
            fake_fault(fault);
        io_result = 2; // a failure before the close stays unless the close fails
        // Unlike the write statements, the close does its work with a code already pending;
        // otherwise the faults would never be met. The stream ends up closed even when a step
        // fails.
        EXPECT_EQ(text_close(f), c.code) << c.name;
        EXPECT_EQ(io_result, c.code != 0 ? c.code : 2) << c.name;
        EXPECT_EQ(f.mode, text_mode_closed) << c.name;
    }
    TextStream closed;
    text_bind(closed, no_name);
    EXPECT_EQ(text_close(closed), 103);
}

TEST_F(Streams, FailedFillStillConvertsWhatWasCollected) {
    // After "12" no delimiter has arrived, so the token needs a second read. That read fails with
    // 6, yet the two digits already collected are converted.
    open_in("12", {2});
    fake_fault({dos_fn_read, 0, 2, false, FakeFault::error, 6});
    EXPECT_EQ(text_read_int(ConsoleIn), 12);
    EXPECT_EQ(io_result, 6);
}

TEST_F(Streams, NamedFilesOpenCreateAndAppend) {
    auto name = pstr("out.txt");
    TextStream f;
    text_bind(f, bytes(name));
    text_open_write(f);
    text_write_str(f, bytes(pstr("one")), 0);
    text_write_ln(f);
    text_close(f);
    EXPECT_EQ(fake_file("out.txt").input, "one\r\n");

    // 0x1A is the end-of-text mark. Appending cuts the file at the first one, so "two" lands
    // directly after the five bytes of "one" and its line end.
    fake_file("out.txt").input += "\x1a\x1a";
    text_open_append(f);
    EXPECT_EQ(f.mode, text_mode_output);
    text_write_str(f, bytes(pstr("two")), 0);
    text_close(f);
    EXPECT_EQ(fake_file("out.txt").input, "one\r\ntwo");

    text_open_read(f);
    // The result is the token's length, here 3 for "one"; its bytes go to user_data, at most 16 of
    // them.
    EXPECT_EQ(text_read_token(f, f.user_data, 16), 3);
    text_close(f);
    EXPECT_EQ(io_result, 0);

    text_bind(f, bytes(pstr("missing.txt")));
    text_open_read(f);
    EXPECT_EQ(io_result, 2);
    EXPECT_EQ(f.mode, text_mode_closed);
}

TEST_F(Streams, ANameCutByTheBindOpensNoFile) {
    // 79 bytes are kept; the open of a longer name fails with 3 and asks the
    // platform nothing, even where the file of the cut name exists. A name
    // that ends at a NUL within them, or at 79 bytes exactly, was not cut.
    const std::string kept(79, 'n');
    fake_file(kept).input = "keep";
    for (const std::string& given : {kept + "x", kept + "xyz"}) {
        for (auto open : {text_open_read, text_open_write, text_open_append}) {
            fake_reset();
            rt_reset_cells();
            fake_file(kept).input = "keep";
            TextStream f;
            text_bind(f, bytes(pstr(given)));
            EXPECT_EQ(std::string(f.name), kept);
            open(f);
            EXPECT_EQ(io_result, 3);
            EXPECT_EQ(f.mode, text_mode_closed);
            // The cut is noticed at the bind but reported at the open. Without this refusal,
            // opening for writing would empty the existing file that happens to have the shortened
            // name.
            EXPECT_TRUE(fake_calls().empty());
            EXPECT_EQ(fake_file(kept).input, "keep");
        }
    }
    // The second name is 81 bytes long, but its 80th is a NUL, so the name proper is the 79 bytes
    // before it. The given length alone does not decide whether a name was cut.
    for (const std::string& given : {kept, kept + std::string(1, '\0') + "x"}) {
        fake_reset();
        rt_reset_cells();
        fake_file(kept).input = "keep";
        TextStream f;
        text_bind(f, bytes(pstr(given)));
        text_open_read(f);
        EXPECT_EQ(io_result, 0);
        text_close(f);
    }
}

} // namespace

// A buffer of the caller's own: each write or fill moves up to its size, and
// a failure still shows at the write that fails.
class CallersBuffer : public Streams {
  protected:
    // The stream works in this storage directly once it is set, so it has to outlive that use; as
    // a fixture member it lasts for the whole test.
    uint8_t big[1000];
};

TEST_F(CallersBuffer, FileOutputGoesOutInWritesOfItsSize) {
    open_out(false);
    ASSERT_TRUE(text_set_buffer(ConsoleOut, big, sizeof big));
    std::string s(250, 'y');
    for (int i = 0; i < 10; ++i) // 2500 bytes
        text_write_str(ConsoleOut, bytes(pstr(s)), 0);
    // Four strings of 250 fill the buffer, so the writes fall in the fourth and eighth statements,
    // and the last 500 bytes wait for the close.
    EXPECT_EQ(write_sizes(), (std::vector<uint16_t>{1000, 1000}));
    text_close(ConsoleOut);
    EXPECT_EQ(write_sizes(), (std::vector<uint16_t>{1000, 1000, 500}));
    EXPECT_EQ(fake_handle(1).output, std::string(2500, 'y'));
    EXPECT_EQ(io_result, 0);
}

TEST_F(CallersBuffer, AShortWriteShowsInTheStatementThatMetIt) {
    open_out(false);
    text_set_buffer(ConsoleOut, big, sizeof big);
    // The second write accepts 10 of its 1000 bytes.
    fake_fault({dos_fn_write, 1, 2, false, FakeFault::short_count, 10});
    std::string s(250, 'y');
    int statement_failed = 0;
    // Stops at the first failure, so the number kept is that of the statement that met it.
    for (int i = 1; i <= 10 && statement_failed == 0; ++i) {
        text_write_str(ConsoleOut, bytes(pstr(s)), 0);
        if (io_result != 0) statement_failed = i;
    }
    EXPECT_EQ(statement_failed, 8); // it fills the second 1000 bytes
    EXPECT_EQ(io_result, 101);
}

TEST_F(CallersBuffer, WaitingOutputIsWrittenBeforeTheSwitch) {
    open_out(false);
    text_write_str(ConsoleOut, bytes(pstr("first")), 0);
    ASSERT_TRUE(text_set_buffer(ConsoleOut, big, sizeof big));
    // These five bytes would otherwise wait for the close; the switch sends them first, which
    // keeps the output in order.
    EXPECT_EQ(write_sizes(), std::vector<uint16_t>{5});
    text_write_str(ConsoleOut, bytes(pstr("second")), 0);
    ASSERT_TRUE(text_set_buffer(ConsoleOut, nullptr, 0)); // its own again
    EXPECT_EQ(ConsoleOut.buffer, ConsoleOut.inline_buffer);
    EXPECT_EQ(ConsoleOut.buf_size, 128);
    text_close(ConsoleOut);
    EXPECT_EQ(fake_handle(1).output, "firstsecond");
}

TEST_F(CallersBuffer, InputFillsUpToItsSizeAndKeepsWhatWasUnread) {
    std::string in;
    for (int i = 0; i < 300; ++i)
        in += std::to_string(i) + "\r\n";
    open_in(in);
    // This fill ends right after the digits of 34: 30 bytes for 0 to 9, 96 for 10 to 33, then two
    // more. The switch must carry all that is unread across, or the sum below, 44850, would come
    // out wrong.
    EXPECT_EQ(text_read_int(ConsoleIn), 0); // one fill of 128
    ASSERT_TRUE(text_set_buffer(ConsoleIn, big, sizeof big));
    int32_t sum = 0;
    for (int i = 1; i < 300; ++i)
        sum += text_read_int(ConsoleIn);
    EXPECT_EQ(sum, 299 * 300 / 2);
    EXPECT_EQ(io_result, 0);
    std::vector<uint16_t> asked;
    for (auto& c : fake_calls_of(dos_fn_read))
        asked.push_back(c.requested);
    EXPECT_EQ(asked[0], 128);
    // The larger size applies only from the next fill, once the bytes carried over are used up.
    EXPECT_EQ(asked[1], 1000);

    // Unread bytes that do not fit a smaller buffer: nothing changes.
    fake_reset();
    rt_reset_cells();
    open_in(in);
    text_read_int(ConsoleIn);
    uint8_t small[4];
    // After the 0 is read, far more than four bytes of the first fill are unread. The refusal
    // leaves buffer and position alone, so the next integer is still 1.
    EXPECT_FALSE(text_set_buffer(ConsoleIn, small, sizeof small));
    EXPECT_EQ(ConsoleIn.buffer, ConsoleIn.inline_buffer);
    EXPECT_EQ(text_read_int(ConsoleIn), 1);
}

TEST_F(CallersBuffer, AppendingLooksAtTheLast128BytesWhateverTheBuffer) {
    // The file has 125 bytes with the mark at offset 104. A search of only the last 16 bytes, the
    // buffer's size, would see nothing but dashes and miss it; the full look finds it and drops
    // the mark and the 20 dashes.
    fake_file("log").input = "kept" + std::string(100, '.') + "\x1a" + std::string(20, '-');
    auto name = pstr("log");
    TextStream f;
    text_bind(f, bytes(name));
    uint8_t small[16];
    text_set_buffer(f, small, sizeof small);
    text_open_append(f);
    text_write_str(f, bytes(pstr("new")), 0);
    text_close(f);
    EXPECT_EQ(fake_file("log").input, "kept" + std::string(100, '.') + "new");
}
