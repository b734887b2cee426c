// Writes a line through a stream bound to the name CON, opened for writing.
#include "rt/frame.h"
#include "rt/text_stream.h"

TextStream con;

int main() {
    rt_start();
    static const uint8_t name[] = {3, 'C', 'O', 'N'};
    static const uint8_t text[] = {6, 0x8F, 0xE0, 0xAE, 0xE8, 0xAB, 0xAE}; // "Прошло"
    text_bind(con, name);
    text_open_write(con);
    text_write_str(con, text, 0);
    text_write_ln(con);
    text_close(con);
    rt_io_check();
    rt_halt(0);
}
