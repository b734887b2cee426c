// Writes a line through a stream bound to the name CON, opened for writing,
// or for appending when it reads the word "append".
#include "rt/frame.h"
#include "rt/text_stream.h"

TextStream con;
uint8_t word[16];

int main() {
    rt_start();
    static const uint8_t name[] = {3, 'C', 'O', 'N'};
    static const uint8_t text[] = {6, 0x8F, 0xE0, 0xAE, 0xE8, 0xAB, 0xAE}; // "Прошло"
    word[0] = static_cast<uint8_t>(text_read_token(ConsoleIn, word + 1, 15));
    text_bind(con, name);
    if (word[0] == 6 && word[1] == 'a')
        text_open_append(con);
    else
        text_open_write(con);
    text_write_str(con, text, 0);
    text_write_ln(con);
    text_close(con);
    rt_io_check();
    rt_halt(0);
}
