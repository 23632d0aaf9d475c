/*
 * Loads the group file's copy of one ART file and converts ART headers and tables between bytes
 * and memory. load_source_art reads forward through signature, entry count and directory, summing
 * entry sizes to get the copy's offset, then seeks there for its header and tables. The slot count
 * must be accepted before the tables are allocated, and they must be allocated before read_tables
 * fills them. The Reader inside SourceArt carries the position throughout and ends just past the
 * tables.
 */
#include "tool/group_file.h"

#include <cstring>
#include <new>

#include "tool/byte_order.h"

namespace tilefix {

const uint8_t kGroupSignature[12] = {0x4B, 0x65, 0x6E, 0x53, 0x69, 0x6C, 0x76, 0x65, 0x72, 0x6D, 0x61, 0x6E};

namespace {

constexpr int kGroupHeaderSize = 16;
constexpr int kGroupEntrySize = 16;
constexpr int kGroupNameSize = 12;

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

ArtHeader decode_art_header(const uint8_t* bytes) {
  ArtHeader h;
  h.version = get_u32(bytes);
  h.tile_total = get_i32(bytes + 4);
  h.first_tile = get_i32(bytes + 8);
  h.last_tile = get_i32(bytes + 12);
  return h;
}

void encode_art_header(const ArtHeader& header, uint8_t* bytes) {
  put_u32(bytes, header.version);
  put_u32(bytes + 4, static_cast<uint32_t>(header.tile_total));
  put_u32(bytes + 8, static_cast<uint32_t>(header.first_tile));
  put_u32(bytes + 12, static_cast<uint32_t>(header.last_tile));
}

int slot_count_of(int32_t first_tile, int32_t last_tile) {
  // Subtracted as unsigned because signed overflow is undefined: INT32_MIN to INT32_MAX wraps to 0
  // and is refused. Tiles 256 to 511 give 256; 7 to 2 give -4, which returns 0 as well.
  auto count = static_cast<int32_t>(static_cast<uint32_t>(last_tile) - static_cast<uint32_t>(first_tile) + 1u);
  return (count >= 1 && count <= kMaxSlots) ? count : 0;
}

bool SlotTable::allocate(int slot_count) {
  try {
    // The count must not be negative, as the cast would make it a huge size. load_source_art
    // passes only counts that slot_count_of has accepted.
    auto n = static_cast<size_t>(slot_count);
    source_widths.assign(n, 0);
    source_heights.assign(n, 0);
    target_widths.assign(n, 0);
    target_heights.assign(n, 0);
    attributes.assign(n, 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

bool read_tables(Reader& in, int slot_count, std::vector<int16_t>& widths, std::vector<int16_t>& heights,
                 std::vector<uint32_t>& attributes) {
  auto n = static_cast<size_t>(slot_count);
  // Sized for the attributes at 4 bytes a slot; the two 2-byte tables reuse its first half in
  // turn. The output vectors are indexed and not grown, so they must already hold n entries.
  std::vector<uint8_t> raw(4 * n);
  if (!in.read_exact(raw.data(), 2 * n)) return false;
  for (size_t i = 0; i < n; ++i) widths[i] = get_i16(&raw[2 * i]);
  if (!in.read_exact(raw.data(), 2 * n)) return false;
  for (size_t i = 0; i < n; ++i) heights[i] = get_i16(&raw[2 * i]);
  if (!in.read_exact(raw.data(), 4 * n)) return false;
  for (size_t i = 0; i < n; ++i) attributes[i] = get_u32(&raw[4 * i]);
  return true;
}

bool write_tables(Writer& out, const std::vector<int16_t>& widths, const std::vector<int16_t>& heights,
                  const std::vector<uint32_t>& attributes) {
  size_t n = widths.size();
  // One buffer for all three tables: widths at 0, heights at 2n, attributes at 4n. For 256 slots
  // that is 0, 512 and 1024, with 2048 bytes written. The count comes from `widths`, so the others
  // must be at least as long.
  std::vector<uint8_t> raw(8 * n);
  for (size_t i = 0; i < n; ++i) {
    put_u16(&raw[2 * i], static_cast<uint16_t>(widths[i]));
    put_u16(&raw[2 * n + 2 * i], static_cast<uint16_t>(heights[i]));
    put_u32(&raw[4 * n + 4 * i], attributes[i]);
  }
  return out.write(raw.data(), raw.size());
}

bool group_name_matches(const uint8_t* entry, const std::string& art_name) {
  size_t length = 0;
  while (length < kGroupNameSize && entry[length] != 0) ++length;
  if (length != art_name.size()) return false;
  for (size_t i = 0; i < length; ++i) {
    if (upper(static_cast<char>(entry[i])) != upper(art_name[i])) return false;
  }
  return true;
}

bool load_source_art(FileOps& files, const std::string& art_name, LineSink& out, SourceArt& art) {
  Reader& group = art.group;
  std::string name = input_name(files, kGroupFileName);
  if (!group.open(files, name, kGroupFileLabel)) {
    out.line("Error: couldn't find DUKE3D.GRP.");
    return false;
  }

  // A file too short to hold the signature is no group file at all.
  uint8_t signature[kGroupNameSize] = {};
  // Only a real read error stops here. At an early end of file the code goes on to the comparison,
  // which refuses the file as no group file.
  if (!group.read_exact(signature, sizeof signature) && group.state() == StreamState::kError) {
    report_input_failure(group, out);
    return false;
  }
  if (std::memcmp(signature, kGroupSignature, sizeof signature) != 0) {
    out.line("Error: Invalid GRP file.");
    group.close();
    return false;
  }

  uint8_t field[kGroupEntrySize];
  if (!group.read_exact(field, 4)) {
    report_input_failure(group, out);
    return false;
  }
  int32_t entry_count = get_i32(field);
  out.line("Searching group file...");

  // Offsets are 32-bit and wrap, as the directory's sizes are summed.
  uint32_t offset = static_cast<uint32_t>(entry_count) * kGroupEntrySize + kGroupHeaderSize;
  bool found = false;
  // A negative count never enters the loop and ends as not found. The first matching entry wins.
  for (int32_t i = 0; i < entry_count; ++i) {
    if (!group.read_exact(field, kGroupNameSize)) {
      report_input_failure(group, out);
      return false;
    }
    if (group_name_matches(field, art_name)) {
      found = true;
      break;
    }
    if (!group.read_exact(field, 4)) {
      report_input_failure(group, out);
      return false;
    }
    // Only entries before the match are added. With three entries, the first two of 100 and 50
    // bytes and the third matching, the copy starts at 3 * 16 + 16 + 150 = 214.
    offset += get_u32(field);
  }
  if (!found) {
    out.line(format("Error: %s not found in group file.", art_name.c_str()));
    return false;
  }

  uint8_t header[kArtHeaderSize];
  // Just the version is read at first, so a copy that has a wrong version and also ends early is
  // called invalid.
  if (!group.seek_to(offset) || !group.read_exact(header, 4)) {
    report_input_failure(group, out);
    return false;
  }
  if (get_u32(header) != kArtVersion) {
    out.line("Error: invalid art file.");
    return false;
  }
  if (!group.read_exact(header + 4, kArtHeaderSize - 4)) {
    report_input_failure(group, out);
    return false;
  }
  ArtHeader copy = decode_art_header(header);
  art.first_tile = copy.first_tile;
  art.last_tile = copy.last_tile;
  art.slot_count = slot_count_of(copy.first_tile, copy.last_tile);
  if (art.slot_count == 0) {
    out.line("Error: invalid art file.");
    return false;
  }
  if (!art.slots.allocate(art.slot_count)) {
    out.line("Error: out of memory.");
    return false;
  }
  if (!read_tables(group, art.slot_count, art.slots.source_widths, art.slots.source_heights, art.slots.attributes)) {
    report_input_failure(group, out);
    return false;
  }
  return true;
}

}  // namespace tilefix
