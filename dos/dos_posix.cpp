// The DOS services over POSIX.
//
// Breaks: SIGINT is blocked while vectors with a break handler are installed,
// and unblocked only inside ppoll() before a read or write. The signal handler
// merely records the break; the request that was waiting sees it and calls the
// break vector at a safe point. A SIGINT that arrives before the request starts
// stays pending and is taken by the next ppoll(), so it cannot be lost.
//
// Errors: errno values become DOS error numbers through dos_error_of(). Device
// faults (EIO, and ENOSPC or EPIPE on a device or pipe) go through the
// critical-error vector, which chooses the code the request fails with.
//
// Speed: standard input on a regular file is read ahead in 32 KiB blocks
// (ReadAhead), without changing what any request returns.
#include "dos/dos.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

extern "C" char __executable_start; // first byte of the image, set by the linker

namespace {

DosVectors current{};                    // what dos_get_vectors reports
volatile sig_atomic_t break_pending = 0; // set by the SIGINT handler only

struct SavedSignals {
    bool saved;
    struct sigaction sigint, sigfpe;
    sigset_t mask;
};
SavedSignals original{};

// A terminal hands back typed lines ending in LF; DOS delivers CR LF. When the
// CR LF does not fit the caller's count the LF waits here for the next read.
bool lf_pending[2] = {false, false};

// What the standard handles are, asked once: a regular file never needs a poll
// and is never a terminal, which saves two system calls on every fill.
enum Kind : int8_t { kind_unknown = 0, kind_file, kind_terminal, kind_other };
Kind std_kind[3] = {};

Kind kind_of(int fd) {
    if (fd > 2) return kind_other;
    if (std_kind[fd] == kind_unknown) {
        struct stat st;
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
            std_kind[fd] = kind_file;
        else
            std_kind[fd] = isatty(fd) ? kind_terminal : kind_other;
    }
    return std_kind[fd];
}

uint16_t dos_error_of(int e) {
    switch (e) {
    case ENOENT:
        return dos_err_file_not_found;
    case ENOTDIR:
    case ENAMETOOLONG:
        return dos_err_path_not_found;
    case EMFILE:
    case ENFILE:
        return dos_err_too_many_open_files;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
        return dos_err_access_denied;
    case EBADF:
        return dos_err_invalid_handle;
    case EINVAL:
        return dos_err_invalid_function;
    default:
        return dos_err_general_failure;
    }
}

void on_sigint(int) {
    break_pending = 1;
}

void on_sigfpe(int, siginfo_t* info, void*) {
    if (current.divide_error) current.divide_error(info->si_addr);
    signal(SIGFPE, SIG_DFL); // no handler: die of the trap as the system would
    raise(SIGFPE);
}

bool break_armed() {
    return current.break_key != nullptr;
}

// Takes a recorded break, if any. Returns only when the break vector returns.
void take_break() {
    if (break_pending && break_armed()) {
        break_pending = 0;
        current.break_key();
    }
}

// Blocks until `fd` is ready, with breaks held back.
void wait_for(int fd, short events) {
    pollfd p{fd, events, 0};
    while (poll(&p, 1, -1) < 0 && errno == EINTR) {
    }
}

// A break typed while SIGINT was blocked stays pending: a ppoll() that finds
// its descriptor ready returns without letting it through. Collect it here.
void collect_pending_break() {
    sigset_t intr;
    sigemptyset(&intr);
    sigaddset(&intr, SIGINT);
    const timespec now{0, 0};
    if (sigtimedwait(&intr, nullptr, &now) == SIGINT) break_pending = 1;
}

// Waits until `fd` is ready for `events`. SIGINT is let through only here.
// A read takes a break at once: nothing has been handed over yet. A write
// takes one only while the descriptor stays not ready; otherwise the bytes it
// was given go out first and the break follows (break_after_write).
void wait_ready(int fd, short events) {
    if (!break_armed() || kind_of(fd) == kind_file) return;
    const bool reading = events == POLLIN;
    sigset_t during;
    sigprocmask(SIG_SETMASK, nullptr, &during);
    sigdelset(&during, SIGINT);
    for (;;) {
        if (reading) take_break();
        pollfd p{fd, events, 0};
        int r = ppoll(&p, 1, nullptr, &during);
        if (r > 0 || (r < 0 && errno != EINTR)) break; // ready, or not pollable
        take_break();
    }
    if (reading) {
        collect_pending_break();
        take_break();
    }
}

// After a complete write to a device or pipe: a break typed meanwhile is taken now.
void break_after_write(int fd) {
    if (!break_armed() || kind_of(fd) == kind_file) return;
    collect_pending_break();
    take_break();
}

// Read-ahead for standard input on a regular file: a system call costs far
// more than the 128 bytes a fill asks for. The file offset is put back to what
// the caller has consumed whenever anything else could see it (a seek, a close,
// the end of the process), so nothing but the speed differs.
struct ReadAhead {
    uint8_t data[32768];
    uint32_t pos, end;
};
ReadAhead ahead{};

void give_back_read_ahead() {
    if (ahead.pos < ahead.end) lseek(0, -off_t(ahead.end - ahead.pos), SEEK_CUR);
    ahead.pos = ahead.end = 0;
}

uint16_t critical(uint8_t function, uint16_t device_error) {
    if (current.critical_error) return current.critical_error(function, device_error);
    return dos_err_general_failure;
}

bool is_stream_like(int fd) {
    struct stat st;
    if (fstat(fd, &st) != 0) return false;
    return S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode);
}

} // namespace

