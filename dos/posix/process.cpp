// The start, process exit and the image base.
#include <csignal>
#include <cstdio>
#include <unistd.h>

#include "dos/posix/layer.h"

extern "C" char __executable_start; // first byte of the image, set by the linker

void dos_init() {
    static bool started = false;
    if (started) return;
    started = true;
    dos_posix::start_events();
}

void dos_exit(uint8_t code) {
    dos_posix::use_handle(0); // the read-ahead goes back
    // A run ended by SIGTERM or SIGHUP dies of it, so that its parent sees how
    // it ended.
    if (int sig = dos_posix::ending_signal; sig != 0) {
        signal(sig, SIG_DFL);
        sigset_t s;
        sigemptyset(&s);
        sigaddset(&s, sig);
        sigprocmask(SIG_UNBLOCK, &s, nullptr);
        raise(sig);
    }
    // What a program of its own still holds in C's stdio buffers goes out
    // now, after the run-time's own output: a program that mixes both flushes
    // stdout before it writes ConsoleOut. Not after a break, SIGTERM or
    // SIGHUP: the run was ended because it waited, perhaps on this very
    // output, and a C program killed by the signal loses it too. Every way
    // here is synchronous with the program (a wait inside a request, a
    // divide fault at one of the program's own instructions, a plain call),
    // never a handler that interrupted stdio itself.
    if (!dos_posix::run_broken()) std::fflush(nullptr);
    _exit(code);
}

uintptr_t dos_image_base() {
    return reinterpret_cast<uintptr_t>(&__executable_start);
}
