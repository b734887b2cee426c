// The event vectors and their handlers, driven by the first byte of input:
//   s  show the vectors of INT 0, 23h, 24h and 3Fh (as SSSS:OOOO) and end
//   r  show them, start the run, show them, put the saved ones back as the
//      termination does, show them, and end normally
//   t  start, then point INT 3Fh elsewhere (as a resident program hooking it
//      would: another segment, the offset of our entry), show the vectors,
//      put the saved ones back as the termination does, show them, and end
//      normally with INT 3Fh as the run found it
//   b  start, leave text in ConsoleOut's buffer, and raise the break (INT 23h)
//   d  start and divide by zero (INT 0)
//   q  start and divide a 64-bit number by zero (the compiler's helper)
//   o  start and call the overlay manager's interrupt (INT 3Fh)
//   c  start, then raise critical errors (INT 24h) and show what the failing
//      request would report, first through a critical-error vector that
//      returns the device error as it got it
//   k  start, then read a number from a disk that is not ready: DOS's side
//      is played by a stand-in INT 21h that calls INT 24h on every read and
//      fails the read as DOS does when the handler says fail (AX = 5)
//   K  the same with a DOS that fails the read with AX = 83
//   z  the same with a DOS that fails the read with carry and AX = 0, and no
//      critical error
//   h  start, and end through an exit hook that raises the break (INT 23h)
//      with every register set and the direction flag set, and shows whether
//      all came back unchanged and what a string store in the break handler
//      did
//   v  start and divide INT64_MIN by -1 (the compiler's helper)
//   V  start and take the remainder of INT64_MIN by -1
//   g  start, then give the vectors back, set them again and give them back
//      as dos_exit does, with a stand-in INT 21h that counts the
//      25h requests for the other three vectors and those of them made while
//      INT 23h does not hold our entry
//   w  start, then write more than a buffer's worth to standard output (a
//      file here) on a full disk: a stand-in INT 21h takes no byte of a write
//      to handle 1 and reports success, as DOS does when the disk is full
//   n  without rt_start or dos_init: set a divide-error vector, show the
//      vectors, empty them (dos_set_vectors alone), show them, and end
//   l  without rt_start or dos_init: close AUX (3) and PRN (4), create two
//      files and show their handles, close them, then close 3 and 4 again
//      and show what that gives (invalid handle: the low ones given back)
// What a headless DOSBox cannot produce is raised here by calling the vectors
// directly, as DOS or the processor would.
#include <cstdint>

#include "dos/dos.h"
#include "dos/int21/layer.h"
#include "rt/frame.h"
#include "rt/frame_internal.h"
#include "rt/text_stream.h"
#include "tests/platform/int21/test_io.h"

using namespace dos_int21;

