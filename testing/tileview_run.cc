/*
 * Runs tileview's core on a scratch directory and builds, in memory, the palette and group bytes
 * for such runs; writing them to the directory is left to the caller.
 */
#include "testing/tileview_run.h"

#include "platform/posix_file_system.h"
#include "tileview/run.h"

namespace tileview_test {

Ran run_in(const test_support::TempDir& dir, const std::vector<std::string>& args) {
  platform::PosixFileSystem files(dir.path());
  Ran r;
  r.status = tileview::run(args, files, r.out, r.err);
  return r;
}

sample::Bytes palette_dat() {
  sample::Bytes b;
  // Entry 10 is 10, 6, 53; colours repeat every 64 entries, since 7 * 64 is a multiple of 64.
  for (int i = 0; i < 256; ++i) {
    b.push_back(static_cast<uint8_t>(i % 64));
    b.push_back(static_cast<uint8_t>((7 * i) % 64));
    b.push_back(static_cast<uint8_t>(63 - i % 64));
  }
  b[0] = 200;
  b.push_back(1);
  b.push_back(2);
  return b;
}

sample::Bytes group_with(const sample::Art& art, bool with_palette) {
  std::vector<sample::GroupEntry> entries;
  if (with_palette) entries.push_back({"PALETTE.DAT", palette_dat()});
  entries.push_back({"GAME.CON", {'x'}});
  entries.push_back({"TILES012.ART", sample::encode_art(art)});
  return sample::encode_group(entries);
}

}  // namespace tileview_test
