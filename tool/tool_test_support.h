// Helpers of the tool's unit tests: a scratch directory per test, runs of the
// tool in it, and snapshots of what the directory holds.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "testdata/sample_data.h"
#include "testing/temp_dir.h"
#include "tool/file_io.h"

namespace tilefix::testing {

// A scratch directory with the file operations the tool's tests use most.
class TempDir {
 public:
  const std::string& path() const { return dir_.path(); }
  std::string file(const std::string& name) const { return dir_ / name; }
  void write(const std::string& name, const sample::Bytes& bytes) const;
  sample::Bytes read(const std::string& name) const;
  bool exists(const std::string& name) const;

 private:
  test_support::TempDir dir_;
};

struct RunResult {
  std::vector<std::string> lines;
  int status = -1;
};

// Runs the tool with `args` in `dir`, through `files` when given.
RunResult run_tool(const TempDir& dir, const std::vector<std::string>& args, FileOps* files = nullptr);

// Every entry of the directory (hidden ones too) with its bytes; a
// subdirectory appears by its name and a slash.
using Snapshot = std::map<std::string, sample::Bytes>;
Snapshot snapshot(const TempDir& dir);

// A small hand-made ART file: four slots 2x2, 0x0, 3x1, 1x1, tiles 0 to 3.
sample::Art small_art();

// A group file holding only `art` under `name`.
sample::Bytes group_of(const sample::Art& art, const std::string& name = "TILES012.ART");

// The bytes of an int as little-endian 16 or 32 bits, for hand-made layouts.
void append16(sample::Bytes& out, int v);
void append32(sample::Bytes& out, uint32_t v);

}  // namespace tilefix::testing
