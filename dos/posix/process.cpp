// Process exit and the image base.
#include <csignal>
#include <unistd.h>

#include "dos/posix/layer.h"

extern "C" char __executable_start; // first byte of the image, set by the linker

void dos_exit(uint8_t code) {
    dos_posix::give_back_read_ahead();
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
    _exit(code);
}

uintptr_t dos_image_base() {
    return reinterpret_cast<uintptr_t>(&__executable_start);
}
