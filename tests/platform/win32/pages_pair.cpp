// Runs a program twice at once on this console, as cmd.exe starts the two
// sides of a pipeline, and ends them in a given order; shows the console's
// code pages before and after:
//
//   pages_pair PROGRAM first|second
//
// The program (pages_child) writes a line to standard error once it runs,
// and ends when it has read a word from standard input. "first": the one
// started first ends first. Output: "before I O", "after I O".
#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

void show(const char* when) {
    std::printf("%s %u %u\n", when, GetConsoleCP(), GetConsoleOutputCP());
    std::fflush(stdout);
}

struct Child {
    HANDLE process, input;
};

bool start(const char* program, Child& c) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE in_read, in_write, err_read, err_write;
    if (!CreatePipe(&in_read, &in_write, &inherit, 0) ||
        !CreatePipe(&err_read, &err_write, &inherit, 0))
        return false;
    SetHandleInformation(in_write, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(err_read, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = in_read;
    si.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    si.hStdError = err_write;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(program, nullptr, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi))
        return false;
    CloseHandle(in_read);
    CloseHandle(err_write);
    char ready[8];
    DWORD got = 0;
    // It runs, its code pages taken over, once it has written its line.
    if (!ReadFile(err_read, ready, sizeof ready, &got, nullptr) || got == 0) return false;
    c = {pi.hProcess, in_write};
    return true;
}

bool end(Child& c) {
    DWORD k;
    WriteFile(c.input, "halt\r\n", 6, &k, nullptr);
    CloseHandle(c.input);
    return WaitForSingleObject(c.process, 10000) == WAIT_OBJECT_0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    SetConsoleCP(437);
    SetConsoleOutputCP(437);
    show("before");
    Child a, b;
    if (!start(argv[1], a) || !start(argv[1], b)) return 3;
    const bool first = std::strcmp(argv[2], "first") == 0;
    if (!end(first ? a : b) || !end(first ? b : a)) return 4;
    show("after");
    return 0;
}
