/*
 * Creates, writes, closes and renames the sheet in that order, letting the first failing step
 * decide the one problem that is told.
 */
#include "tileview/output_file.h"

#include "platform/whole_file.h"

namespace tileview {

bool write_output(platform::FileSystem& files, const std::string& name, const std::vector<uint8_t>& bytes,
                  Problem& problem) {
  platform::WholeFile output(files);
  platform::FilePtr file;
  platform::Status s = output.create(name, 0666, file);
  if (!s.ok()) {
    problem = {name, "cannot create it: " + describe(s)};
    return false;
  }
  s = file->write(bytes.data(), bytes.size());
  // Closed even after a failed write; its own status counts only when the write went well.
  platform::Status closed = file->close();
  if (s.ok()) s = closed;
  if (s.ok()) s = output.rename(name);
  if (s.ok()) return true;
  problem = {name, (s.op() == platform::Op::kRename ? "cannot create it: " : "cannot write it: ") + describe(s)};
  return false;
}

}  // namespace tileview
