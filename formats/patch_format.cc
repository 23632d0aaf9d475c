/*
 * Converts patch headers and slot records between fields and little-endian bytes. Both header
 * decoders begin with check_identity, then take the fields in file order and stop at the first
 * that fails, with those before it already stored. One holds the fields against the run's values,
 * the other accepts what it finds.
 */
#include "formats/patch_format.h"

#include <cstring>

#include "formats/byte_order.h"

namespace tilefix {

namespace {

// A field counts only when both its bytes are there: the one at 16 needs a size of 18, so 17 bytes
// give -1.
int16_t field16(const uint8_t* bytes, size_t size, size_t at) { return at + 2 <= size ? get_i16(bytes + at) : -1; }

// The signature, then the format version, which every reading of a header checks.
FormatStatus check_identity(const uint8_t* bytes, size_t size, int16_t& format_version) {
  if (size < kPatchSignatureSize || std::memcmp(bytes, kPatchSignature, kPatchSignatureSize) != 0) {
    return FormatStatus::invalid(Field::kPatchSignature, size < kPatchSignatureSize);
  }
  format_version = field16(bytes, size, 16);
  // The -1 of a short input can't equal version 2, so it fails here too, and the size test marks
  // it as past the end.
  if (format_version != kPatchFormatVersion) return FormatStatus::invalid(Field::kPatchFormatVersion, size < 18);
  return FormatStatus();
}

}  // namespace

void PatchHeader::encode_to(uint8_t* bytes) const {
  // The buffer must have room for all 26 bytes: 16 of signature, three 16-bit fields and the
  // 32-bit total.
  std::memcpy(bytes, kPatchSignature, kPatchSignatureSize);
  put_u16(bytes + 16, static_cast<uint16_t>(format_version));
  put_u16(bytes + 18, static_cast<uint16_t>(tile_file_num));
  put_u16(bytes + 20, static_cast<uint16_t>(slot_count));
  put_u32(bytes + 22, static_cast<uint32_t>(tile_total));
}

FormatStatus PatchHeader::decode_from(const uint8_t* bytes, size_t size, int16_t run_tile_file_num,
                                      int run_slot_count) {
  if (FormatStatus s = check_identity(bytes, size, format_version); !s.ok()) return s;
  tile_file_num = field16(bytes, size, 18);
  // A missing number passes when the run's own is -1; a later field then ends the decoding.
  if (tile_file_num != run_tile_file_num) return FormatStatus::invalid(Field::kPatchTileFileNum, size < 20);
  slot_count = field16(bytes, size, 20);
  if (slot_count != run_slot_count) return FormatStatus::invalid(Field::kPatchSlotCount, size < 22);
  if (size < kPatchHeaderSize) return FormatStatus::cut_off(Field::kPatchTileTotal);
  tile_total = get_i32(bytes + 22);
  return FormatStatus();
}

FormatStatus PatchHeader::decode_alone_from(const uint8_t* bytes, size_t size) {
  if (FormatStatus s = check_identity(bytes, size, format_version); !s.ok()) return s;
  // Nothing checks these values here, so a short field has to be caught by size instead of being
  // read as -1.
  if (size < 20) return FormatStatus::cut_off(Field::kPatchTileFileNum);
  tile_file_num = get_i16(bytes + 18);
  if (size < 22) return FormatStatus::cut_off(Field::kPatchSlotCount);
  slot_count = get_i16(bytes + 20);
  if (size < kPatchHeaderSize) return FormatStatus::cut_off(Field::kPatchTileTotal);
  tile_total = get_i32(bytes + 22);
  return FormatStatus();
}

size_t SlotRecord::encode_to(uint8_t* bytes) const {
  bytes[0] = token;
  // With token 0 the sizes and attribute are left out, whatever they hold.
  if (token != kTokenChanged) return kTokenSize;
  put_u16(bytes + 1, static_cast<uint16_t>(width));
  put_u16(bytes + 3, static_cast<uint16_t>(height));
  put_u32(bytes + 5, attribute);
  return kChangedRecordHeadSize;
}

FormatStatus SlotRecord::decode_from(const uint8_t* bytes, size_t size) {
  if (size < kTokenSize) return FormatStatus::invalid(Field::kRecordToken, true);
  token = bytes[0];
  // Sizes and attribute keep their earlier values, so in a reused record they may belong to a slot
  // before this one.
  if (token == kTokenSame) return FormatStatus();
  if (token != kTokenChanged) return FormatStatus::invalid(Field::kRecordToken);
  if (size < kChangedRecordHeadSize) return FormatStatus::cut_off(Field::kRecordHead);
  width = get_i16(bytes + 1);
  height = get_i16(bytes + 3);
  attribute = get_u32(bytes + 5);
  return FormatStatus();
}

}  // namespace tilefix
