// For the declarations of the entries that report the location of their
// caller's call (run-time error sites): the compiler may not merge two calls
// of one of them into one, so that each call keeps a return point of its own,
// in every program that includes the declaration, under link-time
// optimisation too. GCC has no such attribute; its builds of a main block use
// -fno-crossjumping instead.
#pragma once

#if defined(__clang__)
#define RT_CALL_SITE __attribute__((nomerge))
#else
#define RT_CALL_SITE
#endif
