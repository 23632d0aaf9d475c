// Ending the program, writing text, and the pieces of C++ language support
// that GCC's code and libstdc++'s headers call on: static destructors
// registered at construction, pure virtual calls, and the throw helpers of
// the containers.  Without exceptions each of those ends the program with a
// one-line message.

#include "dos/runtime.h"

#include <cstring>

#include "dos/int21.h"

// The handler of int 23h that ignore_break installs (dos/crt0.cc).
extern "C" void kit_ignore_break();
// The program's block and its resident part, in paragraphs (dos/com.ld).
extern "C" uint8_t kit_block_paragraphs[];
extern "C" uint8_t kit_resident_paragraphs[];
extern "C" uint8_t kit_block_end[];

namespace dosrt {

namespace {

struct ExitFunction {
  void (*function)(void*);
  void* argument;
};
// Static objects with destructors; a program of the kit has a handful.
constexpr int kMaxExitFunctions = 32;
ExitFunction exit_functions[kMaxExitFunctions];
int exit_function_count;
void (*first_at_exit)();

}  // namespace

void write_handle(uint16_t handle, std::string_view text) {
  while (!text.empty()) {
    Registers r = registers_for(0x4000);
    r.bx = handle;
    r.cx = static_cast<uint16_t>(text.size() > 0x4000 ? 0x4000 : text.size());
    r.dx = near_offset(text.data());
    // A failed or empty write would only fail again.
    if (!int21(r) || r.ax == 0) return;
    text.remove_prefix(r.ax);
  }
}

void before_exit(void (*function)()) { first_at_exit = function; }

void exit(int status) {
  if (first_at_exit) first_at_exit();
  while (exit_function_count > 0) {
    ExitFunction& f = exit_functions[--exit_function_count];
    f.function(f.argument);
  }
  Registers r = registers_for(static_cast<uint16_t>(0x4C00 | (status & 0xFF)));
  for (;;) int21(r);
}

void ignore_break() {
  Registers r = registers_for(0x2523);
  r.dx = near_offset(reinterpret_cast<const void*>(&kit_ignore_break));
  int21(r);
}

void release_transient_code() {
  static bool released = false;
  const uint16_t resident = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(kit_resident_paragraphs));
  if (released || resident == static_cast<uint16_t>(reinterpret_cast<uintptr_t>(kit_block_paragraphs))) return;
  released = true;
  // HLT over all of it first: a call into it after this would otherwise run
  // whatever the started program left there; this way it stops where it is.
  uint32_t at = static_cast<uint32_t>(resident) * 16;
  uint32_t words = (reinterpret_cast<uintptr_t>(kit_block_end) - at) / 4;
  asm volatile("rep stosl %%eax, %%es:(%%di)" : "+D"(at), "+c"(words) : "a"(0xF4F4F4F4) : "memory");
  Registers r = registers_for(0x4A00);
  r.bx = resident;
  int21(r);
}

void fail(std::string_view message) {
  write_stdout("Error: ");
  write_stdout(message);
  write_stdout(".\r\n");
  exit(1);
}

}  // namespace dosrt

extern "C" {

void* __dso_handle = &__dso_handle;

int __cxa_atexit(void (*function)(void*), void* argument, void*) {
  if (dosrt::exit_function_count == dosrt::kMaxExitFunctions) return -1;
  dosrt::exit_functions[dosrt::exit_function_count++] = {function, argument};
  return 0;
}

void __cxa_pure_virtual() { dosrt::fail("pure virtual function called"); }

}  // extern "C"

// libstdc++'s containers call these where a hosted library would throw.  A
// container that cannot grow is out of memory, whatever the reason it gives.
namespace std {

void __throw_bad_alloc() { dosrt::fail("out of memory"); }
void __throw_bad_array_new_length() { dosrt::fail("out of memory"); }
void __throw_length_error(const char*) { dosrt::fail("out of memory"); }
void __throw_logic_error(const char* what) { dosrt::fail(what); }
void __throw_out_of_range(const char* what) { dosrt::fail(what); }
// The text is a format; its arguments are left out.
void __throw_out_of_range_fmt(const char* format, ...) { dosrt::fail(format); }
void __throw_invalid_argument(const char* what) { dosrt::fail(what); }
void __throw_bad_optional_access() { dosrt::fail("bad optional access"); }

}  // namespace std
