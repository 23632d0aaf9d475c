#include "platform/whole_file.h"

#include "platform/temporaries.h"

namespace platform {

Status WholeFile::create(const std::string& target, unsigned mode, FilePtr& file) {
  drop();
  Status s = files_.create_temporary(target, mode, file, name_);
  if (!s.ok()) name_.clear();
  return s;
}

Status WholeFile::rename(const std::string& target) { return placed(files_.rename(name_, target)); }

Status WholeFile::replace_saved(const std::string& target, const FileInfo& saved, bool& displaced) {
  Status s = files_.replace_saved(name_, target, saved, displaced);
  if (s.ok() && displaced) return s;
  return placed(s);
}

Status WholeFile::rename_new(const std::string& target) {
  Status s = files_.rename_new(name_, target);
  if (s.code() == Code::kExists) return s;
  return placed(s);
}

Status WholeFile::placed(Status s) {
  if (s.ok()) {
    name_.clear();
  } else {
    drop();
  }
  return s;
}

void WholeFile::drop() {
  if (name_.empty()) return;
  files_.remove(name_);
  name_.clear();
}

void WholeFile::leave() {
  forget_temporary(name_);
  name_.clear();
}

}  // namespace platform
