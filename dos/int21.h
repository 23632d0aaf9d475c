// Calling DOS (int 21h) and the video BIOS (int 10h) from C++.
//
// Every call goes through one stub in assembly rather than inline asm at the
// call site: EXEC (4Bh) may change every register but CS:IP, and some video
// BIOSes lose BP and DS on a scroll, so the stub saves the 32-bit registers
// GCC expects to survive a call (EBX, ESI, EDI, EBP) and DS/ES, takes SS:ESP
// back from its own copy afterwards, and hands every register back through
// the structure.
#pragma once

#include <cstdint>

namespace dosrt {

struct Registers {
  uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0;
  uint16_t ds = 0, es = 0;
  uint16_t flags = 0;  // after the call

  bool carry() const { return (flags & 1) != 0; }
  uint8_t al() const { return static_cast<uint8_t>(ax); }
  uint8_t ah() const { return static_cast<uint8_t>(ax >> 8); }
};

// The stubs take their argument on the stack, whatever -mregparm the rest of
// the code is built with (the top CMakeLists.txt).
extern "C" __attribute__((regparm(0))) void kit_int21(Registers* registers);
extern "C" __attribute__((regparm(0))) void kit_int10(Registers* registers);

// The program's one segment (a .COM program: CS = DS = ES = SS).
inline uint16_t program_segment() {
  uint16_t segment;
  asm("movw %%ds, %0" : "=r"(segment));
  return segment;
}

// The offset of a near object within the program's segment.  Pointers are
// 32 bits wide in -m16 code, but every object lies below 64 KiB.
inline uint16_t near_offset(const void* p) {
  return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(p));
}

// Registers for a call of function `ax`, with DS and ES on the program's
// segment, where every buffer lies.
inline Registers registers_for(uint16_t ax) {
  Registers r;
  r.ax = ax;
  r.ds = r.es = program_segment();
  return r;
}

#ifdef KIT_DOS_TRACE
// A build that records every call with the emulated clock (call_trace.cc).
void traced_int21(Registers& r);
#endif

// Calls DOS; true when it reports success (carry clear).
inline bool int21(Registers& r) {
#ifdef KIT_DOS_TRACE
  traced_int21(r);
#else
  kit_int21(&r);
#endif
  return !r.carry();
}

inline void int10(Registers& r) { kit_int10(&r); }

}  // namespace dosrt
