// A file that appears whole or not at all.  Its bytes go into a temporary
// beside the file it is to become (FileSystem::create_temporary, which also
// holds it in the table of temporaries that whatever ends the process
// half-way removes, temporaries.h); only once the caller has written and closed it does it
// take its name, by one of the file system's renames, and every other end
// removes it.  A file that had the name stays as it was until the new one
// is complete.  The caller writes through the one descriptor that made the
// temporary, and never opens it again by its name.
#pragma once

#include <string>

#include "platform/file_system.h"

namespace platform {

class WholeFile {
 public:
  explicit WholeFile(FileSystem& files) : files_(files) {}
  WholeFile(const WholeFile&) = delete;
  WholeFile& operator=(const WholeFile&) = delete;
  // A temporary that is still there is removed: its file must be closed or
  // destroyed first, as DOS removes no open file.
  ~WholeFile() { drop(); }

  // A new temporary beside `target` (there is none yet), with permission bits `mode` narrowed
  // as the host narrows a new file's; `file` receives it.  The caller gives
  // it the bits that it keeps of the file it replaces (set_mode).
  Status create(const std::string& target, unsigned mode, FilePtr& file) {
    Status s = files_.create_temporary(target, mode, file, name_);
    // A name that was tried is no temporary of the run's.
    if (!s.ok()) name_.clear();
    return s;
  }

  // The temporary's name; empty when there is none.
  const std::string& name() const { return name_; }

  // The closed temporary takes `target`'s place, as FileSystem::rename,
  // replace_saved or rename_new do.  A failure removes the temporary, but
  // rename_new's kExists, after which another name may be tried.  Where
  // replace_saved finds that another program's file had come to `target`,
  // that file stays under the temporary's name (`displaced`, name()) for
  // the caller to keep, and is no temporary any more: the caller then
  // calls leave().  A temporary still there when the WholeFile goes is
  // removed then.
  Status rename(const std::string& target) {
    Status s = files_.rename(name_, target);
    settle(s);
    return s;
  }
  Status replace_saved(const std::string& target, const FileInfo& saved, bool& displaced) {
    Status s = files_.replace_saved(name_, target, saved, displaced);
    if (!displaced) settle(s);
    return s;
  }
  Status rename_new(const std::string& target) {
    Status s = files_.rename_new(name_, target);
    settle(s);
    return s;
  }

  // Removes the temporary, if there is one.
  void drop() { end(true); }
  // The caller's own rename (or replace_saved's exchange) took the
  // temporary's name: nothing is left to remove.
  void leave() { name_.clear(); }
  // The temporary's name holds what is no longer the run's (another
  // program's entry came under it): it is left there, and no ending signal
  // removes it either.
  void disown();

 private:
  // After a rename: the temporary is in its place, or is removed.
  void settle(const Status& s) {
    if (s.code() != Code::kExists) end(!s.ok());
  }
  // The temporary is no more the WholeFile's, removed first if `remove`.
  void end(bool remove);

  FileSystem& files_;
  std::string name_;
};

}  // namespace platform
