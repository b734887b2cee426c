// The program frame: start-up, termination, run-time errors and the checks a
// main block calls.
#pragma once

#include <cstdint>

#include "rt/call_site.h"

// A code location: paragraphs from the start of the program image, and the
// offset inside that segment. 0000:0000 is nil.
struct CodeLocation {
    uint16_t segment;
    uint16_t offset;
};

constexpr bool rt_location_is_nil(CodeLocation l) {
    return l.segment == 0 && l.offset == 0;
}

// Run-time error codes raised by the run-time itself.
enum : uint16_t {
    rt_err_disk_write = 101,
    rt_err_not_assigned = 102,
    rt_err_not_open = 103,
    rt_err_not_input = 104,
    rt_err_not_output = 105,
    rt_err_invalid_number = 106,
    rt_err_critical_base = 150,
    rt_err_division_by_zero = 200,
    rt_err_range_check = 201,
    rt_err_stack_overflow = 202,
    rt_err_float_overflow = 205,
    rt_err_invalid_float_op = 207,
    rt_err_overlay = 208,
    rt_err_arith_overflow = 215,
    rt_exit_break = 255,
};

// The frame's cells, one set per program.
using RtExitHook = void (*)();
extern RtExitHook exit_hook;        // called by rt_terminate before the streams close
extern uint16_t exit_status;        // low 8 bits become the process exit code
extern CodeLocation error_location; // nil: no error, no report
extern uint16_t io_result;          // pending I/O error, 0 when none
extern uint16_t stack_floor;        // lowest stack offset rt_stack_check allows

// Puts the cells above back at their values when the program is loaded, and
// the termination back to a running program, for a process that runs main
// blocks, or parts of them, one after another (a test harness, a fuzzer): a
// part that ends without rt_start then runs the whole termination. The
// streams, the handlers and the stack's top are rt_start's alone. A program
// never needs it.
void rt_reset_cells();

// Bytes of stack a program runs on, and how many of them rt_stack_check keeps back.
constexpr uint32_t rt_stack_size = 16384;
constexpr uint32_t rt_stack_reserve = 512;

// The entry points a main block calls. Those that can fail report the location
// of the program's call.
void rt_start();
RT_CALL_SITE void rt_stack_check(uint16_t n);
RT_CALL_SITE void rt_io_check();
[[noreturn]] RT_CALL_SITE void rt_halt(uint16_t code);
[[noreturn]] RT_CALL_SITE void rt_run_error(uint16_t code);
RT_CALL_SITE void rt_range_check(int32_t value, int32_t low, int32_t high);
[[noreturn]] RT_CALL_SITE void rt_overflow_error();

// The one way out: every end of a program arrives here. `where` is an absolute
// code address (a return point or a faulting instruction), or null for none.
[[noreturn]] void rt_terminate(uint16_t code, const void* where);

// For operations of the run-time that fail on behalf of their caller: run-time
// error `code` at `return_point`, the caller's return point that the public
// entry captured.
[[noreturn]] void rt_error_at(uint16_t code, const void* return_point);

// The return point of the call into the function that uses it. Only meaningful
// in entry points that are never inlined.
#if defined(__wasm__)
// WebAssembly has no return address: the host reads the location of the
// call into the entry from its own stack when the entry calls this import
// (dos/wasi/layer.h).
extern "C" __attribute__((import_module("console_rt_wasi"), import_name("return_point")))
const void*
rt_wasm_return_point();
#define RT_RETURN_POINT() rt_wasm_return_point()
#elif defined(__arm__)
// A return address into Thumb code has bit 0 set, which no code address has.
#define RT_RETURN_POINT()                                                                          \
    reinterpret_cast<const void*>(                                                                 \
        reinterpret_cast<uintptr_t>(__builtin_extract_return_addr(__builtin_return_address(0))) &  \
        ~uintptr_t{1})
#else
#define RT_RETURN_POINT() __builtin_extract_return_addr(__builtin_return_address(0))
#endif
#if defined(__clang__)
#define RT_ENTRY __attribute__((noinline))
#else
#define RT_ENTRY __attribute__((noinline, noclone))
#endif

// An absolute code address as a location relative to the program image.
CodeLocation rt_location_of(const void* where);

// The event handlers that rt_start installs.
[[noreturn]] void rt_on_divide_error(const void* fault_point);
void rt_on_break();
uint16_t rt_on_critical_error(uint8_t function, uint16_t device_error);
[[noreturn]] void rt_on_overlay_trap(const void* return_point);
