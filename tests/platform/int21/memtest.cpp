// The start-up's zeroing and the memory helpers, by the first byte of input:
//   f  start the run (the layer saves the system's vectors and installs its
//      own), then fill this program's uninitialised data and its stack, up
//      to just below the stack pointer, with AAh, and exit: the vectors must
//      still be put back, and the next program loads over the AAh bytes
//   p  show the size of the memory block DOS gave this program, in
//      paragraphs (hexadecimal)
//   z  say whether this program's uninitialised data is all zero
//   m  run memcpy, memmove and memset on the moves that follow (below)
#include <cstddef>
#include <cstdint>

#include "dos/int21/layer.h"
#include "rt/frame.h"
#include "tests/platform/int21/test_io.h"

extern "C" {
void* memcpy(void* dst, const void* src, size_t n);
void* memmove(void* dst, const void* src, size_t n);
void* memset(void* dst, int value, size_t n);
}

extern "C" char __bss_start[];
extern "C" char __bss_end[];
extern "C" char __stack_bottom[];

namespace {

// Larger than the data and stack of ERRLVL, which runs between two cases and
// zeroes its own.
[[gnu::used]] uint8_t uninitialised[24576];
volatile size_t size_cell;

void fill_above_image() {
    uint8_t* p = reinterpret_cast<uint8_t*>(__bss_start);
    uint8_t* below_sp = reinterpret_cast<uint8_t*>(__builtin_frame_address(0)) - 256;
    while (p < below_sp)
        *p++ = 0xAA;
}

bool all_zero(const char* from, const char* to) {
    for (const char* p = from; p < to; ++p)
        if (*p != 0) return false;
    return true;
}

uint8_t input[512];
uint16_t input_len;

// The next decimal number from `at`, or -1 at the end of the input.
int next_number(uint16_t& at) {
    while (at < input_len && (input[at] < '0' || input[at] > '9'))
        ++at;
    if (at == input_len) return -1;
    int v = 0;
    for (; at < input_len && input[at] >= '0' && input[at] <= '9'; ++at)
        v = v * 10 + (input[at] - '0');
    return v;
}

// Moves read as lines "kind to from n" (kind 0 memcpy, 1 memmove, 2 memset
// with the value `from`), each on a fresh buffer of 32 letters; the buffer
// afterwards, one line each.
void moves() {
    input_len = read_input(input, sizeof input);
    uint16_t at = 0;
    for (int kind, to, from, n; (kind = next_number(at)) >= 0 && (to = next_number(at)) >= 0 &&
                                (from = next_number(at)) >= 0 && (n = next_number(at)) >= 0;) {
        uint8_t buf[34];
        for (int i = 0; i < 32; ++i)
            buf[i] = static_cast<uint8_t>('A' + i % 26);
        buf[32] = '\r';
        buf[33] = '\n';
        size_cell = static_cast<size_t>(n);
        if (kind == 0) memcpy(buf + to, buf + from, size_cell);
        if (kind == 1) memmove(buf + to, buf + from, size_cell);
        if (kind == 2) memset(buf + to, from, size_cell);
        put(buf, 34);
    }
}

} // namespace

int main() {
    uint8_t mode = 0;
    uint16_t got;
    dos_read(0, &mode, 1, got);
    if (mode == 'f') {
        rt_start();
        fill_above_image();
        dos_exit(0);
    }
    if (mode == 'p') {
        // The word at offset 2 of the program segment prefix: the first
        // paragraph beyond the block.
        uint16_t end;
        asm volatile("movw 2, %0" : "=r"(end));
        put_text("block ");
        put_hex4(static_cast<uint16_t>(end - dos_int21::code_segment()));
        put_text("\r\n");
    }
    if (mode == 'z') {
        // The data of this program and the lowest part of its stack, which
        // nothing has used yet.
        const bool zero = all_zero(__bss_start, __stack_bottom + 1024);
        put_text(zero ? "zero\r\n" : "not zero\r\n");
    }
    if (mode == 'm') moves();
    return 0;
}
