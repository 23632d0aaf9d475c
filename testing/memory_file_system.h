// A file system held in memory: every run starts from a known set of files,
// needs no directory on disk, and can be compared whole afterwards.  Open
// files behave as POSIX descriptors do: they follow the file, not its name,
// through a rename or a remove; names and failures are as POSIX gives them
// ("./x" is "x"; a missing directory on the way is kPathNotFound).  Names are exact: wrap it in
// platform::CaseFoldingFileSystem for the kit's letter-case rules.
// Directories are made with make_directory; a name with a "/" lives in the
// directory before it.  There is no current directory to change.  Hard links
// are names that share one node; there are no symbolic links.  A directory
// locked while a lock on it is held is kLocked, as for another process.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace test_support {

class MemoryFileSystem : public platform::FileSystem {
 public:
  using Bytes = std::vector<uint8_t>;

  void put(const std::string& name, Bytes bytes, unsigned mode = 0644);
  void make_directory(const std::string& name);
  // Every file by name with its bytes (directories left out).
  std::map<std::string, Bytes> contents() const;
  // Files still open.
  size_t open_files() const;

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
  // Only locked: no other process moves a directory in memory.
  platform::Status hold_directory(const std::string& dir, platform::LockPtr& hold) override {
    return lock_directory(dir, hold);
  }

  struct Node {
    Bytes bytes;
    unsigned mode = 0644;
    bool directory = false;
    platform::Stamp stamp;
    uint64_t inode = 0;
  };

 private:
  std::shared_ptr<Node> find(const std::string& key) const;
  bool is_directory(const std::string& key) const;
  platform::Status missing(platform::Op op, const std::string& name) const;
  platform::Status make_file(platform::Op op, const std::string& name, unsigned mode, platform::FilePtr& file);

  std::map<std::string, std::shared_ptr<Node>> nodes_;
  std::shared_ptr<size_t> open_count_ = std::make_shared<size_t>(0);
  uint64_t next_inode_ = 1;
  unsigned next_temporary_ = 0;
  std::shared_ptr<std::set<std::string>> locked_ = std::make_shared<std::set<std::string>>();
};

}  // namespace test_support
