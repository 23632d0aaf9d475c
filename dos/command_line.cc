#include "dos/command_line.h"

#include <cstdint>

#include "dos/far_memory.h"
#include "dos/runtime.h"
#include "platform/command_tail.h"

namespace dosrt {

namespace {

// A command tail holds at most 127 bytes, so at most 64 words.
constexpr int kMaxWords = 64;
char tail_text[128];
char program_path[128];
char* arguments[kMaxWords + 2];

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The program's path follows the environment block (DOS 3.0 and later): its
// strings end with an empty one, then come a word count and the path.
void copy_program_path(uint16_t environment) {
  program_path[0] = '\0';
  if (environment == 0) return;
  uint16_t at = 0;
  // The block is at most 32 KiB; a block without its end marker gives no path.
  while (at < 0x8000 && !(far_read8(environment, at) == 0 && far_read8(environment, at + 1) == 0)) ++at;
  if (at >= 0x8000) return;
  at += 4;  // the two NULs, then the word count
  size_t n = 0;
  while (n + 1 < sizeof program_path) {
    char c = static_cast<char>(far_read8(environment, static_cast<uint16_t>(at + n)));
    if (c == '\0') break;
    program_path[n++] = c;
  }
  program_path[n] = '\0';
}

}  // namespace

int split_command_tail(char* text, size_t length, char** words, int capacity) {
  int count = 0;
  size_t i = 0;
  while (i < length) {
    while (i < length && is_blank(text[i])) text[i++] = '\0';
    if (i == length) break;
    if (count < capacity) words[count++] = text + i;
    while (i < length && !is_blank(text[i])) ++i;
  }
  return count;
}

int command_line_arguments(char**& argv) {
  copy_program_path(environment_segment());
  // The length byte, the text, and the CR that ends it.
  size_t length = kit_psp[0x80];
  if (length > platform::kCommandTailLimit) length = platform::kCommandTailLimit;
  for (size_t i = 0; i < length; ++i) tail_text[i] = static_cast<char>(kit_psp[0x81 + i]);
  // Some loaders count the CR; a CR inside the text ends it either way.
  for (size_t i = 0; i < length; ++i) {
    if (tail_text[i] == '\r') length = i;
  }
  tail_text[length] = '\0';
  arguments[0] = program_path;
  int argc = 1 + split_command_tail(tail_text, length, arguments + 1, kMaxWords);
  arguments[argc] = nullptr;
  argv = arguments;
  return argc;
}

const char* loaded_program_path() {
  if (program_path[0] == '\0') copy_program_path(environment_segment());
  return program_path;
}

}  // namespace dosrt
