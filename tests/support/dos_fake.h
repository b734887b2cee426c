// The test double of the platform layer: in-memory handles, scripted results
// and faults, and a record of every call.
//
//   fake_reset();
//   rt_reset_cells(); // the frame's own cells, where the test runs the frame
//   fake_handle(0).input = "3700\r\n";
//   fake_handle(1).device = true;
//   FakeExit e = fake_run([] { ... rt_start(); ...; rt_halt(0); });
//   EXPECT_EQ(e.code, 0);
//   EXPECT_EQ(fake_handle(1).output, "...");
//
// dos_exit inside fake_run returns to fake_run (by longjmp; the run-time keeps
// no objects with destructors) instead of ending the process.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dos/dos.h"

struct FakeHandle {
    bool open = false;
    bool device = false; // what dos_is_device answers
    bool device_query_fails = false;
    std::string input; // what reads deliver, from read_pos on
    std::size_t read_pos = 0;
    std::vector<uint16_t> fills; // sizes of successive reads (then unlimited)
    std::size_t fill_index = 0;
    std::string output;                // every byte written (a file: its contents)
    uint32_t short_after = UINT32_MAX; // bytes accepted in all before writes come up short
};

// What happens to one call. Matching calls are counted per (function, handle).
struct FakeFault {
    enum Kind {
        error,        // the call fails with `code`
        device_error, // the critical-error vector is asked, with device error `code`
        short_count,  // a write writes only `code` bytes
        break_key,    // the break vector is called before the request
        break_after,  // the break vector is called after the request has done its work
    };
    uint8_t function; // dos_fn_read, dos_fn_write, ...
    int handle;       // -1: any handle
    unsigned nth;     // the n-th matching call, from 1
    bool persistent;  // and every matching call after it
    Kind kind;
    uint16_t code;
};

struct FakeCall {
    uint8_t function;
    uint16_t handle;
    uint16_t requested; // bytes asked to read or write
    uint16_t result;    // the DOS code returned
    uint16_t count;     // bytes read or written
};

struct FakeExit {
    bool exited; // dos_exit was called
    int code;
};

void fake_reset(); // handles 0 to 2 open, not devices, empty; no faults, calls or vectors
FakeHandle& fake_handle(int h);
FakeHandle& fake_file(const std::string& name); // a named file dos_open can find
void fake_fault(const FakeFault& f);
const std::vector<FakeCall>& fake_calls();
std::vector<FakeCall> fake_calls_of(uint8_t function);
const std::string& fake_direct_out(); // bytes of dos_direct_out
const DosVectors& fake_vectors();     // the vectors installed now

// Runs `body`; a dos_exit inside it ends the body and is reported.
FakeExit fake_run(const std::function<void()>& body);
