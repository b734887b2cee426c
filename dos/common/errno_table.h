// The one table from errno values to DOS error numbers, for the layers whose
// C library speaks errno (POSIX, and WASI through wasi-libc).
#pragma once

#include <cerrno>
#include <cstdint>

#include "dos/dos.h"

inline uint16_t dos_error_of_errno(int e) {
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
