// Runs a program in a memory block of an exact size, started as DOSBox or as
// MS-DOS starts a .COM file:
//   RUNIN D PPPP NAME  DOSBox's way (EXEC, 4B00h): SP = FFFEh whatever the
//                      size of the block
//   RUNIN M PPPP NAME  MS-DOS's way: loaded (4B01h), then started with SP
//                      two below the end of a block smaller than 64 KiB,
//                      on a zero word
//   RUNIN E NAME       in the block DOS chooses (EXEC, 4B00h, after RUNIN
//                      shrank its own to what it needs); RUNIN writes
//                      "free PPPP" (the largest block free before the EXEC,
//                      which the program's block cannot exceed) before it,
//                      and "exit N" (the program's exit code) or "refused N"
//                      (DOS's error) after it, for a caller such as LOADFIX
//                      that drops RUNIN's own exit code
// PPPP is the block's size in paragraphs (hexadecimal), NAME the program
// without .COM. The program gets RUNIN's standard handles and an empty
// command line; RUNIN ends with the program's exit code, with 250 to 253
// when it cannot set the block up (below), or with 254 when the program wrote
// past the end of its block.
//
// The block: RUNIN shrinks its own block to what it needs, then takes a hole
// of 4 KiB, a block of PPPP + 2 paragraphs and all the rest; it shrinks the
// second to one paragraph, which keeps the hole apart from the PPPP
// paragraphs now free behind it, and gives the hole back. DOS places the
// program's copy of the environment in the first free block that holds it,
// the hole, and gives the program the largest one left, the PPPP paragraphs,
// which RUNIN's last block follows; see Guard for what RUNIN checks there
// after the run. The loader writes the last six bytes of the program's
// segment whatever the block's size; for a block of 0FEFh to 0FFFh
// paragraphs they lie in the next block's guarded bytes and are left out.
#include <cstdint>

#include "dos/int21/layer.h"
#include "tests/platform/int21/test_io.h"

using namespace dos_int21;

extern "C" char __image_paragraphs[];

