// Tells standard error that it runs, reads a word, and ends by the word:
// "return" returns from main, "exit" calls exit(3), "_exit" _exit(4),
// "abort" abort(), "throw" throws an exception that nothing catches,
// "terminate" calls std::terminate(); anything else halts with 0. Its
// standard output is the console that the test looks at.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <exception>

#include "dos/dos.h"
#include "rt/frame.h"
#include "rt/text_stream.h"

uint8_t word[16];

int main() {
    rt_start();
    static const uint8_t ready[] = {'r', 'e', 'a', 'd', 'y', '\r', '\n'};
    uint16_t written = 0;
    dos_write(2, ready, sizeof ready, written);
    word[0] = static_cast<uint8_t>(text_read_token(ConsoleIn, word + 1, 15));
    word[word[0] + 1] = 0;
    const char* said = reinterpret_cast<const char*>(word + 1);
    if (std::strcmp(said, "return") == 0) return 0;
    if (std::strcmp(said, "exit") == 0) std::exit(3);
    if (std::strcmp(said, "_exit") == 0) _exit(4);
    if (std::strcmp(said, "abort") == 0) std::abort();
    if (std::strcmp(said, "throw") == 0) throw word[0];
    if (std::strcmp(said, "terminate") == 0) std::terminate();
    rt_halt(0);
}
