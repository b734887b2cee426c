// The standard handles and terminals: reading, writing, the device question,
// line ends of a terminal, the read-ahead, and direct output.
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "dos/posix/layer.h"

namespace dos_posix {

namespace {

// What is known of a standard handle, asked once: a regular file never needs
// a poll and is never a terminal, which saves two system calls on every fill.
struct Standard {
    Kind kind;
    // A terminal hands back typed lines ending in LF; DOS delivers CR LF. When
    // the CR LF does not fit the caller's count the LF waits here.
    bool lf_pending;
    // A terminal said end of data (Ctrl-D at the start of a line): from then
    // on it is at its end, as a file is, and is not asked again.
    bool at_end;
    // A terminal's non-blocking twin (nonblocking_terminal): 0 not asked
    // yet, -1 none. The program may close or replace either descriptor
    // meanwhile, so the twin is used only while it is still what was made.
    int twin;
    dev_t twin_dev;
    ino_t twin_ino;
    dev_t twin_rdev;
};
Standard standard[3] = {};

// Read-ahead for standard input on a regular file: a system call costs far
// more than the 128 bytes a fill asks for. The file offset is put back to what
// the caller has consumed whenever anything else could see it: every other
// use of the handle, and the end of the process, goes through use_handle
// first. It is used only where nobody else can see the offset move: not when
// standard output or standard error is the same file, which they may share
// the offset with.
struct ReadAhead {
    int8_t usable; // 0 not asked yet, 1 yes, -1 no
    uint8_t data[32768];
    uint32_t pos, end;
};
ReadAhead ahead{};

// Named files' handles, as found when they are opened: a regular file never
// needs a poll, as a standard handle of that kind; a terminal (/dev/tty opened
// by name) has the line ends and the end of data of a standard handle on one.
struct Named {
    Kind kind; // kind_file, kind_terminal, or kind_unknown for anything else
    bool lf_pending;
    bool at_end;
};
Named named[0x10000];

// The line-end and end-of-data state of a handle on a terminal; null for any
// other handle.
struct TerminalState {
    bool* lf_pending;
    bool* at_end;
};
TerminalState terminal_state(DosHandle h) {
    if (h <= 2) {
        if (kind_of(h) != kind_terminal) return {nullptr, nullptr};
        return {&standard[h].lf_pending, &standard[h].at_end};
    }
    if (named[h].kind != kind_terminal) return {nullptr, nullptr};
    return {&named[h].lf_pending, &named[h].at_end};
}

bool same_file(const struct stat& a, int fd) {
    struct stat b;
    return fstat(fd, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool read_ahead_usable() {
    if (ahead.usable == 0) {
        struct stat in;
        bool ok =
            kind_of(0) == kind_file && fstat(0, &in) == 0 && !same_file(in, 1) && !same_file(in, 2);
        ahead.usable = ok ? 1 : -1;
    }
    return ahead.usable > 0;
}

uint16_t read_ahead(uint8_t* buf, uint16_t n, uint16_t& got) {
    if (ahead.pos == ahead.end) {
        ssize_t r;
        while ((r = read(0, ahead.data, sizeof ahead.data)) < 0 && errno == EINTR) {
        }
        if (r < 0) return read_failure(failure_of(errno, false));
        ahead.pos = 0;
        ahead.end = static_cast<uint32_t>(r);
    }
    uint32_t k = ahead.end - ahead.pos < n ? ahead.end - ahead.pos : n;
    __builtin_memcpy(buf, ahead.data + ahead.pos, k);
    ahead.pos += k;
    got = static_cast<uint16_t>(k);
    return 0;
}

bool is_stream_like(int fd) {
    struct stat st;
    if (fstat(fd, &st) != 0) return false;
    return S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode);
}

// A write to a terminal can sleep inside the kernel although a poll found
// room (a reader that has stalled, output stopped by XOFF), where no break or
// SIGTERM could reach it. It goes instead through a second, non-blocking open
// file description of the same terminal, so that only the poll waits; the
// flag is not set on the descriptor itself, which others share. -1 when there
// is none to be had (not a terminal, a pseudo-terminal's master side, no
// /proc, no permission): the write then goes to the descriptor as it is.
int nonblocking_terminal(int fd) {
    struct stat st, again;
    int n;
    if (!breaks_armed() || kind_of(fd) == kind_file || fstat(fd, &st) != 0 ||
        !S_ISCHR(st.st_mode) || !isatty(fd) || ioctl(fd, TIOCGPTN, &n) == 0)
        return -1;
    char path[32] = "/proc/self/fd/";
    char digits[12];
    int len = 0;
    for (unsigned v = static_cast<unsigned>(fd); len == 0 || v != 0; v /= 10)
        digits[len++] = static_cast<char>('0' + v % 10);
    char* p = path + sizeof "/proc/self/fd/" - 1;
    while (len > 0)
        *p++ = digits[--len];
    *p = 0;
    int twin = open(path, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (twin < 0) return -1;
    if (fstat(twin, &again) != 0 || again.st_rdev != st.st_rdev || !isatty(twin)) {
        close(twin);
        return -1;
    }
    return twin;
}

// A standard handle keeps its twin while it stays valid, on a descriptor out
// of the way of the handles that named files get.
constexpr int twin_floor = 100;

// Whether descriptor t is still the twin made of this terminal: a
// non-blocking, write-only, close-on-exec description of it.
bool still_twin(const Standard& s, int t) {
    struct stat st;
    if (fstat(t, &st) != 0 || st.st_dev != s.twin_dev || st.st_ino != s.twin_ino ||
        st.st_rdev != s.twin_rdev)
        return false;
    int fl = fcntl(t, F_GETFL), fd_flags = fcntl(t, F_GETFD);
    return fl >= 0 && fd_flags >= 0 && (fl & O_NONBLOCK) != 0 && (fl & O_ACCMODE) == O_WRONLY &&
           (fd_flags & FD_CLOEXEC) != 0;
}

int standard_twin(int fd) {
    if (!breaks_armed()) return -1; // asked again once there are breaks to take
    Standard& s = standard[fd];
    if (s.twin > 0) {
        // Still the twin, and fd still that terminal? Otherwise the twin is
        // forgotten, never closed: its number may be the program's now.
        struct stat st;
        if (still_twin(s, s.twin) && fstat(fd, &st) == 0 && st.st_dev == s.twin_dev &&
            st.st_ino == s.twin_ino && st.st_rdev == s.twin_rdev)
            return s.twin;
        s.twin = 0;
    }
    if (s.twin == 0) {
        int twin = nonblocking_terminal(fd);
        s.twin = twin < 0 ? -1 : fcntl(twin, F_DUPFD_CLOEXEC, twin_floor);
        if (twin >= 0) close(twin);
        struct stat st;
        if (s.twin >= 0 && fstat(s.twin, &st) == 0) {
            s.twin_dev = st.st_dev;
            s.twin_ino = st.st_ino;
            s.twin_rdev = st.st_rdev;
        } else if (s.twin >= 0) {
            close(s.twin);
            s.twin = -1;
        }
    }
    return s.twin;
}

// A write of nothing cuts a regular file at its current position, as DOS
// does; a descriptor opened for appending too (its writes then land at the
// cut).
uint16_t write_nothing(DosHandle h) {
    struct stat st;
    if (fstat(h, &st) != 0) return error_of(errno);
    int flags = fcntl(h, F_GETFL);
    if (flags < 0) return error_of(errno);
    if ((flags & O_ACCMODE) == O_RDONLY) return dos_err_invalid_handle;
    if (!S_ISREG(st.st_mode)) return 0;
    off_t at = lseek(h, 0, SEEK_CUR);
    if (at >= 0 && ftruncate(h, at) != 0) return error_of(errno);
    return 0;
}

// A read of nothing reads nothing, but from a handle that can be read.
uint16_t readable(DosHandle h) {
    int flags = fcntl(h, F_GETFL);
    if (flags < 0) return error_of(errno);
    return (flags & O_ACCMODE) == O_WRONLY ? dos_err_invalid_handle : 0;
}

// Writes n bytes to fd, `most` per call, waiting as handle h.
uint16_t write_all(DosHandle h, int fd, const uint8_t* buf, uint16_t n, uint16_t most,
                   uint16_t& written) {
    while (written < n) {
        if (!wait_ready(h, POLLOUT)) return critical(dos_fn_write, dos_device_write_fault);
        const uint16_t left = static_cast<uint16_t>(n - written);
        ssize_t r = write(fd, buf + written, left < most ? left : most);
        if (r > 0) {
            written = static_cast<uint16_t>(written + r);
            continue;
        }
        if (r < 0 && errno == EINTR) continue;
        if (r < 0 && errno == EAGAIN) { // non-blocking: left so, or our terminal's twin
            if (!breaks_armed()) wait_for(h, POLLOUT); // else the wait comes round again
            continue;
        }
        // Nothing taken: no room.
        return write_failure(failure_of(r < 0 ? errno : ENOSPC, true), !is_stream_like(h));
    }
    return 0;
}

} // namespace

Kind kind_of(int fd) {
    if (fd < 0 || fd > 0xFFFF) return kind_other;
    if (fd > 2) return named[fd].kind == kind_unknown ? kind_other : named[fd].kind;
    Kind& k = standard[fd].kind;
    if (k == kind_unknown) {
        struct stat st;
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
            k = kind_file;
        else
            k = isatty(fd) ? kind_terminal : kind_other;
    }
    return k;
}

void note_named(int fd) {
    if (fd < 0 || fd > 0xFFFF) return;
    struct stat st;
    named[fd] = Named{};
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
        named[fd].kind = kind_file;
    else if (isatty(fd))
        named[fd].kind = kind_terminal;
}

void forget_handle(int fd) {
    if (fd < 0 || fd > 0xFFFF) return;
    if (fd > 2) {
        named[fd] = Named{};
        return;
    }
    if (standard[fd].twin > 0 && still_twin(standard[fd], standard[fd].twin))
        close(standard[fd].twin);
    standard[fd] = Standard{};
    if (fd == 0) ahead.usable = 0;
}

int use_handle(DosHandle h) {
    if (h == 0) {
        if (ahead.pos < ahead.end) lseek(0, -off_t(ahead.end - ahead.pos), SEEK_CUR);
        ahead.pos = ahead.end = 0;
    }
    return h;
}

} // namespace dos_posix

using namespace dos_posix;

uint16_t dos_read(DosHandle h, uint8_t* buf, uint16_t n, uint16_t& got) {
    got = 0;
    const TerminalState term = terminal_state(h);
    const bool tty = term.at_end != nullptr;
    if (tty && *term.lf_pending && n > 0) {
        *term.lf_pending = false;
        buf[0] = '\n';
        got = 1;
        return 0;
    }
    if (n == 0) return readable(h);
    if (tty && *term.at_end) return 0;
    if (h == 0 && read_ahead_usable()) return read_ahead(buf, n, got);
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
            if (!breaks_armed()) wait_for(h, POLLIN); // else the wait comes round again
            continue;
        }
        return read_failure(failure_of(errno, false));
    }
    if (tty && got == 0) *term.at_end = true;
    if (tty && got > 0 && buf[got - 1] == '\n') {
        buf[got - 1] = '\r';
        if (got < n)
            buf[got++] = '\n';
        else
            *term.lf_pending = true;
    }
    return 0;
}

