// Plain input and output for the DOS test programs, straight on the handles,
// and a look at memory and the interrupt vectors.
#pragma once

#include <cstdint>

#include "dos/dos.h"
#include "dos/int21/layer.h"

// Standard input, all of it up to `capacity` bytes; the number of bytes read.
inline uint16_t read_input(uint8_t* buf, uint16_t capacity) {
    uint16_t len = 0;
    for (uint16_t got = 1; got != 0 && len < capacity;) {
        if (dos_read(0, buf + len, static_cast<uint16_t>(capacity - len), got) != 0) break;
        len = static_cast<uint16_t>(len + got);
    }
    return len;
}

inline void put(const void* p, uint16_t n) {
    uint16_t written;
    dos_write(1, static_cast<const uint8_t*>(p), n, written);
}

inline void put_text(const char* s) {
    uint16_t n = 0;
    while (s[n] != 0)
        ++n;
    put(s, n);
}

// Four capital hexadecimal digits.
inline void put_hex4(uint16_t v) {
    char text[5] = {};
    for (int i = 3; i >= 0; --i, v = static_cast<uint16_t>(v >> 4))
        text[i] = "0123456789ABCDEF"[v & 0xF];
    put_text(text);
}

// Decimal digits without leading zeros.
inline void put_dec(uint16_t v) {
    char text[6] = {};
    int i = 5;
    do {
        text[--i] = static_cast<char>('0' + v % 10);
        v = static_cast<uint16_t>(v / 10);
    } while (v != 0);
    put_text(text + i);
}

// A byte anywhere in memory, as segment:offset.
inline uint8_t peek(uint16_t segment, uint16_t offset) {
    uint8_t v;
    asm volatile("pushw %%es\n\tmovw %[seg], %%es\n\tmovb %%es:(%[off]), %[v]\n\tpopw %%es"
                 : [v] "=&q"(v)
                 : [seg] "r"(segment), [off] "b"(offset)
                 : "memory");
    return v;
}

inline void poke(uint16_t segment, uint16_t offset, uint8_t v) {
    asm volatile("pushw %%es\n\tmovw %[seg], %%es\n\tmovb %[v], %%es:(%[off])\n\tpopw %%es"
                 :
                 : [seg] "r"(segment), [off] "b"(offset), [v] "q"(v)
                 : "memory");
}

// The vectors of INT 0, 23h, 24h and 3Fh, each as " SSSS:OOOO".
inline void put_vectors() {
    static constexpr uint8_t numbers[] = {0x00, 0x23, 0x24, 0x3F};
    for (uint8_t n : numbers) {
        const dos_int21::FarPointer v = dos_int21::get_vector(n);
        put_text(" ");
        put_hex4(v.segment);
        put_text(":");
        put_hex4(v.offset);
    }
}
