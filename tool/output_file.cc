#include "tool/output_file.h"

#include "platform/case_folding.h"
#include "tool/temporary_name.h"

namespace tilefix {

namespace {

constexpr int kTemporaryAttempts = 100;

}  // namespace

bool OutputFile::create(const std::string& name) {
  discard();
  failure_ = OutputFailure::kNone;
  // Where the directory cannot be listed, a case variant of the name may be
  // there unseen, and a file under the tool's own spelling would stand beside it.
  platform::Status listing;
  target_ = platform::resolve_path(files_, name, &listing);
  if (!listing.ok()) return fail(OutputFailure::kNotMade);
  bool replacing = false;
  unsigned mode = 0;
  if (!look_at_target(replacing, mode)) return fail(OutputFailure::kNotMade);
  platform::FilePtr file;
  if (!create_temporary(file)) return fail(OutputFailure::kNotMade);
  if (replacing && !file->set_mode(mode).ok()) {
    file.reset();
    discard();
    return fail(OutputFailure::kNotMade);
  }
  writer_.attach(std::move(file), temporary_);
  return true;
}

// A target that is there may be replaced only when it opens for writing in
// place: a read-only file or a directory is not replaced behind its back.
// Only a target that is surely not there is made without old permission
// bits; one that cannot be looked at may still exist.
bool OutputFile::look_at_target(bool& replacing, unsigned& mode) {
  platform::FilePtr existing;
  platform::Status opened = files_.open_update(target_, existing);
  if (opened.code() == platform::Code::kNotFound) return true;
  if (!opened.ok() || !existing->get_mode(mode).ok()) return false;
  replacing = true;
  // Nothing was written through it, so how its close goes does not matter.
  existing->close();
  return true;
}

bool OutputFile::create_temporary(platform::FilePtr& file) {
  platform::Status made;
  for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
    temporary_ = temporary_name(target_, process_id_, serial_++);
    made = files_.create_new(temporary_, 0666, file);
    if (made.code() != platform::Code::kExists) break;
  }
  if (made.ok()) return true;
  temporary_.clear();
  return false;
}

bool OutputFile::reopen_for_update() {
  if (!writer_.close().ok()) return fail(OutputFailure::kNotWritten);
  platform::FilePtr file;
  if (!files_.open_update(temporary_, file).ok()) return fail(OutputFailure::kNotWritten);
  writer_.attach(std::move(file), temporary_);
  return true;
}

bool OutputFile::commit() {
  if (!writer_.close().ok()) {
    discard();
    return fail(OutputFailure::kNotWritten);
  }
  if (!files_.rename(temporary_, target_).ok()) {
    discard();
    return fail(OutputFailure::kNotMade);
  }
  temporary_.clear();
  return true;
}

void OutputFile::discard() {
  writer_.abandon();
  if (!temporary_.empty()) files_.remove(temporary_);
  temporary_.clear();
}

}  // namespace tilefix
