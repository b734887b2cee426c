// Tells standard error that it runs, reads a word, and ends by the word:
// "return" returns from main, "exit" calls exit(3), anything else halts with
// 0. Its standard output is the console that the test looks at.
#include <cstdlib>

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
    if (word[0] == 6 && word[1] == 'r') return 0;
    if (word[0] == 4 && word[1] == 'e') std::exit(3);
    rt_halt(0);
}
