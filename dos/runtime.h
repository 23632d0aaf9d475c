// The little a DOS program of the kit needs from its runtime beyond the
// C++ language support: writing text, ending the program, and the program
// segment prefix (PSP) that DOS built below the image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// The 256 bytes of the PSP, at offset 0 of the program's segment (com.ld).
extern "C" uint8_t kit_psp[256];

namespace dosrt {

// Writes all of `text` to a DOS handle (1 is standard output); text that
// cannot be written is dropped, as there is nowhere to report it.
void write_handle(uint16_t handle, std::string_view text);
inline void write_stdout(std::string_view text) { write_handle(1, text); }

// Runs what __cxa_atexit registered, last first, and ends the program with
// status `status` (DOS keeps its low byte).
[[noreturn]] void exit(int status);

// `function` runs first at exit, however the program ends (the end of main,
// fail, out of memory): one function, the last one given, as a DOS program
// of the kit has one thing to undo at any end, its temporaries.
void before_exit(void (*function)());

// Writes "Error: " + `message` + "." as one line and exits with status 1:
// the end of a program that cannot go on (no memory, a broken invariant).
[[noreturn]] void fail(std::string_view message);

// From now on Ctrl-C and Ctrl-Break do not end the program: DOS would end it
// at the next call that looks for them, whatever it was in the middle of.
// DOS puts the old handler back when the program ends.
void ignore_break();

// Gives the program's transient code (dos/com.ld) back to DOS, so that a
// program started next has that memory too; from then on nothing may call
// it.  Nothing when the program has none, or gave it back already.
void release_transient_code();

// The segment of the environment block DOS gave the program (0: none).
inline uint16_t environment_segment() {
  return static_cast<uint16_t>(kit_psp[0x2C] | (kit_psp[0x2D] << 8));
}

}  // namespace dosrt
