// State and helpers shared by the files of the INT 21h layer.
//
// The layer runs in real mode as a tiny-model program: code, data and stack
// share one 64 KiB segment (CS = DS = ES = SS = the program segment prefix),
// so every pointer is an offset in that segment. The compiler emits 32-bit
// code with operand-size prefixes (it needs a 386); addresses and the stack
// pointer stay below 10000h, which real mode requires.
#pragma once

#include <cstdint>

#include "dos/common/layer.h"
#include "dos/dos.h"

#if !defined(DOS_INT21_REAL_MODE)
#error                                                                                             \
    "the INT 21h layer is built only for real-mode DOS (the int21 preset defines DOS_INT21_REAL_MODE)"
#endif

namespace dos_int21 {

// Registers handed to INT 21h and what comes back in them. DS is the
// program's own segment throughout.
struct Regs {
    uint16_t ax, bx, cx, dx;
};

// One INT 21h request. Returns 0 on success, else the DOS error number the
// request failed with (carry set), after the critical-error vector has had its
// say (error_of).
uint16_t request(Regs& r);

// The error number a failed request reports: AX as DOS left it, except that a
// request during which our critical-error handler recorded a device error
// (and told DOS to fail it) fails with the code the critical-error vector
// chooses for that device error, whatever AX holds.
uint16_t error_of(uint8_t function, uint16_t ax);

// What int21_device_error holds when no device error is recorded.
constexpr uint16_t no_device_error = 0xFFFF;

// Reads the system's own handlers, once, before any of ours is set.
void save_vectors();
// Puts the system's own handlers back if ours are installed; dos_exit calls it
// so that no way out leaves our handlers behind.
void restore_vectors();

// A system vector: segment:offset, stored offset first as the processor reads it.
struct FarPointer {
    uint16_t offset, segment;
};

// Interrupt vector n as DOS reads it (35h) and sets it (25h).
FarPointer get_vector(uint8_t n);
void set_vector(uint8_t n, FarPointer p);

// The program's one segment (CS = DS = ES = SS).
uint16_t code_segment();

// Offset of a code or data address in the program's segment.
inline uint16_t offset_of(const void* p) {
    return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(p));
}

} // namespace dos_int21

// Device error (DI's low byte) recorded by the INT 24h entry, or
// dos_int21::no_device_error; a C name, as the entry's assembly writes it.
extern "C" volatile uint16_t int21_device_error;
