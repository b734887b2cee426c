// A program of one's own over the library: one stream operation on a named
// file (or, with the name "-", on a standard handle), each statement checked,
// so that a failure ends the run with its code.
//
//   stream_files append NAME     appends the line APPENDED
//   stream_files write NAME      writes the line WRITTEN (creates or truncates)
//   stream_files numbers NAME    reads three numbers, one a line, and writes them
//   stream_files fill N          writes N bytes "x" to standard output
//   stream_files seek H          writes dos_seek's code and the end of handle H
#include <cstring>

#include "dos/dos.h"
#include "rt/frame.h"
#include "rt/text_stream.h"

namespace {

TextStream f;
uint8_t name[256];
uint8_t token[64];

// The strict build has no <cstdlib>: a decimal argument by hand.
uint32_t number(const char* s) {
    uint32_t n = 0;
    while (*s >= '0' && *s <= '9')
        n = n * 10 + static_cast<uint32_t>(*s++ - '0');
    return n;
}

void bind(const char* given) {
    const std::size_t n = std::strcmp(given, "-") == 0 ? 0 : std::strlen(given);
    name[0] = static_cast<uint8_t>(n < 255 ? n : 255);
    std::memcpy(name + 1, given, name[0]);
    text_bind(f, name);
}

void line_to(TextStream& out, const char* text) {
    token[0] = static_cast<uint8_t>(std::strlen(text));
    std::memcpy(token + 1, text, token[0]);
    text_write_str(out, token, 0);
    text_write_ln(out);
    rt_io_check();
}

} // namespace

int main(int argc, char** argv) {
    rt_start();
    rt_stack_check(0);
    if (argc != 3) rt_halt(2);
    const char* op = argv[1];
    if (std::strcmp(op, "fill") == 0) {
        static const uint8_t x[] = {1, 'x'};
        for (uint32_t n = number(argv[2]); n > 0; --n)
            text_write_str(ConsoleOut, x, 0);
        text_write_end(ConsoleOut);
        rt_io_check();
        rt_halt(0);
    }
    if (std::strcmp(op, "seek") == 0) {
        uint64_t end = 0;
        const auto h = static_cast<DosHandle>(number(argv[2]));
        text_write_int(ConsoleOut, dos_seek(h, 0, dos_seek_end, end), 0);
        uint8_t digits[24];
        uint8_t n = 0;
        do
            digits[sizeof digits - 1 - n++] = static_cast<uint8_t>('0' + end % 10);
        while ((end /= 10) != 0);
        digits[sizeof digits - 1 - n] = n;
        text_write_str(ConsoleOut, digits + sizeof digits - 1 - n, int16_t(n + 1)); // a blank first
        text_write_ln(ConsoleOut);
        rt_io_check();
        rt_halt(0);
    }
    bind(argv[2]);
    if (std::strcmp(op, "append") == 0 || std::strcmp(op, "write") == 0) {
        const bool append = op[0] == 'a';
        if (append)
            text_open_append(f);
        else
            text_open_write(f);
        rt_io_check();
        line_to(f, append ? "APPENDED" : "WRITTEN");
        text_close(f);
        rt_io_check();
    } else if (std::strcmp(op, "numbers") == 0) {
        text_open_read(f);
        rt_io_check();
        for (int i = 0; i < 3; ++i) {
            int32_t v = text_read_int(f);
            text_read_ln(f);
            rt_io_check();
            text_write_int(ConsoleOut, v, 0);
            text_write_ln(ConsoleOut);
            rt_io_check();
        }
        text_close(f);
        rt_io_check();
    } else {
        rt_halt(2);
    }
    rt_halt(0);
}
