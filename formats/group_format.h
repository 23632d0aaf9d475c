// The group file duke3d.grp: a 16-byte header (a signature and the entry
// count), a directory of 16-byte entries (a name and the size of its
// contents), then the contents of every entry in directory order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "formats/format_status.h"

namespace tilefix {

// The 12 bytes with which genuine group files begin; no terminating zero.
inline constexpr char kGroupSignature[] = "KenSilverman";
inline constexpr size_t kGroupSignatureSize = sizeof kGroupSignature - 1;

inline constexpr size_t kGroupHeaderSize = 16;
inline constexpr size_t kGroupEntrySize = 16;
inline constexpr size_t kGroupNameSize = 12;

struct GroupHeader {
  int32_t entry_count = 0;

  // Decodes the header from the `size` bytes there are of it.  A file too
  // short to hold the signature is no group file at all.
  FormatStatus decode_from(const uint8_t* bytes, size_t size);
};

// Where the contents of the first entry begin.  Offsets are 32-bit and wrap,
// as the directory's sizes are added to them.
inline uint32_t first_contents_offset(int32_t entry_count) {
  return static_cast<uint32_t>(entry_count) * kGroupEntrySize + kGroupHeaderSize;
}

// A directory entry: 12 bytes of name, NUL-padded unless the name has 12
// characters, then the size of the entry's contents.
struct GroupEntry {
  uint32_t size = 0;

  // Decodes an entry from its 16 bytes.
  void decode_from(const uint8_t* bytes);
};

// The name of the directory entry at `entry` (its first 12 bytes are
// enough): the bytes up to the first NUL, or all 12.
std::string_view group_entry_name(const uint8_t* entry);

// True when the name of the directory entry at `entry` is `file_name`,
// ignoring letter case.
bool group_name_matches(const uint8_t* entry, std::string_view file_name);

}  // namespace tilefix
