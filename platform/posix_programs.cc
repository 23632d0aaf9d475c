#include "platform/posix_programs.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/case_folding.h"
#include "platform/posix_error.h"
#include "platform/spawn.h"

extern char** environ;

namespace platform {

std::vector<std::string> words_of(const std::string& command_tail) {
  std::vector<std::string> words;
  std::string word;
  for (char c : command_tail) {
    if (c == ' ' || c == '\t' || c == '\r') {
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
    } else {
      word.push_back(c);
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

std::vector<std::string> with_directory_first_in_path(char* const* environment, const std::string& directory) {
  std::vector<std::string> result;
  bool path_seen = false;
  const bool usable = !directory.empty() && directory.find(':') == std::string::npos;
  for (char* const* entry = environment; *entry != nullptr; ++entry) {
    std::string text = *entry;
    // The first PATH is the one that getenv() and so the child reads.
    if (usable && !path_seen && text.rfind("PATH=", 0) == 0) {
      path_seen = true;
      std::string rest = text.substr(5);
      text = "PATH=" + directory + (rest.empty() ? "" : ":" + rest);
    }
    result.push_back(std::move(text));
  }
  if (usable && !path_seen) result.push_back("PATH=" + directory);
  return result;
}

namespace {

// Where the running program's file is: Linux names it at /proc/self/exe,
// whatever directory the program was started from or changes into.
std::string own_directory() {
  char exe[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return "";
  std::string path(exe, static_cast<size_t>(n));
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return "";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

PosixPrograms::PosixPrograms(FileSystem& names) : names_(names), program_directory_(own_directory()) {}

Status PosixPrograms::run(const std::string& program, const std::string& command_tail, int& exit_status) {
  exit_status = -1;
  std::string path = resolve_path(names_, program);
  // posix_spawn takes a name without a "/" as it stands, relative to the
  // current directory, as DOS takes a bare name.
  if (path.find('/') == std::string::npos) path = "./" + path;
  std::vector<std::string> words = words_of(command_tail);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  std::vector<std::string> environment = with_directory_first_in_path(environ, program_directory_);
  std::vector<char*> envp;
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);

  int wait_status = 0;
  if (int err = spawn_and_wait(path, argv.data(), envp.data(), wait_status); err != 0) {
    struct stat st;
    // DOS tells a missing file (2) from a missing directory on its way (3).
    if (err == ENOENT) {
      size_t slash = path.find_last_of('/');
      std::string parent = slash == 0 ? "/" : path.substr(0, slash);
      if (::stat(parent.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        return Status::failure(Op::kStartProgram, Code::kPathNotFound, path, err);
      }
    }
    return posix_failure(Op::kStartProgram, path, err);
  }
  exit_status = exit_status_of(wait_status);
  return Status();
}

std::string PosixPrograms::path_variable() {
  const char* value = std::getenv("PATH");
  return value ? value : "";
}

}  // namespace platform
