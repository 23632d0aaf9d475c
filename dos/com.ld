/* A DOS .COM image: one flat binary that DOS loads at offset 100h of a
   segment that also holds the program segment prefix (PSP) below it, with
   CS = DS = ES = SS.  The start-up code comes first, since DOS jumps to the
   image's first byte; .bss takes no room in the file and the start-up code
   clears it; the heap lies between its end and the stack at the top of the
   program's block of memory.  The link makes an ELF file, from which objcopy takes the flat
   image (cmake/dos-toolchain.cmake): ld drops unused sections
   (--gc-sections) only when its output is ELF. */
OUTPUT_FORMAT(elf32-i386)
OUTPUT_ARCH(i386)
ENTRY(_start)
/* The start-up code lives in a library: name it so that it is linked. */
EXTERN(_start)

/* The PSP is the first 256 bytes of the program's own segment. */
kit_psp = 0;

/* The stack's bytes, at the top of the program's block (below), and the
   heap's (0: all that the image and the stack leave of 64 KiB). */
PROVIDE(kit_stack_size = 0x1000);
PROVIDE(kit_heap_size = 0);

SECTIONS
{
  . = 0x100;
  .text : {
    KEEP(*(.text.start))
    /* Not .text.0*, the transient code below: no function's own section
       (.text.NAME) begins with a digit. */
    *(.text .text.[!0]*)
  }
  .rodata : {
    *(.rodata .rodata.*)
    *(.data.rel.ro .data.rel.ro.*)
  }
  /* Static constructors, which the start-up code calls in this order. */
  .init_array : {
    kit_init_array_start = .;
    KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*) SORT_BY_INIT_PRIORITY(.ctors.*)))
    KEEP(*(.init_array .ctors))
    kit_init_array_end = .;
  }
  .data : {
    *(.data .data.*)
    . = ALIGN(4);
  }
  kit_transient_load = .;
  .bss (NOLOAD) : {
    . = ALIGN(4);
    kit_bss_start = .;
    *(.bss .bss.* COMMON)
    . = ALIGN(4);
    kit_bss_end = .;
  }
  kit_image_end = .;

  /* The block of conventional memory the program keeps, PSP included, with
     the stack at the top of its resident part and the heap between the
     image and the stack.  By default the whole 64 KiB segment, the heap
     taking what the image and the stack's 4 KiB leave (the kit's programs
     take about 2 KiB of it); a program that starts others links with
     --defsym=kit_heap_size=N (and kit_stack_size) and keeps only its image,
     a heap of N bytes and the stack, leaving the rest of memory to the
     programs it starts. */
  kit_resident_size = kit_heap_size != 0 ? ALIGN(kit_image_end + kit_heap_size + kit_stack_size, 16) : 0x10000;
  kit_resident_paragraphs = kit_resident_size / 16;
  kit_stack_top = kit_resident_size - 16;
  kit_heap_end = kit_resident_size - kit_stack_size;

  /* Transient code (sections .text.0*, installer/transient_code.h): what a
     program runs only before it starts another program.  It follows the
     data in the file and runs above the stack, at the top of the block; the
     start-up code moves it there before it clears .bss, which it overlaps
     in the file, and dosrt::release_transient_code gives it back to DOS
     before a program is started, so that the program started has its room
     too.  Whole 32-bit words, as the start-up code moves them. */
  .transient kit_resident_size : AT(kit_transient_load) {
    *(.text.0*)
    . = ALIGN(4);
  }
  kit_transient_size = SIZEOF(.transient);
  kit_transient_words = kit_transient_size / 4;
  kit_transient_last_load = kit_transient_load + kit_transient_size - 4;
  kit_transient_last = kit_resident_size + kit_transient_size - 4;
  kit_block_size = kit_heap_size != 0 ? ALIGN(kit_resident_size + kit_transient_size, 16) : 0x10000;
  kit_block_paragraphs = kit_block_size / 16;
  kit_block_end = kit_block_size;

  /* Static destructors never run from these lists: exit() runs what
     __cxa_atexit registered.  Unwind tables and notes have no use here. */
  /DISCARD/ : {
    *(.fini_array .fini_array.* .dtors .dtors.*)
    *(.eh_frame .eh_frame_hdr .gcc_except_table .comment .note .note.*)
  }

  /* Tables of an ELF link for position-independent code and dynamic
     linking, which this code (-fno-pic, static) never fills: they must
     stay empty, as nothing in the image would serve them. */
  .got : { *(.got .got.plt .igot.plt) }
  .iplt : { *(.iplt) }
  .rel.dyn : { *(.rel.*) }
  ASSERT(SIZEOF(.got) == 0 && SIZEOF(.iplt) == 0 && SIZEOF(.rel.dyn) == 0,
         "the code needs a GOT, a PLT or relocations at run time: build it with -fno-pic")

  /* A program that needs more heap than the 8 KiB every program gets says
     so with --defsym=kit_heap_needed=BYTES (TILEFIX: its three stream
     buffers), so that a build whose image leaves too little fails here, not
     at run time; a program with a heap of its own size needs that. */
  PROVIDE(kit_heap_needed = kit_heap_size != 0 ? kit_heap_size : 0x2000);
  ASSERT(kit_block_size <= 0x10000, "the image, heap and stack do not fit one 64 KiB segment")
  ASSERT(kit_heap_size != 0 || kit_transient_size == 0,
         "transient code needs a program block of its own size (kit_heap_size)")
  ASSERT(kit_image_end + kit_heap_needed <= kit_heap_end,
         "the program leaves too little of its block for its heap")
}
