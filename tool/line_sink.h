// Where the tool's lines go: standard output in the real program, a list of
// lines in the tests.  Each call is one whole line, without its newline.
#pragma once

#include <cstdint>
#include <string>

namespace tilefix {

// Where the lines go, as far as text from the command line is concerned: a
// terminal acts on the control characters it is sent.
enum class Terminal : uint8_t {
  kNone,   // a pipe or a file: the text goes as typed
  kBytes,  // a terminal of a one-byte character set: 0x80-0x9F are C1 controls
  kUtf8,   // a UTF-8 terminal: C1 controls are U+0080-U+009F
};

class LineSink {
 public:
  virtual ~LineSink() = default;
  virtual void line(const std::string& text) = 0;
};

}  // namespace tilefix
