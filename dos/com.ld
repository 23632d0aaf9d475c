/* A DOS .COM image: one flat binary that DOS loads at offset 100h of a
   segment that also holds the program segment prefix (PSP) below it, with
   CS = DS = ES = SS.  The start-up code comes first, since DOS jumps to the
   image's first byte; .bss takes no room in the file and the start-up code
   clears it; the heap lies between its end and the stack at the top of the
   segment.  The link makes an ELF file, from which objcopy takes the flat
   image (cmake/dos-toolchain.cmake): ld drops unused sections
   (--gc-sections) only when its output is ELF. */
OUTPUT_FORMAT(elf32-i386)
OUTPUT_ARCH(i386)
ENTRY(_start)
/* The start-up code lives in a library: name it so that it is linked. */
EXTERN(_start)

/* The PSP is the first 256 bytes of the program's own segment. */
kit_psp = 0;

SECTIONS
{
  . = 0x100;
  .text : {
    KEEP(*(.text.start))
    *(.text .text.*)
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
  }
  .bss (NOLOAD) : {
    . = ALIGN(4);
    kit_bss_start = .;
    *(.bss .bss.* COMMON)
    . = ALIGN(4);
    kit_bss_end = .;
  }
  kit_image_end = .;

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

  /* The heap runs from the image's end to the stack's 4 KiB below the top of
     the segment (the kit's programs take about 2 KiB of it).  A program
     that needs more heap than the 8 KiB every program gets says so with
     --defsym=kit_heap_needed=BYTES (TILEFIX: its three stream buffers), so
     that a build whose image leaves too little fails here, not at run time. */
  kit_heap_end = 0x10000 - 0x1000;
  PROVIDE(kit_heap_needed = 0x2000);
  ASSERT(kit_image_end + kit_heap_needed <= kit_heap_end,
         "the program leaves too little of its 64 KiB segment for its heap")
}
