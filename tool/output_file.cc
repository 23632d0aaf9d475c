#include "tool/output_file.h"

#include <unistd.h>

#include <cerrno>

namespace tilefix {

namespace {

constexpr int kTemporaryAttempts = 100;

}  // namespace

bool OutputFile::create(const std::string& name) {
  discard();
  failure_ = Failure::kNone;
  // Where the directory cannot be listed, a case variant of the name may be
  // there unseen, and a file under the tool's own spelling would stand beside it.
  platform::EntryLookup found = files_.find_entry(name);
  if (found.error != 0) return failed(Failure::kCreate);
  target_ = found.name.value_or(name);

  bool replacing = false;
  unsigned mode = 0;
  int looked = files_.get_mode(target_, &mode);
  // Only a target that is surely not there may be made without its old
  // permissions; one that cannot be looked at may still exist.
  if (looked < 0 && looked != -ENOENT) return failed(Failure::kCreate);
  if (looked == 0) {
    // A file that could not be opened for writing in place (read-only, a
    // directory) is not replaced behind its back either.
    int h = files_.open_update(target_);
    if (h < 0) return failed(Failure::kCreate);
    files_.close(h);
    replacing = true;
  }

  static unsigned serial = 0;
  int handle = -EEXIST;
  for (int attempt = 0; attempt < kTemporaryAttempts && handle == -EEXIST; ++attempt) {
    temporary_ = "." + target_ + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(serial++);
    handle = files_.create_new(temporary_);
  }
  if (handle < 0) {
    temporary_.clear();
    return failed(Failure::kCreate);
  }
  writer_.attach(files_, handle);
  if (replacing && files_.set_mode(handle, mode) < 0) {
    discard();
    return failed(Failure::kCreate);
  }
  return true;
}

bool OutputFile::reopen_for_update() {
  if (!writer_.close()) return failed(Failure::kWrite);
  int handle = files_.open_update(temporary_);
  if (handle < 0) return failed(Failure::kWrite);
  writer_.attach(files_, handle);
  return true;
}

bool OutputFile::commit() {
  if (writer_.failed() || !writer_.close()) {
    discard();
    return failed(Failure::kWrite);
  }
  if (files_.rename(temporary_, target_) < 0) {
    discard();
    return failed(Failure::kCreate);
  }
  temporary_.clear();
  return true;
}

void OutputFile::discard() {
  writer_.abandon();
  if (!temporary_.empty()) files_.remove(temporary_);
  temporary_.clear();
}

void OutputFile::report_failure(const std::string& label, LineSink& out) const {
  if (failure_ == Failure::kCreate) {
    out.line(format("Error: couldn't create %s", label.c_str()));
  } else {
    out.line(format("Error: couldn't write %s", label.c_str()));
  }
}

}  // namespace tilefix
