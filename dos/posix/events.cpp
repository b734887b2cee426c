// The event vectors, the break key, the signals that end a run and the
// divide-error trap.
#include <cerrno>
#include <poll.h>

#include "dos/posix/layer.h"

namespace dos_posix {

DosVectors current{}; // what dos_get_vectors reports
volatile sig_atomic_t ending_signal = 0;

namespace {

volatile sig_atomic_t break_pending = 0; // set by the SIGINT handler only
bool ending_taken = false;               // the break vector has been told of it

// The signals held back while a break vector is installed. An inherited
// "ignore" (a background job, nohup) is kept, and such a signal is not held.
constexpr int held_signals[] = {SIGINT, SIGTERM, SIGHUP};

struct SavedSignals {
    bool saved;
    struct sigaction held[3], sigfpe;
    sigset_t mask;
};
SavedSignals original{};
sigset_t held{}; // the ones of held_signals taken over now

void on_held_signal(int sig) {
    if (sig == SIGINT)
        break_pending = 1;
    else
        ending_signal = sig;
}

void on_sigfpe(int, siginfo_t* info, void*) {
    if (current.divide_error) current.divide_error(info->si_addr);
    signal(SIGFPE, SIG_DFL); // no handler: die of the trap as the system would
    raise(SIGFPE);
}

bool break_armed() {
    return current.break_key != nullptr;
}

// A held signal that arrived while it was blocked stays pending: a ppoll()
// that finds its descriptor ready returns without letting it through.
// Collect it here.
void collect_pending() {
    const timespec now{0, 0};
    for (;;) {
        int sig = sigtimedwait(&held, nullptr, &now);
        if (sig <= 0) return;
        on_held_signal(sig);
    }
}

} // namespace

uint16_t critical(uint8_t function, uint16_t device_error) {
    if (current.critical_error) return current.critical_error(function, device_error);
    return dos_err_general_failure;
}

// Returns only when the break vector returns (or there is nothing to take).
void take_break() {
    if (!break_armed()) return;
    if (ending_signal != 0 && !ending_taken) {
        ending_taken = true;
        break_pending = 0;
        current.break_key();
    } else if (break_pending) {
        break_pending = 0;
        current.break_key();
    }
}

void wait_for(int fd, short events) {
    pollfd p{fd, events, 0};
    while (poll(&p, 1, -1) < 0 && errno == EINTR) {
    }
}

// A read takes a break at once: nothing has been handed over yet. A write
// takes one only while the descriptor stays not ready; otherwise the bytes it
// was given go out first and the break follows (break_after_write). Once a
// SIGTERM or SIGHUP has been taken the run is ending, and a write no longer
// waits for a reader: false then means that the descriptor is not ready.
bool wait_ready(int fd, short events) {
    if (!break_armed() || kind_of(fd) == kind_file) return true;
    const bool reading = events == POLLIN;
    sigset_t during;
    sigprocmask(SIG_SETMASK, nullptr, &during);
    for (int sig : held_signals)
        if (sigismember(&held, sig)) sigdelset(&during, sig);
    for (;;) {
        if (reading) take_break();
        pollfd p{fd, events, 0};
        const timespec now{0, 0};
        int r = ppoll(&p, 1, !reading && ending_taken ? &now : nullptr, &during);
        if (r == 0) return false;
        if (r > 0 || errno != EINTR) break; // ready, or not pollable
        take_break();
    }
    if (reading) {
        collect_pending();
        take_break();
    }
    return true;
}

void break_after_write(int fd) {
    if (!break_armed() || kind_of(fd) == kind_file) return;
    collect_pending();
    take_break();
}

} // namespace dos_posix

using namespace dos_posix;

void dos_get_vectors(DosVectors& out) {
    out = current;
}

void dos_set_vectors(const DosVectors& v) {
    if (!original.saved) {
        original.saved = true;
        for (int i = 0; i < 3; ++i)
            sigaction(held_signals[i], nullptr, &original.held[i]);
        sigaction(SIGFPE, nullptr, &original.sigfpe);
        sigprocmask(SIG_SETMASK, nullptr, &original.mask);
        // A reader that has gone or a file size limit must surface as a failed
        // write, not end the process.
        signal(SIGPIPE, SIG_IGN);
        signal(SIGXFSZ, SIG_IGN);
    }
    current = v;

    if (v.divide_error) {
        struct sigaction sa {};
        sa.sa_sigaction = on_sigfpe;
        sa.sa_flags = SA_SIGINFO | SA_NODEFER;
        sigemptyset(&sa.sa_mask);
        sigaction(SIGFPE, &sa, nullptr);
    } else {
        sigaction(SIGFPE, &original.sigfpe, nullptr);
    }

    if (v.break_key) {
        sigemptyset(&held);
        for (int i = 0; i < 3; ++i)
            if (original.held[i].sa_handler != SIG_IGN) sigaddset(&held, held_signals[i]);
        sigprocmask(SIG_BLOCK, &held, nullptr);
        struct sigaction sa {};
        sa.sa_handler = on_held_signal;
        sa.sa_flags = 0; // no SA_RESTART: a waiting read must come back
        sigemptyset(&sa.sa_mask);
        for (int sig : held_signals)
            if (sigismember(&held, sig)) sigaction(sig, &sa, nullptr);
        return;
    }
    // A break still pending when the vector goes is dropped, not delivered to
    // the default action: ignoring a pending signal discards it.
    if (sigismember(&held, SIGINT)) {
        struct sigaction ign {};
        ign.sa_handler = SIG_IGN;
        sigemptyset(&ign.sa_mask);
        sigaction(SIGINT, &ign, nullptr);
    }
    break_pending = 0;
    for (int i = 0; i < 3; ++i)
        if (sigismember(&held, held_signals[i]))
            sigaction(held_signals[i], &original.held[i], nullptr);
    // A pending SIGTERM or SIGHUP acts as soon as it is unblocked: standard
    // input's offset goes back first.
    give_back_read_ahead();
    sigset_t unblock;
    sigemptyset(&unblock);
    for (int sig : held_signals)
        if (sigismember(&held, sig) && !sigismember(&original.mask, sig)) sigaddset(&unblock, sig);
    sigemptyset(&held);
    sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
}
