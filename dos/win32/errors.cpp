// Windows error numbers as DOS error numbers: the one table.
//
// Numbers 1 to 6 are the same in both. The device errors 19 to 31 are DOS's
// critical-error numbers 0 to 12 plus 19, as in DOS's own extended errors.
#include "dos/win32/layer.h"

using namespace dos_win32;

namespace {

struct Row {
    DWORD error;
    Failure failure;
};

constexpr Row table[] = {
    {ERROR_INVALID_PARAMETER, {Failure::code, dos_err_invalid_function}},
    {ERROR_NOT_SUPPORTED, {Failure::code, dos_err_invalid_function}},
    {ERROR_CALL_NOT_IMPLEMENTED, {Failure::code, dos_err_invalid_function}},
    {ERROR_NEGATIVE_SEEK, {Failure::code, dos_err_invalid_function}},
    {ERROR_INVALID_NAME, {Failure::code, dos_err_path_not_found}},
    {ERROR_BAD_PATHNAME, {Failure::code, dos_err_path_not_found}},
    {ERROR_FILENAME_EXCED_RANGE, {Failure::code, dos_err_path_not_found}},
    {ERROR_DIRECTORY, {Failure::code, dos_err_path_not_found}},
    {ERROR_SHARING_VIOLATION, {Failure::code, dos_err_access_denied}},
    {ERROR_LOCK_VIOLATION, {Failure::code, dos_err_access_denied}},
    {ERROR_HANDLE_DISK_FULL, {Failure::disk_full, 0}},
    {ERROR_DISK_FULL, {Failure::disk_full, 0}},
    {ERROR_BROKEN_PIPE, {Failure::pipe_closed, 0}},
    {ERROR_NO_DATA, {Failure::pipe_closed, 0}},            // Windows: the reader has gone
    {ERROR_PIPE_NOT_CONNECTED, {Failure::pipe_closed, 0}}, // Wine: the same
    {ERROR_IO_DEVICE, {Failure::io_fault, 0}},
};

} // namespace

Failure dos_win32::failure_of(DWORD error) {
    if (error >= 1 && error <= 6) return {Failure::code, static_cast<uint16_t>(error)};
    if (error >= ERROR_WRITE_PROTECT && error <= ERROR_GEN_FAILURE)
        return {Failure::device, static_cast<uint16_t>(error - ERROR_WRITE_PROTECT)};
    for (const Row& row : table)
        if (row.error == error) return row.failure;
    return {Failure::code, dos_err_general_failure};
}

uint16_t dos_win32::error_of(DWORD error) {
    Failure f = failure_of(error);
    return f.kind == Failure::code ? f.number : uint16_t{dos_err_general_failure};
}
