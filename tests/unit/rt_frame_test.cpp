// The program frame over the platform test double: termination in all its
// ways, the report, exit codes, hooks, and the four event handlers.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "rt/frame.h"
#include "rt/text_stream.h"
#include "tests/support/dos_fake.h"

namespace {

const uint8_t hello[] = {5, 'h', 'e', 'l', 'l', 'o'};

class Frame : public ::testing::Test {
  protected:
    void SetUp() override {
        fake_reset();
        rt_reset_cells();
    }
};

TEST_F(Frame, HaltEndsWithTheLowByteAndNoReport) {
    for (uint16_t code : {0, 7, 255, 300}) {
        fake_reset();
        rt_reset_cells();
        FakeExit e = fake_run([code] {
            rt_start();
            rt_stack_check(0);
            rt_halt(code);
        });
        EXPECT_TRUE(e.exited);
        EXPECT_EQ(e.code, code & 0xFF);
        EXPECT_EQ(fake_direct_out(), "");
    }
}

TEST_F(Frame, ReportLineHasItsFixedForm) {
    FakeExit e = fake_run([] {
        rt_start();
        exit_hook = [] {
            exit_status = 6;
            error_location = {0x0001, 0x002A};
        };
        rt_halt(0);
    });
    EXPECT_EQ(e.code, 6);
    EXPECT_EQ(fake_direct_out(), "Runtime error 006 at 0001:002A!\r\n");
}

TEST_F(Frame, RunErrorReportsAfterAllOutputAtItsCaller) {
    fake_handle(1).device = false;
    FakeExit e = fake_run([] {
        rt_start();
        text_write_str(ConsoleOut, hello, 0);
        text_write_end(ConsoleOut);
        rt_run_error(300);
    });
    EXPECT_EQ(e.code, 44);
    EXPECT_EQ(fake_handle(1).output, "hello");
    const std::string& r = fake_direct_out();
    ASSERT_EQ(r.size(), 33u) << r;
    EXPECT_EQ(r.substr(0, 21), "Runtime error 044 at ");
    EXPECT_FALSE(rt_location_is_nil(error_location));
    // The report comes after the last write of the program's output.
    EXPECT_EQ(fake_calls().back().function, dos_fn_write);
}

TEST_F(Frame, StackCheck) {
    struct Case {
        uint16_t n;
        bool fails;
    } cases[] = {{0, false}, {15000, false}, {16000, true}, {65023, true}, {65024, true}};
    for (auto& c : cases) {
        fake_reset();
        rt_reset_cells();
        FakeExit e = fake_run([&] {
            rt_start();
            rt_stack_check(c.n);
            rt_halt(0);
        });
        EXPECT_EQ(e.code, c.fails ? 202 : 0) << c.n;
        EXPECT_EQ(!fake_direct_out().empty(), c.fails) << c.n;
    }
    fake_reset();
    rt_reset_cells();
    FakeExit e = fake_run([] {
        rt_start();
        stack_floor = 0xFFFF; // nothing may be left below the check
        rt_stack_check(0);
        rt_halt(0);
    });
    EXPECT_EQ(e.code, 202);
}

TEST_F(Frame, IoCheckRaisesAndNeverClears) {
    FakeExit e = fake_run([] {
        rt_start();
        rt_io_check();
        rt_range_check(5, 5, 5);
        io_result = 106;
        rt_io_check();
        rt_halt(0);
    });
    EXPECT_EQ(e.code, 106);
    EXPECT_EQ(io_result, 106);
    fake_reset();
    rt_reset_cells();
    e = fake_run([] {
        rt_start();
        rt_range_check(-1, 0, 10);
    });
    EXPECT_EQ(e.code, 201);
    fake_reset();
    rt_reset_cells();
    e = fake_run([] {
        rt_start();
        rt_overflow_error();
    });
    EXPECT_EQ(e.code, 215);
}

// Hooks run before the streams close, each with io_result cleared, and may
// chain, change the code and write output that still reaches the handle. A
// break during a hook is ignored.
std::string hook_log;
void second_hook() {
    hook_log += "2";
    fake_vectors().break_key();
    exit_status = 9;
}
void first_hook() {
    hook_log += "1" + std::to_string(io_result);
    exit_hook = second_hook;
    text_write_str(ConsoleOut, hello, 0);
}

TEST_F(Frame, ExitHooksChain) {
    hook_log.clear();
    FakeExit e = fake_run([] {
        rt_start();
        exit_hook = first_hook;
        io_result = 5;
        rt_halt(0);
    });
    EXPECT_EQ(hook_log, "102");
    EXPECT_EQ(e.code, 9);
    EXPECT_EQ(fake_handle(1).output, "hello");
    EXPECT_EQ(exit_hook, nullptr);
}

// A hook that ends the run again carries the sequence on with its own code;
// the streams are still closed once, and the output written once.
TEST_F(Frame, HookThatEndsTheRunAgain) {
    FakeExit e = fake_run([] {
        rt_start();
        text_write_str(ConsoleOut, hello, 0);
        exit_hook = [] { rt_run_error(5); };
        rt_halt(0);
    });
    EXPECT_EQ(e.code, 5);
    EXPECT_EQ(fake_handle(1).output, "hello");
    EXPECT_EQ(fake_calls_of(dos_fn_write).size(), 1u);
    EXPECT_EQ(fake_direct_out().substr(0, 21), "Runtime error 005 at ");
}

// A harness runs a whole main block, then a part of one that opens
// ConsoleOut itself and ends without rt_start: after rt_reset_cells that part
// runs the whole termination (hook, final write, report), not the exit that a
// fault during the first run's closing would take.
bool part_hook_ran = false;
TEST_F(Frame, ResetCellsLetsAPartWithoutStartEndInFull) {
    FakeExit e = fake_run([] {
        rt_start();
        rt_halt(0);
    });
    EXPECT_EQ(e.code, 0);
    fake_reset();
    rt_reset_cells();
    part_hook_ran = false;
    e = fake_run([] {
        static constexpr uint8_t no_name[1] = {0};
        text_bind(ConsoleOut, no_name);
        text_open_write(ConsoleOut);
        exit_hook = [] { part_hook_ran = true; };
        text_write_str(ConsoleOut, hello, 0);
        rt_run_error(201);
    });
    EXPECT_EQ(e.code, 201);
    EXPECT_TRUE(part_hook_ran);
    EXPECT_EQ(fake_handle(1).output, "hello");
    EXPECT_EQ(fake_direct_out().substr(0, 21), "Runtime error 201 at ");
}

TEST_F(Frame, FailedFinalWriteTurnsSuccessIntoItsCode) {
    struct Case {
        const char* name;
        std::optional<FakeFault> fault;
        std::function<void()> end;
        int code;
        bool report;
    } cases[] = {
        {"short write, normal end", FakeFault{dos_fn_write, 1, 1, false, FakeFault::short_count, 2},
         [] { rt_halt(0); }, 101, false},
        {"bad handle, normal end", FakeFault{dos_fn_write, 1, 1, false, FakeFault::error, 6},
         [] { rt_halt(0); }, 6, false},
        {"run-time error keeps its code", FakeFault{dos_fn_write, 1, 1, false, FakeFault::error, 6},
         [] { rt_run_error(106); }, 106, true},
        {"nonzero halt keeps its code", FakeFault{dos_fn_write, 1, 1, false, FakeFault::error, 6},
         [] { rt_halt(3); }, 3, false},
        // Only the final write decides: a code still pending in io_result
        // (an earlier failure nobody checked) leaves a successful end alone.
        {"earlier failure left pending", std::nullopt,
         [] {
             io_result = rt_err_disk_write;
             rt_halt(0);
         },
         0, false},
    };
    for (auto& c : cases) {
        fake_reset();
        rt_reset_cells();
        if (c.fault) fake_fault(*c.fault);
        FakeExit e = fake_run([&] {
            rt_start();
            text_write_str(ConsoleOut, hello, 0);
            c.end();
        });
        EXPECT_EQ(e.code, c.code) << c.name;
        EXPECT_EQ(!fake_direct_out().empty(), c.report) << c.name;
    }
}

TEST_F(Frame, BreakWhileWaitingWritesTheOutputAndEndsWith255) {
    fake_fault({dos_fn_read, 0, 1, false, FakeFault::break_key, 0});
    FakeExit e = fake_run([] {
        rt_start();
        text_write_str(ConsoleOut, hello, 0); // still waiting in the buffer
        text_read_int(ConsoleIn);
        rt_halt(0);
    });
    EXPECT_EQ(e.code, 255);
    EXPECT_EQ(fake_handle(1).output, "hello");
    EXPECT_EQ(fake_direct_out(), "");
    EXPECT_EQ(fake_vectors().break_key, nullptr); // handlers restored
}

TEST_F(Frame, BreakDuringOutputWritesThatOutputAndWhatWaits) {
    fake_handle(1).device = true;
    fake_fault({dos_fn_write, 1, 1, false, FakeFault::break_after, 0});
    FakeExit e = fake_run([] {
        rt_start();
        text_write_str(ConsoleOut, hello, 0);
        text_write_ln(ConsoleOut); // the break comes during this statement's write
        rt_halt(0);
    });
    EXPECT_EQ(e.code, 255);
    EXPECT_EQ(fake_handle(1).output, "hello\r\n");
    EXPECT_EQ(fake_direct_out(), "");
}

TEST_F(Frame, BreakDuringTheFinalWriteEndsTheRunAtOnce) {
    // The write waits and is abandoned: 255, handlers back, no report, also
    // after a run-time error.
    for (uint16_t code : {0, 106}) {
        fake_reset();
        rt_reset_cells();
        fake_fault({dos_fn_write, 1, 1, false, FakeFault::break_key, 0});
        FakeExit e = fake_run([code] {
            rt_start();
            text_write_str(ConsoleOut, hello, 0);
            if (code != 0) rt_run_error(code);
            rt_halt(0);
        });
        EXPECT_EQ(e.code, 255) << code;
        EXPECT_EQ(fake_handle(1).output, "") << code;
        EXPECT_EQ(fake_direct_out(), "") << code;
        EXPECT_EQ(fake_vectors().break_key, nullptr) << code;
    }
}

TEST_F(Frame, StandardStreamsTheProgramClosedStayClosedAtTheEnd) {
    fake_handle(1).device = true;
    FakeExit e = fake_run([] {
        rt_start();
        text_write_str(ConsoleOut, hello, 0);
        text_close(ConsoleOut);
        text_close(ConsoleIn);
        rt_halt(0);
    });
    EXPECT_EQ(e.code, 0);
    EXPECT_EQ(fake_handle(1).output, "hello");
    EXPECT_EQ(fake_direct_out(), "");
}

TEST_F(Frame, EventHandlers) {
    EXPECT_EQ(rt_on_critical_error(0x3F, 11), 161);
    EXPECT_EQ(rt_on_critical_error(0x40, 10), 160);
    EXPECT_EQ(rt_on_critical_error(0x40, 0x2C), 162); // low five bits only
    EXPECT_EQ(rt_on_critical_error(0x38, 10), 0xFFFF);

    static const void* const site = reinterpret_cast<const void*>(dos_image_base() + 0x12345);
    FakeExit e = fake_run([] {
        rt_start();
        fake_vectors().divide_error(site);
    });
    EXPECT_EQ(e.code, 200);
    EXPECT_EQ(fake_direct_out(), "Runtime error 200 at 1000:2345!\r\n");

    fake_reset();

    rt_reset_cells();
    e = fake_run([] {
        rt_start();
        fake_vectors().overlay_trap(site);
    });
    EXPECT_EQ(e.code, 208);
}

TEST_F(Frame, StartBindsAndOpensTheConsoleStreams) {
    fake_handle(1).device = true;
    FakeExit e = fake_run([] { rt_start(); });
    EXPECT_FALSE(e.exited);
    EXPECT_EQ(ConsoleIn.mode, text_mode_input);
    EXPECT_EQ(ConsoleIn.handle, 0);
    EXPECT_EQ(ConsoleOut.mode, text_mode_output);
    EXPECT_EQ(ConsoleOut.handle, 1);
    EXPECT_EQ(ConsoleOut.flush_fn, text_handle_write_device);
    EXPECT_EQ(ConsoleOut.buffer, ConsoleOut.inline_buffer);
    EXPECT_NE(fake_vectors().break_key, nullptr);
}

} // namespace
