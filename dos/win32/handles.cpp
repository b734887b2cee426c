// The standard handles and the console: reads, writes, the device question
// and direct output.
#include "dos/win32/layer.h"

using namespace dos_win32;

HANDLE dos_win32::files[file_slots] = {};

bool dos_win32::is_console(HANDLE w) {
    DWORD mode;
    if (GetConsoleMode(w, &mode)) return true;
    // A console handle opened for writing alone cannot be asked its mode;
    // a write of nothing tells it from other character devices.
    DWORD written;
    return GetFileType(w) == FILE_TYPE_CHAR && WriteConsoleW(w, L"", 0, &written, nullptr);
}

namespace {

bool is_disk_file(HANDLE w) {
    return GetFileType(w) == FILE_TYPE_DISK;
}

// A read waiting on the console: the control handler may cancel it.
struct WaitingRead {
    WaitingRead() { begin_read_wait(); }
    ~WaitingRead() { end_read_wait(); }
};

// A pipe that does not wait (PIPE_NOWAIT) has no event that a wait could
// watch for data or room: it is asked again after a pause, which grows from
// nothing to 10 ms, and a break ends the pause.
void pause_for_pipe(unsigned round) {
    wait_or_break(nullptr, round < 10 ? round : 10);
}

uint16_t read_failed(DWORD error) {
    return read_failure(failure_of(error));
}

// Reads and writes of a pipe go through threads of their own, one for reads
// and one for writes, so that the main thread waits for the request and a
// break together: a pipe's request cannot be made overlapped, and Wine does
// not cancel one.
//
// A read that a break interrupted is still the reading thread's while the
// break vector runs. It reads into a buffer of its own; its bytes, once
// there, go to the next read of that handle, whoever makes it (the vector,
// or the interrupted read when the vector returns), and a read that finds
// them gone makes a new one: no byte is lost, given twice or moved. A read
// of another handle meanwhile is made directly.
//
// The bytes of a write are copied first, so that what a break vector does
// meanwhile cannot change them. A write that a break interrupted is still
// the writing thread's: a write of the same handle waits for it, keeping the
// order of the bytes; one of another handle is made directly. A write never
// waits for a read, even of the same pipe end (one pipe handle for both
// standard input and output, as a server passes a socket): under Wine the
// two requests go on side by side. Windows itself serialises the requests
// on a pipe end opened for synchronous use (whichever of its handles makes
// them); there the write would wait behind the pending read, for data that
// may never come. So a write that still waits after 10 ms while a read is
// pending cancels that read: a cancelled read has taken nothing from the
// pipe, and is made again when its reader next asks. (A socket is opened
// for overlapped use, and is not serialised.) A cancelled read is only ever
// one that a break interrupted: no other read waits while a write is made.
struct PipeRead {
    HANDLE w;               // of the read in flight or of the bytes that wait; null: none
    DWORD asked;            // as much as the read that started it asked for
    DWORD got, used;        // bytes read, and handed over
    DWORD error;            // NO_ERROR when the read succeeded
    std::atomic<bool> busy; // the reading thread is in the request
    uint8_t data[0xFFFF];
};

struct PipeWrite {
    HANDLE w;
    const uint8_t* data;
    DWORD n;
    DWORD k;
    DWORD error; // NO_ERROR when the write succeeded
    std::atomic<bool> done;
};

PipeRead reading{};
PipeWrite* volatile current_write = nullptr; // the writing thread's, until done

void read_for_worker() {
    DWORD k = 0;
    const BOOL ok = ReadFile(reading.w, reading.data, reading.asked, &k, nullptr);
    reading.error = ok ? NO_ERROR : GetLastError();
    reading.got = k;
    reading.busy.store(false);
}

void write_for_worker() {
    PipeWrite& r = *current_write;
    DWORD k = 0;
    const BOOL ok = WriteFile(r.w, r.data, r.n, &k, nullptr);
    r.error = ok ? NO_ERROR : GetLastError();
    r.k = k;
    r.done.store(true);
}

// A thread that makes the requests of one direction, and its events.
struct PipeWorker {
    void (*request)();
    HANDLE thread;
    HANDLE ready; // auto reset: a request is set
    HANDLE done;  // auto reset: a request is done
};
PipeWorker reader{read_for_worker, nullptr, nullptr, nullptr};
PipeWorker writer{write_for_worker, nullptr, nullptr, nullptr};
uint8_t write_copy[0xFFFF];

DWORD WINAPI pipe_worker(void* worker) {
    PipeWorker& p = *static_cast<PipeWorker*>(worker);
    for (;;) {
        WaitForSingleObject(p.ready, INFINITE);
        p.request();
        SetEvent(p.done);
    }
}

// Starts the thread once; false when it cannot be had (the caller then
// makes the request itself).
bool have_worker(PipeWorker& p) {
    if (p.thread != nullptr) return true;
    if (p.ready == nullptr) p.ready = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (p.done == nullptr) p.done = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (p.ready && p.done)
        p.thread = CreateThread(nullptr, 64 * 1024, pipe_worker, &p,
                                STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    return p.thread != nullptr;
}

// One read of a pipe, made while a break may come; false when the caller is
// to make it itself.
bool pipe_read(HANDLE w, uint8_t* buf, DWORD n, DWORD& k, DWORD& error) {
    if (reading.w != nullptr && reading.w != w) return false;
    for (;;) {
        if (reading.w == nullptr) {
            if (!break_armed.load() || !have_worker(reader)) return false;
            reading.w = w;
            reading.asked = n;
            reading.got = reading.used = 0;
            reading.busy.store(true);
            SetEvent(reader.ready);
        }
        if (reading.busy.load()) {
            wait_or_break(reader.done, INFINITE); // a vector may take the bytes meanwhile
            continue;
        }
        if (reading.error == ERROR_OPERATION_ABORTED && reading.got == 0) {
            reading.w = nullptr; // cancelled for a write: nothing was read
            continue;
        }
        k = reading.got - reading.used < n ? reading.got - reading.used : n;
        CopyMemory(buf, reading.data + reading.used, k);
        reading.used += k;
        error = NO_ERROR;
        if (reading.used == reading.got) {
            error = reading.error;
            reading.w = nullptr;
        }
        return true;
    }
}

// One write of a pipe, made while a break may come; false when the caller is
// to make it itself.
bool pipe_write(HANDLE w, const uint8_t* data, DWORD n, DWORD& k, DWORD& error) {
    if (current_write != nullptr) {
        // Of another handle, the write that waits must not hold this one up
        // (it may wait for what this one writes): it is made directly.
        if (current_write->w != w) return false;
        while (!current_write->done.load())
            wait_or_break(writer.done, INFINITE);
    }
    if (!break_armed.load() || !have_worker(writer)) return false;
    CopyMemory(write_copy, data, n);
    PipeWrite r{w, write_copy, n, 0, NO_ERROR, {false}};
    current_write = &r;
    SetEvent(writer.ready);
    while (!r.done.load()) {
        // On Windows a pending read of the same pipe end may hold it up.
        const bool read_waits = reading.busy.load();
        if (!wait_or_break(writer.done, read_waits ? 10 : INFINITE) && read_waits && !r.done.load())
            CancelSynchronousIo(reader.thread);
    }
    if (current_write == &r) current_write = nullptr;
    k = r.k;
    error = r.error;
    return true;
}

// One write request; false when it failed, with the error.
bool write_once(HANDLE w, bool pipe, const uint8_t* buf, DWORD n, DWORD& k, DWORD& error) {
    k = 0;
    if (pipe && pipe_write(w, buf, n, k, error)) return error == NO_ERROR;
    if (WriteFile(w, buf, n, &k, nullptr)) return true;
    error = GetLastError();
    return false;
}

// A write of nothing cuts a file at its current position. Nothing to cut,
// nothing asked: the system refuses to cut some inherited handles.
uint16_t cut_here(HANDLE w) {
    if (!is_disk_file(w)) return 0;
    LARGE_INTEGER zero{}, at{}, size{};
    if (!SetFilePointerEx(w, zero, &at, FILE_CURRENT) || !GetFileSizeEx(w, &size))
        return error_of(GetLastError());
    if (at.QuadPart < size.QuadPart && !SetEndOfFile(w)) return error_of(GetLastError());
    return 0;
}

// A read of nothing reads nothing, but from a handle that can be read. A
// file answers a read of no bytes at once; a pipe or a console would wait
// in it for data, so they are not asked.
uint16_t readable(HANDLE w) {
    uint8_t none;
    DWORD r;
    if (!is_disk_file(w) || ReadFile(w, &none, 0, &r, nullptr)) return 0;
    return error_of(GetLastError());
}

// A console said end of data (an empty read that was no break): from then on
// it is at its end, as a file is, and is not asked again.
bool console_at_end[3] = {};

} // namespace

bool dos_win32::handle_of(DosHandle h, HANDLE& out) {
    if (h <= 2)
        out = GetStdHandle(std_ids[h]);
    else if (h >= dos_first_file_handle && h < dos_first_file_handle + file_slots)
        out = files[h - dos_first_file_handle];
    else
        out = nullptr;
    return out != nullptr && out != INVALID_HANDLE_VALUE;
}

uint16_t dos_read(DosHandle h, uint8_t* buf, uint16_t n, uint16_t& got) {
    dos_init();
    got = 0;
    HANDLE w;
    if (!handle_of(h, w)) return dos_err_invalid_handle;
    if (n == 0) return readable(w);
    if (h <= 2 && console_at_end[h]) return 0;
    const DWORD type = GetFileType(w);
    if (type == FILE_TYPE_DISK) { // never waits: no break is taken
        DWORD r = 0;
        if (!ReadFile(w, buf, n, &r, nullptr)) return read_failed(GetLastError());
        got = static_cast<uint16_t>(r);
        return 0;
    }
    const bool console = type == FILE_TYPE_CHAR && is_console(w);
    for (;;) {
        DWORD r = 0;
        BOOL ok;
        DWORD error;
        if (type == FILE_TYPE_PIPE && pipe_read(w, buf, n, r, error)) {
            ok = error == NO_ERROR;
        } else {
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
            await_break();
            take_break();
            continue;
        }
        // A message longer than the request: the rest is the next read's.
        if (!ok && error == ERROR_MORE_DATA) ok = TRUE;
        // A pipe that does not wait (PIPE_NOWAIT) has no data yet.
        if (!ok && error == ERROR_NO_DATA && type == FILE_TYPE_PIPE) {
            pause_for_pipe(10);
            continue;
        }
        take_break(); // typed while the read went on: taken before its bytes
        if (!ok) return read_failed(error);
        // An empty console read otherwise is Ctrl-Z at the start of a line.
        if (r == 0 && h <= 2 && console) console_at_end[h] = true;
        got = static_cast<uint16_t>(r);
        return 0;
    }
}

uint16_t dos_write(DosHandle h, const uint8_t* buf, uint16_t n, uint16_t& written) {
    dos_init();
    written = 0;
    HANDLE w;
    if (!handle_of(h, w)) return dos_err_invalid_handle;
    if (n == 0) return cut_here(w);
    const DWORD type = GetFileType(w);
    const bool waits = type != FILE_TYPE_DISK, pipe = type == FILE_TYPE_PIPE;
    // A break typed before the write: nothing has been handed over yet.
    if (waits) take_break();
    // Pipes take part of a write at a time: go on until all is written.
    for (unsigned round = 0; written < n;) {
        DWORD k = 0, error = NO_ERROR;
        const bool ok = write_once(w, pipe, buf + written, n - written, k, error);
        written = static_cast<uint16_t>(written + k);
        if (!ok) {
            // A break that came while the write waited goes first.
            if (waits) take_break();
            // A full disk on a file is a short count (0).
            return write_failure(failure_of(error), is_disk_file(w));
        }
        if (k > 0) {
            round = 0;
            continue;
        }
        // Nothing taken: a pipe that does not wait (PIPE_NOWAIT) is full;
        // anything else is full for good, a short count.
        if (!pipe) break;
        pause_for_pipe(round++);
    }
    // What was handed over is written; a break typed meanwhile is taken now.
    if (waits) take_break();
    return 0;
}

uint16_t dos_is_device(DosHandle h, bool& device) {
    device = false;
    HANDLE w;
    if (!handle_of(h, w)) return dos_err_invalid_handle;
    DWORD type = GetFileType(w);
    DWORD error = type == FILE_TYPE_UNKNOWN ? GetLastError() : NO_ERROR;
    if (error != NO_ERROR) return error_of(error);
    device = type == FILE_TYPE_CHAR;
    return 0;
}

void dos_direct_out(uint8_t ch) {
    dos_init();
    HANDLE w;
    DWORD k;
    if (handle_of(1, w)) WriteFile(w, &ch, 1, &k, nullptr);
}

void dos_win32::closing(HANDLE w) {
    // Bytes read ahead of it are dropped (a new handle may get its value);
    // a read still in flight stays the reading thread's.
    if (reading.w == w && !reading.busy.load()) reading.w = nullptr;
}
