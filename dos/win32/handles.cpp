// The standard handles and the console: reads, writes, the device question,
// direct output, and the console's code pages.
#include "dos/win32/layer.h"

HANDLE win32_files[win32_file_slots] = {};

namespace {

bool is_console(HANDLE w) {
    DWORD mode;
    return GetConsoleMode(w, &mode) != 0;
}

bool is_disk_file(HANDLE w) {
    return GetFileType(w) == FILE_TYPE_DISK;
}

// A read waiting on the console or a pipe: the control handler may cancel it.
struct WaitingRead {
    WaitingRead() { win32_begin_read_wait(); }
    ~WaitingRead() { win32_end_read_wait(); }
};

uint16_t read_failed(DWORD error) {
    Win32Failure f = win32_failure_of(error);
    switch (f.kind) {
    case Win32Failure::pipe_closed: // the writer has gone: end of data
        return 0;
    case Win32Failure::device:
        return win32_critical(dos_fn_read, f.number);
    case Win32Failure::io_fault:
    case Win32Failure::disk_full:
        return win32_critical(dos_fn_read, dos_device_read_fault);
    case Win32Failure::code:
        break;
    }
    return f.number;
}

// What a failed write gives. `short_count` is set when the failure is a
// full disk on a file, which the caller reports as a short count.
uint16_t write_failed(HANDLE w, DWORD error, bool& short_count) {
    Win32Failure f = win32_failure_of(error);
    switch (f.kind) {
    case Win32Failure::disk_full:
        if (is_disk_file(w)) {
            short_count = true;
            return 0;
        }
        return win32_critical(dos_fn_write, dos_device_write_fault);
    case Win32Failure::pipe_closed:
    case Win32Failure::io_fault:
        return win32_critical(dos_fn_write, dos_device_write_fault);
    case Win32Failure::device:
        return win32_critical(dos_fn_write, f.number);
    case Win32Failure::code:
        break;
    }
    return f.number;
}

// A write of nothing cuts a file at its current position. Nothing to cut,
// nothing asked: the system refuses to cut some inherited handles.
uint16_t cut_here(HANDLE w) {
    if (!is_disk_file(w)) return 0;
    LARGE_INTEGER zero{}, at{}, size{};
    if (!SetFilePointerEx(w, zero, &at, FILE_CURRENT) || !GetFileSizeEx(w, &size))
        return win32_dos_error(GetLastError());
    if (at.QuadPart < size.QuadPart && !SetEndOfFile(w)) return win32_dos_error(GetLastError());
    return 0;
}

// A read of nothing reads nothing, but from a handle that can be read. A
// file answers a read of no bytes at once; a pipe or a console would wait
// in it for data, so they are not asked.
uint16_t readable(HANDLE w) {
    uint8_t none;
    DWORD r;
    if (!is_disk_file(w) || ReadFile(w, &none, 0, &r, nullptr)) return 0;
    return win32_dos_error(GetLastError());
}

// A console said end of data (an empty read that was no break): from then on
// it is at its end, as a file is, and is not asked again.
bool console_at_end[3] = {};

struct CodePages {
    bool saved;
    UINT input, output;
};
CodePages original_pages{};

} // namespace

bool win32_handle(DosHandle h, HANDLE& out) {
    if (h <= 2)
        out = GetStdHandle(win32_std_ids[h]);
    else if (h >= win32_first_file && h < win32_first_file + win32_file_slots)
        out = win32_files[h - win32_first_file];
    else
        out = nullptr;
    return out != nullptr && out != INVALID_HANDLE_VALUE;
}

uint16_t dos_read(DosHandle h, uint8_t* buf, uint16_t n, uint16_t& got) {
    got = 0;
    HANDLE w;
    if (!win32_handle(h, w)) return dos_err_invalid_handle;
    if (n == 0) return readable(w);
    if (h <= 2 && console_at_end[h]) return 0;
    for (;;) {
        DWORD r = 0;
        BOOL ok;
        DWORD error;
        {
            WaitingRead waiting;
            SetLastError(NO_ERROR);
            ok = ReadFile(w, buf, n, &r, nullptr);
            error = GetLastError();
        }
        // Ctrl-C ends a console read early, empty and marked as aborted,
        // before the control handler's thread may have run; a read that the
        // handler cancelled fails as aborted. Either is the break, which
        // ends the run; the read was cut short, so it is made again if the
        // vector returns.
        if (error == ERROR_OPERATION_ABORTED && (!ok || r == 0)) {
            win32_await_break();
            win32_take_break();
            continue;
        }
        win32_take_break(); // typed while the read went on: taken before its bytes
        if (!ok) return read_failed(error);
        // An empty console read otherwise is Ctrl-Z at the start of a line.
        if (r == 0 && h <= 2 && is_console(w)) console_at_end[h] = true;
        got = static_cast<uint16_t>(r);
        return 0;
    }
}

uint16_t dos_write(DosHandle h, const uint8_t* buf, uint16_t n, uint16_t& written) {
    written = 0;
    HANDLE w;
    if (!win32_handle(h, w)) return dos_err_invalid_handle;
    if (n == 0) return cut_here(w);
    // Pipes take part of a write at a time: go on until all is written.
    while (written < n) {
        DWORD k = 0;
        if (!WriteFile(w, buf + written, n - written, &k, nullptr)) {
            written = static_cast<uint16_t>(written + k);
            bool short_count = false;
            uint16_t r = write_failed(w, GetLastError(), short_count);
            if (short_count) break;
            return r;
        }
        if (k == 0) break; // nothing taken: a short count
        written = static_cast<uint16_t>(written + k);
    }
    // What was handed over is written; a break typed meanwhile is taken now.
    win32_take_break();
    return 0;
}

uint16_t dos_is_device(DosHandle h, bool& device) {
    device = false;
    HANDLE w;
    if (!win32_handle(h, w)) return dos_err_invalid_handle;
    DWORD type = GetFileType(w);
    DWORD error = type == FILE_TYPE_UNKNOWN ? GetLastError() : NO_ERROR;
    if (error != NO_ERROR) return win32_dos_error(error);
    device = type == FILE_TYPE_CHAR;
    return 0;
}

void dos_direct_out(uint8_t ch) {
    HANDLE w;
    DWORD k;
    if (win32_handle(1, w)) WriteFile(w, &ch, 1, &k, nullptr);
}

void win32_use_console_code_pages() {
    HANDLE in, out;
    bool console =
        (win32_handle(0, in) && is_console(in)) || (win32_handle(1, out) && is_console(out));
    if (!console || original_pages.saved) return;
    original_pages = {true, GetConsoleCP(), GetConsoleOutputCP()};
    SetConsoleCP(866);
    SetConsoleOutputCP(866);
}

void win32_restore_console_code_pages() {
    if (!original_pages.saved) return;
    original_pages.saved = false;
    SetConsoleCP(original_pages.input);
    SetConsoleOutputCP(original_pages.output);
}
