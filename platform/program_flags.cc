/*
 * Compares argv[1] alone, by exact match, and prints through stdio; with no argument or another
 * word it prints nothing and returns false.
 */
#include "platform/program_flags.h"

#include <cstdio>
#include <cstring>

namespace platform {

bool answer_standard_flag(int argc, char** argv, const char* program, const char* help) {
  if (argc < 2) return false;
  if (std::strcmp(argv[1], "--help") == 0) {
    std::fputs(help, stdout);
    return true;
  }
  if (std::strcmp(argv[1], "--version") == 0) {
    std::printf("%s (tile kit) %s\n", program, KIT_VERSION);
    return true;
  }
  return false;
}

}  // namespace platform
