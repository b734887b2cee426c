// The POSIX platform layer's shared state and helpers, for its own files.
//
// Breaks (dos.h says where they are taken): while vectors with a break
// handler are installed, a handler of SIGINT merely records the break; a
// request that waits sees it and calls the break vector. The signal is
// blocked only inside such a request, and let through in the ppoll() where it
// waits, so the program's own signal mask is what the programs it starts
// inherit. SIGTERM and SIGHUP are taken the same way: they end the run through
// the break vector, and the process then dies of the same signal (dos_exit).
// SIGQUIT is left alone: it keeps its default action.
//
// Threads are not supported: the recorded events, the read-ahead and what is
// known of each handle are plain globals, and a signal may be handled on any
// thread that does not block it, where no request sees it.
//
// Errors: errno values become DOS error numbers through error_of(), and a
// failed read or write's through failure_of(): device faults (EIO, and no
// room or a reader gone on a device or pipe) go through the critical-error
// vector.
//
// Handles: a handle is the descriptor itself; a named file's is moved up to
// dos_first_file_handle when the system gives a lower one.
#pragma once

#include <csignal>
#include <cstdint>

#include "dos/common/layer.h"
#include "dos/dos.h"

namespace dos_posix {

// dos/common: breaks_armed, critical, Failure, read_failure, write_failure.
using namespace dos_common;

// errors.cpp: errno values as DOS error numbers, and what a failed read or
// write means (read_failure, write_failure).
uint16_t error_of(int e);
Failure failure_of(int e, bool writing); // a failed read's (false) or write's

// events.cpp: the vectors, breaks and the signals that end the run.
void start_events();                        // at the start: the write signals handled
extern volatile sig_atomic_t ending_signal; // SIGTERM or SIGHUP received, else 0
bool run_broken(); // the break vector has been called for a break or ending signal
void take_break(); // a recorded break or ending signal, if any
// Waits, letting breaks through. False: a write whose descriptor is not ready
// once a SIGTERM or SIGHUP has been taken (the run no longer waits).
bool wait_ready(int fd, short events);
void break_after_write(int fd);      // a break typed during a complete write
void wait_for(int fd, short events); // waits, breaks not taken
// open(), whose wait for the other end of a FIFO takes breaks.
int open_waiting(const char* name, int flags);

// handles.cpp: what the standard handles are, and the read-ahead.
enum Kind : int8_t { kind_unknown = 0, kind_file, kind_terminal, kind_other };
Kind kind_of(int fd);       // a named file's handle: kind_file, kind_terminal or kind_other
void note_named(int fd);    // a named file opened: whether it is a regular file
void forget_handle(int fd); // a handle closed: everything known of it
// The descriptor of handle h. Every use of a handle but a read of standard
// input passes through here first, and so does the end of the process (with
// handle 0): standard input's read-ahead goes back to its file, its offset
// where the caller has consumed.
int use_handle(DosHandle h);

} // namespace dos_posix
