// The read operations over random bytes cut into random fills: what they
// return and consume must not depend on where the fills are cut, and the
// stream's positions must stay inside its buffer.
//
// Input: byte 0 seeds the fill sizes, byte 1 picks the operations; the rest is
// the stream's content.
#include <cstdlib>
#include <string>
#include <vector>

#include "rt/frame.h"
#include "rt/text_stream.h"
#include "tests/support/dos_fake.h"

namespace {

struct Trace {
    std::vector<int64_t> events;
    bool operator==(const Trace&) const = default;
};

Trace run(const std::string& input, const std::vector<uint16_t>& fills, uint8_t ops) {
    static const uint8_t no_name[1] = {0};
    fake_reset();
    rt_reset_cells();
    fake_handle(0).input = input;
    fake_handle(0).fills = fills;
    text_bind(ConsoleIn, no_name);
    text_open_read(ConsoleIn);
    Trace t;
    uint8_t token[64];
    for (int step = 0; step < 40; ++step) {
        switch ((ops >> (step % 4 * 2)) & 3) {
        case 0:
        case 1:
            t.events.push_back(text_read_int(ConsoleIn));
            break;
        case 2:
            text_read_ln(ConsoleIn);
            break;
        case 3: {
            uint16_t n = text_read_token(ConsoleIn, token, 64);
            t.events.push_back(
                int64_t(std::hash<std::string>{}(std::string(reinterpret_cast<char*>(token), n))));
            break;
        }
        }
        if (ConsoleIn.buf_pos > ConsoleIn.buf_end || ConsoleIn.buf_end > ConsoleIn.buf_size)
            std::abort();
        // Where the stream is in its input: what the fills took minus what is unread.
        t.events.push_back(int64_t(fake_handle(0).read_pos) -
                           (ConsoleIn.buf_end - ConsoleIn.buf_pos));
        t.events.push_back(io_result);
        if (io_result != 0) io_result = 0;
    }
    return t;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    std::string input(reinterpret_cast<const char*>(data + 2), size - 2);
    std::vector<uint16_t> fills;
    uint32_t x = data[0] * 2654435761u + 1;
    for (int i = 0; i < 200; ++i) {
        x = x * 1103515245u + 12345u;
        fills.push_back(uint16_t(1 + (x >> 16) % 128));
    }
    if (!(run(input, fills, data[1]) == run(input, {}, data[1]))) std::abort();
    return 0;
}
