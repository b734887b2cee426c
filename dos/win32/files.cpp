// Named files: open, create, close and seek, over a small handle table.
#include "dos/win32/layer.h"

namespace {

uint16_t open_file(const char* name, DWORD access, DWORD disposition, DosHandle& h) {
    unsigned slot = 0;
    while (slot < win32_file_slots && win32_files[slot] != nullptr)
        ++slot;
    if (slot == win32_file_slots) return dos_err_too_many_open_files;
    HANDLE w = CreateFileA(name, access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposition,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (w == INVALID_HANDLE_VALUE) return win32_dos_error(GetLastError());
    win32_files[slot] = w;
    h = static_cast<DosHandle>(win32_first_file + slot);
    return 0;
}

} // namespace

uint16_t dos_open(const char* name, uint8_t access, DosHandle& h) {
    DWORD rights = access == dos_access_read    ? GENERIC_READ
                   : access == dos_access_write ? GENERIC_WRITE
                                                : GENERIC_READ | GENERIC_WRITE;
    return open_file(name, rights, OPEN_EXISTING, h);
}

uint16_t dos_create(const char* name, DosHandle& h) {
    return open_file(name, GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS, h);
}

uint16_t dos_close(DosHandle h) {
    HANDLE w;
    if (!win32_handle(h, w)) return dos_err_invalid_handle;
    if (h <= 2)
        SetStdHandle(win32_std_ids[h], nullptr);
    else
        win32_files[h - win32_first_file] = nullptr;
    return CloseHandle(w) ? 0 : win32_dos_error(GetLastError());
}

uint16_t dos_seek(DosHandle h, int64_t offset, uint8_t whence, uint64_t& pos) {
    HANDLE w;
    if (!win32_handle(h, w)) return dos_err_invalid_handle;
    DWORD method = whence == dos_seek_set   ? FILE_BEGIN
                   : whence == dos_seek_cur ? FILE_CURRENT
                                            : FILE_END;
    LARGE_INTEGER to, at;
    to.QuadPart = offset;
    if (!SetFilePointerEx(w, to, &at, method)) return win32_dos_error(GetLastError());
    pos = static_cast<uint64_t>(at.QuadPart);
    return 0;
}
