// The WASI platform layer's shared state and helpers, for its own files.
//
// The layer runs over WASI preview 1 and over a few imports of its own, in
// the module "console_rt_wasi", that the host (web/host.js) provides where
// WASI has nothing:
//   break_armed(on)  a break vector is installed (1) or gone (0); without one
//                    the host ends the run on the break key as the system does
//   take_break()     1 once for each break key the host has seen, else 0
//   return_point()   the code location of the call into the entry that calls
//                    it (rt/frame.h)
// While a read or write waits, a break key makes it fail with EINTR; the
// request then calls the break vector where dos.h says. A division by zero traps; the
// host then calls the export dos_wasi_divide_error with the trapping
// instruction's location.
//
// Locations: the byte offset of an instruction in the module's code section,
// which is where the DWARF line table of the module counts from. The image
// base is therefore 0.
//
// Handles: a handle is the WASI descriptor itself; a named file's is moved up
// to dos_first_file_handle when the host gives a lower one.
#pragma once

#include <cstdint>

#include "dos/common/layer.h"
#include "dos/dos.h"

namespace dos_wasi {

// dos/common: the vectors, and what a failed read or write returns.
// dos/common: breaks_armed, critical, Failure, read_failure, write_failure.
using namespace dos_common;

// errors.cpp: WASI errno values as DOS error numbers, and what a failed read
// or write means (wasi-libc's errno values are WASI's).
uint16_t error_of(int e);
Failure failure_of(int e, bool writing); // a failed read's (false) or write's

// events.cpp: the break key.
void take_break(); // a break the host has seen, if any
bool run_broken(); // the break vector has been called and has not returned

// handles.cpp: what a handle is, asked once for the standard handles.
enum Kind : int8_t { kind_unknown = 0, kind_file, kind_terminal, kind_device, kind_other };
Kind kind_of(int fd);
void forget_handle(int fd); // a handle closed: everything known of it

} // namespace dos_wasi

// The layer's own imports from the host.
extern "C" {
__attribute__((import_module("console_rt_wasi"), import_name("break_armed"))) void
dos_wasi_break_armed(int32_t on);
__attribute__((import_module("console_rt_wasi"), import_name("take_break"))) int32_t
dos_wasi_take_break();
}