namespace {

void show(const char* when) {
    put_text(when);
    put_vectors();
    put_text("\r\n");
}

void show_segment() {
    put_text("program ");
    put_hex4(code_segment());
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

[[noreturn]] void on_divide_without_start(const void*) {
    dos_exit(200);
}

// The stand-in INT 21h: function 3Fh raises critical error 2 (drive not
// ready) unless vectors_no_critical is set, and returns as DOS does after
// the handler chose to fail (AL = 3): carry set, AX = vectors_failing_code
// (DOS 3.1 and later: a code of the read's own list; extended error 83 for
// 59h). Everything else goes on to DOS.
extern "C" {
void vectors_failing_int21();
FarPointer vectors_dos_int21;
uint16_t vectors_failing_code;
uint8_t vectors_no_critical;
}
asm(R"(
    .text
    .globl vectors_failing_int21
vectors_failing_int21:
    cmpb $0x3F, %ah
    jne 1f
    cmpb $0, %cs:vectors_no_critical
    jne 2f
    pushw %di
    movw $0x0002, %di
    movb $0x38, %ah
    int $0x24
    popw %di
2:
    pushw %bp
    movw %sp, %bp
    orw $1, 6(%bp)
    popw %bp
    movw %cs:vectors_failing_code, %ax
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

// The stand-in INT 21h of mode g: counts each 25h request for a vector other
// than 23h and 21h (its own removal), and those of them while INT 23h (read from the table at
// 0:8Ch) differs from vectors_our_break. Everything goes on to DOS.
extern "C" {
void vectors_watching_int21();
FarPointer vectors_our_break;
uint16_t vectors_other_sets;
uint16_t vectors_sets_without_break;
}
asm(R"(
    .text
    .globl vectors_watching_int21
vectors_watching_int21:
    cmpb $0x25, %ah
    jne 1f
    cmpb $0x23, %al
    je 1f
    cmpb $0x21, %al
    je 1f
    incw %cs:vectors_other_sets
    pushw %ds
    pushw %bx
    xorw %bx, %bx
    movw %bx, %ds
    movw 0x8C, %bx
    cmpw %cs:vectors_our_break, %bx
    jne 2f
    movw 0x8E, %bx
    cmpw %cs:vectors_our_break+2, %bx
    je 3f
2:
    incw %cs:vectors_sets_without_break
3:
    popw %bx
    popw %ds
1:
    ljmp *%cs:vectors_dos_int21
)");

// DOS's own INT 21h back before the streams are closed.
void give_back_int21() {
    set_vector(0x21, vectors_dos_int21);
}

// INT 21h played by `stand_in` until the termination gives DOS's back.
void stand_in_int21(void (*stand_in)()) {
    vectors_dos_int21 = get_vector(0x21);
    exit_hook = give_back_int21;
    set_vector(0x21, {offset_of(reinterpret_cast<const void*>(stand_in)), code_segment()});
}

// Raises INT 23h with every register, DS, ES and the direction flag set to
// values of its own, and keeps what they hold after it returns.
extern "C" {
void vectors_break_returns();
uint32_t vectors_regs_after[7]; // EAX, EBX, ECX, EDX, ESI, EDI, EBP
uint16_t vectors_segs_after[2]; // DS, ES
uint16_t vectors_flags_after;
uint16_t vectors_sp_before;
uint16_t vectors_sp_after;
}
asm(R"(
    .text
    .globl vectors_break_returns
vectors_break_returns:
    pushal
    pushw %ds
    pushw %es
    movw $0x0040, %ax
    movw %ax, %ds
    movw $0x0050, %ax
    movw %ax, %es
    movl $0x11112222, %eax
    movl $0x33334444, %ebx
    movl $0x55556666, %ecx
    movl $0x77778888, %edx
    movl $0x9999AAAA, %esi
    movl $0xBBBBCCCC, %edi
    movl $0xDDDDEEEE, %ebp
    movw %sp, %cs:vectors_sp_before
    std
    int $0x23
    pushfw
    popw %cs:vectors_flags_after
    cld
    movw %sp, %cs:vectors_sp_after
    movl %eax, %cs:vectors_regs_after
    movl %ebx, %cs:vectors_regs_after+4
    movl %ecx, %cs:vectors_regs_after+8
    movl %edx, %cs:vectors_regs_after+12
    movl %esi, %cs:vectors_regs_after+16
    movl %edi, %cs:vectors_regs_after+20
    movl %ebp, %cs:vectors_regs_after+24
    movw %ds, %cs:vectors_segs_after
    movw %es, %cs:vectors_segs_after+2
    popw %es
    popw %ds
    popal
    retl
)");

// The break handler of mode h: a string store of four bytes into the middle
// of twelve, which goes backwards unless the entry cleared the direction
// flag, then the run-time's own handler (which returns during an exit hook).
char stored[13] = "------------";

void storing_break() {
    char* to = stored + 4;
    uint16_t n = 4;
    asm volatile("rep stosb" : "+D"(to), "+c"(n) : "a"(uint8_t{'x'}) : "memory");
    rt_on_break();
}

// The exit hook of mode h: the break during the termination returns, and the
// run carries on to its end.
void break_in_hook() {
    vectors_break_returns();
    static constexpr uint32_t regs[7] = {0x11112222, 0x33334444, 0x55556666, 0x77778888,
                                         0x9999AAAA, 0xBBBBCCCC, 0xDDDDEEEE};
    static constexpr const char* reg_names[7] = {"eax", "ebx", "ecx", "edx", "esi", "edi", "ebp"};
    bool kept = true;
    put_text("break returned, changed:");
    for (int i = 0; i < 7; ++i) {
        if (vectors_regs_after[i] == regs[i]) continue;
        put_text(" ");
        put_text(reg_names[i]);
        kept = false;
    }
    const bool changed[4] = {vectors_segs_after[0] != 0x0040, vectors_segs_after[1] != 0x0050,
                             (vectors_flags_after & 0x0400) == 0,
                             vectors_sp_after != vectors_sp_before};
    static constexpr const char* other_names[4] = {"ds", "es", "direction", "sp"};
    for (int i = 0; i < 4; ++i) {
        if (!changed[i]) continue;
        put_text(" ");
        put_text(other_names[i]);
        kept = false;
    }
    put_text(kept ? " none\r\n" : "\r\n");
    put_text("handler stored ");
    put_text(stored);
    put_text("\r\n");
}

// A critical-error vector that passes the device error on as it got it.
uint16_t device_as_recorded(uint8_t, uint16_t device_error) {
    return device_error;
}

volatile int16_t zero_cell = 0;
volatile int64_t int64_min_cell = INT64_MIN;
volatile int64_t minus_one_cell = -1;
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
    if (mode == 'n') {
        DosVectors v{};
        v.divide_error = on_divide_without_start;
        dos_set_vectors(v);
        show("set");
        dos_set_vectors(DosVectors{});
        show("vectors");
        dos_exit(0);
    }
    if (mode == 'l') {
        show_number("close 3", dos_close(3));
        show_number("close 4", dos_close(4));
        DosHandle first = 0, second = 0;
        show_number("create", dos_create("LOW1.TMP", first));
        show_number("handle", first);
        show_number("create", dos_create("LOW2.TMP", second));
        show_number("handle", second);
        show_number("close", dos_close(first));
        show_number("close", dos_close(second));
        show_number("close 3 again", dos_close(3));
        show_number("close 4 again", dos_close(4));
        dos_exit(0);
    }
    if (mode == 'r') show("before");
    const FarPointer system_3f = get_vector(0x3F);
    rt_start();
    rt_stack_check(0);
    switch (mode) {
    case 'r':
        show_segment();
        show("during");
        dos_set_vectors(rt_saved_vectors);
        show("after");
        break;
    case 't':
        // Only the segment tells this vector from our entry.
        set_vector(0x3F, {get_vector(0x3F).offset, system_3f.segment});
        show("hooked");
        dos_set_vectors(rt_saved_vectors);
        show("after");
        set_vector(0x3F, system_3f);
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
    case 'h': {
        DosVectors v;
        dos_get_vectors(v);
        v.break_key = storing_break;
        dos_set_vectors(v);
        exit_hook = break_in_hook;
        break;
    }
    case 'v':
        put_dec(static_cast<uint16_t>(int64_min_cell / minus_one_cell));
        break;
    case 'V':
        put_dec(static_cast<uint16_t>(int64_min_cell % minus_one_cell));
        break;
    case 'k':
    case 'K':
    case 'z':
        vectors_failing_code = mode == 'k' ? 5 : mode == 'K' ? 83 : 0;
        vectors_no_critical = mode == 'z';
        stand_in_int21(vectors_failing_int21);
        text_read_int(ConsoleIn);
        text_read_ln(ConsoleIn);
        rt_io_check(); // the read's check
        break;
    case 'g': {
        DosVectors rt_vectors;
        dos_get_vectors(rt_vectors);
        vectors_our_break = get_vector(0x23);
        stand_in_int21(vectors_watching_int21);
        dos_set_vectors(rt_saved_vectors);
        dos_set_vectors(rt_vectors);
        restore_vectors();
        give_back_int21();
        show_number("other vectors set", vectors_other_sets);
        show_number("without our break", vectors_sets_without_break);
        break;
    }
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
        DosVectors rt_vectors;
        dos_get_vectors(rt_vectors);
        DosVectors as_recorded = rt_vectors;
        as_recorded.critical_error = device_as_recorded;
        dos_set_vectors(as_recorded);
        raise_critical(0x7702); // drive not ready, a stray high byte
        const uint16_t as_got = error_of(0x3F, 83);
        dos_set_vectors(rt_vectors);
        const uint8_t action = raise_critical(0x7702);
        const uint16_t read = error_of(0x3F, 83);
        const uint16_t again = error_of(0x3F, 83); // the record is used up
        raise_critical(0x0002);
        const uint16_t dos_code = error_of(0x3F, 5); // DOS's own code for the read
        const uint16_t no_record = error_of(0x3F, 5);
        raise_critical(0x000C);
        const uint16_t old_function = error_of(0x0A, 83);
        raise_critical(0x0004);
        bool device;
        dos_is_device(1, device); // a request that succeeds forgets the record
        const uint16_t after_success = error_of(0x40, 83);
        show_number("device", as_got);
        show_number("action", action);
        show_number("read", read);
        show_number("again", again);
        show_number("with 5", dos_code);
        show_number("5 alone", no_record);
        show_number("old function", old_function);
        show_number("after success", after_success);
        break;
    }
    }
    rt_halt(0);
}
