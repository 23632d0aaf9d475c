// Runs of the tool's core in the test's own process, over any file system:
// the lines it printed and its exit status.
#pragma once

#include <string>
#include <vector>

#include "platform/file_system.h"
#include "testing/temp_dir.h"
#include "tool/line_sink.h"

namespace test_support {

// Keeps the lines.
class LineList : public tilefix::LineSink {
 public:
  void line(const std::string& text) override { lines.push_back(text); }
  std::vector<std::string> lines;
};

struct RunResult {
  std::vector<std::string> lines;
  int status = -1;
};

// Runs the tool with `args` over `files` (names exactly as given, as the
// host's file system takes them).
RunResult run_tool(platform::FileSystem& files, const std::vector<std::string>& args);
// The same in `dir`, through the host's file system.
RunResult run_tool(const TempDir& dir, const std::vector<std::string>& args);

}  // namespace test_support
