// DOS's way with names, over a file system in memory, for the model of an
// installer run that the DOSBox tests compare with: drive letters, each with
// its own current directory, "\" (or "/") between components, "." and "..",
// and no letter case.  Drive X's root is the memory file system's directory
// "X" (made with add_drive), so a name reaches the memory file system as
// "X/DIR/NAME" in upper case.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "testing/memory_file_system.h"

namespace dos_model {

class DosDrives : public platform::FileSystem {
 public:
  explicit DosDrives(test_support::MemoryFileSystem& memory) : memory_(memory) {}

  // Drive `letter` (upper case), its root made in the memory file system;
  // the first drive added is the current one.
  void add_drive(char letter);
  // The memory file system's name of a DOS name; empty when its drive is
  // not there.
  std::string key_of(const std::string& name) const;

  platform::Status open_read(const std::string& name, platform::FilePtr& file) override;
  platform::Status open_update(const std::string& name, platform::FilePtr& file) override;
  platform::Status create(const std::string& name, unsigned mode, platform::FilePtr& file) override;
  platform::Status create_new(const std::string& name, unsigned mode, platform::FilePtr& file) override;
  // Named as DOS's host names them: ~KITnnnn.TMP beside the file.
  platform::Status create_temporary(const std::string& beside, unsigned mode, platform::FilePtr& file,
                                    std::string& name) override;
  platform::Status stat(const std::string& name, platform::FileInfo& info) override;
  platform::Status stat_entry(const std::string& name, platform::FileInfo& info) override { return stat(name, info); }
  bool exists(const std::string& name) override;
  platform::Status list(const std::string& dir, std::vector<std::string>& names) override;
  platform::Status rename(const std::string& from, const std::string& to) override;
  // As DOS's host does: a saved file needs no care of its own.
  platform::Status replace_saved(const std::string& from, const std::string& to, const platform::FileInfo& /*saved*/,
                                 bool& displaced) override {
    displaced = false;
    return rename(from, to);
  }
  platform::Status rename_new(const std::string& from, const std::string& to) override;
  // DOS has no hard links.
  platform::Status link_new(const std::string& from, const std::string& to) override;
  platform::Status remove(const std::string& name) override;
  // "D:" alone, or at the start, makes drive D current, as DOS's own change
  // does for the installer; a failed change leaves everything as it was.
  platform::Status change_directory(const std::string& path) override;
  // Held at once: DOS runs one program at a time.
  platform::Status lock_directory(const std::string& dir, platform::LockPtr& lock) override;
  platform::Status hold_directory(const std::string& dir, platform::LockPtr& hold) override {
    return lock_directory(dir, hold);
  }

 private:
  platform::Status no_drive(platform::Op op, const std::string& name) const;

  test_support::MemoryFileSystem& memory_;
  unsigned next_temporary_ = 0;
  char current_ = 0;
  std::map<char, std::string> directory_;  // of each drive: "" for the root, else "DIR/SUB"
};

}  // namespace dos_model
