// The smallest program that makes the system calls of a whole elapsed run with
// redirected files: the prompt written, the input read, the answer written, the
// exit. The yardstick for start-up and a whole run.
#include <unistd.h>

int main() {
    static const char prompt[] = "k=";
    static const char answer[] = "\r\n1 61\r\n";
    char in[128];
    (void)!write(1, prompt, sizeof prompt - 1);
    (void)!read(0, in, sizeof in);
    (void)!write(1, answer, sizeof answer - 1);
    _exit(0);
}
