/* A tiny-model .COM image: code, constants, data, uninitialised data and the
   16 KiB stack in one segment, in that order, linked at offset 100h behind
   the program segment prefix. The link fails when the image and its stack
   outgrow the segment, or when anything needs a constructor, which the
   start-up does not run. */
OUTPUT_FORMAT("elf32-i386")
ENTRY(_start)

/* With -ffreestanding, main is an ordinary (mangled) function. */
program_main_entry = DEFINED(main) ? main : _Z4mainv;

SECTIONS
{
  . = 0x100;
  __image_start = .;
  /* The layer's saved system vectors (.int21.saved) lie right after the
     start-up's code, below all other code and data, out of reach of the data
     and the stack. */
  .text : { *(.text.start) *(.int21.saved) *(.text .text.*) }
  .rodata : { *(.rodata .rodata.*) *(.data.rel.ro .data.rel.ro.*) }
  .data : { *(.data .data.*) }
  .init_array : { *(.init_array .init_array.* .ctors .ctors.* .preinit_array) }
  .bss (NOLOAD) : {
    __bss_start = .;
    *(.bss .bss.* COMMON)
    . = ALIGN(16);
    __stack_bottom = .;
    . += 16384;
    __stack_top = .; /* a paragraph boundary */
    __bss_end = .;
  }
  /DISCARD/ : { *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) *(.fini_array*) *(.dtors*) }
}

/* The paragraphs of memory the program needs from the start of its segment:
   the start-up refuses a smaller block. */
__image_paragraphs = __stack_top / 16;

ASSERT(SIZEOF(.init_array) == 0, "the program needs constructors, which the start-up does not run")
ASSERT(__stack_top <= 0xFFFE, "the image and its 16 KiB stack outgrow the 64 KiB of a .COM program")
