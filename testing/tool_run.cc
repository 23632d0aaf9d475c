/*
 * Runs the tool with a sink that gathers its lines; the directory form goes through the
 * file-system form.
 */
#include "testing/tool_run.h"

#include <memory>

#include "testing/host_file_system.h"
#include "tool/run.h"

namespace test_support {

RunResult run_tool(platform::FileSystem& files, const std::vector<std::string>& args) {
  LineList out;
  RunResult r;
  r.status = tilefix::run(args, files, out);
  r.lines = std::move(out.lines);
  return r;
}

RunResult run_tool(const TempDir& dir, const std::vector<std::string>& args) {
  // Owned here, so that it outlives the run borrowing it.
  std::unique_ptr<platform::FileSystem> files = make_host_file_system(dir.path());
  return run_tool(*files, args);
}

}  // namespace test_support
