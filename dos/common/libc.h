// What the layers over a C library of POSIX's kind share (POSIX, and WASI
// through wasi-libc): the one table from errno values to DOS error numbers
// and failures, and the open flags of DOS's access modes.
#pragma once

#include <cerrno>
#include <cstdint>
#include <fcntl.h>

#include "dos/common/layer.h"
#include "dos/dos.h"

namespace dos_common {

inline uint16_t error_of_errno(int e) {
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

// What a failed read's (`writing` false) or write's errno value means;
// `number` is the DOS error number of a plain failure. EPIPE is a reader
// gone only for a write: a read that fails with it is a plain failure.
inline Failure failure_of_errno(int e, uint16_t number, bool writing) {
    switch (e) {
    case EIO:
        return {Failure::io_fault, 0};
    case ENOSPC:
    case EFBIG:
    case EDQUOT:
        return {Failure::disk_full, 0};
    case EPIPE:
        if (writing) return {Failure::pipe_closed, 0};
        return {Failure::code, number};
    default:
        return {Failure::code, number};
    }
}

// The open flags of a dos_open with `access`, and of a dos_create.
inline int open_flags(uint8_t access) {
    return access == dos_access_read ? O_RDONLY : access == dos_access_write ? O_WRONLY : O_RDWR;
}
constexpr int create_flags = O_RDWR | O_CREAT | O_TRUNC;

} // namespace dos_common
