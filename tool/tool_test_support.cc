/*
 * Runs the tool inside a scratch directory and turns the outcome into plain values a test can
 * compare: status, printed lines and directory contents. A test writes its inputs through TempDir,
 * calls run_tool, and can compare snapshots taken before and after. The remaining functions build
 * small inputs by hand.
 */
#include "tool/tool_test_support.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "tool/console.h"
#include "tool/run.h"

namespace tilefix::testing {

void TempDir::write(const std::string& name, const sample::Bytes& bytes) const {
  sample::write_file(file(name), bytes);
}

sample::Bytes TempDir::read(const std::string& name) const { return sample::read_file(file(name)); }

bool TempDir::exists(const std::string& name) const {
  struct stat st;
  // lstat does not follow links, so a dangling symbolic link counts as existing.
  return ::lstat(file(name).c_str(), &st) == 0;
}

RunResult run_tool(const TempDir& dir, const std::vector<std::string>& args, FileOps* files) {
  PosixFileOps posix(dir.path());
  LineList out;
  RunResult r;
  r.status = run(args, files ? *files : posix, out);
  r.lines = out.lines;
  return r;
}

Snapshot snapshot(const TempDir& dir) {
  Snapshot s;
  std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(dir.path().c_str()), ::closedir);
  // When opendir fails, d is null and the snapshot stays empty.
  while (d) {
    const dirent* e = ::readdir(d.get());
    if (!e) break;
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    struct stat st;
    if (::lstat(dir.file(name).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      s[name + "/"] = {};
    } else {
      s[name] = dir.read(name);
    }
  }
  return s;
}

sample::Art small_art() {
  sample::Art art;
  art.tile_total = 256;
  art.first_tile = 0;
  art.last_tile = 3;
  // Each slot lists width times height pixels: 4, 0, 3 and 1.
  art.tiles = {
      {2, 2, 0x11111111u, {1, 2, 3, 4}},
      {0, 0, 0x22222222u, {}},
      {3, 1, 0, {5, 6, 7}},
      {1, 1, 0x44u, {8}},
  };
  return art;
}

sample::Bytes group_of(const sample::Art& art, const std::string& name) {
  return sample::encode_group({{name, sample::encode_art(art)}});
}

// Only the low 16 bits are kept: 0x1234 gives 34 12, and -1 gives FF FF.
void append16(sample::Bytes& out, int v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void append32(sample::Bytes& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

}  // namespace tilefix::testing
