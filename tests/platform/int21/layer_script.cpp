// The script of platform layer calls (tests/layer/layer_script.cpp) as a .COM
// program over the INT 21h layer. A batch file in DOSBox can redirect only
// standard output, so the result lines, which the script writes to standard
// error, are kept here and written after the script's own output on
// standard output, behind a line "results".
#include <cstdarg>
#include <cstdint>
#include <cstdio>

#include "dos/dos.h"

namespace {

char results[6144];
uint16_t results_len;

void keep(char c) {
    if (results_len < sizeof results) results[results_len++] = c;
}

// v in base 10 or 16, at least `width` digits wide, padded with `pad`.
void keep_number(uint64_t v, unsigned base, int width, char pad) {
    char digits[20];
    int n = 0;
    do {
        digits[n++] = "0123456789abcdef"[v % base];
        v /= base;
    } while (v != 0);
    for (; width > n; --width)
        keep(pad);
    while (n > 0)
        keep(digits[--n]);
}

} // namespace

// What the script asks of the C library: %s, %d, %u and %x, with a width,
// a 0 flag and l or ll.
extern "C" {
FILE* stderr = nullptr;

int fputc(int c, FILE*) {
    keep(static_cast<char>(c));
    return c;
}

int fprintf(FILE*, const char* format, ...) {
    va_list args;
    va_start(args, format);
    for (const char* p = format; *p != 0; ++p) {
        if (*p != '%') {
            keep(*p);
            continue;
        }
        const char pad = *++p == '0' ? '0' : ' ';
        int width = 0;
        for (; *p >= '0' && *p <= '9'; ++p)
            width = width * 10 + (*p - '0');
        int longs = 0;
        for (; *p == 'l'; ++p)
            ++longs;
        if (*p == 's') {
            for (const char* s = va_arg(args, const char*); *s != 0; ++s)
                keep(*s);
            continue;
        }
        uint64_t magnitude;
        if (*p == 'd') {
            const int64_t v = longs == 2   ? va_arg(args, long long)
                              : longs == 1 ? va_arg(args, long)
                                           : va_arg(args, int);
            if (v < 0) keep('-');
            magnitude = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
        } else {
            magnitude = longs == 2   ? va_arg(args, unsigned long long)
                        : longs == 1 ? va_arg(args, unsigned long)
                                     : va_arg(args, unsigned);
        }
        keep_number(magnitude, *p == 'x' ? 16 : 10, width, pad);
    }
    va_end(args);
    return 0;
}
}

#define main layer_script_main
#include "tests/layer/layer_script.cpp"
#undef main

int main() {
    uint16_t written;
    // The longest write must stay inside the segment.
    if (reinterpret_cast<uintptr_t>(buf) + 60000 > 0x10000) {
        static constexpr char too_high[] = "the script's buffer lies too high\r\n";
        dos_write(1, reinterpret_cast<const uint8_t*>(too_high), sizeof too_high - 1, written);
        return 1;
    }
    layer_script_main();
    static constexpr char marker[] = "\r\nresults\r\n";
    dos_write(1, reinterpret_cast<const uint8_t*>(marker), sizeof marker - 1, written);
    dos_write(1, reinterpret_cast<const uint8_t*>(results), results_len, written);
    return 0;
}