namespace {

enum : uint8_t {
    bad_command_line = 250,
    no_room = 251, // or PPPP no larger than the hole
    memory_refused = 252,
    load_refused = 253,
    wrote_past_the_block = 254,
};

// Memory beyond the program's block that RUNIN marks with a pattern of its
// own and checks after the run: the header of the next block and its first
// 256 bytes, and, when they lie beyond the block, the 10 bytes from FFF0h of
// the program's segment, where the pushes of a program that kept SP =
// FFFEh land (an INT 21h's return address at FFF8h). The 6 bytes above them,
// FFFAh to FFFFh, are the loader's whatever the block's size (DOSBox 0.74:
// for 4B00h the CS:IP that the program is started through and a zero word,
// for 4B01h the value of AX at FFFCh and a zero word), and no guard takes
// them.
constexpr uint16_t loader_frame = 0xFFFA;

struct Guard {
    uint16_t segment, from, to;
    uint16_t pattern_from; // bytes before it (a block's header) are kept as they are
    uint16_t frame_from;   // the loader's 6 bytes, as an offset in this guard's segment
    uint8_t copy[16 + 256];
};
Guard guards[2];

bool left_out(const Guard& g, uint16_t i) {
    return i >= g.frame_from && i - g.frame_from < 6;
}

void set_guard(Guard& g) {
    for (uint16_t i = g.from; i < g.to; ++i) {
        if (left_out(g, i)) continue;
        if (i >= g.pattern_from) poke(g.segment, i, static_cast<uint8_t>(i * 7 + 1));
        g.copy[i - g.from] = peek(g.segment, i);
    }
}

bool guard_kept(const Guard& g) {
    for (uint16_t i = g.from; i < g.to; ++i)
        if (!left_out(g, i) && peek(g.segment, i) != g.copy[i - g.from]) return false;
    return true;
}

// The parameter block of 4B00h and 4B01h; the last two fields are filled in
// by 4B01h.
struct ExecBlock {
    uint16_t environment; // 0: a copy of ours
    FarPointer command_tail;
    FarPointer fcb1;
    FarPointer fcb2;
    FarPointer stack; // SS:SP, with the value of AX on top
    FarPointer start; // CS:IP
};
static_assert(sizeof(ExecBlock) == 22);

// 48h: a block of n paragraphs. On failure largest is the largest block free.
bool allocate(uint16_t n, uint16_t& segment, uint16_t& largest) {
    uint8_t failed;
    uint16_t ax = 0x4800;
    uint16_t bx = n;
    asm volatile("int $0x21\n\tsetc %[failed]"
                 : [failed] "=q"(failed), "+a"(ax), "+b"(bx)
                 :
                 : "cc", "memory");
    segment = ax;
    largest = bx;
    return !failed;
}

// 49h and 4Ah on the block at `segment`.
bool free_block(uint16_t segment) {
    uint8_t failed;
    asm volatile("pushw %%es\n\tmovw %[seg], %%es\n\tint $0x21\n\tsetc %[failed]\n\tpopw %%es"
                 : [failed] "=q"(failed)
                 : "a"(uint16_t{0x4900}), [seg] "r"(segment)
                 : "cc", "memory");
    return !failed;
}

bool resize(uint16_t segment, uint16_t n) {
    uint8_t failed;
    asm volatile("pushw %%es\n\tmovw %[seg], %%es\n\tint $0x21\n\tsetc %[failed]\n\tpopw %%es"
                 : [failed] "=q"(failed), "+b"(n)
                 : "a"(uint16_t{0x4A00}), [seg] "r"(segment)
                 : "cc", "memory");
    return !failed;
}

// 4B00h: runs the program; 0, or DOS's error when it refused it.
uint16_t execute(const char* name, ExecBlock& block) {
    uint8_t failed;
    uint16_t ax = 0x4B00;
    asm volatile("pushl %%ebp\n\tpushw %%ds\n\tpushw %%es\n\tint $0x21\n\tsetc %[failed]\n\t"
                 "popw %%es\n\tpopw %%ds\n\tpopl %%ebp"
                 : [failed] "=q"(failed), "+a"(ax)
                 : "d"(offset_of(name)), "b"(offset_of(&block))
                 : "cc", "memory", "cx", "si", "di");
    return failed ? ax : 0;
}

// 4Dh: the exit code of the program that ended last.
uint8_t exit_code() {
    uint16_t ax = 0x4D00;
    asm volatile("int $0x21" : "+a"(ax) : : "cc", "memory");
    return static_cast<uint8_t>(ax);
}

} // namespace

// 4B01h, then the program started on the stack pointer `sp` (its word at
// [sp] set to zero), with its termination address (offset 0Ah of its program
// segment prefix) at runin_ended, as a debugger does: 4B01h leaves there the
// termination address of whoever started RUNIN. Returns 0 after the program
// ended, else the error of 4B01h.
extern "C" {
uint16_t runin_load_and_start(const char* name, ExecBlock* block, uint16_t sp);
uint32_t runin_saved_esp;
uint16_t runin_child_sp;
FarPointer runin_child_start;
}
asm(R"(
    .text
    .globl runin_load_and_start
runin_load_and_start:
    pushl %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    movl %esp, runin_saved_esp
    movw 20(%esp), %dx
    movw 24(%esp), %bx
    movw 28(%esp), %ax
    movw %ax, runin_child_sp
    movw $0x4B01, %ax
    int $0x21
    jc 3f
    movw 24(%esp), %bx
    movw 0x0E+2(%bx), %dx       # the program's SS: its program segment prefix
    movw 0x12(%bx), %ax
    movw %ax, runin_child_start
    movw 0x12+2(%bx), %ax
    movw %ax, runin_child_start+2
    movw runin_child_sp, %si
    movw %dx, %es
    movw $0, %es:(%si)
    movw $runin_ended, %es:0x0A
    movw %cs, %es:0x0C
    cli
    movw %dx, %ss
    movw %si, %sp
    sti
    movw %dx, %ds
    xorw %ax, %ax
    ljmp *%cs:runin_child_start
runin_ended:
    movw %cs, %dx
    cli
    movw %dx, %ss
    movl %cs:runin_saved_esp, %esp
    sti
    movw %dx, %ds
    movw %dx, %es
    cld
    xorl %eax, %eax
    jmp 4f
3:
    movzwl %ax, %eax
4:
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    retl
)");

