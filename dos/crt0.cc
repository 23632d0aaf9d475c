// Start-up of a kit program as a DOS .COM image.  DOS jumps to offset 100h
// with CS = DS = ES = SS on the program's segment, SP near its top and all
// free memory given to the program.  The assembly part makes the state that
// GCC's -m16 code assumes: a stack whose address has a zero high half (the
// code addresses memory through 32-bit registers, and an offset past 64 KiB
// is outside the segment), the direction flag clear and .bss zeroed.  The
// C++ part then gives back the memory beyond the segment, so that the
// program can allocate far memory and start other programs, and calls main.

#include <cstdint>

#include "dos/command_line.h"
#include "dos/heap.h"
#include "dos/int21.h"
#include "dos/runtime.h"

int main(int argc, char** argv);

namespace {

// The stack starts at FFF0h (set in _start), below the end of the segment so
// that an access just above the stack pointer still lies inside it; the heap
// ends where the stack begins (kit_heap_end, dos/com.ld).
constexpr uint16_t kSegmentParagraphs = 0x1000;

}  // namespace

extern "C" {

extern uint8_t kit_image_end[];
extern uint8_t kit_heap_end[];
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
  cmpw $0x1000, %ax
  jb 1f
  movl $0xFFF0, %esp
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

// A .COM program owns all free memory when it starts; it keeps its one
// segment (code, data, heap, stack) and gives back the rest.
void shrink_to_segment() {
  dosrt::Registers r = dosrt::registers_for(0x4A00);
  r.bx = kSegmentParagraphs;
  dosrt::int21(r);
}

void install_critical_error_handler() {
  dosrt::Registers r = dosrt::registers_for(0x2524);
  r.dx = dosrt::near_offset(reinterpret_cast<const void*>(&kit_critical_error_handler));
  dosrt::int21(r);
}

}  // namespace

extern "C" [[noreturn]] void kit_start() {
  shrink_to_segment();
  // DOS restores the vector from the PSP when the program ends.
  install_critical_error_handler();
  dosrt::heap_init(kit_image_end, kit_heap_end);
  for (Constructor* c = kit_init_array_start; c != kit_init_array_end; ++c) (*c)();
  char** argv;
  int argc = dosrt::command_line_arguments(argv);
  dosrt::exit(main(argc, argv));
}
