// real_sum: reads two reals a and b, writes their sum and the square root of
// a, each with 4 decimals and in the shortest floating form. A console program
// of its own on console_rt's frame, text streams and six-byte reals.
//
// Build against an installed console_rt with CMake (see CMakeLists.txt here)
// or with pkg-config:
//
//   g++ -std=c++20 -O2 -g real_sum.cpp $(pkg-config --cflags --libs console_rt) -o real_sum
#include "real6/real6.h"
#include "real6/real6_text.h"
#include "rt/frame.h"
#include "rt/short_string.h"
#include "rt/text_stream.h"

constexpr auto prompt = "a b="_cp866;
constexpr auto sum_is = "a+b = "_cp866;
constexpr auto root_is = "sqrt(a) = "_cp866;
constexpr auto or_as = " = "_cp866;

Real6 a, b;

int main() {
    rt_start();
    rt_stack_check(0);

    text_write_str(ConsoleOut, prompt, 0);
    text_write_end(ConsoleOut);
    rt_io_check();

    a = text_read_real(ConsoleIn);
    b = text_read_real(ConsoleIn);
    text_read_ln(ConsoleIn);
    rt_io_check(); // check: read

    Real6 sum = real6_add_checked(a, b); // check: sum (205 on overflow)
    text_write_str(ConsoleOut, sum_is, 0);
    text_write_real(ConsoleOut, sum, 0, 4);
    text_write_str(ConsoleOut, or_as, 0);
    text_write_real(ConsoleOut, sum, 0, -1);
    text_write_ln(ConsoleOut);
    rt_io_check();

    Real6 root = real6_sqrt(a); // check: root (207 when a < 0)
    text_write_str(ConsoleOut, root_is, 0);
    text_write_real(ConsoleOut, root, 12, 4);
    text_write_ln(ConsoleOut);
    rt_io_check();

    rt_halt(0);
}
