// The one table from errno values to DOS error numbers.
#include <cerrno>

#include "dos/posix/layer.h"

namespace dos_posix {

uint16_t error_of(int e) {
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

} // namespace dos_posix
