// A build that records every DOS call of a program with the emulated clock
// (configured with KIT_DOS_TRACE, for bench/dos_bench.sh TRACE=1; no
// program of the kit is built so).  The clock is the timer's channel 0,
// set to count down by one at 1,193,182 Hz (mode 2, the same 18.2 Hz
// interrupt), read with the BIOS's tick count: about 0.84 microseconds, a
// few instructions of DOSBox's emulated CPU.  At the program's end (4Ch)
// the calls go to CALLS.LOG in the current directory, a line each:
// function, CX, BX, DX, AX after the call, and the clock before and after,
// in decimal.
#include <cstdint>
#include <initializer_list>

#include "dos/int21.h"

namespace dosrt {

namespace {

struct Call {
  uint8_t function;
  uint16_t cx, bx, dx, ax;
  uint32_t before, after;
};

// Runs of the tool make about a hundred calls; more are not recorded.
constexpr int kMostCalls = 128;
Call calls[kMostCalls];
int call_count;

uint32_t clock_now() {
  uint16_t low, high;
  uint8_t count_low, count_high, pending;
  asm volatile(
      "cli\n\t"
      "pushw %%es\n\t"
      "movw $0x40, %%ax\n\t"
      "movw %%ax, %%es\n\t"
      "movw %%es:0x6c, %0\n\t"
      "movw %%es:0x6e, %1\n\t"
      "popw %%es\n\t"
      "movb $0, %%al\n\t"
      "outb %%al, $0x43\n\t"
      "inb $0x40, %%al\n\t"
      "movb %%al, %2\n\t"
      "inb $0x40, %%al\n\t"
      "movb %%al, %3\n\t"
      "movb $0x0a, %%al\n\t"
      "outb %%al, $0x20\n\t"
      "inb $0x20, %%al\n\t"
      "movb %%al, %4\n\t"
      "sti"
      : "=r"(low), "=r"(high), "=r"(count_low), "=r"(count_high), "=r"(pending)
      :
      : "ax");
  uint32_t ticks = (static_cast<uint32_t>(high) << 16) | low;
  const uint32_t elapsed = 65536u - (count_low | (count_high << 8));
  // The count has started again but the interrupt that counts the tick is
  // still pending.
  if ((pending & 1) && elapsed < 32768) ++ticks;
  return ticks * 65536u + elapsed;
}

void put_decimal(char*& at, uint32_t value) {
  char digits[10];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (n > 0) *at++ = digits[--n];
  *at++ = ' ';
}

void write_log() {
  static const char kName[] = "CALLS.LOG";
  Registers r = registers_for(0x3C00);
  r.dx = near_offset(kName);
  kit_int21(&r);
  if (r.carry()) return;
  const uint16_t handle = r.ax;
  char line[80];
  for (int i = 0; i < call_count; ++i) {
    const Call& c = calls[i];
    char* at = line;
    for (uint32_t value : {uint32_t{c.function}, uint32_t{c.cx}, uint32_t{c.bx}, uint32_t{c.dx}, uint32_t{c.ax},
                           c.before, c.after}) {
      put_decimal(at, value);
    }
    at[-1] = '\r';
    *at++ = '\n';
    Registers w = registers_for(0x4000);
    w.bx = handle;
    w.cx = static_cast<uint16_t>(at - line);
    w.dx = near_offset(line);
    kit_int21(&w);
  }
  Registers c = registers_for(0x3E00);
  c.bx = handle;
  kit_int21(&c);
}

}  // namespace

void traced_int21(Registers& r) {
  const auto function = static_cast<uint8_t>(r.ax >> 8);
  if (call_count == 0) {
    // Mode 2 counts down once a step; the BIOS's mode 3 twice, which makes
    // the count ambiguous within a tick.
    asm volatile("cli\n\tmovb $0x34, %%al\n\toutb %%al, $0x43\n\tmovb $0, %%al\n\toutb %%al, $0x40\n\t"
                 "outb %%al, $0x40\n\tsti"
                 :
                 :
                 : "al");
  }
  if (call_count == kMostCalls) {
    if (function == 0x4C) write_log();
    kit_int21(&r);
    return;
  }
  Call& c = calls[call_count++];
  c = {function, r.cx, r.bx, r.dx, 0, clock_now(), 0};
  if (function == 0x4C) {
    c.after = c.before;
    write_log();
  }
  kit_int21(&r);
  c.after = clock_now();
  c.ax = r.ax;
}

}  // namespace dosrt