uint16_t dos_write(DosHandle h, const uint8_t* buf, uint16_t n, uint16_t& written) {
    dos_init(); // a reader gone fails the write, never ends the process
    written = 0;
    use_handle(h); // the write lands where the caller is
    if (n == 0) return write_nothing(h);
    // Into a pipe, socket or terminal at most PIPE_BUF bytes go in one call:
    // that much fits once a poll has found room, so the write never sleeps
    // inside the kernel, where a break or SIGTERM could not reach it.
    // A terminal takes no such promise (nonblocking_terminal).
    const uint16_t most = n > PIPE_BUF && is_stream_like(h) ? uint16_t{PIPE_BUF} : n;
    const int twin = h <= 2 ? standard_twin(h) : nonblocking_terminal(h);
    const uint16_t r = write_all(h, twin >= 0 ? twin : h, buf, n, most, written);
    if (twin >= 0 && h > 2) close(twin);
    if (r == 0) break_after_write(h);
    return r;
}

uint16_t dos_is_device(DosHandle h, bool& device) {
    struct stat st;
    device = false;
    if (fstat(use_handle(h), &st) != 0) return error_of(errno);
    device = S_ISCHR(st.st_mode);
    return 0;
}

void dos_direct_out(uint8_t ch) {
    dos_init();
    // Once a SIGTERM or SIGHUP has come the run is ending: a byte that a pipe
    // or terminal cannot take at once is dropped rather than waited for.
    if (ending_signal != 0 && kind_of(1) != kind_file) {
        pollfd p{1, POLLOUT, 0};
        if (poll(&p, 1, 0) == 0) return;
    }
    for (;;) {
        if (write(1, &ch, 1) >= 0) return;
        if (errno == EAGAIN && ending_signal == 0) // left non-blocking: wait as the streams do
            wait_for(1, POLLOUT);
        else if (errno != EINTR)
            return;
    }
}
