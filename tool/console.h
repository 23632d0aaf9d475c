// Where the tool's lines go: standard output in the real program, a list of
// lines in the tests.  Each call is one whole line, without its newline.
#pragma once

#include <string>

namespace tilefix {

class LineSink {
 public:
  virtual ~LineSink() = default;
  virtual void line(const std::string& text) = 0;
};

}  // namespace tilefix
