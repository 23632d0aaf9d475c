// INSTMEM REPORT: INSTALL.EXE's run in a block of memory like INSTALL.EXE's,
// and then, in the file REPORT, what it used of it, one "name value" line
// each: the block it keeps while the command runs (bytes, PSP included;
// its transient code given back), the whole block before, the heap's bytes, the most of them
// in use at once, the largest free block at the end, the stack's bytes and
// the most of them in use.  The stack is painted before the run; its deepest
// byte that changed tells how far the run went.  The report's name is taken
// before the run, which may change the current drive.
#include <cstdint>
#include <string>

#include "dos/heap.h"
#include "installer/bios_console.h"
#include "installer/dos_host.h"
#include "installer/dos_run.h"
#include "platform/dos_file_system.h"
#include "platform/text.h"

extern "C" uint8_t kit_block_paragraphs[];
extern "C" uint8_t kit_resident_paragraphs[];
extern "C" uint8_t kit_heap_end[];
extern "C" uint8_t kit_stack_top[];

namespace {

constexpr uint8_t kPaint = 0x5A;
// What stays unpainted below the stack pointer: this function's own calls.
constexpr uint32_t kPaintMargin = 256;

uint32_t stack_pointer() {
  uint32_t sp;
  asm volatile("movl %%esp, %0" : "=r"(sp));
  return sp;
}

void paint_stack() {
  for (uint8_t* p = kit_heap_end; reinterpret_cast<uint32_t>(p) < stack_pointer() - kPaintMargin; ++p) *p = kPaint;
}

size_t stack_used() {
  const uint8_t* p = kit_heap_end;
  while (p < kit_stack_top && *p == kPaint) ++p;
  return static_cast<size_t>(kit_stack_top - p);
}

std::string figure(const char* name, size_t value) {
  return std::string(name) + " " + platform::decimal(static_cast<int64_t>(value)) + "\r\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 255;
  const std::string report_name = argv[1];
  paint_stack();
  installer::BiosConsole console;
  installer::DosHost dos_host;
  platform::Host host = dos_host.host();
  const int status = installer::run_on_dos(console, host);
  const size_t stack = stack_used();
  const size_t block = static_cast<size_t>(reinterpret_cast<uintptr_t>(kit_resident_paragraphs)) * 16;
  const size_t whole = static_cast<size_t>(reinterpret_cast<uintptr_t>(kit_block_paragraphs)) * 16;
  const std::string report = figure("block", block) + figure("whole", whole) + figure("heap", dosrt::heap_size()) +
                             figure("peak", dosrt::heap_peak_use()) + figure("free", dosrt::heap_largest_free()) +
                             figure("stack", static_cast<size_t>(kit_stack_top - kit_heap_end) + 16) +
                             figure("stack_peak", stack);
  platform::DosFileSystem files;
  platform::FilePtr file;
  if (files.create(report_name, 0666, file).ok()) {
    file->write(report.data(), report.size());
    file->close();
  }
  return status;
}
