// scholarship: asks for a student's average mark and says which scholarship
// the student gets: increased from 4.5, ordinary from 4.0, none below.
#include "real6/real6.h"
#include "real6/real6_text.h"
#include "rt/frame.h"
#include "rt/short_string.h"
#include "rt/text_stream.h"

constexpr auto prompt = cp866<32>("Введите средний балл студента S=");
constexpr auto increased = cp866<32>("Стипендия студента - повышенная!");
constexpr auto ordinary = cp866<33>("Стипендия студента - обыкновенная");
constexpr auto none = cp866<30>("Стипендия студента - нулевая:(");

constexpr Real6 four_and_a_half = real6_div(real6_from_int(9), real6_from_int(2)).value;
constexpr Real6 four = real6_from_int(4);
static_assert(four_and_a_half == Real6{{0x83, 0, 0, 0, 0, 0x10}});

Real6 S;

int main() {
    rt_start();
    rt_stack_check(0);

    text_write_str(ConsoleOut, prompt, 0);
    text_write_end(ConsoleOut);
    rt_io_check();

    S = text_read_real(ConsoleIn);
    text_read_ln(ConsoleIn);
    rt_io_check();

    text_write_ln(ConsoleOut);
    rt_io_check();

    // Each threshold belongs to the class above it. Each answer is a statement
    // of its own, with its own check.
    if (real6_compare(S, four_and_a_half) != Real6Order::less) {
        text_write_str(ConsoleOut, increased, 0);
        text_write_ln(ConsoleOut);
        rt_io_check();
    } else if (real6_compare(S, four) != Real6Order::less) {
        text_write_str(ConsoleOut, ordinary, 0);
        text_write_ln(ConsoleOut);
        rt_io_check();
    } else {
        text_write_str(ConsoleOut, none, 0);
        text_write_ln(ConsoleOut);
        rt_io_check();
    }

    text_read_ln(ConsoleIn);
    rt_io_check();

    rt_halt(0);
}
