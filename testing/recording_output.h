// Screen lines as the installer's routines write them, recorded for tests.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "installer/text_output.h"

namespace test_support {

class RecordingOutput : public installer::TextOutput {
 public:
  void write_text(std::string_view text) override { pending_ += text; }
  void write_line_end() override {
    lines.push_back(pending_);
    pending_.clear();
  }
  std::vector<std::string> lines;

 private:
  std::string pending_;
};

}  // namespace test_support