uint16_t dos_read(DosHandle h, uint8_t* buf, uint16_t n, uint16_t& got) {
    got = 0;
    bool tty = h < 2 && kind_of(h) == kind_terminal;
    if (tty && lf_pending[h] && n > 0) {
        lf_pending[h] = false;
        buf[0] = '\n';
        got = 1;
        return 0;
    }
    if (n == 0) return 0;
    if (h == 0 && kind_of(0) == kind_file) {
        if (ahead.pos == ahead.end) {
            ssize_t r;
            while ((r = read(0, ahead.data, sizeof ahead.data)) < 0 && errno == EINTR) {
            }
            if (r < 0)
                return errno == EIO ? critical(dos_fn_read, dos_device_read_fault)
                                    : dos_error_of(errno);
            ahead.pos = 0;
            ahead.end = static_cast<uint32_t>(r);
        }
        uint32_t k = ahead.end - ahead.pos < n ? ahead.end - ahead.pos : n;
        __builtin_memcpy(buf, ahead.data + ahead.pos, k);
        ahead.pos += k;
        got = static_cast<uint16_t>(k);
        return 0;
    }
    // Leave room to turn a final LF into CR LF.
    uint16_t ask = (tty && n > 1) ? n - 1 : n;
    for (;;) {
        wait_ready(h, POLLIN);
        ssize_t r = read(h, buf, ask);
        if (r >= 0) {
            got = static_cast<uint16_t>(r);
            break;
        }
        if (errno == EINTR) {
            take_break();
            continue;
        }
        if (errno == EAGAIN) { // a descriptor left non-blocking by whoever made it
            wait_for(h, POLLIN);
            continue;
        }
        if (errno == EIO) return critical(dos_fn_read, dos_device_read_fault);
        return dos_error_of(errno);
    }
    if (tty && got > 0 && buf[got - 1] == '\n') {
        buf[got - 1] = '\r';
        if (got < n)
            buf[got++] = '\n';
        else
            lf_pending[h] = true;
    }
    return 0;
}

namespace {

uint16_t write_now(DosHandle h, const uint8_t* buf, uint16_t n, uint16_t& written) {
    written = 0;
    if (n == 0) {
        // A write of nothing cuts a file at its current position.
        struct stat st;
        if (fstat(h, &st) != 0) return dos_error_of(errno);
        if (S_ISREG(st.st_mode)) {
            off_t at = lseek(h, 0, SEEK_CUR);
            if (at >= 0 && ftruncate(h, at) != 0) return dos_error_of(errno);
        }
        return 0;
    }
    while (written < n) {
        wait_ready(h, POLLOUT);
        ssize_t r = write(h, buf + written, n - written);
        if (r > 0) {
            written = static_cast<uint16_t>(written + r);
            continue;
        }
        if (r < 0 && errno == EINTR) continue;
        if (r < 0 && errno == EAGAIN) {
            wait_for(h, POLLOUT);
            continue;
        }
        int e = r < 0 ? errno : ENOSPC;
        if (e == EIO) return critical(dos_fn_write, dos_device_write_fault);
        if (e == ENOSPC || e == EFBIG || e == EDQUOT || e == EPIPE) {
            // A full disk is a short count on a file, a write fault on a device.
            if (is_stream_like(h)) return critical(dos_fn_write, dos_device_write_fault);
            return 0;
        }
        return dos_error_of(e);
    }
    break_after_write(h);
    return 0;
}

} // namespace

