// The host as the installer reaches it on DOS: every name it hands over is
// cut to a limit first, as a DOS program of the kind kept its names in
// 79-character buffers.  The screen lines still show the whole name; only
// the call sees the cut one, so a copy to a longer name goes wherever the
// cut name points.  Each class wraps one service of the host.
#pragma once

#include <cstddef>
#include <string>

#include "platform/directory_search.h"
#include "platform/forwarding_file_system.h"
#include "platform/host.h"
#include "platform/programs.h"

namespace installer {

// A name handed to DOS holds at most this many characters; a longer one is
// cut there (a copy then goes wherever the cut name points, as it always
// did).  Other hosts cut no names: a cut name would send a copy to another
// path.
inline constexpr size_t kDosNameLimit = 79;

// `name` without what lies past `limit` characters.
std::string cut_name(const std::string& name, size_t limit);

class NameLimitFileSystem : public platform::ForwardingFileSystem {
 public:
  NameLimitFileSystem(platform::FileSystem& inner, size_t limit) : ForwardingFileSystem(inner), limit_(limit) {}

 private:
  std::string inner_name(const std::string& name) override { return cut_name(name, limit_); }

  size_t limit_;
};

class NameLimitSearch : public platform::DirectorySearch {
 public:
  NameLimitSearch(platform::DirectorySearch& inner, size_t limit) : inner_(inner), limit_(limit) {}
  platform::Status find_first(const std::string& pattern, uint8_t mask, platform::FindData& data) override;
  platform::Status find_next(platform::FindData& data) override { return inner_.find_next(data); }

 private:
  platform::DirectorySearch& inner_;
  size_t limit_;
};

// The program's name is cut; the command tail has its own limit of 126
// characters, which the caller keeps.
class NameLimitPrograms : public platform::Programs {
 public:
  NameLimitPrograms(platform::Programs& inner, size_t limit) : inner_(inner), limit_(limit) {}
  platform::Status run(const std::string& program, const std::string& command_tail, int& exit_status) override;
  std::string path_variable() override { return inner_.path_variable(); }
  std::string program_directory() override { return inner_.program_directory(); }

 private:
  platform::Programs& inner_;
  size_t limit_;
};

// The three over a host, for DOS's host and for its model in the tests.
struct NameLimitHost {
  NameLimitHost(platform::Host inner, size_t limit)
      : files(inner.files, limit), search(inner.search, limit), programs(inner.programs, limit), rules(inner.rules) {}
  NameLimitHost(const NameLimitHost&) = delete;
  NameLimitHost& operator=(const NameLimitHost&) = delete;

  NameLimitFileSystem files;
  NameLimitSearch search;
  NameLimitPrograms programs;
  platform::HostRules rules;

  platform::Host host() { return platform::Host{files, search, programs, rules}; }
};

}  // namespace installer
