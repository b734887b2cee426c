// Plain input and output for the DOS test programs, straight on the handles.
#pragma once

#include <cstdint>

#include "dos/dos.h"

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
