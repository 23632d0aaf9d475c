// Arbitrary bytes as tiles012.dff, applied against the fixed group file.  The
// patch is also read here, plainly and on its own, to say what the rebuilt
// file must hold.  Whenever applying leaves an output it is a valid ART file;
// when it fails, nothing has been written.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

#include "formats/byte_order.h"
#include "fuzz/fixture.h"
#include "testing/memory_file_system.h"
#include "testing/tool_run.h"

namespace {

using fuzzing::require;
using fuzzing::starts_with;

struct Expected {
  sample::Art art;
  bool warned = false;  // an invalid token ended the records
};

int64_t block_of(int16_t width, int16_t height) {
  int32_t n = int32_t{width} * int32_t{height};
  return n > 0 ? n : 0;
}

// Nothing when applying must fail: a refused header, or a patch that ends
// inside a changed slot's record.
std::optional<Expected> read_reference(const uint8_t* data, size_t size) {
  static const uint8_t kSignature[16] = {'A', 'R', 'T', ' ', 'P', 'a', 't', 'c',
                                         'h', ' ', 'f', 'i', 'l', 'e', 0x1A, 0x20};
  const sample::Art& copy = fuzzing::fixture_art();
  if (size < 26 || std::memcmp(data, kSignature, 16) != 0) return std::nullopt;
  if (tilefix::get_i16(data + 16) != 2 || tilefix::get_i16(data + 18) != fuzzing::kTileFileNum ||
      tilefix::get_i16(data + 20) != static_cast<int16_t>(copy.tiles.size())) {
    return std::nullopt;
  }
  Expected e;
  e.art = copy;
  e.art.tile_total = tilefix::get_i32(data + 22);
  size_t at = 26;
  for (size_t i = 0; i < copy.tiles.size(); ++i) {
    sample::Tile& tile = e.art.tiles[i];
    uint8_t token = at < size ? data[at] : 0xFF;
    if (token == 0) {
      ++at;
      continue;
    }
    if (token != 1) {
      e.warned = true;
      // The slots without a record keep no pixels, and take sizes of 0.
      for (size_t k = i; k < copy.tiles.size(); ++k) {
        e.art.tiles[k].width = e.art.tiles[k].height = 0;
        e.art.tiles[k].pixels.clear();
      }
      break;
    }
    if (size - at < 9) return std::nullopt;
    tile.width = tilefix::get_i16(data + at + 1);
    tile.height = tilefix::get_i16(data + at + 3);
    tile.attribute = tilefix::get_u32(data + at + 5);
    at += 9;
    auto n = static_cast<size_t>(block_of(tile.width, tile.height));
    if (size - at < n) return std::nullopt;
    tile.pixels.assign(data + at, data + at + n);
    at += n;
  }
  return e;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  test_support::MemoryFileSystem files;
  files.put(fuzzing::kGroupName, fuzzing::fixture_group());
  files.put(fuzzing::kPatchName, sample::Bytes(data, data + size));
  const auto before = files.contents();
  std::optional<Expected> expected = read_reference(data, size);

  test_support::RunResult run = test_support::run_tool(files, {"12", "/apply"});
  require(files.open_files() == 0, "applying leaves no file open");
  require(!run.lines.empty(), "applying prints its lines");
  const std::string& last = run.lines.back();

  if (run.status == 1) {
    require(starts_with(last, "Error: "), "a failed apply ends on its error");
    require(files.contents() == before, "a failed apply writes nothing");
    require(!expected, "applying fails only on a patch that cannot be applied");
    return 0;
  }

  auto after = files.contents();
  require(after.size() == 3 && after.count(fuzzing::kArtName), "applying adds its output and nothing else");
  const sample::Bytes output = after.at(fuzzing::kArtName);
  require(fuzzing::is_valid_art(output), "the output is a valid ART file");
  after.erase(fuzzing::kArtName);
  require(after == before, "applying changes no input");

  require(expected.has_value(), "applying succeeds only on a patch that can be applied");
  require(run.status == (expected->warned ? 2 : 0), "the status tells whether a token was invalid");
  require(last == "Complete.", "applying ends with its completion line");
  require(output == sample::encode_art(expected->art), "the output holds the copy's slots and the patch's changes");
  return 0;
}
