/*
 * Formats printf-style text of any length and turns a stopped input into one error line, depending
 * on whether its data ran out.
 */
#include "tool/console.h"

#include <cstdarg>
#include <cstdio>

#include "tool/file_io.h"

namespace tilefix {

std::string format(const char* pattern, ...) {
  va_list args;
  va_start(args, pattern);
  va_list again;
  // The measuring pass uses up args, so the writing pass needs its own copy.
  va_copy(again, args);
  int n = std::vsnprintf(nullptr, 0, pattern, args);
  va_end(args);
  std::string text(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  // The extra byte is for the terminating null.
  if (n > 0) std::vsnprintf(text.data(), text.size() + 1, pattern, again);
  va_end(again);
  return text;
}

void report_input_failure(const Reader& input, LineSink& out) {
  if (input.state() == StreamState::kEnd) {
    out.line(format("Error: %s is truncated.", input.label().c_str()));
  } else {
    out.line(format("Error: couldn't read %s", input.label().c_str()));
  }
}

}  // namespace tilefix
