// circle: asks for two points with integer coordinates and says whether they
// lie on one circle centred at the origin.
#include <cstdint>

#include "real6/real6.h"
#include "rt/frame.h"
#include "rt/short_string.h"
#include "rt/text_stream.h"

constexpr auto first_heading = cp866<32>("Введите координаты первой точки:");
constexpr auto second_heading = cp866<32>("Введите координаты второй точки:");
constexpr auto x1_prompt = cp866<3>("x1=");
constexpr auto y1_prompt = cp866<3>("y1=");
constexpr auto x2_prompt = cp866<3>("x2=");
constexpr auto y2_prompt = cp866<3>("y2=");
constexpr auto on_one_circle = cp866<31>("Точки лежат на одной окружности");
constexpr auto not_on_one_circle = cp866<34>("Точки не лежат на одной окружности");

int16_t x1;
int16_t y1;
int16_t x2;
int16_t y2;

// x * x + y * y in 16-bit two's complement: every product and the sum keep
// their low 16 bits, with no overflow test.
static int16_t sum_of_squares(int16_t x, int16_t y) {
    uint16_t ux = static_cast<uint16_t>(x);
    uint16_t uy = static_cast<uint16_t>(y);
    uint16_t s = static_cast<uint16_t>(uint32_t{ux} * ux + uint32_t{uy} * uy);
    return static_cast<int16_t>(s);
}

int main() {
    rt_start();
    rt_stack_check(0);

    text_write_str(ConsoleOut, first_heading, 0);
    text_write_ln(ConsoleOut);
    rt_io_check();

    text_write_str(ConsoleOut, x1_prompt, 0);
    text_write_end(ConsoleOut);
    rt_io_check();
    x1 = static_cast<int16_t>(text_read_int(ConsoleIn));
    text_read_ln(ConsoleIn);
    rt_io_check();

    text_write_str(ConsoleOut, y1_prompt, 0);
    text_write_end(ConsoleOut);
    rt_io_check();
    y1 = static_cast<int16_t>(text_read_int(ConsoleIn));
    text_read_ln(ConsoleIn);
    rt_io_check();

    text_write_str(ConsoleOut, second_heading, 0);
    text_write_ln(ConsoleOut);
    rt_io_check();

    text_write_str(ConsoleOut, x2_prompt, 0);
    text_write_end(ConsoleOut);
    rt_io_check();
    x2 = static_cast<int16_t>(text_read_int(ConsoleIn));
    text_read_ln(ConsoleIn);
    rt_io_check();

    text_write_str(ConsoleOut, y2_prompt, 0);
    text_write_end(ConsoleOut);
    rt_io_check();
    y2 = static_cast<int16_t>(text_read_int(ConsoleIn));
    text_read_ln(ConsoleIn);
    rt_io_check();

    text_write_ln(ConsoleOut);
    rt_io_check();

    // The second point's root comes first: a negative sum fails there.
    Real6 r2 = real6_sqrt(real6_from_int(sum_of_squares(x2, y2)));
    Real6 r1 = real6_sqrt(real6_from_int(sum_of_squares(x1, y1)));
    if (real6_compare(r1, r2) == Real6Order::equal)
        text_write_str(ConsoleOut, on_one_circle, 0);
    else
        text_write_str(ConsoleOut, not_on_one_circle, 0);
    text_write_ln(ConsoleOut);
    rt_io_check();

    text_read_ln(ConsoleIn);
    rt_io_check();

    rt_halt(0);
}
