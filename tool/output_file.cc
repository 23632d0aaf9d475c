#include "tool/output_file.h"

namespace tilefix {

bool OutputFile::create(const std::string& name) {
  discard();
  failure_ = OutputFailure::kNone;
  // Where the directory cannot be listed, a case variant of the name may be
  // there unseen, and a file under the tool's own spelling would stand beside it.
  platform::Status listing;
  target_ = resolve_(files_, name, &listing);
  if (!listing.ok()) return fail(OutputFailure::kNotMade);
  bool keep_mode = false;
  unsigned mode = 0;
  if (!look_at_target(keep_mode, mode)) return fail(OutputFailure::kNotMade);
  platform::FilePtr file;
  if (!temporary_.create(target_, 0666, file).ok()) return fail(OutputFailure::kNotMade);
  if (!files_.stat_entry(temporary_.name(), made_).ok() || (keep_mode && !file->set_mode(mode).ok())) {
    file.reset();
    discard();
    return fail(OutputFailure::kNotMade);
  }
  writer_.attach(std::move(file), temporary_.name());
  return true;
}

// A target that is there may be replaced only when it opens for writing in
// place: a read-only file or a directory is not replaced behind its back.
// Only a target that is surely not there is made without a look at what it
// is; one that cannot be looked at may still exist.  A plain file passes on
// its permission bits, but never set-user-id, set-group-id or sticky, which
// would make a program of the new file that runs as its owner.  A link is
// replaced by a file of its own, and a FIFO or device by a plain file: what
// they lead to is not what the new file is, so it gets the default mode.
bool OutputFile::look_at_target(bool& keep_mode, unsigned& mode) {
  platform::FilePtr existing;
  platform::Status opened = files_.open_update(target_, existing);
  if (opened.code() == platform::Code::kNotFound) return true;
  if (!opened.ok() || !existing->get_mode(mode).ok()) return false;
  // Nothing was written through it, so how its close goes does not matter.
  existing->close();
  platform::FileInfo info;
  if (!files_.stat(target_, info).ok()) return false;
  keep_mode = info.kind == platform::EntryKind::kFile && !info.link;
  mode &= 0777;
  return true;
}

bool OutputFile::commit() {
  if (!writer_.close().ok()) {
    discard();
    return fail(OutputFailure::kNotWritten);
  }
  // The name goes into the target's place only while it names the file
  // that was written.  Another program's entry there is left alone, for it
  // is not the run's to remove; where the name cannot be looked at, it is
  // not trusted either.  The target keeps what it had.
  platform::FileInfo now;
  if (!files_.stat_entry(temporary_.name(), now).ok()) {
    discard();
    return fail(OutputFailure::kNotMade);
  }
  if (now.kind != platform::EntryKind::kFile || !now.same_file(made_)) {
    temporary_.disown();
    return fail(OutputFailure::kNotMade);
  }
  if (!temporary_.rename(target_).ok()) return fail(OutputFailure::kNotMade);
  return true;
}

void OutputFile::discard() {
  writer_.abandon();
  temporary_.drop();
}

}  // namespace tilefix
