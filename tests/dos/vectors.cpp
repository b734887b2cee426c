// The event vectors and their handlers, driven by the first byte of input:
//   s  show the vectors of INT 0, 23h, 24h and 3Fh (as SSSS:OOOO) and end
//   r  show them, start the run, show them, put the saved ones back as the
//      termination does, show them, and end normally
//   b  start, leave text in ConsoleOut's buffer, and raise the break (INT 23h)
//   d  start and divide by zero (INT 0)
//   q  start and divide a 64-bit number by zero (the compiler's helper)
//   o  start and call the overlay manager's interrupt (INT 3Fh)
//   c  start, then raise critical errors (INT 24h) and show what the failing
//      request would report
//   k  start, then read a number from a disk that is not ready: DOS's side
//      is played by a stand-in INT 21h that calls INT 24h on every read and
//      fails the read as DOS does when the handler says fail
//   w  start, then write more than a buffer's worth to standard output (a
//      file here) on a full disk: a stand-in INT 21h takes no byte of a write
//      to handle 1 and reports success, as DOS does when the disk is full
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
        const FarPointer v = int21_get_vector(n);
        put_text(" ");
        put_hex4(v.segment);
        put_text(":");
        put_hex4(v.offset);
    }
    put_text("\r\n");
}

void show_segment() {
    put_text("program ");
    put_hex4(int21_code_segment());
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

// The stand-in INT 21h: function 3Fh raises critical error 2 (drive not
// ready) and returns as DOS does after the handler chose to fail (AL = 3):
// carry set, AX = 83. Everything else goes on to DOS.
extern "C" {
void vectors_failing_int21();
FarPointer vectors_dos_int21;
}
asm(R"(
    .text
    .globl vectors_failing_int21
vectors_failing_int21:
    cmpb $0x3F, %ah
    jne 1f
    pushw %di
    movw $0x0002, %di
    movb $0x38, %ah
    int $0x24
    popw %di
    pushw %bp
    movw %sp, %bp
    orw $1, 6(%bp)
    popw %bp
    movw $83, %ax
    iret
1:
    ljmp *%cs:vectors_dos_int21
)");

// The stand-in INT 21h of a full disk: function 40h on handle 1 writes
// nothing and returns AX = 0 without carry. Everything else goes on to DOS.
extern "C" void vectors_full_disk_int21();
asm(R"(
    .text
    .globl vectors_full_disk_int21
vectors_full_disk_int21:
    cmpb $0x40, %ah
    jne 1f
    cmpw $1, %bx
    jne 1f
    pushw %bp
    movw %sp, %bp
    andw $0xFFFE, 6(%bp)
    popw %bp
    xorw %ax, %ax
    iret
1:
    ljmp *%cs:vectors_dos_int21
)");

// DOS's own INT 21h back before the streams are closed.
void give_back_int21() {
    int21_set_vector(0x21, vectors_dos_int21);
}

// INT 21h played by `stand_in` until the termination gives DOS's back.
void stand_in_int21(void (*stand_in)()) {
    vectors_dos_int21 = int21_get_vector(0x21);
    exit_hook = give_back_int21;
    int21_set_vector(0x21,
                     {int21_offset(reinterpret_cast<const void*>(stand_in)), int21_code_segment()});
}

volatile int16_t zero_cell = 0;
volatile uint64_t quad_zero_cell = 0;
constexpr uint8_t held[] = {4, 'h', 'e', 'l', 'd'};
uint8_t dashes[256]; // a string of 255 dashes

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
    case 'q':
        put_dec(static_cast<uint16_t>((uint64_t{1} << 40) / quad_zero_cell));
        break;
    case 'o':
        asm volatile("int $0x3F" : : : "memory");
        break;
    case 'k':
        stand_in_int21(vectors_failing_int21);
        text_read_int(ConsoleIn);
        text_read_ln(ConsoleIn);
        rt_io_check(); // the read's check
        break;
    case 'w':
        dashes[0] = 255;
        for (int i = 1; i <= 255; ++i)
            dashes[i] = '-';
        stand_in_int21(vectors_full_disk_int21);
        text_write_str(ConsoleOut, dashes, 0);
        rt_io_check(); // the write's check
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
