// TILEPROB: TILEFIX for DOS with its memory measured.  The same run over the
// same host as TILEFIX.EXE, its lines on standard output as TILEFIX.EXE
// writes them, then "probe:" lines with what the run took of the program's
// segment and of DOS's memory:
//   - the near heap's high-water mark, found by filling the free heap with
//     a pattern before the run and looking for the highest byte changed;
//   - the stack's depth, found the same way below the stack pointer;
//   - DOS's largest free block before the run and its smallest while the
//     run printed its lines (the slot tables are held from before the first
//     line after the search until the last), whose difference is the tables.
// bench/dos_bench.sh prints these figures; TILEFIX.EXE itself stays silent.
#include <cstdint>
#include <string>
#include <vector>

#include "dos/heap.h"
#include "dos/int21.h"
#include "dos/runtime.h"
#include "platform/dos_file_system.h"
#include "platform/dos_memory.h"
#include "platform/text.h"
#include "tool/line_sink.h"
#include "tool/run.h"

extern "C" uint8_t kit_image_end[];

namespace {

constexpr uint8_t kHeapPattern = 0xA5;
constexpr uint8_t kStackPattern = 0x5A;
// What the probe's own frames below its stack pointer may use while it
// paints and scans.
constexpr uint32_t kProbeFrames = 256;

class MeasuringOutput : public tilefix::LineSink {
 public:
  void line(const std::string& text) override {
    uint16_t free_paragraphs = platform::dos_largest_block();
    if (free_paragraphs < least_free) least_free = free_paragraphs;
    dosrt::write_stdout(text + "\r\n");
  }
  uint16_t least_free = 0xFFFF;
};

uint32_t stack_pointer() {
  uint32_t sp;
  asm volatile("movl %%esp, %0" : "=r"(sp));
  return sp;
}

void report(const char* what, uint32_t value) {
  dosrt::write_stdout(std::string("probe: ") + what + " " + platform::decimal(value) + "\r\n");
}

}  // namespace

int main(int argc, char** argv) {
  // The free heap is one block at the heap's end: filled, then given back.
  size_t heap_free = dosrt::heap_largest_free();
  auto* heap_block = static_cast<uint8_t*>(dosrt::heap_allocate(heap_free));
  uint32_t heap_from = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(heap_block));
  uint32_t heap_to = heap_from + static_cast<uint32_t>(heap_free);
  for (uint32_t at = heap_from; at < heap_to; ++at) heap_block[at - heap_from] = kHeapPattern;
  dosrt::heap_free(heap_block);
  // The stack lies from the heap's end up to the stack pointer.
  uint32_t stack_top = stack_pointer();
  auto* low = reinterpret_cast<volatile uint8_t*>(static_cast<uintptr_t>(heap_to));
  for (uint32_t at = heap_to; at < stack_top - kProbeFrames; ++at) low[at - heap_to] = kStackPattern;

  uint16_t free_before = platform::dos_largest_block();
  int status;
  MeasuringOutput out;
  {
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    platform::DosFileSystem files;
    tilefix::HostTerms host;
    host.rules = platform::kDosRules;
    status = tilefix::run_as_spelled(args, files, out, host);
  }

  uint32_t heap_high = heap_to;
  while (heap_high > heap_from && heap_block[heap_high - 1 - heap_from] == kHeapPattern) --heap_high;
  uint32_t stack_low = heap_to;
  while (stack_low < stack_top - kProbeFrames && low[stack_low - heap_to] == kStackPattern) ++stack_low;

  report("image_end", static_cast<uint32_t>(reinterpret_cast<uintptr_t>(kit_image_end)));
  report("heap_bytes", heap_to - static_cast<uint32_t>(reinterpret_cast<uintptr_t>(kit_image_end)));
  report("heap_peak", heap_high - static_cast<uint32_t>(reinterpret_cast<uintptr_t>(kit_image_end)));
  report("heap_left", heap_to - heap_high);
  report("stack_bytes", stack_top - heap_to);
  report("stack_peak", stack_top - stack_low);
  report("dos_free_before", uint32_t{free_before} * 16);
  report("dos_free_least", uint32_t{out.least_free} * 16);
  report("status", static_cast<uint32_t>(status));
  return status;
}
