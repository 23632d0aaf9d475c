// The installer's host on Windows: the Win32 host's files, its directory
// search and its programs.  The file system ignores letter case itself, so
// nothing here resolves case as the POSIX host must.  The command
// interpreter is the system's own (%COMSPEC%, cmd.exe): the core starts the
// interpreter by the name command.com, which Windows has none of, and this
// host starts that one for it.
#pragma once

#include <string>

#include "platform/host.h"
#include "platform/text.h"
#include "platform/win32_file_system.h"
#include "platform/win32_programs.h"
#include "platform/win32_search.h"

namespace installer {

class SystemInterpreter : public platform::Programs {
 public:
  explicit SystemInterpreter(platform::Programs& inner) : inner_(inner) {}
  platform::Status run(const std::string& program, const std::string& command_tail, int& exit_status) override {
    const size_t slash = program.find_last_of("\\/:");
    const std::string name = slash == std::string::npos ? program : program.substr(slash + 1);
    if (platform::equal_ignoring_case(name, "command.com")) {
      return inner_.run(platform::command_interpreter(), command_tail, exit_status);
    }
    return inner_.run(program, command_tail, exit_status);
  }
  std::string path_variable() override { return inner_.path_variable(); }
  std::string program_directory() override { return inner_.program_directory(); }

 private:
  platform::Programs& inner_;
};

struct Win32Host {
  Win32Host() = default;
  Win32Host(const Win32Host&) = delete;
  Win32Host& operator=(const Win32Host&) = delete;

  platform::Win32FileSystem files;
  platform::Win32Search search;
  platform::Win32Programs win32_programs;
  SystemInterpreter programs{win32_programs};

  platform::Host host() { return platform::Host{files, search, programs, platform::kWindowsRules}; }
};

}  // namespace installer
