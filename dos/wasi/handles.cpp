// The standard handles and terminals: reading, writing, the device question,
// line ends of a terminal, and direct output.
#include <wasi/api.h>

#include "dos/wasi/layer.h"

namespace dos_wasi {

namespace {

// What is known of a handle, asked once.
struct Known {
    Kind kind;
    // A terminal hands back typed lines that may end in a bare LF; DOS
    // delivers CR LF. When the CR LF does not fit the caller's count the LF
    // waits here.
    bool lf_pending;
    // A terminal said end of data (Ctrl-D at the start of a line): from then
    // on it is at its end, as a file is, and is not asked again.
    bool at_end;
    // The byte before the last read's final LF was a CR.
    bool last_cr;
};
constexpr int known_handles = 64;
Known known[known_handles] = {};

Known* known_of(int fd) {
    return fd >= 0 && fd < known_handles ? &known[fd] : nullptr;
}

Kind ask_kind(int fd) {
    __wasi_fdstat_t st;
    if (__wasi_fd_fdstat_get(static_cast<__wasi_fd_t>(fd), &st) != 0) return kind_other;
    switch (st.fs_filetype) {
    case __WASI_FILETYPE_REGULAR_FILE:
        return kind_file;
    case __WASI_FILETYPE_CHARACTER_DEVICE:
        // A terminal cannot seek; a device such as /dev/null can (wasi-libc's
        // isatty asks the same).
        return st.fs_rights_base & (__WASI_RIGHTS_FD_SEEK | __WASI_RIGHTS_FD_TELL) ? kind_device
                                                                                   : kind_terminal;
    default:
        return kind_other;
    }
}

// A write of nothing cuts a regular file at its current position. On a
// descriptor opened for appending that position is the end of the file, so
// nothing is cut.
uint16_t write_nothing(DosHandle h) {
    __wasi_fdstat_t st;
    __wasi_errno_t e = __wasi_fd_fdstat_get(h, &st);
    if (e != 0) return error_of(e);
    if ((st.fs_rights_base & __WASI_RIGHTS_FD_WRITE) == 0) return dos_err_invalid_handle;
    if (st.fs_filetype != __WASI_FILETYPE_REGULAR_FILE || (st.fs_flags & __WASI_FDFLAGS_APPEND))
        return 0;
    __wasi_filesize_t at;
    e = __wasi_fd_tell(h, &at);
    if (e == 0) e = __wasi_fd_filestat_set_size(h, at);
    return e == 0 ? 0 : error_of(e);
}

// A read of nothing reads nothing, but from a handle that can be read.
uint16_t readable(DosHandle h) {
    __wasi_fdstat_t st;
    __wasi_errno_t e = __wasi_fd_fdstat_get(h, &st);
    if (e != 0) return error_of(e);
    return (st.fs_rights_base & __WASI_RIGHTS_FD_READ) == 0 ? dos_err_invalid_handle : 0;
}

bool is_stream_like(int fd) {
    Kind k = kind_of(fd);
    return k == kind_terminal || k == kind_device || k == kind_other;
}

} // namespace

Kind kind_of(int fd) {
    Known* k = known_of(fd);
    if (k == nullptr) return ask_kind(fd);
    if (k->kind == kind_unknown) k->kind = ask_kind(fd);
    return k->kind;
}

void forget_handle(int fd) {
    if (Known* k = known_of(fd)) *k = Known{};
}

} // namespace dos_wasi

using namespace dos_wasi;

uint16_t dos_read(DosHandle h, uint8_t* buf, uint16_t n, uint16_t& got) {
    got = 0;
    const bool tty = kind_of(h) == kind_terminal;
    Known* k = known_of(h);
    if (tty && k && k->lf_pending && n > 0) {
        k->lf_pending = false;
        buf[0] = '\n';
        got = 1;
        return 0;
    }
    if (n == 0) return readable(h);
    if (tty && k && k->at_end) return 0;
    // Leave room to turn a final LF into CR LF.
    uint16_t ask = (tty && n > 1) ? n - 1 : n;
    const bool waits = kind_of(h) != kind_file;
    for (;;) {
        if (waits) take_break();
        __wasi_iovec_t iov{buf, ask};
        __wasi_size_t r;
        __wasi_errno_t e = __wasi_fd_read(h, &iov, 1, &r);
        if (e == 0) {
            got = static_cast<uint16_t>(r);
            break;
        }
        // The host ends a waiting read with EINTR when the break key comes.
        if (e == __WASI_ERRNO_INTR) continue;
        return read_failure(failure_of(e, false));
    }
    if (waits) take_break(); // a break typed with the line
    if (!tty) return 0;
    if (got == 0 && k) k->at_end = true;
    if (got > 0 && buf[got - 1] == '\n') {
        bool cr = got > 1 ? buf[got - 2] == '\r' : (k && k->last_cr);
        if (!cr) {
            buf[got - 1] = '\r';
            if (got < n)
                buf[got++] = '\n';
            else if (k)
                k->lf_pending = true;
        }
    }
    if (k && got > 0) k->last_cr = buf[got - 1] == '\r';
    return 0;
}

uint16_t dos_write(DosHandle h, const uint8_t* buf, uint16_t n, uint16_t& written) {
    written = 0;
    if (n == 0) return write_nothing(h);
    while (written < n) {
        __wasi_ciovec_t iov{buf + written, static_cast<__wasi_size_t>(n - written)};
        __wasi_size_t r;
        __wasi_errno_t e = __wasi_fd_write(h, &iov, 1, &r);
        if (e == 0 && r > 0) {
            written = static_cast<uint16_t>(written + r);
            continue;
        }
        // The host ends a waiting write with EINTR when the break key comes.
        if (e == __WASI_ERRNO_INTR) {
            take_break();
            continue;
        }
        if (e == 0) e = __WASI_ERRNO_NOSPC; // nothing taken: no room
        return write_failure(failure_of(e, true), !is_stream_like(h));
    }
    // A break typed during a complete write is taken after it.
    if (kind_of(h) != kind_file) take_break();
    return 0;
}

uint16_t dos_is_device(DosHandle h, bool& device) {
    __wasi_fdstat_t st;
    device = false;
    __wasi_errno_t e = __wasi_fd_fdstat_get(h, &st);
    if (e != 0) return error_of(e);
    device = st.fs_filetype == __WASI_FILETYPE_CHARACTER_DEVICE;
    return 0;
}

void dos_direct_out(uint8_t ch) {
    __wasi_ciovec_t iov{&ch, 1};
    __wasi_size_t r;
    while (__wasi_fd_write(1, &iov, 1, &r) == __WASI_ERRNO_INTR) {
    }
}
