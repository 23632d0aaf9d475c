/*
 * Gives each run a fresh LineList and returns the lines it gathered with the status; a TempDir run
 * first wraps the directory in a PosixFileSystem.
 */
#include "testing/tool_run.h"

#include "platform/posix_file_system.h"
#include "tool/run.h"

namespace test_support {

RunResult run_tool(platform::FileSystem& files, const std::vector<std::string>& args) {
  LineList out;
  RunResult r;
  r.status = tilefix::run(args, files, kToolProcessId, out);
  r.lines = std::move(out.lines);
  return r;
}

RunResult run_tool(const TempDir& dir, const std::vector<std::string>& args) {
  platform::PosixFileSystem files(dir.path());
  return run_tool(files, args);
}

}  // namespace test_support
