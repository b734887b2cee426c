// A program of one's own doing what the three programs never do; the first
// argument says what, and the run then ends with rt_halt(0):
//   stdio        a line through C stdio, then one through ConsoleOut
//   close        a line through ConsoleOut, which it then closes itself
//   fork         runs "cat /proc/self/status" with fork and exec
//   system CMD   runs CMD with system()
//   open NAME A  opens NAME through the platform layer with access A (0 read,
//                1 write); ends with the open's code instead
//   swap HOW F   a line through ConsoleOut; then the program's own file F on
//                descriptor 100 (HOW "100") or 1 ("1"), or descriptors 3 and
//                up closed ("close"); then another line
//   long         statements of 30,000 bytes through a buffer of that size,
//                without end: each goes out in one write, also to a terminal
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "dos/dos.h"
#include "rt/frame.h"
#include "rt/text_stream.h"

// The C library's, declared here: clang does not compile <cstdlib> without
// floating-point registers, which programs of this project are built without.
extern "C" int system(const char* command);

namespace {

constexpr uint8_t console_line[] = {12, 'f', 'r', 'o', 'm', ' ', 'c', 'o', 'n', 's', 'o', 'l', 'e'};

uint8_t big_buffer[30000];
uint8_t dots[251];

bool is(const char* a, const char* b) {
    return std::strcmp(a, b) == 0;
}

} // namespace

int main(int argc, char** argv) {
    rt_start();
    rt_stack_check(0);
    const char* what = argc > 1 ? argv[1] : "";
    if (is(what, "stdio")) {
        std::printf("from stdio\n");
        text_write_str(ConsoleOut, console_line, 0);
        text_write_ln(ConsoleOut);
        rt_io_check();
    } else if (is(what, "close")) {
        text_write_str(ConsoleOut, console_line, 0);
        text_write_ln(ConsoleOut);
        rt_io_check();
        text_close(ConsoleOut);
        rt_io_check();
    } else if (is(what, "fork")) {
        pid_t child = fork();
        if (child == 0) {
            execl("/bin/cat", "cat", "/proc/self/status", static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        if (child > 0) waitpid(child, &status, 0);
    } else if (is(what, "system") && argc > 2) {
        system(argv[2]);
    } else if (is(what, "open") && argc > 3) {
        DosHandle h = 0;
        rt_halt(dos_open(argv[2], static_cast<uint8_t>(argv[3][0] - '0'), h));
    } else if (is(what, "swap") && argc > 3) {
        text_write_str(ConsoleOut, console_line, 0);
        text_write_ln(ConsoleOut);
        rt_io_check();
        if (is(argv[2], "close")) {
            for (int fd = 3; fd < 1024; ++fd)
                close(fd);
        } else {
            int fd = open(argv[3], O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(fd, is(argv[2], "1") ? 1 : 100);
            close(fd);
        }
        text_write_str(ConsoleOut, console_line, 0);
        text_write_ln(ConsoleOut);
        rt_io_check();
    } else if (is(what, "long")) {
        text_set_buffer(ConsoleOut, big_buffer, sizeof big_buffer);
        dots[0] = 250;
        std::memset(dots + 1, '.', 250);
        for (;;) {
            for (int i = 0; i < 120; ++i)
                text_write_str(ConsoleOut, dots, 0);
            text_write_end(ConsoleOut);
            rt_io_check();
        }
    }
    rt_halt(0);
}
