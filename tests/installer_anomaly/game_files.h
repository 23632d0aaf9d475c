// Generated add-on and game files, and the check that a game directory lost
// nothing: every file that was there is at its name as it was, or complete
// under a numbered backup name that the run added.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace anomaly {

namespace fs = std::filesystem;

// `size` bytes that depend on `seed` only.
std::string noise(size_t size, uint64_t seed);

// Name -> size of the regular files of a directory.
std::map<std::string, uintmax_t> sizes_in(const fs::path& dir);

// What is wrong in `dir` compared with `before` (name -> content), one text
// per fault: a file gone, a backup overwritten, a file replaced that no
// backup added since holds complete.  Empty when nothing was lost.
std::vector<std::string> losses(const std::map<std::string, std::string>& before, const fs::path& dir);

// The host's temporaries in `dir` (".NAME.tmpPID-N"), which only a kill that
// no handler sees may leave.
std::vector<std::string> temporaries_in(const fs::path& dir);

// The files of `dir`, temporaries aside, that hold neither a content of
// `before` nor one of `kit` whole: a partial file under a real name.
std::vector<std::string> partial_files(const std::map<std::string, std::string>& before,
                                       const std::map<std::string, std::string>& kit, const fs::path& dir);

}  // namespace anomaly