int main() {
    // The command tail: " M PPPP NAME" and CR.
    const auto* tail = reinterpret_cast<const uint8_t*>(0x81);
    const uint8_t length = *reinterpret_cast<const uint8_t*>(0x80);
    uint16_t at = 0;
    auto skip_blanks = [&] {
        while (at < length && tail[at] == ' ')
            ++at;
    };
    skip_blanks();
    if (at == length) return bad_command_line;
    const uint8_t how = tail[at++];
    skip_blanks();
    uint16_t paragraphs = 0;
    for (; how != 'E' && at < length && tail[at] != ' '; ++at) {
        const uint8_t c = tail[at];
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (digit < 0) return bad_command_line;
        paragraphs = static_cast<uint16_t>(paragraphs << 4 | digit);
    }
    skip_blanks();
    char name[13];
    uint16_t n = 0;
    for (; at < length && tail[at] != ' ' && tail[at] != '\r' && n < 8; ++at)
        name[n++] = static_cast<char>(tail[at]);
    if ((how != 'D' && how != 'M' && how != 'E') || (how != 'E' && paragraphs == 0) || n == 0)
        return bad_command_line;
    for (const char* c = ".COM"; *c != 0; ++c)
        name[n++] = *c;
    name[n] = 0;

    const uint16_t self = code_segment();
    static constexpr uint8_t empty_tail[2] = {0, '\r'};
    ExecBlock block{0, {offset_of(empty_tail), self}, {0x5C, self}, {0x6C, self}, {}, {}};
    uint16_t hole;
    uint16_t spacer;
    uint16_t rest;
    uint16_t largest;
    if (!resize(self, static_cast<uint16_t>(reinterpret_cast<uintptr_t>(__image_paragraphs))))
        return memory_refused;
    if (how == 'E') {
        allocate(0xFFFF, rest, largest);
        put_text("free ");
        put_hex4(largest);
        put_text("\r\n");
        if (const uint16_t error = execute(name, block); error != 0) {
            put_text("refused ");
            put_dec(error);
            put_text("\r\n");
            return load_refused;
        }
        const uint8_t code = exit_code();
        put_text("exit ");
        put_dec(code);
        put_text("\r\n");
        return code;
    }
    if (!allocate(0x100, hole, largest)) return memory_refused;
    // The spacer is taken with room for the program's block, which shrinking
    // it leaves free: a paragraph alone would go to a small gap lower down.
    if (paragraphs <= 0x100 || paragraphs > 0xFFFD ||
        !allocate(static_cast<uint16_t>(paragraphs + 2), spacer, largest))
        return no_room;
    allocate(0xFFFF, rest, largest);
    if (largest == 0) return no_room;
    if (!allocate(largest, rest, largest) || !resize(spacer, 1) || !free_block(hole))
        return memory_refused;
    // The spacer's paragraph, the program block's header, the block.
    const uint16_t program_segment = static_cast<uint16_t>(spacer + 2);
    // The loader's bytes as offsets from the next block's header, which is
    // `paragraphs` paragraphs above the program's segment.
    const uint16_t frame_in_next = paragraphs * 16u <= loader_frame
                                       ? static_cast<uint16_t>(loader_frame - paragraphs * 16)
                                       : 0xFFFF;
    guards[0] = {static_cast<uint16_t>(rest - 1), 0, 16 + 256, 16, frame_in_next, {}};
    guards[1] = {program_segment, 0xFFF0, loader_frame, 0xFFF0, loader_frame, {}};
    const int guard_count = paragraphs * 16u + 16 + 256 <= 0xFFF0 ? 2 : 1;
    for (int i = 0; i < guard_count; ++i)
        set_guard(guards[i]);

    if (how == 'D') {
        if (execute(name, block) != 0) return load_refused;
    } else {
        // Where MS-DOS puts SP: two below the end of the block, or FFFEh.
        const uint16_t sp =
            paragraphs >= 0x1000 ? 0xFFFE : static_cast<uint16_t>(paragraphs * 16 - 2);
        if (runin_load_and_start(name, &block, sp) != 0) return load_refused;
    }
    const uint8_t code = exit_code();
    for (int i = 0; i < guard_count; ++i)
        if (!guard_kept(guards[i])) return wrote_past_the_block;
    return code;
}
