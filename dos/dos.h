// The DOS services that the run-time needs, as plain functions.
//
// console_rt is compiled against this header alone. An executable links one
// implementation of it: dos_posix (the real one, over POSIX, in dos/posix/) or
// the test double in tests/support. Every service that can fail returns a DOS error number,
// 0 for success; counts come back through reference arguments.
#pragma once

#include <cstdint>

using DosHandle = uint16_t;

// DOS function numbers, as the critical-error handler is told them.
enum : uint8_t {
    dos_fn_create = 0x3C,
    dos_fn_open = 0x3D,
    dos_fn_close = 0x3E,
    dos_fn_read = 0x3F,
    dos_fn_write = 0x40,
    dos_fn_seek = 0x42,
    dos_fn_ioctl = 0x44,
};

// DOS error numbers that the platform layer reports.
enum : uint16_t {
    dos_err_invalid_function = 1,
    dos_err_file_not_found = 2,
    dos_err_path_not_found = 3,
    dos_err_too_many_open_files = 4,
    dos_err_access_denied = 5,
    dos_err_invalid_handle = 6,
    dos_err_general_failure = 31, // also the fallback for anything unlisted
};

// Device error numbers handed to the critical-error handler.
enum : uint16_t {
    dos_device_write_fault = 10,
    dos_device_read_fault = 11,
};

enum : uint8_t { dos_access_read = 0, dos_access_write = 1, dos_access_read_write = 2 };
enum : uint8_t { dos_seek_set = 0, dos_seek_cur = 1, dos_seek_end = 2 };

// 3Fh: read up to n bytes; got = 0 means end of data. On a terminal a typed
// line arrives ending in CR LF, never more than n bytes per call.
uint16_t dos_read(DosHandle h, uint8_t* buf, uint16_t n, uint16_t& got);

// 40h: write n bytes, any n up to 65,535; written < n is a short write (a full
// disk). n = 0 on a file cuts it at the current position, the one dos_seek
// gives, or fails where the system refuses to cut that handle. A handle opened
// for appending (POSIX O_APPEND) is cut too, and its writes, which land at the
// end whatever the position, then follow the cut. Its position is where its
// last write or seek left it, 0 when just opened (the shell's >> seeks
// nowhere): seek before cutting it.
uint16_t dos_write(DosHandle h, const uint8_t* buf, uint16_t n, uint16_t& written);

// 4400h: is the handle a character device?
uint16_t dos_is_device(DosHandle h, bool& device);

// Named files. A handle that dos_open or dos_create gives is never below 5:
// handles 0 to 4 are the standard handles.
uint16_t dos_close(DosHandle h);                                   // 3Eh
uint16_t dos_open(const char* name, uint8_t access, DosHandle& h); // 3Dh
uint16_t dos_create(const char* name, DosHandle& h);               // 3Ch, normal attributes

// 42h: move to `offset` from the start, the current position or the end, and
// give the new position. Positions are exact: a layer whose files are smaller
// (DOS: below 4 GiB) fails with dos_err_invalid_function for a position beyond
// its range rather than wrap, as every layer does for one before the start.
uint16_t dos_seek(DosHandle h, int64_t offset, uint8_t whence, uint64_t& pos);

// 06h: one byte to standard output, no break check, errors dropped; on an
// output left non-blocking it waits until the byte can go.
void dos_direct_out(uint8_t ch);

// 4Ch: end the process.
[[noreturn]] void dos_exit(uint8_t code);

// The four event vectors (35h reads them, 25h sets them). An empty entry is the
// system's default behaviour.
struct DosVectors {
    // The divide-error trap; fault_point is the faulting instruction. Never returns.
    void (*divide_error)(const void* fault_point);
    // The break key, taken while a request waits (a console read or write,
    // the open of a FIFO). If it returns, the interrupted request carries on. Over POSIX a SIGTERM
    // or SIGHUP is taken here too, once; the process then dies of that signal in dos_exit.
    void (*break_key)();
    // A device failed during request `function`; the request fails with the code
    // this returns.
    uint16_t (*critical_error)(uint8_t function, uint16_t device_error);
    // A call through the overlay manager's interrupt. Never returns.
    void (*overlay_trap)(const void* return_point);
};

void dos_get_vectors(DosVectors& out);
void dos_set_vectors(const DosVectors& v);

// Where the program image starts in memory: code locations are measured from here.
uintptr_t dos_image_base();
