// Windows error numbers as DOS error numbers: the one table.
//
// Numbers 1 to 6 are the same in both. The device errors 19 to 31 are DOS's
// critical-error numbers 0 to 12 plus 19, as in DOS's own extended errors.
#include "dos/win32/layer.h"

namespace {

struct Row {
    DWORD error;
    Win32Failure failure;
};

constexpr Row table[] = {
    {ERROR_INVALID_PARAMETER, {Win32Failure::code, dos_err_invalid_function}},
    {ERROR_NOT_SUPPORTED, {Win32Failure::code, dos_err_invalid_function}},
    {ERROR_CALL_NOT_IMPLEMENTED, {Win32Failure::code, dos_err_invalid_function}},
    {ERROR_NEGATIVE_SEEK, {Win32Failure::code, dos_err_invalid_function}},
    {ERROR_INVALID_NAME, {Win32Failure::code, dos_err_path_not_found}},
    {ERROR_BAD_PATHNAME, {Win32Failure::code, dos_err_path_not_found}},
    {ERROR_FILENAME_EXCED_RANGE, {Win32Failure::code, dos_err_path_not_found}},
    {ERROR_DIRECTORY, {Win32Failure::code, dos_err_path_not_found}},
    {ERROR_SHARING_VIOLATION, {Win32Failure::code, dos_err_access_denied}},
    {ERROR_LOCK_VIOLATION, {Win32Failure::code, dos_err_access_denied}},
    {ERROR_HANDLE_DISK_FULL, {Win32Failure::disk_full, 0}},
    {ERROR_DISK_FULL, {Win32Failure::disk_full, 0}},
    {ERROR_BROKEN_PIPE, {Win32Failure::pipe_closed, 0}},
    {ERROR_NO_DATA, {Win32Failure::pipe_closed, 0}},            // Windows: the reader has gone
    {ERROR_PIPE_NOT_CONNECTED, {Win32Failure::pipe_closed, 0}}, // Wine: the same
    {ERROR_IO_DEVICE, {Win32Failure::io_fault, 0}},
};

} // namespace

Win32Failure win32_failure_of(DWORD error) {
    if (error >= 1 && error <= 6) return {Win32Failure::code, static_cast<uint16_t>(error)};
    if (error >= ERROR_WRITE_PROTECT && error <= ERROR_GEN_FAILURE)
        return {Win32Failure::device, static_cast<uint16_t>(error - ERROR_WRITE_PROTECT)};
    for (const Row& row : table)
        if (row.error == error) return row.failure;
    return {Win32Failure::code, dos_err_general_failure};
}

uint16_t win32_dos_error(DWORD error) {
    Win32Failure f = win32_failure_of(error);
    return f.kind == Win32Failure::code ? f.number : uint16_t{dos_err_general_failure};
}
