// Runs a program on this console with its standard input from a file, and
// shows the console's code pages before and after it runs, and its exit
// code:
//
//   console_pages PROGRAM INPUT-FILE [write-only | nul]
//
// With write-only, the program's standard output is the console opened for
// writing alone (as CreateFile("CONOUT$", GENERIC_WRITE) gives it); with
// nul, it is NUL, and no standard handle of the program's is the console
// but standard error.
// Output lines: "before I O", then the program's, then "after I O" and
// "exit N" (I and O the input and output code pages).
#include <windows.h>

#include <cstdio>

namespace {

void show(const char* when) {
    std::printf("%s %u %u\n", when, GetConsoleCP(), GetConsoleOutputCP());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) return 2;
    SetConsoleCP(437);
    SetConsoleOutputCP(437);
    show("before");

    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE input =
        CreateFileA(argv[2], GENERIC_READ, FILE_SHARE_READ, &inherit, OPEN_EXISTING, 0, nullptr);
    if (input == INVALID_HANDLE_VALUE) return 3;
    STARTUPINFOA start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = input;
    start.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    if (argc == 4)
        start.hStdOutput =
            CreateFileA(argv[3][0] == 'n' ? "NUL" : "CONOUT$", GENERIC_WRITE,
                        FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
    start.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION child{};
    if (!CreateProcessA(argv[1], nullptr, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &start,
                        &child))
        return 4;
    WaitForSingleObject(child.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(child.hProcess, &code);
    show("after");
    std::printf("exit %lu\n", code);
    return 0;
}
