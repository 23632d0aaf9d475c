// Programs started on DOS: EXEC (function 4B00h) waits for the child, and
// function 4Dh gives its exit code.
#pragma once

#include <string>
#include <string_view>

#include "platform/programs.h"

namespace platform {

class DosPrograms : public Programs {
 public:
  // A program started with `keep_transient` leaves the caller's transient
  // code in place (dos/com.ld): the caller runs it again afterwards.
  explicit DosPrograms(bool keep_transient = false) : keep_transient_(keep_transient) {}
  // `program` is the file's name with its extension, as EXEC takes it (no
  // search along PATH); `command_tail` goes to the child as given, cut to
  // the 126 characters a tail holds.  The child inherits the environment.
  Status run(const std::string& program, const std::string& command_tail, int& exit_status) override;
  std::string path_variable() override;
  // The directory of the program's own file, from what DOS says it loaded.
  std::string program_directory() override;

 private:
  bool keep_transient_;
};

// The value of variable `name` (letter case ignored) in the environment
// block DOS gave the program; empty when it is not set.
std::string dos_environment_value(std::string_view name);

}  // namespace platform
