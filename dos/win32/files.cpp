// Named files: open, create, close and seek, over a small handle table.
//
// A name is bytes of code page 866, as all text here: it goes to the system
// in UTF-16, whatever the system's own code pages are.
#include "dos/win32/layer.h"

using namespace dos_win32;

namespace {

// Code page 866's bytes 80h to FFh in UTF-16; below 80h it is ASCII.
// clang-format off
constexpr wchar_t cp866_high[128] = {
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
    0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0,
};
// clang-format on

// A name no longer than the system's path limit, with its terminating zero.
bool wide_name(const char* name, wchar_t (&out)[MAX_PATH]) {
    for (unsigned i = 0; i < MAX_PATH; ++i) {
        const auto b = static_cast<uint8_t>(name[i]);
        out[i] = b < 0x80 ? static_cast<wchar_t>(b) : cp866_high[b - 0x80];
        if (b == 0) return true;
    }
    return false;
}

HANDLE create_file(const wchar_t* name, DWORD access, DWORD disposition) {
    return CreateFileW(name, access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposition,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

uint16_t open_file(const char* name, DWORD access, DWORD disposition, DosHandle& h) {
    dos_init(); // a console opened gets the run's code pages, put back at the end
    unsigned slot = 0;
    while (slot < file_slots && files[slot] != nullptr)
        ++slot;
    if (slot == file_slots) return dos_err_too_many_open_files;
    wchar_t wide[MAX_PATH];
    if (!wide_name(name, wide)) return dos_err_path_not_found;
    HANDLE w = create_file(wide, access, disposition);
    if (w == INVALID_HANDLE_VALUE && access == (GENERIC_READ | GENERIC_WRITE)) {
        // A character device (CON) refuses to be opened for reading and
        // writing at once: it is opened for writing, as a stream made or
        // appended to uses it.
        const DWORD error = GetLastError();
        w = create_file(wide, GENERIC_WRITE, OPEN_EXISTING);
        if (w != INVALID_HANDLE_VALUE && GetFileType(w) != FILE_TYPE_CHAR) {
            CloseHandle(w);
            w = INVALID_HANDLE_VALUE;
        }
        if (w == INVALID_HANDLE_VALUE) SetLastError(error);
    }
    if (w == INVALID_HANDLE_VALUE) return error_of(GetLastError());
    opened(w); // a stream bound to CON writes code page 866 too
    files[slot] = w;
    h = static_cast<DosHandle>(dos_first_file_handle + slot);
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
    if (!handle_of(h, w)) return dos_err_invalid_handle;
    closing(w);
    if (h <= 2)
        SetStdHandle(std_ids[h], nullptr);
    else
        files[h - dos_first_file_handle] = nullptr;
    return CloseHandle(w) ? 0 : error_of(GetLastError());
}

uint16_t dos_seek(DosHandle h, int64_t offset, uint8_t whence, uint64_t& pos) {
    HANDLE w;
    if (!handle_of(h, w)) return dos_err_invalid_handle;
    DWORD method = whence == dos_seek_set   ? FILE_BEGIN
                   : whence == dos_seek_cur ? FILE_CURRENT
                                            : FILE_END;
    LARGE_INTEGER to, at;
    to.QuadPart = offset;
    if (!SetFilePointerEx(w, to, &at, method)) return error_of(GetLastError());
    pos = static_cast<uint64_t>(at.QuadPart);
    return 0;
}
