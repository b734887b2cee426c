// elapsed: asks for a number of seconds and says how many whole hours and how
// many whole minutes it holds, each counted from all the seconds.
#include <cstdint>

#include "rt/frame.h"
#include "rt/short_string.h"
#include "rt/text_stream.h"

constexpr auto prompt = cp866<23>("Введите число секунд k=");
constexpr auto passed = cp866<7>("Прошло ");
constexpr auto hours_and = cp866<9>(" часов и ");
constexpr auto minutes_word = cp866<6>(" минут");

int16_t k;
int16_t hours;
int16_t minutes;

int main() {
    rt_start();
    rt_stack_check(0);

    text_write_str(ConsoleOut, prompt, 0);
    text_write_end(ConsoleOut);
    rt_io_check();

    k = static_cast<int16_t>(text_read_int(ConsoleIn));
    text_read_ln(ConsoleIn);
    rt_io_check();

    // Both quotients truncate toward zero and always fit 16 bits.
    hours = static_cast<int16_t>(k / 3600);
    minutes = static_cast<int16_t>(k / 60);

    text_write_ln(ConsoleOut);
    rt_io_check();

    text_write_str(ConsoleOut, passed, 0);
    text_write_int(ConsoleOut, hours, 0);
    text_write_str(ConsoleOut, hours_and, 0);
    text_write_int(ConsoleOut, minutes, 0);
    text_write_str(ConsoleOut, minutes_word, 0);
    text_write_ln(ConsoleOut);
    rt_io_check();

    text_read_ln(ConsoleIn);
    rt_io_check();

    rt_halt(0);
}
