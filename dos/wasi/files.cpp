// Named files: opening, creating, closing and seeking. A name is resolved
// against the directories the host gave the module (wasi-libc's open).
#include <cerrno>
#include <fcntl.h>
#include <wasi/api.h>

#include "dos/common/libc.h"
#include "dos/wasi/layer.h"

namespace {

bool in_use(int fd) {
    __wasi_fdstat_t st;
    return __wasi_fd_fdstat_get(static_cast<__wasi_fd_t>(fd), &st) != __WASI_ERRNO_BADF;
}

// The host's working directory: the directory it gives first (handle 3)
// when it names it absolutely. Relative names are opened there; wasi-libc's
// own working directory is `/`, where they would land otherwise.
bool have_working_directory() {
    static int known = -1;
    if (known < 0) {
        known = 0;
        __wasi_prestat_t pre;
        uint8_t first = 0;
        if (__wasi_fd_prestat_get(3, &pre) == 0 && pre.tag == __WASI_PREOPENTYPE_DIR &&
            pre.u.dir.pr_name_len > 0 && __wasi_fd_prestat_dir_name(3, &first, 1) == 0)
            known = first == '/' ? 1 : 0;
    }
    return known == 1;
}

// WASI has no dup: a descriptor below 5 moves to the first free one above.
uint16_t open_handle(const char* name, int flags, DosHandle& h) {
    int fd = name[0] != '/' && have_working_directory() ? openat(3, name, flags, 0666)
                                                        : open(name, flags, 0666);
    if (fd < 0) return dos_wasi::error_of(errno);
    if (fd < dos_first_file_handle) {
        int to = dos_first_file_handle;
        while (to <= 0xFFFF && in_use(to))
            ++to;
        __wasi_errno_t e = to > 0xFFFF ? __WASI_ERRNO_MFILE
                                       : __wasi_fd_renumber(static_cast<__wasi_fd_t>(fd),
                                                            static_cast<__wasi_fd_t>(to));
        if (e != 0) {
            (void)__wasi_fd_close(static_cast<__wasi_fd_t>(fd));
            return dos_wasi::error_of(e);
        }
        fd = to;
    }
    if (fd > 0xFFFF) {
        (void)__wasi_fd_close(static_cast<__wasi_fd_t>(fd));
        return dos_err_too_many_open_files;
    }
    dos_wasi::forget_handle(fd);
    h = static_cast<DosHandle>(fd);
    return 0;
}

} // namespace

uint16_t dos_open(const char* name, uint8_t access, DosHandle& h) {
    return open_handle(name, dos_common::open_flags(access), h);
}

uint16_t dos_create(const char* name, DosHandle& h) {
    return open_handle(name, dos_common::create_flags, h);
}

uint16_t dos_close(DosHandle h) {
    dos_wasi::forget_handle(h);
    __wasi_errno_t e = __wasi_fd_close(h);
    return e == 0 ? 0 : dos_wasi::error_of(e);
}

uint16_t dos_seek(DosHandle h, int64_t offset, uint8_t whence, uint64_t& pos) {
    __wasi_whence_t w = whence == dos_seek_set   ? __WASI_WHENCE_SET
                        : whence == dos_seek_cur ? __WASI_WHENCE_CUR
                                                 : __WASI_WHENCE_END;
    __wasi_filesize_t at;
    __wasi_errno_t e = __wasi_fd_seek(h, offset, w, &at);
    // A position beyond what the host's files hold is out of range, as one
    // before the start is.
    if (e != 0) return dos_wasi::error_of(e == __WASI_ERRNO_OVERFLOW ? __WASI_ERRNO_INVAL : e);
    pos = at;
    return 0;
}
