// The host's files on POSIX.
#pragma once

#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/temporaries.h"
#include "platform/temporary_name.h"

namespace platform {

// Names are taken relative to `root` ("" is the current directory, where the
// programs work; tests give a scratch directory instead), and names beneath
// a held directory relative to its descriptor.
class PosixFileSystem : public FileSystem {
 public:
  explicit PosixFileSystem(std::string root = "") : root_(std::move(root)) {}

  Status open_read(const std::string& name, FilePtr& file) override;
  Status open_update(const std::string& name, FilePtr& file) override;
  Status create(const std::string& name, unsigned mode, FilePtr& file) override;
  Status create_new(const std::string& name, unsigned mode, FilePtr& file) override;
  Status create_temporary(const std::string& beside, unsigned mode, FilePtr& file, std::string& name) override;
  Status stat(const std::string& name, FileInfo& info) override;
  Status stat_entry(const std::string& name, FileInfo& info) override;
  bool exists(const std::string& name) override;
  Status list(const std::string& dir, std::vector<std::string>& names) override;
  Status rename(const std::string& from, const std::string& to) override;
  Status rename_new(const std::string& from, const std::string& to) override;
  Status replace_saved(const std::string& from, const std::string& to, const FileInfo& saved,
                       bool& displaced) override;
  Status link_new(const std::string& from, const std::string& to) override;
  Status remove(const std::string& name) override;
  Status change_directory(const std::string& path) override;
  Status lock_directory(const std::string& dir, LockPtr& lock) override;
  Status hold_directory(const std::string& dir, LockPtr& hold) override;

 private:
  friend class HeldDirectory;

  // Where the host finds a name: a directory's descriptor (AT_FDCWD, or a
  // held directory's) and a path relative to it.
  struct Where {
    int dir;
    std::string name;
  };
  // A directory held by hold_directory: its name as given, and its
  // descriptor.
  struct Held {
    std::string name;
    int fd;
  };

  std::string path(const std::string& name) const;
  Where where(const std::string& name) const;
  Status open_file(Op op, const std::string& name, int flags, unsigned mode, FilePtr& file);

  std::string root_;
  std::vector<Held> held_;
};

}  // namespace platform
