// Start-up of a kit program as a DOS .COM image.  DOS jumps to offset 100h
// with CS = DS = ES = SS on the program's segment, SP near its top and all
// free memory given to the program.  The assembly part makes the state that
// GCC's -m16 code assumes: a stack whose address has a zero high half (the
// code addresses memory through 32-bit registers, and an offset past 64 KiB
// is outside the segment), the direction flag clear and .bss zeroed.  The
// C++ part then gives back the memory beyond the program's block (its 64 KiB
// segment, or less: dos/com.ld), so that the program can allocate far memory
// and start other programs, and calls main.

#include <cstdint>

#include "dos/command_line.h"
#include "dos/heap.h"
#include "dos/int21.h"
#include "dos/runtime.h"

int main(int argc, char** argv);

extern "C" {

// The program's block, from dos/com.ld: its size in paragraphs, and the end
// of the heap where the stack begins.  The stack starts 16 bytes below the
// end of the block's resident part (set in _start), so that an access just
// above the stack pointer still lies inside it.
extern uint8_t kit_block_paragraphs[];
extern uint8_t kit_heap_end[];
extern uint8_t kit_image_end[];
using Constructor = void (*)();
extern Constructor kit_init_array_start[];
extern Constructor kit_init_array_end[];

// The low byte of DI at the last critical error: the device's error code.
volatile uint16_t kit_critical_error;
void kit_critical_error_handler();

[[noreturn]] void kit_start();
}

asm(R"(
  .pushsection .text.start, "ax", @progbits
  .globl _start
  .code16
_start:
  cld
  # PSP offset 2: the first segment past the memory DOS gave the program.
  movw 2, %ax
  movw %cs, %bx
  subw %bx, %ax
  cmpw $kit_block_paragraphs, %ax
  jb 1f
  movl $kit_stack_top, %esp
  # The transient code from where the file put it, over .bss, to where it
  # runs, above the stack (dos/com.ld): backwards, as the two may overlap.
  movw $kit_transient_last_load, %si
  movw $kit_transient_last, %di
  movw $kit_transient_words, %cx
  std
  rep movsl
  cld
  movw $kit_bss_start, %di
  movw $kit_bss_end, %cx
  subw %di, %cx
  xorb %al, %al
  rep stosb
  calll kit_start
1:
  movw $kit_no_memory_message, %dx
  movb $0x09, %ah
  int $0x21
  movw $0x4C01, %ax
  int $0x21
kit_no_memory_message:
  .ascii "Error: not enough memory.\r\n$"
  .code16gcc
  .popsection

  # DOS calls INT 24h on a critical error (a write-protected disk, a drive
  # that is not ready) and would otherwise ask "Abort, Retry, Fail?".  The
  # handler notes the device's error code and answers Fail (3): the DOS call
  # then fails with error 83, which dos_error_map.cc turns into 150 + code.
  # DOS calls INT 23h on Ctrl-C or Ctrl-Break; a handler that returns at
  # once tells DOS to go on with the call it was in (dosrt::ignore_break).
  .pushsection .text.kit_ignore_break, "ax", @progbits
  .globl kit_ignore_break
  .code16
kit_ignore_break:
  iret
  .code16gcc
  .popsection

  .pushsection .text.kit_critical_error_handler, "ax", @progbits
  .globl kit_critical_error_handler
  .code16
kit_critical_error_handler:
  movw %di, %cs:kit_critical_error
  movb $3, %al
  iret
  .code16gcc
  .popsection
)");

namespace {

// A .COM program owns all free memory when it starts; it keeps its block
// (code, data, heap, stack) and gives back the rest.
void shrink_to_block() {
  dosrt::Registers r = dosrt::registers_for(0x4A00);
  r.bx = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(kit_block_paragraphs));
  dosrt::int21(r);
}

void install_critical_error_handler() {
  dosrt::Registers r = dosrt::registers_for(0x2524);
  r.dx = dosrt::near_offset(reinterpret_cast<const void*>(&kit_critical_error_handler));
  dosrt::int21(r);
}

}  // namespace

extern "C" [[noreturn]] void kit_start() {
  shrink_to_block();
  // DOS restores the vector from the PSP when the program ends.
  install_critical_error_handler();
  dosrt::heap_init(kit_image_end, kit_heap_end);
  for (Constructor* c = kit_init_array_start; c != kit_init_array_end; ++c) (*c)();
  char** argv;
  int argc = dosrt::command_line_arguments(argv);
  dosrt::exit(main(argc, argv));
}
