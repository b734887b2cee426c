// Writes the exit code of the program that ended last (INT 21h function 4Dh)
// as three digits, then the state that every program must leave as it found
// it: the vectors of INT 0, 23h, 24h and 3Fh, and DOS's chain of memory
// control blocks, as
//   NNN vectors SSSS:OOOO SSSS:OOOO SSSS:OOOO SSSS:OOOO chain COUNT HASH
// ("chain broken at SSSS" where a block's mark is neither M nor Z) and CR LF.
// It then ends with a code no program under test uses, so that a case whose
// program never ran shows that code.
#include <cstdint>

#include "tests/platform/int21/test_io.h"

namespace {

uint16_t peek_word(uint16_t segment, uint16_t offset) {
    return static_cast<uint16_t>(peek(segment, offset) | peek(segment, uint16_t(offset + 1)) << 8);
}

// The chain from its first block (the word before the list of lists, 52h)
// to the block marked Z: the number of blocks and a hash of each block's
// segment, owner and size.
void show_chain() {
    uint16_t list_segment;
    uint16_t list_offset;
    asm volatile("pushw %%es\n\tint $0x21\n\tmovw %%es, %[seg]\n\tpopw %%es"
                 : [seg] "=r"(list_segment), "=b"(list_offset)
                 : "a"(uint16_t{0x5200})
                 : "memory");
    uint16_t block = peek_word(list_segment, static_cast<uint16_t>(list_offset - 2));
    uint16_t hash = 0;
    for (uint16_t count = 1; count < 1000; ++count) {
        const uint16_t mark = peek_word(block, 0) & 0xFF;
        const uint16_t owner = peek_word(block, 1);
        const uint16_t size = peek_word(block, 3);
        if (mark != 'M' && mark != 'Z') break;
        hash = static_cast<uint16_t>(((hash * 31 + block) * 31 + owner) * 31 + size);
        if (mark == 'Z') {
            put_text(" chain ");
            put_dec(count);
            put_text(" ");
            put_hex4(hash);
            return;
        }
        block = static_cast<uint16_t>(block + size + 1);
    }
    put_text(" chain broken at ");
    put_hex4(block);
}

} // namespace

int main() {
    uint16_t ax = 0x4D00;
    asm volatile("int $0x21" : "+a"(ax) : : "cc", "memory");
    const uint8_t code = static_cast<uint8_t>(ax);
    const uint8_t text[3] = {static_cast<uint8_t>('0' + code / 100),
                             static_cast<uint8_t>('0' + code / 10 % 10),
                             static_cast<uint8_t>('0' + code % 10)};
    put(text, 3);
    put_text(" vectors");
    put_vectors();
    show_chain();
    put_text("\r\n");
    return 123;
}
