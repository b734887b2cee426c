// The writer of reals on random input. Input: 6 bytes, a Real6 as it is
// stored; then 2 bytes of width and 2 of decimals, little-endian, each 0 when
// missing. Checks: never more than real6_text_max bytes; the fixed form is
// printf's of the same double; the floating form reads back through
// real6_from_text whenever it has at most 12 digits, and text_write_real
// writes the same text padded to the width.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "real6/real6_double.h"
#include "real6/real6_text.h"
#include "rt/frame.h"
#include "tests/support/dos_fake.h"

namespace {

[[noreturn]] void fail(const char* what, const std::string& text) {
    std::fprintf(stderr, "%s: \"%s\"\n", what, text.c_str());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 6) return 0;
    Real6 x;
    std::memcpy(x.bytes, data, 6);
    int16_t width = 0, decimals = 0;
    if (size >= 8) width = static_cast<int16_t>(data[6] | data[7] << 8);
    if (size >= 10) decimals = static_cast<int16_t>(data[8] | data[9] << 8);

    uint8_t out[real6_text_max + 1];
    out[real6_text_max] = 0xA5;
    const uint16_t n = real6_to_text(x, decimals, out);
    const std::string text(reinterpret_cast<const char*>(out), n);
    if (n == 0 || n > real6_text_max || out[real6_text_max] != 0xA5) fail("length", text);

    if (decimals >= 0) {
        const int d = decimals > real6_text_decimals_max ? real6_text_decimals_max : decimals;
        char want[200];
        std::snprintf(want, sizeof want, "%.*f", d, real6_to_double(x));
        if (text != want) fail("fixed form", text);
    } else {
        const Real6Parse p = real6_from_text(out, n);
        if (p.failed || p.rest != 0) fail("floating form unreadable", text);
        int digits = 0;
        for (char c : text) {
            if (c == 'E') break;
            digits += c >= '0' && c <= '9';
        }
        const Real6 same = x.bytes[0] == 0 ? Real6{} : x;
        if (digits <= 12 && !(p.value == same)) fail("floating form does not read back", text);
    }

    fake_reset();

    rt_reset_cells();
    static const uint8_t no_name[1] = {0};
    text_bind(ConsoleOut, no_name);
    text_open_write(ConsoleOut);
    text_write_real(ConsoleOut, x, width, decimals);
    text_close(ConsoleOut);
    const std::string pad(width > n ? static_cast<std::size_t>(width - n) : 0, ' ');
    if (io_result != 0 || fake_handle(1).output != pad + text) fail("written", text);
    return 0;
}
