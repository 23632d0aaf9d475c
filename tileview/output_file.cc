/*
 * Puts the finished bytes into a new file beside the target and renames it once both write and
 * close have succeeded. create_temporary finds a free name; write_output then carries one status
 * through the steps, and on failure removes the temporary and words the problem from that status.
 */
#include "tileview/output_file.h"

#include "platform/host_conventions.h"
#include "platform/text.h"

namespace tileview {

namespace {

constexpr int kTemporaryAttempts = 100;

// With '/' as the separator, "out/sheet.png" and process 7 give "out/.sheet.png.tmp7-0", then "-1"
// and so on. Only a taken name leads to another attempt.
bool create_temporary(platform::FileSystem& files, const std::string& name, int64_t process_id, std::string& temporary,
                      platform::FilePtr& file, platform::Status& made) {
  const size_t slash = name.rfind(platform::kDirectorySeparator);
  const size_t base = slash == std::string::npos ? 0 : slash + 1;
  for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
    temporary = name.substr(0, base) + "." + name.substr(base) + ".tmp" + platform::decimal(process_id) + "-" +
                platform::decimal(attempt);
    made = files.create_new(temporary, 0666, file);
    if (made.code() != platform::Code::kExists) break;
  }
  return made.ok();
}

}  // namespace

bool write_output(platform::FileSystem& files, const std::string& name, const std::vector<uint8_t>& bytes,
                  int64_t process_id, Problem& problem) {
  std::string temporary;
  platform::FilePtr file;
  platform::Status s;
  if (!create_temporary(files, name, process_id, temporary, file, s)) {
    problem = {name, "cannot create it: " + describe(s)};
    return false;
  }
  s = file->write(bytes.data(), bytes.size());
  platform::Status closed = file->close();
  // The file is closed even after a failed write, but the earlier failure is the one reported.
  if (s.ok()) s = closed;
  if (s.ok()) s = files.rename(temporary, name);
  if (s.ok()) return true;
  files.remove(temporary);
  problem = {name, (s.op() == platform::Op::kRename ? "cannot create it: " : "cannot write it: ") + describe(s)};
  return false;
}

}  // namespace tileview
