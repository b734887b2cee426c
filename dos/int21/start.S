// Start-up of a tiny-model .COM program. DOS loads the image at offset 100h of
// the program segment prefix, with CS = DS = ES = SS and SP near the top of
// the segment. The start-up checks that the segment holds the image and its
// stack, zeroes the uninitialised data and the stack, moves to the program's
// own 16 KiB stack, calls main and exits with its result.
    .code16
    .section .text.start, "ax"
    .globl _start
_start:
    cld
    // DOS puts SP at the top of the memory it gave the program: below the end
    // of our stack means the segment is too small (DOS error 8).
    cmpw $__stack_top, %sp
    jb 1f
    movw $__bss_start, %di
    movw $__bss_end, %cx
    subw %di, %cx
    xorb %al, %al
    rep stosb
    movl $__stack_top, %esp
    xorl %ebp, %ebp
    calll program_main_entry    // main, named by the linker script
    movzbl %al, %eax
    pushl %eax
    calll _Z8dos_exith          // dos_exit(uint8_t): restores the vectors, 4Ch
1:
    movw $0x4C08, %ax
    int $0x21
