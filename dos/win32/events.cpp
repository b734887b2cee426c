// The event vectors, the break key and the divide-error trap.
//
// The break key: the console calls on_console_event in a thread of its own.
// With a break vector in place it records the break and ends a console read
// that the main thread waits in; the main thread calls the vector where
// dos.h says. The console's close and the end of the session are taken the
// same way, the handler waiting for the run to end.
// Without a vector, the system's default (the end of the process) follows,
// after the code pages are put back.
//
// The divide error: a vectored exception handler sees the trap first, on the
// faulting thread, and calls the vector with the faulting instruction
// (EXCEPTION_INT_OVERFLOW is the one quotient that does not fit,
// -2147483648 / -1).
#include "dos/win32/layer.h"

using namespace dos_win32;

using dos_common::vectors;

std::atomic<bool> dos_win32::break_armed{false};
std::atomic<bool> dos_win32::break_pending{false};
HANDLE dos_win32::break_event = nullptr;
HANDLE dos_win32::main_thread = nullptr;

namespace {

// Whether the main thread is in a read that a break may cancel; changed and
// acted on only under the lock.
SRWLOCK wait_lock = SRWLOCK_INIT;
bool waiting_read = false;

void set_waiting_read(bool waiting) {
    AcquireSRWLockExclusive(&wait_lock);
    waiting_read = waiting;
    ReleaseSRWLockExclusive(&wait_lock);
}

// Cancels the main thread's read if it is in one; false when it is not.
bool cancel_waiting_read() {
    AcquireSRWLockExclusive(&wait_lock);
    const bool waiting = waiting_read;
    if (waiting) CancelSynchronousIo(main_thread);
    ReleaseSRWLockExclusive(&wait_lock);
    return waiting;
}

// Records a break and ends the read that the main thread waits in.
void break_main_thread() {
    break_pending.store(true);
    SetEvent(break_event);
    // A cancel that comes before the read has begun is lost, so it is
    // repeated while the read waits and the break is not yet taken.
    for (int i = 0; i < 1000 && break_pending.load() && cancel_waiting_read(); ++i)
        Sleep(2);
}

BOOL WINAPI on_console_event(DWORD event) {
    if (!break_armed.load()) {
        restore_console_code_pages();
        return FALSE;
    }
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
        break_main_thread();
        return TRUE;
    }
    // The console closes, or the session ends: the run ends as after a
    // break, writing what waits to be written. The process ends when this
    // handler returns, so it waits here for the main thread to end it, for
    // less than the five seconds the system gives.
    break_main_thread();
    for (int i = 0; i < 450; ++i)
        Sleep(10);
    restore_console_code_pages();
    return FALSE;
}

LONG CALLBACK on_exception(EXCEPTION_POINTERS* info) {
    DWORD code = info->ExceptionRecord->ExceptionCode;
    if ((code == EXCEPTION_INT_DIVIDE_BY_ZERO || code == EXCEPTION_INT_OVERFLOW) &&
        vectors.divide_error)
        vectors.divide_error(info->ExceptionRecord->ExceptionAddress);
    return EXCEPTION_CONTINUE_SEARCH;
}

// Any other fault ends the process: the console gets its code pages back
// first, then the filter in place before (the C start-up's) decides.
LPTOP_LEVEL_EXCEPTION_FILTER previous_filter = nullptr;

LONG WINAPI on_unhandled_exception(EXCEPTION_POINTERS* info) {
    restore_console_code_pages();
    return previous_filter ? previous_filter(info) : EXCEPTION_CONTINUE_SEARCH;
}

} // namespace

bool dos_win32::take_break() {
    if (!dos_common::breaks_armed()) return false;
    // The event first: a break recorded from here on sets it again.
    ResetEvent(break_event);
    if (!break_pending.exchange(false)) return false;
    vectors.break_key();
    return true;
}

bool dos_win32::wait_or_break(HANDLE object, DWORD ms) {
    HANDLE both[2] = {break_event, object};
    DWORD r = WaitForMultipleObjects(object ? 2 : 1, both, FALSE, ms);
    if (r == WAIT_OBJECT_0 + 1) return true;
    if (r == WAIT_OBJECT_0) take_break();
    return false;
}

void dos_win32::begin_read_wait() {
    for (;;) {
        set_waiting_read(true);
        if (!break_pending.load()) return;
        set_waiting_read(false); // the termination's writes must not be cancelled
        take_break();
    }
}

void dos_win32::end_read_wait() {
    set_waiting_read(false);
}

void dos_win32::await_break() {
    for (int i = 0; i < 1000 && !break_pending.load(); ++i)
        Sleep(1);
}

void dos_win32::install_event_handlers() {
    break_event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(on_console_event, TRUE);
    AddVectoredExceptionHandler(1, on_exception);
    previous_filter = SetUnhandledExceptionFilter(on_unhandled_exception);
}

void dos_set_vectors(const DosVectors& v) {
    dos_init();
    vectors = v;
    break_armed.store(v.break_key != nullptr);
    // A break still recorded when the vector goes is dropped.
    if (v.break_key == nullptr) break_pending.store(false);
}
