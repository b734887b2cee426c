// Writes the exit code of the program that ended last (INT 21h function 4Dh)
// as three digits and CR LF, then ends with a code no program under test
// uses, so that a case whose program never ran shows that code.
#include <cstdint>

#include "tests/dos/test_io.h"

int main() {
    uint16_t ax = 0x4D00;
    asm volatile("int $0x21" : "+a"(ax) : : "cc", "memory");
    const uint8_t code = static_cast<uint8_t>(ax);
    const uint8_t text[5] = {static_cast<uint8_t>('0' + code / 100),
                             static_cast<uint8_t>('0' + code / 10 % 10),
                             static_cast<uint8_t>('0' + code % 10), '\r', '\n'};
    put(text, 5);
    return 123;
}
