// A file system that hands every call on to another, the base of every
// file system that wraps one (the letter-case rules, the installer's cut
// names on DOS, the test doubles): each overrides only the calls it changes.
// Every call of FileSystem is pure, so a call added there leaves this class
// abstract until it is forwarded here, and no wrapper can miss it.
#pragma once

#include <string>
#include <vector>

#include "platform/file_system.h"

namespace platform {

class ForwardingFileSystem : public FileSystem {
 public:
  explicit ForwardingFileSystem(FileSystem& inner) : inner_(inner) {}

  Status open_read(const std::string& name, FilePtr& file) override {
    return inner_.open_read(inner_name(name), file);
  }
  Status open_update(const std::string& name, FilePtr& file) override {
    return inner_.open_update(inner_name(name), file);
  }
  Status create(const std::string& name, unsigned mode, FilePtr& file) override {
    return inner_.create(inner_name(name), mode, file);
  }
  Status create_new(const std::string& name, unsigned mode, FilePtr& file) override {
    return inner_.create_new(inner_name(name), mode, file);
  }
  Status create_temporary(const std::string& beside, unsigned mode, FilePtr& file, std::string& name) override {
    return inner_.create_temporary(inner_name(beside), mode, file, name);
  }
  Status stat(const std::string& name, FileInfo& info) override { return inner_.stat(inner_name(name), info); }
  Status stat_entry(const std::string& name, FileInfo& info) override {
    return inner_.stat_entry(inner_name(name), info);
  }
  bool exists(const std::string& name) override { return inner_.exists(inner_name(name)); }
  Status list(const std::string& dir, std::vector<std::string>& names) override {
    return inner_.list(inner_name(dir), names);
  }
  Status rename(const std::string& from, const std::string& to) override {
    return forward(&FileSystem::rename, from, to);
  }
  Status replace_saved(const std::string& from, const std::string& to, const FileInfo& saved,
                       bool& displaced) override {
    return inner_.replace_saved(inner_name(from), inner_name(to), saved, displaced);
  }
  Status rename_new(const std::string& from, const std::string& to) override {
    return forward(&FileSystem::rename_new, from, to);
  }
  Status link_new(const std::string& from, const std::string& to) override {
    return forward(&FileSystem::link_new, from, to);
  }
  Status remove(const std::string& name) override { return inner_.remove(inner_name(name)); }
  Status change_directory(const std::string& path) override {
    return inner_.change_directory(inner_name(path));
  }
  Status lock_directory(const std::string& dir, LockPtr& lock) override {
    return forward(&FileSystem::lock_directory, dir, lock);
  }
  Status hold_directory(const std::string& dir, LockPtr& hold) override {
    return forward(&FileSystem::hold_directory, dir, hold);
  }

 protected:
  // The name that `inner` is given for the name a call was given, in every
  // call forwarded above: a wrapper that only rewrites names overrides this
  // alone, and so rewrites them in every call.
  virtual std::string inner_name(const std::string& name) { return name; }

  FileSystem& inner_;

 private:
  // The calls alike but for the call of `inner_` share one body (a smaller
  // DOS image, whose code has one 64 KiB segment).
  Status forward(Status (FileSystem::*call)(const std::string&, const std::string&), const std::string& from,
                 const std::string& to);
  Status forward(Status (FileSystem::*call)(const std::string&, LockPtr&), const std::string& dir, LockPtr& lock);
};

}  // namespace platform
