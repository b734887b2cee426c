// The event vectors, the break key, the signals that end a run and the
// divide-error trap.
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "dos/posix/layer.h"

namespace dos_posix {

using dos_common::vectors;

volatile sig_atomic_t ending_signal = 0;

namespace {

volatile sig_atomic_t break_pending = 0; // set by the SIGINT handler only
bool ending_taken = false;               // the break vector has been told of it
bool broken = false;                     // the break vector has been called for an event

// The signals taken over while a break vector is installed: the break
// signals. An inherited "ignore" (a background job, nohup) is kept, and such
// a signal is not taken.
constexpr int break_signals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int break_signal_count = 3;
constexpr int write_signals[] = {SIGPIPE, SIGXFSZ};

// What the process had when the vectors were first set.
struct SavedSignals {
    struct sigaction break_actions[break_signal_count], sigfpe;
    sigset_t mask;
};
SavedSignals original{};
sigset_t taken_over{}; // the break signals that on_break_signal handles now

void on_break_signal(int sig) {
    if (sig == SIGINT)
        break_pending = 1;
    else
        ending_signal = sig;
}

// A reader that has gone or a file size limit must surface as a failed
// write, not end the process. A handler rather than "ignore", because a
// handler does not pass to the programs this one starts.
void on_write_signal(int) {}

// Only a real divide fault is a divide error, told by its si_code. A SIGFPE
// that another process sent, or a floating-point trap that a program of its
// own enabled, gets the system's default action: the process dies of it.
void on_sigfpe(int, siginfo_t* info, void*) {
    const bool divide = info->si_code == FPE_INTDIV || info->si_code == FPE_INTOVF;
    if (divide && vectors.divide_error) vectors.divide_error(info->si_addr);
    // A sent one that the program was started ignoring is ignored; a fault
    // never is (its instruction would only fault again).
    if (!divide && info->si_code <= 0 && original.sigfpe.sa_handler == SIG_IGN) return;
    signal(SIGFPE, SIG_DFL); // no handler: die of it as the system would
    raise(SIGFPE);
}

// A break signal that arrived while the program itself had it blocked stays
// pending: a ppoll() that finds its descriptor ready returns without letting
// it through. Collect it here.
void collect_pending() {
    const timespec now{0, 0};
    for (;;) {
        int sig = sigtimedwait(&taken_over, nullptr, &now);
        if (sig <= 0) return;
        on_break_signal(sig);
    }
}

// A wait that takes breaks. The break signals are handled at any time and
// merely recorded; they are blocked only inside this window, from the last
// look at what was recorded into the ppoll() that lets them through (with the
// mask `during`), so that none can slip in between. At its end what is
// pending is collected and the program's own mask is back.
struct BreakWindow {
    sigset_t saved, during;
    BreakWindow() {
        sigprocmask(SIG_BLOCK, &taken_over, &saved);
        during = saved;
        for (int sig : break_signals)
            if (sigismember(&taken_over, sig)) sigdelset(&during, sig);
    }
    ~BreakWindow() {
        collect_pending();
        sigprocmask(SIG_SETMASK, &saved, nullptr);
    }
    BreakWindow(const BreakWindow&) = delete;
    BreakWindow& operator=(const BreakWindow&) = delete;
};

bool event_waiting() {
    return break_pending != 0 || (ending_signal != 0 && !ending_taken);
}

} // namespace

bool run_broken() {
    return broken;
}

// Returns only when the break vector returns (or there is nothing to take).
void take_break() {
    if (!breaks_armed()) return;
    if (ending_signal != 0 && !ending_taken) {
        ending_taken = true;
        break_pending = 0;
    } else if (break_pending) {
        break_pending = 0;
    } else {
        return;
    }
    broken = true;
    vectors.break_key();
    broken = false; // the vector chose to carry on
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
    if (!breaks_armed() || kind_of(fd) == kind_file) return true;
    const bool reading = events == POLLIN;
    bool ready = true;
    {
        const BreakWindow window;
        for (;;) {
            if (reading) take_break();
            // A write looks first whether it can go on when an event came
            // before this wait, or when waiting is over.
            const bool look = !reading && (ending_taken || event_waiting());
            pollfd p{fd, events, 0};
            const timespec now{0, 0};
            int r = ppoll(&p, 1, look ? &now : nullptr, &window.during);
            if (r == 0 && event_waiting()) {
                take_break();
                continue;
            }
            if (r == 0) {
                ready = false;
                break;
            }
            if (r > 0 || errno != EINTR) break; // ready, or not pollable
            take_break();
        }
    }
    if (reading) take_break();
    return ready;
}

void break_after_write(int fd) {
    if (!breaks_armed() || kind_of(fd) == kind_file) return;
    collect_pending();
    take_break();
}

namespace {

// Waits, taking breaks, until fd is ready for events or (fd < 0) for ms
// milliseconds.
void wait_opening(int fd, short events, int ms) {
    {
        const BreakWindow window;
        for (;;) {
            take_break();
            pollfd p{fd, events, 0};
            const timespec t{0, ms * 1000000L};
            if (ppoll(&p, fd < 0 ? 0 : 1, fd < 0 ? &t : nullptr, &window.during) >= 0 ||
                errno != EINTR)
                break;
        }
    }
    take_break();
}

} // namespace

// A FIFO opened one way waits inside open() for its other end, where a
// signal can only be handled, not acted on. So it is opened without waiting
// and the wait is a poll that takes breaks. A writer's open fails with ENXIO
// while there is no reader, and is tried again every few milliseconds. A
// reader's open returns at once, and its poll reports nothing until a writer
// has written or come and gone; the open returns then, and the first read
// gets the bytes or the end of data, as after a blocking open. Read-write
// never waits.
int open_waiting(const char* name, int flags) {
    struct stat st;
    const int way = flags & O_ACCMODE;
    if (!breaks_armed() || way == O_RDWR || stat(name, &st) != 0 || !S_ISFIFO(st.st_mode))
        return open(name, flags, 0666);
    int fd;
    for (;;) {
        fd = open(name, flags | O_NONBLOCK, 0666);
        if (fd >= 0 || way != O_WRONLY || errno != ENXIO) break;
        wait_opening(-1, 0, 20);
    }
    if (fd < 0) return fd;
    if (way == O_RDONLY) wait_opening(fd, POLLIN, -1);
    const int fl = fcntl(fd, F_GETFL);
    if (fl < 0 || fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) < 0) {
        const int e = errno;
        close(fd);
        errno = e;
        return -1;
    }
    return fd;
}

