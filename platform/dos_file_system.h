// The host's files on DOS, through the handle calls of int 21h.  Names are
// passed to DOS as given ("\" or "/" between components, an optional drive
// letter); DOS ignores their letter case itself.
#pragma once

#include <cstdint>
#include <string>

#include "platform/file_system.h"

namespace platform {

class DosFileSystem : public FileSystem {
 public:
  Status open_read(const std::string& name, FilePtr& file) override;
  Status open_update(const std::string& name, FilePtr& file) override;
  Status create(const std::string& name, unsigned mode, FilePtr& file) override;
  Status create_new(const std::string& name, unsigned mode, FilePtr& file) override;
  Status stat(const std::string& name, FileInfo& info) override;
  bool exists(const std::string& name) override;
  Status list(const std::string& dir, std::vector<std::string>& names) override;
  // DOS cannot rename over a file: the target goes first.
  Status rename(const std::string& from, const std::string& to) override;
  Status remove(const std::string& name) override;
  // "D:" at the start selects drive D, then the rest (if any) becomes its
  // current directory.
  Status change_directory(const std::string& path) override;
  // An 8.3 name of its own, "~KITnnnn.TMP", beside the target, held by
  // its fully qualified name until renamed or removed.
  Status create_temporary(const std::string& beside, unsigned mode, FilePtr& file, std::string& name) override;
  // DOS has no links: the entry is what stat sees.
  Status stat_entry(const std::string& name, FileInfo& info) override { return stat(name, info); }
  // A saved file needs no care of its own on DOS.
  Status replace_saved(const std::string& from, const std::string& to, const FileInfo& /*saved*/,
                       bool& displaced) override {
    displaced = false;
    return rename(from, to);
  }
  // DOS's own rename (56h) never replaces.
  Status rename_new(const std::string& from, const std::string& to) override;
  Status link_new(const std::string& from, const std::string& to) override;
  // DOS runs one program at a time: the directory is held at once.
  Status lock_directory(const std::string& dir, LockPtr& lock) override;
  // Nor can another program move it away meanwhile.
  Status hold_directory(const std::string& dir, LockPtr& hold) override { return lock_directory(dir, hold); }
};

// The fully qualified name DOS makes of `name` (function 60h: drive,
// directories resolved, upper case), or the name in upper case when DOS
// cannot make one.
std::string canonical_name(const std::string& name);

// A DOS file's date and time (function 5700h: CX time, DX date) as a Stamp:
// the date in bits 16-31 of `seconds`, the time in bits 0-15.  A stamp only
// ever goes from one file to another, so it needs no calendar.
Stamp stamp_from_dos(uint16_t date, uint16_t time);
void dos_from_stamp(const Stamp& stamp, uint16_t& date, uint16_t& time);

}  // namespace platform
