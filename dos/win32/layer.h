// State and helpers shared by the files of the Win32 layer.
//
// Handles: DOS handles 0 to 2 are the standard handles, asked of the system on
// every request (a closed one reads and writes as an invalid handle); named
// files get handles from dos_first_file_handle up, kept in a small table.
//
// Breaks (dos.h says where they are taken): the console's control handler
// runs in a thread of its own. It only records the break and, when the main
// thread waits in a read, cancels that read; the main thread calls the break
// vector at a safe point of its request.
#pragma once

// The layer is built without floating-point registers, as the run-time is.
// The one inline function of <windows.h> that needs them (a store fence
// through an SSE instruction) is marked as defined already, so that the
// header leaves it out; nothing here uses it.
#define __INTRINSIC_DEFINED___faststorefence
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <atomic>
#include <cstdint>

#include "dos/common/layer.h"
#include "dos/dos.h"

namespace dos_win32 {

// The system's names of DOS handles 0 to 2.
constexpr DWORD std_ids[3] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};

// The Windows handle behind a DOS handle; false when there is none.
bool handle_of(DosHandle h, HANDLE& out);

// Named files: DOS handle dos_first_file_handle + i is files[i].
constexpr unsigned file_slots = 20;
extern HANDLE files[file_slots];

// dos/common: breaks_armed, critical, Failure, read_failure, write_failure.
using namespace dos_common;

// errors.cpp: what a failed Windows request means to a DOS program.
Failure failure_of(DWORD error);
uint16_t error_of(DWORD error); // failure_of for a request with no device

// Breaks. The control handler's thread sees only these: whether a break
// vector is in place, and the break it records (the flag, and the event
// set with it, which a wait of the main thread watches).
extern std::atomic<bool> break_armed;
extern std::atomic<bool> break_pending;
extern HANDLE break_event; // manual reset; set by the handler, reset when taken
// Around a console read that a break should end: between the two the
// control handler may cancel the main thread's request, and at no other time
// (so it never cancels a write). A break recorded before the read is taken
// first.
void begin_read_wait();
void end_read_wait();
// The main thread, for CancelSynchronousIo from the control handler.
extern HANDLE main_thread;

// Takes a recorded break: calls the break vector. Returns true when it did
// and the vector returned.
bool take_break();
// Waits a little (a second at most) for a break that the console has already
// acted on (a read it ended as aborted) but whose handler thread has not yet
// run.
void await_break();
// Waits up to `ms` milliseconds (INFINITE: no limit) for `object` (null:
// for nothing but a break) or a break, and takes a break that comes. True
// when `object` is signalled.
bool wait_or_break(HANDLE object, DWORD ms);

// handles.cpp: before a handle is closed, forgets what the layer holds of it.
void closing(HANDLE w);
// A console handle, also one opened for writing alone.
bool is_console(HANDLE w);

// process.cpp:
// the console's code pages: 866 for the run when a standard handle is a
// console, or from when a file opened by name (CON) is, and back to what
// they were on every way out (the control handler's thread may be the one
// that puts them back). A page is put back only if it is still 866: another
// program on the console may have put back its own since.
void use_console_code_pages(); // for the standard handles, at the start
void opened(HANDLE w);         // for a file just opened by name
void restore_console_code_pages();

// Installs the control handler and the exception handler (once, at start).
void install_event_handlers();

} // namespace dos_win32
