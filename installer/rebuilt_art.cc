#include "installer/rebuilt_art.h"

#include <cstdint>

#include "formats/art_format.h"
#include "formats/byte_order.h"
#include "formats/file_names.h"
#include "formats/group_format.h"
#include "installer/tile_file.h"

namespace installer {

namespace {

using platform::File;
using platform::FilePtr;

// Slots of the tables read at a time.
constexpr int kSlotsPerRead = 64;

// All `n` bytes at `position`, or false.
bool read_at(File& file, int64_t position, uint8_t* out, size_t n) {
  if (!file.seek(position).ok()) return false;
  for (size_t done = 0; done < n;) {
    size_t got = 0;
    if (!file.read(out + done, n - done, got).ok() || got == 0) return false;
    done += got;
  }
  return true;
}

bool read_header(File& file, int64_t position, tilefix::ArtHeader& header) {
  uint8_t bytes[tilefix::kArtHeaderSize];
  return read_at(file, position, bytes, sizeof bytes) && header.decode_from(bytes, sizeof bytes).ok();
}

// The header of the group file's copy of TILES012.ART, found as the tool
// finds it: the first entry of that name, its contents after those of the
// entries before it.
bool read_copy_header(File& group, tilefix::ArtHeader& header) {
  uint8_t entry[tilefix::kGroupEntrySize];
  tilefix::GroupHeader group_header;
  if (!read_at(group, 0, entry, tilefix::kGroupHeaderSize) ||
      !group_header.decode_from(entry, tilefix::kGroupHeaderSize).ok()) {
    return false;
  }
  uint32_t offset = tilefix::first_contents_offset(group_header.entry_count);
  for (int32_t i = 0; i < group_header.entry_count; ++i) {
    // The entries follow one another from the header on.
    size_t got = 0;
    if (!group.read(entry, sizeof entry, got).ok() || got != sizeof entry) return false;
    if (tilefix::group_name_matches(entry, kTileFile.art)) {
      return read_header(group, offset, header) && header.check_slot_count().ok();
    }
    tilefix::GroupEntry decoded;
    decoded.decode_from(entry);
    offset += decoded.size;
  }
  return false;
}

// The size that an ART file of `slots` slots has by its tables: the header,
// the tables, and each slot's pixel bytes.
bool size_by_tables(File& art, int slots, int64_t& size) {
  size = static_cast<int64_t>(tilefix::kArtHeaderSize) + static_cast<int64_t>(slots) * tilefix::kTableBytesPerSlot;
  uint8_t widths[2 * kSlotsPerRead], heights[2 * kSlotsPerRead];
  const int64_t heights_at = static_cast<int64_t>(tilefix::kArtHeaderSize) + 2 * static_cast<int64_t>(slots);
  for (int first = 0; first < slots; first += kSlotsPerRead) {
    const int n = slots - first < kSlotsPerRead ? slots - first : kSlotsPerRead;
    const size_t bytes = 2 * static_cast<size_t>(n);
    if (!read_at(art, tilefix::kArtHeaderSize + 2 * static_cast<int64_t>(first), widths, bytes) ||
        !read_at(art, heights_at + 2 * static_cast<int64_t>(first), heights, bytes)) {
      return false;
    }
    for (int i = 0; i < n; ++i) {
      size += tilefix::pixel_bytes(tilefix::get_i16(widths + 2 * i), tilefix::get_i16(heights + 2 * i));
    }
  }
  return true;
}

}  // namespace

bool is_rebuilt_art(platform::FileSystem& files) {
  FilePtr group, art;
  tilefix::ArtHeader copy, rebuilt;
  if (!files.open_read(tilefix::kGroupFileName, group).ok() || !read_copy_header(*group, copy)) return false;
  group.reset();
  if (!files.open_read(kTileFile.art, art).ok() || !read_header(*art, 0, rebuilt)) return false;
  if (rebuilt.first_tile != copy.first_tile || rebuilt.last_tile != copy.last_tile) return false;
  int64_t expected = 0, actual = 0;
  return size_by_tables(*art, copy.slot_count(), expected) && art->size(actual).ok() && actual == expected;
}

}  // namespace installer
