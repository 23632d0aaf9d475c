// The host's files on Windows, through the wide Win32 calls.  Names are
// UTF-8 here and UTF-16 at the calls; "\" or "/" between components, an
// optional drive letter.  The file system ignores letter case itself, so no
// folding is needed below the kit's own rules.  Every file is opened with
// all three share modes, so that a file can be renamed or removed while it
// is open, as on the other hosts.
#pragma once

#include <string>

#include "platform/file_system.h"

namespace platform {

// Names are taken relative to `root` ("" is the current directory, where the
// programs work; tests give a scratch directory instead).
class Win32FileSystem : public FileSystem {
 public:
  explicit Win32FileSystem(std::string root = "") : root_(std::move(root)) {}

  Status open_read(const std::string& name, FilePtr& file) override;
  Status open_update(const std::string& name, FilePtr& file) override;
  Status create(const std::string& name, unsigned mode, FilePtr& file) override;
  Status create_new(const std::string& name, unsigned mode, FilePtr& file) override;
  // ".NAME.tmpPID-N" beside the name, as on POSIX.
  Status create_temporary(const std::string& beside, unsigned mode, FilePtr& file, std::string& name) override;
  Status stat(const std::string& name, FileInfo& info) override;
  // A reparse point (a symbolic link, a junction) is the entry itself.
  Status stat_entry(const std::string& name, FileInfo& info) override;
  bool exists(const std::string& name) override;
  Status list(const std::string& dir, std::vector<std::string>& names) override;
  // MoveFileExW(MOVEFILE_REPLACE_EXISTING).
  Status rename(const std::string& from, const std::string& to) override;
  // ReplaceFileW, the file that `to` named kept under a hidden name of its
  // own, then removed when it is the saved file, or moved to `from` when it
  // is not (`displaced`); rename() where `to` names no file.
  Status replace_saved(const std::string& from, const std::string& to, const FileInfo& saved,
                       bool& displaced) override;
  // MoveFileExW without it: a taken name is ERROR_ALREADY_EXISTS.
  Status rename_new(const std::string& from, const std::string& to) override;
  // CreateHardLinkW.
  Status link_new(const std::string& from, const std::string& to) override;
  Status remove(const std::string& name) override;
  Status change_directory(const std::string& path) override;
  // The directory held through a named mutex; see win32_file_system.cc.
  Status lock_directory(const std::string& dir, LockPtr& lock) override;
  // Only locked: a directory that another program moves away meanwhile is
  // not followed.
  Status hold_directory(const std::string& dir, LockPtr& hold) override { return lock_directory(dir, hold); }

  // The path that `name` names under the root, as the calls take it.
  std::string path(const std::string& name) const;

 private:
  Status open_file(Op op, const std::string& name, unsigned long access, unsigned long disposition,
                   unsigned long attributes, FilePtr& file);
  Status info_of_path(Op op, const std::string& name, bool follow, FileInfo& info);

  std::string root_;
};

// Whether `path` is absolute: a drive ("C:\", "C:" too) or a root ("\", a
// UNC name).
bool is_absolute_path(const std::string& path);

}  // namespace platform
