// Arbitrary bytes as duke3d.grp, looked up for TILES012.ART.  A plain reading
// of the layout, done here on the whole buffer, says whether the lookup must
// succeed and what it must load.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

#include "formats/byte_order.h"
#include "formats/group_format.h"
#include "fuzz/fixture.h"
#include "platform/case_folding.h"
#include "testing/memory_file_system.h"
#include "testing/tool_run.h"
#include "tool/messages.h"
#include "tool/session.h"
#include "tool/source_art.h"

namespace {

using fuzzing::require;

// What a successful lookup must have loaded. slot_count is kept apart from the tile numbers
// because it cannot always be recomputed from them: it is their span cut to 16 bits.
struct Expected {
  int32_t first_tile = 0;
  int32_t last_tile = 0;
  int slot_count = 0;
  int64_t pixels_at = 0;  // where the group file must stand afterwards
};

// Folds ASCII letters alone, so the result does not depend on the locale.
char upper(uint8_t c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c); }

// The caller must have checked that 12 bytes are readable at `entry`; the size field behind the
// name is not touched.
bool names_art(const uint8_t* entry) {
  static const char kName[] = "TILES012.ART";  // 12 characters: no terminator
  for (int i = 0; i < 12; ++i) {
    if (upper(entry[i]) != kName[i]) return false;
  }
  return true;
}

// Nothing when the lookup has to fail.
std::optional<Expected> read_reference(const uint8_t* data, size_t size) {
  if (size < 16 || std::memcmp(data, tilefix::kGroupSignature, 12) != 0) return std::nullopt;
  int32_t entries = tilefix::get_i32(data + 12);
  // Data starts behind the 16-byte header and 16 bytes per entry, so 3 entries put the first file
  // at 64. Unsigned arithmetic lets a hostile count or size wrap instead of overflowing.
  uint32_t offset = static_cast<uint32_t>(entries) * 16u + 16u;
  bool found = false;
  // A zero or negative count skips the loop, leaves `found` false and so fails. The first matching
  // entry wins.
  for (int64_t i = 0; i < entries; ++i) {
    size_t at = 16 + 16 * static_cast<size_t>(i);
    // Name and size are bounded separately, since a matching entry's own size is never read.
    if (at + 12 > size) return std::nullopt;
    if (names_art(data + at)) {
      found = true;
      break;
    }
    if (at + 16 > size) return std::nullopt;
    offset += tilefix::get_u32(data + at + 12);
  }
  // Widened to 64 bits, because an offset near the 32-bit limit would otherwise wrap and pass the
  // check.
  if (!found || uint64_t{offset} + 16 > size) return std::nullopt;
  const uint8_t* art = data + offset;
  if (tilefix::get_u32(art) != 1) return std::nullopt;
  Expected e;
  e.first_tile = tilefix::get_i32(art + 8);
  e.last_tile = tilefix::get_i32(art + 12);
  // The tables are counted with the low 16 bits, as a signed number.
  const uint32_t span = static_cast<uint32_t>(e.last_tile) - static_cast<uint32_t>(e.first_tile) + 1u;
  // Tiles 3072 to 3327 give 256 slots. A span of 65537 is cut to 1 and accepted, while 32768 turns
  // into -32768 and is refused below.
  int64_t count = static_cast<int16_t>(static_cast<uint16_t>(span));
  if (count < 1) return std::nullopt;
  e.slot_count = static_cast<int>(count);
  // Each slot takes 8 table bytes: width 2, height 2, attribute 4. Only the tables have to fit;
  // missing pixels do not fail the lookup.
  e.pixels_at = int64_t{offset} + 16 + 8 * count;
  if (static_cast<uint64_t>(e.pixels_at) > size) return std::nullopt;
  return e;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  test_support::MemoryFileSystem files;
  files.put(fuzzing::kGroupName, sample::Bytes(data, data + size));
  std::optional<Expected> expected = read_reference(data, size);

  {
    // The inner scope ends the life of the session and `art`, whose group file is still open,
    // before open files are counted below.
    platform::CaseFoldingFileSystem names(files);
    test_support::LineList out;
    tilefix::Session session{files, names, fuzzing::kTileFileNum, out,
                             [](platform::FileSystem& f, const std::string& n, platform::Status* l) {
                               return platform::resolve_path(f, n, l);
                             }};
    tilefix::SourceArt art;
    // A reference, so the error line added after loading is seen by the checks too.
    const std::vector<std::string>& lines = out.lines;
    tilefix::Failure failure = tilefix::load_source_art(session, art);
    if (!failure.ok()) out.line(tilefix::line_for(failure, fuzzing::kTileFileNum));
    require(failure.ok() == expected.has_value(), "the lookup succeeds exactly when the layout holds the copy");
    if (failure.ok()) {
      require(lines == std::vector<std::string>{"Searching group file..."}, "a lookup prints only its search");
      require(art.header.first_tile == expected->first_tile && art.header.last_tile == expected->last_tile,
              "the copy's tile numbers are loaded");
      require(static_cast<int>(art.slots.count) == expected->slot_count, "the slot count comes from the copy's header");
      require(art.group.tell() == expected->pixels_at, "the group file stands at slot 0's pixels");
      // Steps back from the pixels to the width table. read_reference has already bounded
      // pixels_at by the input's size, so these reads stay inside it. With 2 slots, widths start
      // at 0, heights at 4 and attributes at 8.
      const uint8_t* tables = data + (expected->pixels_at - 8 * expected->slot_count);
      auto n = static_cast<size_t>(expected->slot_count);
      for (size_t i = 0; i < n; ++i) {
        require(art.slots.source_widths[i] == tilefix::get_i16(tables + 2 * i) &&
                    art.slots.source_heights[i] == tilefix::get_i16(tables + 2 * n + 2 * i) &&
                    art.slots.source_attributes[i] == tilefix::get_u32(tables + 4 * n + 4 * i),
                "the tables are the copy's");
      }
    } else {
      require(!lines.empty() && fuzzing::starts_with(lines.back(), "Error: "), "a failure ends on its error");
      // The error stands alone when the lookup fails before announcing its search.
      require(lines.size() == 1 || (lines.size() == 2 && lines[0] == "Searching group file..."),
              "a failure prints one line after the search");
    }
  }
  require(files.open_files() == 0, "the group file is closed once the run's state is gone");
  require(files.contents().size() == 1 && files.contents().begin()->second == sample::Bytes(data, data + size),
          "nothing is written to the group file");
  return 0;
}
