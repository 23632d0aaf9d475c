// KEYSTUFF KEYS: puts key presses into the BIOS keyboard buffer (int 16h,
// function 05h), as if typed, for the program that the batch runs next to
// read from the keyboard.  Each character of KEYS is one key; "~" stands for
// Enter and "#" for Backspace (a shell takes "<" for itself).  The buffer
// holds 15 presses; exits with 1 when it is full before the last.

#include <cstdint>
#include <string_view>


namespace {

struct Key {
  uint8_t scan;
  uint8_t character;
};

Key key_for(char c) {
  if (c == '~') return {0x1C, '\r'};
  if (c == '#') return {0x0E, 0x08};
  return {0, static_cast<uint8_t>(c)};
}

// Function 05h answers AL = 1 when the buffer is full; it changes nothing
// but AX, so a plain interrupt in place does.
bool stuff(Key key) {
  uint16_t ax = 0x0500;
  asm volatile("int $0x16" : "+a"(ax) : "c"(static_cast<uint16_t>((key.scan << 8) | key.character)) : "cc", "memory");
  return (ax & 0xFF) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  for (char c : std::string_view(argv[1])) {
    if (!stuff(key_for(c))) return 1;
  }
  return 0;
}
