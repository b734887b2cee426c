// For the declarations of the entries that report the location of their
// caller's call (run-time error sites): the compiler may not merge two calls
// of one of them into one, so that each call keeps a return point of its own,
// in every program that includes the declaration, under link-time
// optimisation too. GCC has no such attribute; its builds of a main block use
// -fno-crossjumping instead. Neither compiler may turn such a call that ends a
// function into a jump (a sibling call), which would leave the entry the return
// point of the function's own caller: the main blocks are built with
// -fno-optimize-sibling-calls, and the entries that are macros pass their
// result through rt_call_result.
#pragma once

#include <cstdint>

#if defined(__clang__)
#define RT_CALL_SITE __attribute__((nomerge))
#else
#define RT_CALL_SITE
#endif

// The result of a call into one of those entries, through an empty asm
// statement that must run after the call and may not be dropped: the call is
// then never the last thing its function does, whatever the options. On a
// 64-bit target it costs no instruction, the value stays in the register the
// call left it in; on a 32-bit one the value is a register pair, which the
// compiler may have to keep across a loop (i686 g++ spills it).
inline uint64_t rt_call_result(uint64_t value) {
    asm volatile("" : "+r"(value));
    return value;
}
