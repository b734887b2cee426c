// Gets a Ctrl-C while it waits, or before, as the system hands one over (a
// thread of its own at the routine that calls the control handlers):
//
//   break_waits read     the Ctrl-C comes while it reads a line, after a
//                        prompt that waits in the buffer
//   break_waits write    the Ctrl-C comes while it writes 2 MiB
//   break_waits before   the Ctrl-C comes first; then it writes 4 lines
//   break_waits lines    the Ctrl-C comes first; then it reads a number n
//                        and writes n lines
//   break_waits returns  a break vector of its own, which writes "break" to
//                        standard error and returns, takes the Ctrl-C that
//                        comes while it reads a number; then it writes it
//   break_waits asks     the same, with a vector that also reads a number
//                        (and writes "read" to standard error when it has)
//                        and writes "vector N"; the number read after it is
//                        written as "main N"
//   break_waits floods   the same as returns, with a vector that then
//                        writes 2 MiB to standard output
//   break_waits nibbles  the same as asks, with a vector that reads one
//                        byte, a digit, of standard input itself
//   break_waits direct   the layer's services alone, without rt_start or
//                        dos_init: a break vector that writes "break" to
//                        standard error and ends with 9 takes the Ctrl-C
//                        that comes while a read of standard input waits
#include <windows.h>

#include <cstring>

#include "dos/dos.h"
#include "rt/frame.h"
#include "rt/text_stream.h"

namespace {

DWORD WINAPI ctrl_c_later(void*) {
    Sleep(300);
    auto routine = reinterpret_cast<LPTHREAD_START_ROUTINE>(reinterpret_cast<void (*)()>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "CtrlRoutine")));
    return routine(reinterpret_cast<void*>(uintptr_t{CTRL_C_EVENT}));
}

void ctrl_c(bool wait) {
    HANDLE t = CreateThread(nullptr, 0, ctrl_c_later, nullptr, 0, nullptr);
    if (wait) WaitForSingleObject(t, INFINITE);
}

// A length-prefixed line of 63 bytes.
const uint8_t text[] = "\x3F"
                       "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.";

void say(const uint8_t* s, uint16_t n) {
    uint16_t written = 0;
    dos_write(2, s, n, written);
}

void on_break() {
    static const uint8_t said[] = {'b', 'r', 'e', 'a', 'k', '\r', '\n'};
    say(said, sizeof said);
}

// Asks for a number on standard input, as a program's break vector might.
void on_break_asks() {
    on_break();
    const int32_t n = text_read_int(ConsoleIn);
    text_read_ln(ConsoleIn);
    static const uint8_t read[] = {'r', 'e', 'a', 'd', '\r', '\n'};
    say(read, sizeof read);
    static const uint8_t vector[] = "\x07vector ";
    text_write_str(ConsoleOut, vector, 0);
    text_write_int(ConsoleOut, n, 0);
    text_write_ln(ConsoleOut);
}

// Reads one byte of standard input, a digit, and says which.
void on_break_nibbles() {
    on_break();
    uint8_t digit = 0;
    uint16_t got = 0;
    dos_read(0, &digit, 1, got);
    static const uint8_t read[] = {'r', 'e', 'a', 'd', '\r', '\n'};
    say(read, sizeof read);
    static const uint8_t vector[] = "\x07vector ";
    text_write_str(ConsoleOut, vector, 0);
    text_write_int(ConsoleOut, digit - '0', 0);
    text_write_ln(ConsoleOut);
}

[[noreturn]] void on_break_ends() {
    on_break();
    dos_exit(9);
}

// Writes more than a pipe holds while the read of standard input waits.
void on_break_floods() {
    on_break();
    for (int i = 0; i < 32768; ++i) // 64 bytes a line
        text_write_str(ConsoleOut, text, 0), text_write_ln(ConsoleOut);
}

} // namespace

int main(int argc, char** argv) {
    const char* mode = argc > 1 ? argv[1] : "";
    if (std::strcmp(mode, "direct") == 0) {
        DosVectors v{};
        v.break_key = on_break_ends;
        dos_set_vectors(v);
        ctrl_c(false);
        uint8_t bytes[16];
        uint16_t got = 0;
        dos_read(0, bytes, sizeof bytes, got);
        dos_exit(1); // only the break ends the read
    }
    rt_start();
    if (std::strcmp(mode, "read") == 0) {
        static const uint8_t prompt[] = "\x07prompt>";
        text_write_str(ConsoleOut, prompt, 0);
        ctrl_c(false);
        text_read_ln(ConsoleIn);
    } else if (std::strcmp(mode, "write") == 0) {
        ctrl_c(false);
        for (int i = 0; i < 32768; ++i) // 64 bytes a line
            text_write_str(ConsoleOut, text, 0), text_write_ln(ConsoleOut);
    } else if (std::strcmp(mode, "before") == 0) {
        ctrl_c(true);
        for (int i = 0; i < 4; ++i) // more than a buffer
            text_write_str(ConsoleOut, text, 0), text_write_ln(ConsoleOut);
    } else if (std::strcmp(mode, "lines") == 0) {
        ctrl_c(true);
        const int32_t n = text_read_int(ConsoleIn);
        text_read_ln(ConsoleIn);
        for (int32_t i = 0; i < n; ++i)
            text_write_str(ConsoleOut, text, 0), text_write_ln(ConsoleOut);
    } else if (std::strcmp(mode, "returns") == 0 || std::strcmp(mode, "asks") == 0 ||
               std::strcmp(mode, "floods") == 0 || std::strcmp(mode, "nibbles") == 0) {
        const bool asks = mode[0] == 'a' || mode[0] == 'n';
        DosVectors v;
        dos_get_vectors(v);
        v.break_key = mode[0] == 'a'   ? on_break_asks
                      : mode[0] == 'n' ? on_break_nibbles
                      : mode[0] == 'f' ? on_break_floods
                                       : on_break;
        dos_set_vectors(v);
        ctrl_c(false);
        const int32_t n = text_read_int(ConsoleIn);
        static const uint8_t main_said[] = "\x05main ";
        if (asks) text_write_str(ConsoleOut, main_said, 0);
        text_write_int(ConsoleOut, n, 0);
        text_write_ln(ConsoleOut);
    } else {
        rt_halt(2);
    }
    rt_io_check();
    rt_halt(0);
}
