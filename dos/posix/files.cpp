// Named files: opening, creating, closing and seeking.
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "dos/common/libc.h"
#include "dos/posix/layer.h"

namespace {

// Handles are 16-bit: a descriptor beyond that cannot be handed out.
uint16_t open_handle(const char* name, int flags, DosHandle& h) {
    int fd = dos_posix::open_waiting(name, flags | O_CLOEXEC);
    if (fd < 0) return dos_posix::error_of(errno);
    if (fd < dos_first_file_handle) {
        // F_DUPFD_CLOEXEC picks the lowest free descriptor at or above the floor, so one call is
        // enough. Its errno is kept because close may overwrite it.
        int moved = fcntl(fd, F_DUPFD_CLOEXEC, dos_first_file_handle);
        int e = errno;
        close(fd);
        if (moved < 0) return dos_posix::error_of(e);
        fd = moved;
    }
    // Without this check the cast below would wrap: descriptor 65536 would become handle 0,
    // standard input.
    if (fd > 0xFFFF) {
        close(fd);
        return dos_err_too_many_open_files;
    }
    dos_posix::note_named(fd);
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
    // Order matters: unread read-ahead is given back while handle 0 is still open, and its cached
    // state goes before the number can be reused.
    const int fd = dos_posix::use_handle(h);
    dos_posix::forget_handle(h);
    return close(fd) == 0 ? 0 : dos_posix::error_of(errno);
}

uint16_t dos_seek(DosHandle h, int64_t offset, uint8_t whence, uint64_t& pos) {
    static_assert(sizeof(off_t) == 8, "positions are 64-bit (_FILE_OFFSET_BITS=64)");
    // For handle 0 this rewinds the read-ahead: with 32768 bytes fetched and 128 consumed,
    // SEEK_CUR counts from 128.
    const int fd = dos_posix::use_handle(h);
    int w = whence == dos_seek_set ? SEEK_SET : whence == dos_seek_cur ? SEEK_CUR : SEEK_END;
    off_t r = lseek(fd, offset, w);
    // A position too large for off_t fails like a negative one; pos stays untouched.
    if (r < 0) return dos_posix::error_of(errno == EOVERFLOW ? EINVAL : errno);
    pos = static_cast<uint64_t>(r);
    return 0;
}
