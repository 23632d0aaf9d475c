// What a file system that wraps another owes each call it does not change:
// the same call of the file system beneath, with every name rewritten as the
// wrapper rewrites names (or as given), and that call's answer handed back.
// Each wrapper's tests run it over the wrapper in a setting where it changes
// nothing else.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace test_support {

// A file system that records every call it gets, as "rename FROM TO", and
// answers each with success and outputs of its own: a file, a size of 7, the
// listing {"x"}, a temporary named "tmp", a displaced file, a lock.  Every
// name exists.  It implements each call of FileSystem itself, so that a call
// added there must be added here, and to the calls that the check makes.
class RecordingFileSystem : public platform::FileSystem {
 public:
  platform::Status open_read(const std::string& name, platform::FilePtr& file) override;
  platform::Status open_update(const std::string& name, platform::FilePtr& file) override;
  platform::Status create(const std::string& name, unsigned mode, platform::FilePtr& file) override;
  platform::Status create_new(const std::string& name, unsigned mode, platform::FilePtr& file) override;
  platform::Status create_temporary(const std::string& beside, unsigned mode, platform::FilePtr& file,
                                    std::string& name) override;
  platform::Status stat(const std::string& name, platform::FileInfo& info) override;
  platform::Status stat_entry(const std::string& name, platform::FileInfo& info) override;
  bool exists(const std::string& name) override;
  platform::Status list(const std::string& dir, std::vector<std::string>& names) override;
  platform::Status rename(const std::string& from, const std::string& to) override;
  platform::Status replace_saved(const std::string& from, const std::string& to, const platform::FileInfo& saved,
                                 bool& displaced) override;
  platform::Status rename_new(const std::string& from, const std::string& to) override;
  platform::Status link_new(const std::string& from, const std::string& to) override;
  platform::Status remove(const std::string& name) override;
  platform::Status change_directory(const std::string& path) override;
  platform::Status lock_directory(const std::string& dir, platform::LockPtr& lock) override;
  platform::Status hold_directory(const std::string& dir, platform::LockPtr& hold) override;

  std::vector<std::string> calls;
};

using NameRewrite = std::function<std::string(const std::string&)>;

// Makes each call of FileSystem once through `wrapper`, which wraps
// `inner`: the last call `inner` gets must be that call, with the names as
// `rewrite` makes them, and its outputs must come back.  The wrapper may
// look at entries first (exists, as the letter-case lookups do).  Returns
// a line for each call that did otherwise, empty when none did.
std::vector<std::string> calls_not_forwarded(platform::FileSystem& wrapper, RecordingFileSystem& inner,
                                             const NameRewrite& rewrite);

}  // namespace test_support
