// The patch file tilesnnn.dff: a 26-byte header, then one record per slot in
// slot order.  Written and read strictly from start to end.
#pragma once

#include <cstdint>
#include <string>

#include "tool/console.h"
#include "tool/file_io.h"

namespace tilefix {

// "ART Patch file", then 0x1A and a space; no terminating zero.
extern const uint8_t kPatchSignature[16];
inline constexpr int16_t kPatchFormatVersion = 2;
inline constexpr int kPatchHeaderSize = 26;

struct PatchHeader {
  int16_t format_version = kPatchFormatVersion;
  int16_t tile_file_num = 0;
  int16_t slot_count = 0;
  int32_t tile_total = 0;
};

void encode_patch_header(const PatchHeader& header, uint8_t* bytes);

inline constexpr uint8_t kTokenSame = 0;
inline constexpr uint8_t kTokenChanged = 1;
// Token 1, width, height and attribute; the pixel bytes follow.
inline constexpr int kChangedRecordHeadSize = 9;

struct SlotRecord {
  uint8_t token = kTokenSame;
  int16_t width = 0;
  int16_t height = 0;
  uint32_t attribute = 0;
};

// The bytes of a record before its pixel bytes: 1 for token 0, 9 for token 1.
int encode_slot_record(const SlotRecord& record, uint8_t* bytes);

// Opens `name` (the file as it exists) and reads its header, checking each
// field as it arrives against the tile file number and the group copy's slot
// count.  On failure it has printed the one line and returns false.
bool read_patch_header(FileOps& files, const std::string& name, const std::string& label, int16_t tile_file_num,
                       int slot_count, Reader& patch, PatchHeader& header, LineSink& out);

enum class RecordRead { kSame, kChanged, kInvalidToken, kFailed };

// Reads a record up to its pixel bytes.  The end of the file where a token is
// due is an invalid token; the end inside a changed record is kFailed.
RecordRead read_slot_record(Reader& patch, SlotRecord& record);

}  // namespace tilefix
