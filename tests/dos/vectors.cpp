// The event vectors and their handlers, driven by the first byte of input:
//   s  show the vectors of INT 0, 23h, 24h and 3Fh (as SSSS:OOOO) and end
//   r  show them, start the run, show them, put the saved ones back as the
//      termination does, show them, and end normally
//   b  start, leave text in ConsoleOut's buffer, and raise the break (INT 23h)
//   d  start and divide by zero (INT 0)
//   o  start and call the overlay manager's interrupt (INT 3Fh)
//   c  start, then raise critical errors (INT 24h) and show what the failing
//      request would report
// What a headless DOSBox cannot produce is raised here by calling the vectors
// directly, as DOS or the processor would.
#include <cstdint>

#include "dos/dos.h"
#include "dos/int21/layer.h"
#include "rt/frame.h"
#include "rt/frame_internal.h"
#include "rt/text_stream.h"
#include "tests/dos/test_io.h"

namespace {

void put_hex4(uint16_t v) {
    char text[5] = {};
    for (int i = 3; i >= 0; --i, v = static_cast<uint16_t>(v >> 4))
        text[i] = "0123456789ABCDEF"[v & 0xF];
    put_text(text);
}

void put_dec(uint16_t v) {
    char text[6] = {};
    int i = 5;
    do {
        text[--i] = static_cast<char>('0' + v % 10);
        v = static_cast<uint16_t>(v / 10);
    } while (v != 0);
    put_text(text + i);
}

void show(const char* when) {
    put_text(when);
    static constexpr uint8_t numbers[] = {0x00, 0x23, 0x24, 0x3F};
    for (uint8_t n : numbers) {
        uint16_t segment;
        uint16_t offset;
        asm volatile("int $0x21\n\tmovw %%es, %[seg]\n\tpushw %%ds\n\tpopw %%es"
                     : [seg] "=r"(segment), "=b"(offset)
                     : "a"(static_cast<uint16_t>(0x3500 | n))
                     : "memory");
        put_text(" ");
        put_hex4(segment);
        put_text(":");
        put_hex4(offset);
    }
    put_text("\r\n");
}

void show_segment() {
    uint16_t cs;
    asm("movw %%cs, %0" : "=r"(cs));
    put_text("program ");
    put_hex4(cs);
    put_text("\r\n");
}

// INT 24h as DOS calls it: AH the error's class, DI the device error in its
// low byte. Returns the action the handler chose (AL).
uint8_t raise_critical(uint16_t di) {
    uint16_t ax = 0x3800;
    asm volatile("int $0x24" : "+a"(ax) : "D"(di) : "cc", "memory");
    return static_cast<uint8_t>(ax);
}

void show_number(const char* what, uint16_t v) {
    put_text(what);
    put_text(" ");
    put_dec(v);
    put_text("\r\n");
}

volatile int16_t zero_cell = 0;
constexpr uint8_t held[] = {4, 'h', 'e', 'l', 'd'};

} // namespace

int main() {
    uint8_t mode = 0;
    uint16_t got;
    dos_read(0, &mode, 1, got);
    if (mode == 's') {
        show("vectors");
        dos_exit(0);
    }
    if (mode == 'r') show("before");
    rt_start();
    rt_stack_check(0);
    switch (mode) {
    case 'r':
        show_segment();
        show("during");
        dos_set_vectors(rt_saved_vectors);
        show("after");
        break;
    case 'b':
        text_write_str(ConsoleOut, held, 0);
        asm volatile("int $0x23" : : : "memory");
        put_text("break returned\r\n");
        break;
    case 'd':
        text_write_str(ConsoleOut, held, 0);
        put_dec(static_cast<uint16_t>(100 / zero_cell));
        break;
    case 'o':
        asm volatile("int $0x3F" : : : "memory");
        break;
    case 'c': {
        // Every request clears the record, so nothing is written in between.
        const uint8_t action = raise_critical(0x7702); // drive not ready, a stray high byte
        const uint16_t read = int21_error_of(0x3F, 83);
        const uint16_t again = int21_error_of(0x3F, 83); // the record is used up
        raise_critical(0x000C);
        const uint16_t old_function = int21_error_of(0x0A, 83);
        raise_critical(0x0004);
        bool device;
        dos_is_device(1, device); // a request that succeeds forgets the record
        const uint16_t after_success = int21_error_of(0x40, 83);
        show_number("action", action);
        show_number("read", read);
        show_number("again", again);
        show_number("old function", old_function);
        show_number("after success", after_success);
        break;
    }
    }
    rt_halt(0);
}
