// A program of one's own that writes with C stdio as well: text that waits in
// stdio's buffer (no line end), then a line through ConsoleOut, then the end
// of the run. What stdio held goes out last, when the process ends.
#include <cstdio>

#include "rt/frame.h"
#include "rt/short_string.h"
#include "rt/text_stream.h"

constexpr auto console_line = cp866<12>("from console");

int main() {
    rt_start();
    std::fputs("from stdio", stdout);
    text_write_str(ConsoleOut, console_line, 0);
    text_write_ln(ConsoleOut);
    rt_io_check();
    rt_halt(0);
}
