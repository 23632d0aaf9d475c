// An output of the tool, which appears whole or not at all
// (platform/whole_file.h): the letter case of the file it replaces, the
// permission bits it keeps of it, and the failures the tool's messages tell
// apart.  The temporary is never opened again by its name: another program
// may have put an entry of its own there meanwhile (a link to a file of its
// choosing), and such an entry is neither written through nor put in the
// target's place.
#pragma once

#include <string>

#include "platform/file_system.h"
#include "platform/stream.h"
#include "platform/whole_file.h"
#include "tool/failure.h"
#include "tool/session.h"

namespace tilefix {

class OutputFile {
 public:
  // Through the session's file system that takes names exactly as given,
  // the target found as the session resolves names.
  explicit OutputFile(const Session& session)
      : files_(session.as_spelled), resolve_(session.resolve), temporary_(session.as_spelled) {}
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile() { discard(); }

  // Starts the output for `name` as the tool spells it; the target is the
  // existing entry that the name means under the letter-case rules, if any,
  // so its spelling is kept, and so are the permission bits (0777) of a
  // plain file; a link or a special file is replaced by a new file of the
  // default mode.  False when the file cannot be made: an existing target
  // that may not be written counts as that, and so does a directory that
  // cannot be listed to tell whether a case variant of the name is there.
  bool create(const std::string& name);

  platform::Writer& writer() { return writer_; }

  // Closes the temporary and puts it in the target's place, provided that
  // its name still names the file that was written.
  bool commit();

  // What went wrong with create(), commit() or a write through writer().
  OutputFailure failure() const { return failure_; }

 private:
  // Closes and removes the temporary; nothing happens to the target.
  void discard();
  bool fail(OutputFailure failure) {
    failure_ = failure;
    return false;
  }
  bool look_at_target(bool& keep_mode, unsigned& mode);

  platform::FileSystem& files_;
  ResolveName* resolve_;
  platform::Writer writer_;
  std::string target_;
  platform::WholeFile temporary_;
  platform::FileInfo made_;  // the temporary's entry as it was made
  OutputFailure failure_ = OutputFailure::kNone;
};

}  // namespace tilefix
