// The reads every reader of tileview makes: a record from the bytes there are
// of it, and a block of a size the file says, checked against the file first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/format_status.h"
#include "platform/stream.h"
#include "tileview/problem.h"

namespace tileview {

// Reads n bytes at the position into `bytes`.  A count beyond the end of the
// file fails with kEndOfFile before anything is allocated, so that a size
// field that lies cannot make tileview take more memory than the file is long.
platform::Status read_block(platform::Reader& in, int64_t n, std::vector<uint8_t>& bytes);
// The same check alone: kEndOfFile when fewer than n bytes follow the position.
platform::Status check_fits(const platform::Reader& in, int64_t n);

// The problem of a record that `decoded` found wrong, read from `in`: when
// the verdict rests on bytes that were not there, "truncated inside
// `record`" at the end of the file or the read error that kept them;
// otherwise `invalid`, what is wrong with the field.
Problem record_problem(const std::string& file, const tilefix::FormatStatus& decoded, const platform::Reader& in,
                       const std::string& record, const std::string& invalid);

}  // namespace tileview
