/*
 * Checks a size against the bytes left in the file before taking memory for it, and words a failed
 * decode as either a read problem or a wrong field.
 */
#include "tileview/reading.h"

#include <algorithm>
#include <cstring>

namespace tileview {

platform::Status check_fits(const platform::Reader& in, int64_t n) {
  if (!in.status().ok()) return in.status();
  if (n > in.size() - in.tell()) return platform::Status::failure(platform::Op::kRead, platform::Code::kEndOfFile, "");
  return platform::Status();
}

platform::Status read_block(platform::Reader& in, int64_t n, std::vector<uint8_t>& bytes) {
  bytes.clear();
  if (platform::Status s = check_fits(in, n); !s.ok()) return s;
  bytes.resize(static_cast<size_t>(n));
  return in.read_exact(bytes.data(), bytes.size());
}

Problem record_problem(const std::string& file, const tilefix::FormatStatus& decoded, const platform::Reader& in,
                       const std::string& record, const std::string& invalid) {
  if (!decoded.past_end()) return {file, invalid};
  platform::Status read = in.status();
  // The reader can still be ok here, when the decoder ran out of the bytes it was handed without a
  // failed read; that counts as the end of the file.
  if (read.ok()) read = platform::Status::failure(platform::Op::kRead, platform::Code::kEndOfFile, "");
  return read_problem(file, read, record);
}

}  // namespace tileview
