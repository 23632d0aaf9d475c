// Writing the sheet: into a hidden temporary beside the target, renamed over
// it only when complete, so that a failed run leaves no PNG, not even half
// of one, and an older file of that name stays as it was.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "tileview/problem.h"

namespace tileview {

// Writes `bytes` as `name`, exactly as spelled (platform/whole_file.h; on
// POSIX the temporary is ".BASE.tmpPID-N" in the same directory).
bool write_output(platform::FileSystem& files, const std::string& name, const std::vector<uint8_t>& bytes,
                  Problem& problem);

}  // namespace tileview