uint16_t dos_write(DosHandle h, const uint8_t* buf, uint16_t n, uint16_t& written) {
    return write_now(h, buf, n, written);
}

uint16_t dos_is_device(DosHandle h, bool& device) {
    struct stat st;
    device = false;
    if (fstat(h, &st) != 0) return dos_error_of(errno);
    device = S_ISCHR(st.st_mode);
    return 0;
}

uint16_t dos_close(DosHandle h) {
    if (h == 0) give_back_read_ahead();
    if (h <= 2) std_kind[h] = kind_unknown;
    return close(h) == 0 ? 0 : dos_error_of(errno);
}

namespace {

// Handles are 16-bit: a descriptor beyond that cannot be handed out.
uint16_t open_handle(const char* name, int flags, DosHandle& h) {
    int fd = open(name, flags | O_CLOEXEC, 0666);
    if (fd < 0) return dos_error_of(errno);
    if (fd > 0xFFFF) {
        close(fd);
        return dos_err_too_many_open_files;
    }
    h = static_cast<DosHandle>(fd);
    return 0;
}

} // namespace

uint16_t dos_open(const char* name, uint8_t access, DosHandle& h) {
    int flags = access == dos_access_read    ? O_RDONLY
                : access == dos_access_write ? O_WRONLY
                                             : O_RDWR;
    return open_handle(name, flags, h);
}

uint16_t dos_create(const char* name, DosHandle& h) {
    return open_handle(name, O_RDWR | O_CREAT | O_TRUNC, h);
}

uint16_t dos_seek(DosHandle h, int32_t offset, uint8_t whence, uint32_t& pos) {
    if (h == 0) give_back_read_ahead();
    int w = whence == dos_seek_set ? SEEK_SET : whence == dos_seek_cur ? SEEK_CUR : SEEK_END;
    off_t r = lseek(h, offset, w);
    if (r < 0) return dos_error_of(errno);
    pos = static_cast<uint32_t>(r);
    return 0;
}

void dos_direct_out(uint8_t ch) {
    while (write(1, &ch, 1) < 0 && errno == EINTR) {
    }
}

void dos_exit(uint8_t code) {
    give_back_read_ahead();
    _exit(code);
}

void dos_get_vectors(DosVectors& out) {
    out = current;
}

void dos_set_vectors(const DosVectors& v) {
    if (!original.saved) {
        original.saved = true;
        sigaction(SIGINT, nullptr, &original.sigint);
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

    sigset_t intr;
    sigemptyset(&intr);
    sigaddset(&intr, SIGINT);
    // An inherited "ignore" (a background job) is kept.
    if (v.break_key && original.sigint.sa_handler != SIG_IGN) {
        sigprocmask(SIG_BLOCK, &intr, nullptr);
        struct sigaction sa {};
        sa.sa_handler = on_sigint;
        sa.sa_flags = 0; // no SA_RESTART: a waiting read must come back
        sigemptyset(&sa.sa_mask);
        sigaction(SIGINT, &sa, nullptr);
    } else {
        // A break still pending when the vector goes is dropped, not delivered
        // to the default action: ignoring a pending signal discards it.
        struct sigaction ign {};
        ign.sa_handler = SIG_IGN;
        sigemptyset(&ign.sa_mask);
        sigaction(SIGINT, &ign, nullptr);
        break_pending = 0;
        sigaction(SIGINT, &original.sigint, nullptr);
        if (!sigismember(&original.mask, SIGINT)) sigprocmask(SIG_UNBLOCK, &intr, nullptr);
    }
}

uintptr_t dos_image_base() {
    return reinterpret_cast<uintptr_t>(&__executable_start);
}
