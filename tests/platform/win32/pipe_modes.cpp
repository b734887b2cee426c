// Runs a program with one standard handle on a named pipe of a kind that
// cmd.exe never makes, and ends with its exit code:
//
//   pipe_modes message PROGRAM   standard input a message-mode pipe: this
//                                program's own input goes in as one message
//   pipe_modes nowait-in PROGRAM standard input a pipe that does not wait
//                                (PIPE_NOWAIT): the input comes after a
//                                pause, in two parts
//   pipe_modes late-in PROGRAM   the same with a pipe that waits, and a
//                                longer pause
//   pipe_modes nowait-out PROGRAM standard output a pipe that does not
//                                wait, of 4 KiB, read after a pause
//   pipe_modes duplex PROGRAM ARG standard input and output one handle of a
//                                duplex pipe (as a server passes a socket),
//                                on which nothing comes
//
// In the input modes the program's standard output is this one's; in
// nowait-out and duplex what it writes is passed on to this program's
// standard output. Any arguments after PROGRAM are its own.
#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

DWORD read_all(HANDLE from, char* buf, DWORD size) {
    DWORD total = 0, got = 0;
    while (total < size && ReadFile(from, buf + total, size - total, &got, nullptr) && got > 0)
        total += got;
    return total;
}

char data[1 << 20];

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const char* mode = argv[1];
    const bool duplex = std::strcmp(mode, "duplex") == 0;
    const bool out = std::strcmp(mode, "nowait-out") == 0 || duplex;
    const bool message = std::strcmp(mode, "message") == 0;
    char name[64];
    std::snprintf(name, sizeof name, "\\\\.\\pipe\\console_rt-%lu", GetCurrentProcessId());
    DWORD type = message ? PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE : PIPE_TYPE_BYTE;
    HANDLE server = CreateNamedPipeA(name,
                                     duplex ? PIPE_ACCESS_DUPLEX
                                     : out  ? PIPE_ACCESS_INBOUND
                                            : PIPE_ACCESS_OUTBOUND,
                                     type | PIPE_WAIT, 1, 4096, 4096, 0, nullptr);
    if (server == INVALID_HANDLE_VALUE) return 3;
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE client = CreateFileA(name,
                                duplex ? GENERIC_READ | GENERIC_WRITE
                                : out  ? GENERIC_WRITE
                                       : GENERIC_READ | FILE_WRITE_ATTRIBUTES,
                                0, &inherit, OPEN_EXISTING, 0, nullptr);
    if (client == INVALID_HANDLE_VALUE) return 4;
    const bool late = std::strcmp(mode, "late-in") == 0;
    DWORD client_mode = message ? PIPE_READMODE_MESSAGE | PIPE_WAIT
                        : late  ? PIPE_READMODE_BYTE | PIPE_WAIT
                                : PIPE_READMODE_BYTE | PIPE_NOWAIT;
    if (!duplex && !SetNamedPipeHandleState(client, &client_mode, nullptr, nullptr)) return 5;
    char command[1024] = "";
    for (int i = 2; i < argc; ++i) {
        const size_t at = std::strlen(command);
        std::snprintf(command + at, sizeof command - at, i == 2 ? "\"%s\"" : " %s", argv[i]);
    }

    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = out && !duplex ? GetStdHandle(STD_INPUT_HANDLE) : client;
    si.hStdOutput = out ? client : GetStdHandle(STD_OUTPUT_HANDLE);
    si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(argv[2], command, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi))
        return 6;
    CloseHandle(client);

    DWORD k;
    if (duplex) {
        // Only what the program wrote before it ended: nothing is written to it.
        WaitForSingleObject(pi.hProcess, INFINITE);
        DWORD n = 0;
        if (PeekNamedPipe(server, nullptr, 0, nullptr, &n, nullptr) && n > 0 &&
            ReadFile(server, data, n, &n, nullptr))
            WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), data, n, &k, nullptr);
    } else if (out) {
        Sleep(500);
        const DWORD n = read_all(server, data, sizeof data);
        WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), data, n, &k, nullptr);
    } else {
        const DWORD n = read_all(GetStdHandle(STD_INPUT_HANDLE), data, sizeof data);
        if (message) {
            WriteFile(server, data, n, &k, nullptr);
        } else {
            Sleep(late ? 1500 : 500);
            WriteFile(server, data, n / 2, &k, nullptr);
            Sleep(300);
            WriteFile(server, data + n / 2, n - n / 2, &k, nullptr);
        }
    }
    CloseHandle(server);
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    return static_cast<int>(code);
}
