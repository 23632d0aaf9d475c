// An output file that appears whole or not at all.  The bytes go into a
// temporary beside the target; only a complete, closed temporary is renamed
// over the target, and every other end removes it, so an existing file of
// the target's name stays as it was until the new one is finished.
#pragma once

#include <string>

#include "tool/console.h"
#include "tool/file_io.h"

namespace tilefix {

class OutputFile {
 public:
  explicit OutputFile(FileOps& files) : files_(files) {}
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile() { discard(); }

  // Starts the output for `name` as the tool spells it; the target is the
  // existing entry that the name means, if any, so its spelling is kept.
  // False when the file cannot be made (an existing target that may not be
  // written counts as that).
  bool create(const std::string& name);

  Writer& writer() { return writer_; }

  // Closes the temporary and opens it again for update, at its start.
  bool reopen_for_update();

  // Closes the temporary and puts it in the target's place.
  bool commit();

  // Closes and removes the temporary; nothing happens to the target.
  void discard();

  // The line for the failure of create(), reopen_for_update(), commit() or a
  // write through writer(), quoting `label`.
  void report_failure(const std::string& label, LineSink& out) const;

 private:
  enum class Failure { kNone, kCreate, kWrite };
  bool failed(Failure f) {
    failure_ = f;
    return false;
  }

  FileOps& files_;
  Writer writer_;
  std::string target_;
  std::string temporary_;
  Failure failure_ = Failure::kNone;
};

}  // namespace tilefix
