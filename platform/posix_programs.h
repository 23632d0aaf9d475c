// Programs started on POSIX: without a shell, as system() waits for them.
#pragma once

#include "platform/file_system.h"
#include "platform/programs.h"

namespace platform {

class PosixPrograms : public Programs {
 public:
  // `names` finds the program's file under the kit's letter-case rules.
  // The program's own directory is read here, from /proc/self/exe.
  explicit PosixPrograms(FileSystem& names);
  // The child's PATH names the program's own directory first: a kit keeps
  // the POSIX programs that its command runs (TILEFIX) beside the installer,
  // wherever it was unpacked and whatever PATH the user has.
  Status run(const std::string& program, const std::string& command_tail, int& exit_status) override;
  std::string path_variable() override;
  std::string program_directory() override { return program_directory_; }

 private:
  FileSystem& names_;
  std::string program_directory_;
};

// The words of a DOS command tail, split at blanks, as a POSIX program
// takes its arguments.
std::vector<std::string> words_of(const std::string& command_tail);

// `environment` (NAME=value strings, ending in a null pointer) with
// `directory` put first in PATH, or PATH set to it where there is none.
// Unchanged when `directory` is empty or holds the list separator, which
// would make it two other entries.
std::vector<std::string> with_directory_first_in_path(char* const* environment, const std::string& directory);

}  // namespace platform
