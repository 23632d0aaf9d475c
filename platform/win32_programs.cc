/*
 * Starts a program and waits for it, and finds the command interpreter, environment values and the
 * directory of the running executable. Text passes through wide and narrow on its way to and from
 * Win32. The constructor settles the program's directory once, while PATH and COMSPEC are read
 * afresh whenever asked for. run blocks without a time limit until the child ends.
 */
#include "platform/win32_programs.h"

#include <windows.h>

#include <vector>

#include "platform/win32_error.h"
#include "platform/win32_text.h"

namespace platform {

namespace {

std::string own_directory() {
  std::vector<wchar_t> path(MAX_PATH);
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return "";
    // A path cut short returns the full buffer size, so only a smaller count means it fitted;
    // otherwise the buffer doubles.
    if (n < path.size()) {
      std::string file = narrow(std::wstring_view(path.data(), n));
      const size_t slash = file.find_last_of("\\/");
      // A root keeps its slash: C:\kit.exe gives C:\, as C: alone would mean the drive's current
      // directory, while C:\kit\a.exe gives C:\kit.
      return slash == std::string::npos ? "" : file.substr(0, slash == 2 && file[1] == ':' ? 3 : slash);
    }
    path.resize(path.size() * 2);
  }
}

}  // namespace

std::string environment_variable(const char* name) {
  const std::wstring wide_name = wide(name);
  const DWORD size = ::GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
  if (size == 0) return "";
  std::vector<wchar_t> value(size);
  const DWORD n = ::GetEnvironmentVariableW(wide_name.c_str(), value.data(), size);
  // size counts the terminator and n does not, so n >= size means the value grew between the two
  // calls.
  return n == 0 || n >= size ? "" : narrow(std::wstring_view(value.data(), n));
}

std::string command_interpreter() {
  std::string comspec = environment_variable("COMSPEC");
  if (!comspec.empty()) return comspec;
  wchar_t system[MAX_PATH];
  const UINT n = ::GetSystemDirectoryW(system, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return "cmd.exe";
  return narrow(std::wstring_view(system, n)) + "\\cmd.exe";
}

Win32Programs::Win32Programs() : program_directory_(own_directory()) {}

Status Win32Programs::run(const std::string& program, const std::string& command_tail, int& exit_status) {
  exit_status = -1;
  std::wstring command_line = L"\"" + wide(program) + L"\"";
  if (!command_tail.empty()) command_line += L" " + wide(command_tail);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // The child's command line is writable memory of ours, as the call wants.
  if (!::CreateProcessW(wide(program).c_str(), command_line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &process)) {
    return win32_failure(Op::kStartProgram, program, ::GetLastError());
  }
  ::CloseHandle(process.hThread);
  DWORD status = 0;
  const bool waited = ::WaitForSingleObject(process.hProcess, INFINITE) == WAIT_OBJECT_0 &&
                      ::GetExitCodeProcess(process.hProcess, &status);
  // Taken before CloseHandle, which may overwrite it.
  const DWORD error = ::GetLastError();
  ::CloseHandle(process.hProcess);
  if (!waited) return win32_failure(Op::kStartProgram, program, error);
  exit_status = static_cast<int>(status);
  return Status();
}

std::string Win32Programs::path_variable() { return environment_variable("PATH"); }

}  // namespace platform
