// The event vectors: the divide-error trap (INT 0), the break key (INT 23h),
// critical device errors (INT 24h) and the overlay manager's interrupt
// (INT 3Fh).
//
// Each vector gets a small entry in assembly that sets up the C side: the
// segment registers, a clear direction flag and a stack pointer with a zero
// upper half. The system's own handlers are read once (35h) at the start
// (dos_init, which dos_set_vectors calls) and put back (25h) when a vector is emptied, and at every
// exit.
// INT 23h is the first of ours to be set and the last to be given back, so
// that while any other vector holds our entry a break reaches our handler,
// whose way out puts them all back: DOS's own handler would end the program
// with INT 0 and INT 3Fh still pointing into its freed memory (DOS restores
// only INT 22h to 24h when a program ends).
//
// INT 24h runs on DOS's own stack, so its entry calls nothing: it records the
// device error and tells DOS to fail the request (AL = 3). The request then
// returns with carry, and error_of asks the critical-error vector,
// outside DOS, what the request fails with.
#include "dos/int21/layer.h"

using namespace dos_int21;

using dos_common::vectors;

extern "C" {
void int21_int00_entry();
void int21_int23_entry();
void int21_int24_entry();
void int21_int3f_entry();

// Called by the entries below.
[[noreturn]] void int21_on_divide_error(uint32_t fault_ip);
void int21_on_break();
[[noreturn]] void int21_on_overlay_trap(uint32_t return_ip);
}

asm(R"(
    .text
    # A trap whose handler takes the IP at the stack pointer, CS and FLAGS above it.
    .macro trap_entry name, handler
    .globl \name
\name:
    movw %cs, %ax
    movw %ax, %ds
    movw %ax, %es
    cld
    andl $0xFFFF, %esp
    movzwl (%esp), %eax
    pushl %eax
    calll \handler
    .endm

    # Divide error: FLAGS, CS and IP of the division on the stack.
    trap_entry int21_int00_entry, int21_on_divide_error

    # Overlay trap: FLAGS, CS and the return point of the INT 3Fh.
    trap_entry int21_int3f_entry, int21_on_overlay_trap

    # Break key: DOS calls it on the program's stack with the registers of the
    # interrupted request; returning resumes that request.
    .globl int21_int23_entry
int21_int23_entry:
    pushal
    pushw %ds
    pushw %es
    movw %cs, %ax
    movw %ax, %ds
    movw %ax, %es
    cld
    andl $0xFFFF, %esp
    calll int21_on_break
    popw %es
    popw %ds
    popal
    iret

    # Critical error: DI's low byte is the device error; AL = 3 fails the request.
    .globl int21_int24_entry
int21_int24_entry:
    movw %di, %cs:int21_device_error
    movb $0, %cs:int21_device_error+1
    movb $3, %al
    iret
)");

void int21_on_divide_error(uint32_t fault_ip) {
    if (vectors.divide_error) vectors.divide_error(reinterpret_cast<const void*>(fault_ip));
    dos_exit(0xFF); // the vector never returns; this is only a way out
}

void int21_on_overlay_trap(uint32_t return_ip) {
    if (vectors.overlay_trap) vectors.overlay_trap(reinterpret_cast<const void*>(return_ip));
    dos_exit(0xFF);
}

void int21_on_break() {
    if (vectors.break_key) vectors.break_key();
}

namespace {

constexpr uint8_t vector_number[4] = {0x00, 0x23, 0x24, 0x3F};
// The order in which the vectors are set, INT 23h first; they are given back
// in the reverse order.
constexpr int set_order[4] = {1, 0, 2, 3};
void (*const entry[4])() = {int21_int00_entry, int21_int23_entry, int21_int24_entry,
                            int21_int3f_entry};

// The system's handlers, kept at the low end of the image, below the code
// (see com/com.ld): the program's data lies above the code and its stack at the
// top of the segment, so neither a run of data filling the segment nor the
// stack running past its floor reaches them.
struct SavedVectors {
    FarPointer original[4];
    bool saved;
};
[[gnu::section(".int21.saved")]] SavedVectors saved{};

FarPointer our_entry(int i) {
    return {offset_of(reinterpret_cast<const void*>(entry[i])), code_segment()};
}

// Whether vector i holds our entry now: only then is the saved one put back,
// so a handler installed after ours is left alone.
bool is_ours(int i) {
    const FarPointer now = get_vector(vector_number[i]);
    const FarPointer e = our_entry(i);
    return now.offset == e.offset && now.segment == e.segment;
}

} // namespace

uint16_t dos_int21::code_segment() {
    uint16_t cs;
    asm("movw %%cs, %0" : "=r"(cs));
    return cs;
}

FarPointer dos_int21::get_vector(uint8_t n) {
    uint16_t segment;
    uint16_t offset;
    asm volatile("int $0x21\n\tmovw %%es, %[seg]\n\tpushw %%ds\n\tpopw %%es"
                 : [seg] "=r"(segment), "=b"(offset)
                 : "a"(static_cast<uint16_t>(0x3500 | n))
                 : "memory");
    return {offset, segment};
}

void dos_int21::set_vector(uint8_t n, FarPointer p) {
    asm volatile("pushw %%ds\n\tmovw %[seg], %%ds\n\tint $0x21\n\tpopw %%ds"
                 :
                 : "a"(static_cast<uint16_t>(0x2500 | n)), "d"(p.offset), [seg] "r"(p.segment)
                 : "memory");
}

void dos_int21::save_vectors() {
    if (saved.saved) return;
    for (int i = 0; i < 4; ++i)
        saved.original[i] = get_vector(vector_number[i]);
    saved.saved = true;
}

void dos_set_vectors(const DosVectors& v) {
    dos_init(); // the system's handlers first, to put back
    vectors = v;
    const bool wanted[4] = {v.divide_error != nullptr, v.break_key != nullptr,
                            v.critical_error != nullptr, v.overlay_trap != nullptr};
    for (int i : set_order)
        if (wanted[i]) set_vector(vector_number[i], our_entry(i));
    for (int k = 3; k >= 0; --k) {
        const int i = set_order[k];
        if (!wanted[i] && is_ours(i)) set_vector(vector_number[i], saved.original[i]);
    }
}

void dos_int21::restore_vectors() {
    for (int k = 3; k >= 0; --k) {
        const int i = set_order[k];
        if (is_ours(i)) set_vector(vector_number[i], saved.original[i]);
    }
}
