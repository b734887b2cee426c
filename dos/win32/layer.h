// State and helpers shared by the files of the Win32 layer.
//
// Handles: DOS handles 0 to 2 are the standard handles, asked of the system on
// every request (a closed one reads and writes as an invalid handle); named
// files get handles from 5 up, kept in a small table; 3 and 4 are never
// handed out.
//
// Breaks: the console's control handler runs in a thread of its own. It only
// records the break and, when the main thread waits in a read, cancels that
// read; the main thread takes the break at a safe point of its request.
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

// The system's names of DOS handles 0 to 2.
constexpr DWORD win32_std_ids[3] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};

// The Windows handle behind a DOS handle; false when there is none.
bool win32_handle(DosHandle h, HANDLE& out);

// Named files: DOS handle dos_first_file_handle + i is win32_files[i].
constexpr unsigned win32_file_slots = 20;
extern HANDLE win32_files[win32_file_slots];

// What a failed Windows request means to a DOS program.
struct Win32Failure {
    enum Kind : uint8_t {
        code,        // fail with the DOS error number `number`
        device,      // a device failed: device error `number`
        io_fault,    // a device failed: a read or write fault, as the request was
        disk_full,   // a short count on a file, a write fault elsewhere
        pipe_closed, // the other end of a pipe has gone
    } kind;
    uint16_t number;
};
Win32Failure win32_failure_of(DWORD error);
uint16_t win32_dos_error(DWORD error); // win32_failure_of for a request with no device

// The vectors (dos/common) are used by the main thread alone.
using dos_common::critical;

// Breaks. The control handler's thread sees only these: whether a break
// vector is in place, and the break it records (the flag, and the event
// set with it, which a wait of the main thread watches).
extern std::atomic<bool> win32_break_armed;
extern std::atomic<bool> win32_break_pending;
extern HANDLE win32_break_event; // manual reset; set by the handler, reset when taken
// Around a console read that a break should end: between the two the
// control handler may cancel the main thread's request, and at no other time
// (so it never cancels a write). A break recorded before the read is taken
// first.
void win32_begin_read_wait();
void win32_end_read_wait();
// The main thread, for CancelSynchronousIo from the control handler.
extern HANDLE win32_main_thread;

// Takes a recorded break: calls the break vector. Returns true when it did
// and the vector returned.
bool win32_take_break();
// Waits a little (a second at most) for a break that the console has already
// acted on (a read it ended as aborted) but whose handler thread has not yet
// run.
void win32_await_break();
// Waits up to `ms` milliseconds (INFINITE: no limit) for `object` (null:
// for nothing but a break) or a break, and takes a break that comes. True
// when `object` is signalled.
bool win32_wait(HANDLE object, DWORD ms);

// Before a handle is closed: forgets what the layer holds of it.
void win32_closing(HANDLE w);

// The console's code pages: 866 for the run when a standard handle is a
// console, or from when a file opened by name (CON) is, and back to what
// they were on every way out (the control handler's thread may be the one
// that puts them back). A page is put back only if it is still 866: another
// program on the console may have put back its own since.
void win32_use_console_code_pages(); // for the standard handles, at the start
void win32_opened(HANDLE w);         // for a file just opened by name
void win32_restore_console_code_pages();

// Installs the control handler and the exception handler (once, at start).
void win32_install_event_handlers();
