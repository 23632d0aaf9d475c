// Where the installer's routines write their screen lines.  The console
// implements it; tests record what was written.
#pragma once

#include <string_view>

namespace installer {

class TextOutput {
 public:
  virtual ~TextOutput() = default;
  // The characters at the cursor in the current colours.
  virtual void write_text(std::string_view text) = 0;
  // The cursor to column 1 of the next row, scrolling from the bottom row.
  virtual void write_line_end() = 0;
};

}  // namespace installer
