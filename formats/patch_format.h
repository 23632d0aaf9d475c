// The patch file tilesnnn.dff: a 26-byte header, then one record per slot in
// slot order.  Written and read strictly from start to end.
#pragma once

#include <cstddef>
#include <cstdint>

#include "formats/format_status.h"

namespace tilefix {

// "ART Patch file", then 0x1A and a space; no terminating zero.
inline constexpr char kPatchSignature[] = "ART Patch file\x1A ";
inline constexpr size_t kPatchSignatureSize = sizeof kPatchSignature - 1;
inline constexpr int16_t kPatchFormatVersion = 2;
inline constexpr size_t kPatchHeaderSize = 26;

struct PatchHeader {
  int16_t format_version = kPatchFormatVersion;
  int16_t tile_file_num = 0;
  int16_t slot_count = 0;
  int32_t tile_total = 0;

  void encode_to(uint8_t* bytes) const;
  // Decodes the header from the `size` bytes there are of it, checking each
  // field in file order: the signature, the format version, the tile file
  // number and the slot count against those of the run.  A 16-bit field the
  // input ends in reads as -1 and is checked as such.
  FormatStatus decode_from(const uint8_t* bytes, size_t size, int16_t run_tile_file_num, int run_slot_count);
  // Decodes the header of a patch read on its own, with no run to hold it
  // against: the signature and format version are checked as above, the
  // other fields taken as they are; an input that ends inside one of those
  // is cut off there.
  FormatStatus decode_alone_from(const uint8_t* bytes, size_t size);
};

inline constexpr uint8_t kTokenSame = 0;
inline constexpr uint8_t kTokenChanged = 1;
inline constexpr size_t kTokenSize = 1;
// Token 1, width, height and attribute; the pixel bytes follow.
inline constexpr size_t kChangedRecordHeadSize = 9;

struct SlotRecord {
  uint8_t token = kTokenSame;
  int16_t width = 0;
  int16_t height = 0;
  uint32_t attribute = 0;

  // Writes the record up to its pixel bytes: 1 byte for token 0, 9 for
  // token 1.  Returns how many.
  size_t encode_to(uint8_t* bytes) const;
  // Decodes a record from the `size` bytes there are of it.  The end of the
  // input where a token is due counts as an invalid token.
  FormatStatus decode_from(const uint8_t* bytes, size_t size);
};

}  // namespace tilefix
