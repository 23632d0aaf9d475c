// A file system that passes every call on to another, for test doubles that
// change only a few calls.
#pragma once

#include <string>
#include <vector>

#include "platform/file_system.h"

namespace test_support {

// A double derives from this class and overrides just the calls it changes. Each call goes
// straight to the call of the same name on the inner file system, so overriding stat here changes
// neither stat_entry nor exists, and has no effect on what the inner one does within a rename.
class ForwardingFileSystem : public platform::FileSystem {
 public:
  // Keeps a reference without owning it, so the inner file system must outlive this object.
  explicit ForwardingFileSystem(platform::FileSystem& inner) : inner_(inner) {}

  platform::Status open_read(const std::string& name, platform::FilePtr& file) override {
    return inner_.open_read(name, file);
  }
  platform::Status open_update(const std::string& name, platform::FilePtr& file) override {
    return inner_.open_update(name, file);
  }
  platform::Status create(const std::string& name, unsigned mode, platform::FilePtr& file) override {
    return inner_.create(name, mode, file);
  }
  platform::Status create_new(const std::string& name, unsigned mode, platform::FilePtr& file) override {
    return inner_.create_new(name, mode, file);
  }
  // Both outputs are the caller's own variables passed down by reference, so whatever the inner
  // call leaves in them, on success or failure, is what the caller sees.
  platform::Status create_temporary(const std::string& beside, unsigned mode, platform::FilePtr& file,
                                    std::string& name) override {
    return inner_.create_temporary(beside, mode, file, name);
  }
  platform::Status stat(const std::string& name, platform::FileInfo& info) override { return inner_.stat(name, info); }
  platform::Status stat_entry(const std::string& name, platform::FileInfo& info) override {
    return inner_.stat_entry(name, info);
  }
  bool exists(const std::string& name) override { return inner_.exists(name); }
  platform::Status list(const std::string& dir, std::vector<std::string>& names) override {
    return inner_.list(dir, names);
  }
  platform::Status rename(const std::string& from, const std::string& to) override { return inner_.rename(from, to); }
  platform::Status replace_saved(const std::string& from, const std::string& to, const platform::FileInfo& saved,
                                 bool& displaced) override {
    return inner_.replace_saved(from, to, saved, displaced);
  }
  platform::Status rename_new(const std::string& from, const std::string& to) override {
    return inner_.rename_new(from, to);
  }
  platform::Status link_new(const std::string& from, const std::string& to) override {
    return inner_.link_new(from, to);
  }
  platform::Status remove(const std::string& name) override { return inner_.remove(name); }
  platform::Status change_directory(const std::string& path) override { return inner_.change_directory(path); }
  platform::Status lock_directory(const std::string& dir, platform::LockPtr& lock) override {
    return inner_.lock_directory(dir, lock);
  }
  // Passed on as a hold, not as a lock: a double that overrides only lock_directory does not see
  // holds, even where the inner file system, as MemoryFileSystem does, answers them by locking.
  platform::Status hold_directory(const std::string& dir, platform::LockPtr& hold) override {
    return inner_.hold_directory(dir, hold);
  }

 protected:
  // Protected so that an override can still reach the unchanged call beneath.
  platform::FileSystem& inner_;
};

}  // namespace test_support
