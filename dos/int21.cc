// The interrupt stubs of int21.h.  They are written for .code16 (16-bit
// operand and address size by default) and called from GCC's -m16 code with a
// 32-bit near call: the return address is 4 bytes and the argument, a
// pointer to Registers, sits above it.  Offsets into Registers: ax 0, bx 2,
// cx 4, dx 6, si 8, di 10, ds 12, es 14, flags 16.  Addressing through EBP
// uses SS, which is the program's segment whatever the call did to DS.

#include "dos/int21.h"

#include <cstddef>

static_assert(offsetof(dosrt::Registers, ds) == 12 && offsetof(dosrt::Registers, flags) == 16,
              "the interrupt stubs below use these offsets");

// Where the stack and the structure were: DOS may return from EXEC with any
// SS:SP and BP.  A .COM program's SS equals CS, so they are found again
// through CS.
extern "C" {
uint32_t kit_saved_esp;
uint32_t kit_saved_registers;
}

asm(R"(
  .macro KIT_INTERRUPT_STUB name, vector
  .pushsection .text.\name, "ax", @progbits
  .globl \name
  .type \name, @function
  .code16
\name:
  pushl %ebp
  pushl %ebx
  pushl %esi
  pushl %edi
  pushw %ds
  pushw %es
  movl 24(%esp), %ebp
  movl %esp, %cs:kit_saved_esp
  movl %ebp, %cs:kit_saved_registers
  movw 0(%ebp), %ax
  movw 2(%ebp), %bx
  movw 4(%ebp), %cx
  movw 6(%ebp), %dx
  movw 8(%ebp), %si
  movw 10(%ebp), %di
  movw 14(%ebp), %es
  movw 12(%ebp), %ds
  int $\vector
  # Moves keep the flags of the call; loading SS holds off interrupts
  # until ESP is loaded too.
  movw %cs, %bp
  movw %bp, %ss
  movl %cs:kit_saved_esp, %esp
  pushfw
  movl %cs:kit_saved_registers, %ebp
  movw %ax, 0(%ebp)
  movw %bx, 2(%ebp)
  movw %cx, 4(%ebp)
  movw %dx, 6(%ebp)
  movw %si, 8(%ebp)
  movw %di, 10(%ebp)
  movw %ds, 12(%ebp)
  movw %es, 14(%ebp)
  popw 16(%ebp)
  popw %es
  popw %ds
  popl %edi
  popl %esi
  popl %ebx
  popl %ebp
  cld
  retl
  .size \name, . - \name
  .code16gcc
  .popsection
  .endm

  KIT_INTERRUPT_STUB kit_int21, 0x21
  KIT_INTERRUPT_STUB kit_int10, 0x10
)");
