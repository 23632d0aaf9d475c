// Writes the seed corpus of the fuzz targets: fuzz_seeds DIR fills
// DIR/<target>/ with small inputs made from generated data.  The committed
// fuzz/corpus is its output; run it again after the fixture changes.
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "fuzz/fixture.h"

namespace {

using sample::Bytes;

void write_seed(const std::string& dir, const std::string& target, const std::string& name, const Bytes& bytes) {
  std::string folder = dir + "/" + target;
  ::mkdir(dir.c_str(), 0777);
  ::mkdir(folder.c_str(), 0777);
  sample::write_file(folder + "/" + name, bytes);
}

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_seeds DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  const sample::Art& copy = fuzzing::fixture_art();
  const Bytes copy_bytes = sample::encode_art(copy);

  // Modified files, and the patches that making writes for them.
  struct Modified {
    const char* name;
    sample::Art art;
  };
  std::vector<Modified> modified = {
      {"same", copy},
      {"pixels", sample::modify(copy, sample::Change::kPixels, 2, 1)},
      {"sizes", sample::modify(copy, sample::Change::kSizes, 2, 2)},
      {"attribute", sample::modify(copy, sample::Change::kAttribute, 1, 3)},
      {"emptied", sample::modify(copy, sample::Change::kEmptied, 1, 4)},
      {"filled", sample::modify(copy, sample::Change::kFilled, 1, 5)},
  };
  for (const Modified& m : modified) {
    write_seed(dir, "fuzz_make", m.name, sample::encode_art(m.art));
    write_seed(dir, "fuzz_apply", m.name, sample::expected_patch(copy, m.art, fuzzing::kTileFileNum));
  }
  sample::Art trailing = modified[1].art;
  trailing.trailing = {0xDE, 0xAD};
  write_seed(dir, "fuzz_make", "trailing", sample::encode_art(trailing));
  sample::Art moved = copy;
  moved.first_tile += 1;
  moved.last_tile += 1;
  write_seed(dir, "fuzz_make", "moved", sample::encode_art(moved));
  Bytes cut = copy_bytes;
  cut.resize(cut.size() - 3);
  write_seed(dir, "fuzz_make", "truncated", cut);

  // A patch whose records stop at slot 3 with a token that is neither 0 nor 1.
  Bytes invalid = sample::expected_patch(copy, copy, fuzzing::kTileFileNum);
  invalid[26 + 3] = 2;
  write_seed(dir, "fuzz_apply", "invalid_token", invalid);
  Bytes short_record = sample::expected_patch(copy, modified[2].art, fuzzing::kTileFileNum);
  short_record.resize(short_record.size() - 1);
  write_seed(dir, "fuzz_apply", "short_record", short_record);

  // Group files: the fixture, the copy first, a lower-case name, no entries.
  write_seed(dir, "fuzz_group_file", "fixture", fuzzing::fixture_group());
  write_seed(dir, "fuzz_group_file", "first", sample::encode_group({{"TILES012.ART", copy_bytes}}));
  write_seed(dir, "fuzz_group_file", "lower_case",
             sample::encode_group({{"a.map", Bytes(5, 1)}, {"tiles012.art", copy_bytes}}));
  Bytes empty = sample::encode_group({});
  write_seed(dir, "fuzz_group_file", "no_entries", empty);

  // Pattern, NUL, name; or a lone path.
  const char* const pairs[][2] = {
      {"*.ART", "TILES012.ART"}, {"TILE?.ART", "tiles.art"}, {"*.*", "README"},
      {"TILEFIX.EXE", "tilefix.exe"}, {"*", "old.tiles.art"}, {"*.*", ".."},
  };
  int k = 0;
  for (const auto& pair : pairs) {
    Bytes b = text(pair[0]);
    b.push_back(0);
    Bytes name = text(pair[1]);
    b.insert(b.end(), name.begin(), name.end());
    write_seed(dir, "fuzz_wildcard", "pair" + std::to_string(k++), b);
  }
  write_seed(dir, "fuzz_wildcard", "path", text("/games/duke3d.v2/TILES012.ART"));
  write_seed(dir, "fuzz_wildcard", "bare", text("README"));
  return 0;
}