namespace {

// What the signals and the mask were before the vectors were first set, to
// be put back when they are emptied: saved then, not at the start, so that a
// program's own changes in between are what it gets back.
void save_process_state() {
    static bool saved = false;
    if (saved) return;
    saved = true;
    for (int i = 0; i < break_signal_count; ++i)
        sigaction(break_signals[i], nullptr, &original.break_actions[i]);
    sigaction(SIGFPE, nullptr, &original.sigfpe);
    sigprocmask(SIG_SETMASK, nullptr, &original.mask);
}

void handle_write_signals() {
    for (int sig : write_signals) {
        struct sigaction was {};
        sigaction(sig, nullptr, &was);
        if (was.sa_handler != SIG_DFL) continue; // ignored already, or the program's own
        struct sigaction sa {};
        sa.sa_handler = on_write_signal;
        sa.sa_flags = SA_RESTART;
        sigemptyset(&sa.sa_mask);
        sigaction(sig, &sa, nullptr);
    }
}

// SIGFPE to the divide-error vector, or back to what it was.
void set_divide_trap(bool on) {
    if (!on) {
        sigaction(SIGFPE, &original.sigfpe, nullptr);
        return;
    }
    struct sigaction sa {};
    sa.sa_sigaction = on_sigfpe;
    sa.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGFPE, &sa, nullptr);
}

// The break signals to on_break_signal, but for those inherited as ignored.
void arm_breaks() {
    sigemptyset(&taken_over);
    for (int i = 0; i < break_signal_count; ++i)
        if (original.break_actions[i].sa_handler != SIG_IGN)
            sigaddset(&taken_over, break_signals[i]);
    struct sigaction sa {};
    sa.sa_handler = on_break_signal;
    // The program's own system calls carry on; the layer's waits are
    // ppoll() calls, which come back whatever the flag.
    sa.sa_flags = SA_RESTART;
    sigfillset(&sa.sa_mask); // one handler at a time
    for (int sig : break_signals)
        if (sigismember(&taken_over, sig)) sigaction(sig, &sa, nullptr);
}

// The break signals back to what they were.
void disarm_breaks() {
    // A break still pending when the vector goes (one the program itself
    // kept blocked) is dropped, not delivered to the default action: ignoring
    // a pending signal discards it.
    if (sigismember(&taken_over, SIGINT)) {
        struct sigaction ign {};
        ign.sa_handler = SIG_IGN;
        sigemptyset(&ign.sa_mask);
        sigaction(SIGINT, &ign, nullptr);
    }
    break_pending = 0;
    for (int i = 0; i < break_signal_count; ++i)
        if (sigismember(&taken_over, break_signals[i]))
            sigaction(break_signals[i], &original.break_actions[i], nullptr);
    sigemptyset(&taken_over);
    // The mask the program started with, also when the vectors go back from
    // inside a wait.
    sigprocmask(SIG_SETMASK, &original.mask, nullptr);
    // A SIGTERM or SIGHUP that came where no request waited acts now, with
    // standard input's offset put back first.
    if (int sig = ending_signal; sig != 0 && !ending_taken && !sigismember(&original.mask, sig)) {
        use_handle(0);
        raise(sig);
    }
}

} // namespace

void start_events() {
    handle_write_signals();
}

} // namespace dos_posix

using namespace dos_posix;

void dos_set_vectors(const DosVectors& v) {
    dos_init();
    save_process_state();
    vectors = v;
    set_divide_trap(v.divide_error != nullptr);
    if (v.break_key)
        arm_breaks();
    else
        disarm_breaks();
}
