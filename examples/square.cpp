// square: reads an integer n, writes n*n and says whether the square root of n
// is below 10. A console program of its own on console_rt's frame, text
// streams and six-byte reals.
//
// Build against an installed console_rt with CMake (see CMakeLists.txt here)
// or with pkg-config:
//
//   g++ -std=c++20 -O2 -g square.cpp $(pkg-config --cflags --libs console_rt) -o square
#include <cstdint>

#include "real6/real6.h"
#include "rt/frame.h"
#include "rt/short_string.h"
#include "rt/text_stream.h"

constexpr auto prompt = "n="_cp866;
constexpr auto square_is = "n*n = "_cp866;
constexpr auto below_ten = "root of n < 10"_cp866;
constexpr auto ten_or_more = "root of n >= 10"_cp866;

int16_t n;

int main() {
    rt_start();
    rt_stack_check(0);

    text_write_str(ConsoleOut, prompt, 0);
    text_write_end(ConsoleOut);
    rt_io_check();

    n = static_cast<int16_t>(text_read_int(ConsoleIn));
    text_read_ln(ConsoleIn);
    rt_io_check(); // check: read

    text_write_str(ConsoleOut, square_is, 0);
    text_write_int(ConsoleOut, int32_t{n} * n, 0);
    text_write_ln(ConsoleOut);
    rt_io_check();

    Real6 root = real6_sqrt(real6_from_int(n)); // check: root (207 when n < 0)
    bool below = real6_compare(root, real6_from_int(10)) == Real6Order::less;
    text_write_str(ConsoleOut, below ? below_ten.pstr() : ten_or_more.pstr(), 0);
    text_write_ln(ConsoleOut);
    rt_io_check();

    rt_halt(0);
}
