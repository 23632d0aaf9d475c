/* A DOS .COM image: one flat binary that DOS loads at offset 100h of a
   segment that also holds the program segment prefix (PSP) below it, with
   CS = DS = ES = SS.  The start-up code comes first, since DOS jumps to the
   image's first byte; .bss takes no room in the file and the start-up code
   clears it; the heap lies between its end and the stack at the top of the
   segment. */
OUTPUT_FORMAT(binary)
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

  /* Heap and a stack of 8 KiB must still fit above the image. */
  ASSERT(kit_image_end <= 0xD000, "the program leaves too little of its 64 KiB segment for heap and stack")
}
