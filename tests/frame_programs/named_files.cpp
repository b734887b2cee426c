// Streams bound to file names over the real platform layer: creates the file
// named by the first line of input, appends to it past a Ctrl-Z, reads it back
// and writes what it read. A missing file fails the open with its code.
#include "rt/frame.h"
#include "rt/text_stream.h"

TextStream f;
uint8_t name[81];
uint8_t token[64];

int main() {
    rt_start();
    rt_stack_check(0);
    name[0] = static_cast<uint8_t>(text_read_token(ConsoleIn, name + 1, 79));
    text_read_ln(ConsoleIn);
    rt_io_check();

    static const uint8_t first[] = {4, 'o', 'n', 'e', 0x1A};
    text_bind(f, name);
    text_open_write(f);
    text_write_str(f, first, 0);
    text_close(f);
    rt_io_check();

    static const uint8_t second[] = {3, 't', 'w', 'o'};
    text_open_append(f);
    text_write_str(f, second, 0);
    text_write_ln(f);
    text_close(f);
    rt_io_check();

    text_open_read(f);
    token[0] = static_cast<uint8_t>(text_read_token(f, token + 1, 62));
    text_close(f);
    rt_io_check();
    text_write_str(ConsoleOut, token, 0);
    text_write_ln(ConsoleOut);
    rt_io_check();

    static const uint8_t missing[] = {12,  '/', 'n', 'o', '/', 's', 'u',
                                      'c', 'h', '/', 'f', 'i', 'l'};
    text_bind(f, missing);
    text_open_read(f);
    rt_io_check();
    rt_halt(0);
}
