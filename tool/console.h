// Where the tool's lines go: standard output in the real program, a list of
// lines in the tests.  Each call is one whole line, without its newline.
#pragma once

#include <string>
#include <vector>

namespace tilefix {

class LineSink {
 public:
  virtual ~LineSink() = default;
  virtual void line(const std::string& text) = 0;
};

// Keeps the lines, for tests.
class LineList : public LineSink {
 public:
  void line(const std::string& text) override { lines.push_back(text); }
  std::vector<std::string> lines;
};

// printf-style formatting into a std::string.
std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));

class Reader;

// The one line for an input stream that ended early or could not be read.
void report_input_failure(const Reader& input, LineSink& out);

}  // namespace tilefix
