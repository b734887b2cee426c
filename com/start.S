// Start-up of a tiny-model .COM program. DOS loads the image at offset 100h of
// the program segment prefix, with CS = DS = ES = SS. The start-up checks that
// the memory block DOS gave the program holds the image and its stack, moves
// to the program's own 16 KiB stack, zeroes the uninitialised data and the
// stack, calls main and exits with its result.
    .code16
    .section .text.start, "ax"
    .globl _start
_start:
    cld
    // The block's size comes from the word at offset 2 of the program segment
    // prefix, the first paragraph beyond the block. SP tells nothing: DOS sets
    // it to FFFEh whenever the block reaches 64 KiB (DOSBox always), and to
    // two below the block's end otherwise. Until the check passes nothing
    // beyond the loaded image is written.
    movw 2, %ax
    movw %cs, %dx
    subw %dx, %ax
    cmpw $__image_paragraphs, %ax
    jb 1f
    // Our stack first, so that no interrupt during the zeroing pushes beyond
    // the block; what it leaves above SP is unused stack.
    movl $__stack_top, %esp
    movw $__bss_start, %di
    movw $__bss_end, %cx
    subw %di, %cx
    xorb %al, %al
    rep stosb
    xorl %ebp, %ebp
    calll program_main_entry    // main, named by the linker script
    movzbl %al, %eax
    pushl %eax
    calll _Z8dos_exith          // dos_exit(uint8_t): restores the vectors, 4Ch
1:
    // Too small (DOS error 8, insufficient memory). The exit request's own
    // pushes go into the command tail of the program segment prefix, inside
    // the block, rather than beyond it where SP may point.
    movw $0x100, %sp
    movw $0x4C08, %ax
    int $0x21
