// Writes reals: for every step-th exponent byte (the step is read), three
// significands, each with several decimals and in the floating form, one per
// line as "E b1 b2 b3 b4 b5 decimals text". The DOS build must write the same
// bytes as the host build.
#include "real6/real6.h"
#include "real6/real6_text.h"
#include "rt/frame.h"
#include "rt/short_string.h"
#include "rt/text_stream.h"

namespace {

constexpr int16_t decimals[] = {0, 1, 2, 7, 12, 20, 40, -1};
constexpr auto blank = " "_cp866;

} // namespace

int main() {
    rt_start();
    rt_stack_check(0);
    int32_t step = text_read_int(ConsoleIn);
    text_read_ln(ConsoleIn);
    rt_io_check();
    if (step < 1) step = 1;
    uint32_t seed = 20;
    for (int32_t e = 1; e <= 255; e += step) {
        for (int k = 0; k < 3; ++k) {
            Real6 x{};
            x.bytes[0] = static_cast<uint8_t>(e);
            for (int i = 1; i <= 5; ++i) {
                seed = seed * 1103515245u + 12345u;
                x.bytes[i] = static_cast<uint8_t>(seed >> 16);
            }
            if (k == 0) x.bytes[1] = x.bytes[2] = x.bytes[3] = x.bytes[4] = 0;
            for (int16_t d : decimals) {
                for (int i = 0; i < 6; ++i)
                    text_write_int(ConsoleOut, x.bytes[i], i == 0 ? 0 : 4);
                text_write_int(ConsoleOut, d, 4);
                text_write_str(ConsoleOut, blank, 0);
                text_write_real(ConsoleOut, x, 0, d);
                text_write_ln(ConsoleOut);
                rt_io_check();
            }
        }
    }
    rt_halt(0);
}
