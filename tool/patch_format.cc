/*
 * Converts the patch header and the slot records between structs and bytes, and checks a patch's
 * header as it is read. The encoders only fill a buffer of the caller's, while the readers take
 * bytes from a Reader strictly in file order, so read_patch_header has to succeed before the first
 * read_slot_record. After a changed record the Reader stands at the pixel bytes, which the caller
 * must consume before it asks for the next record.
 */
#include "tool/patch_format.h"

#include <cstring>

#include "tool/byte_order.h"

namespace tilefix {

const uint8_t kPatchSignature[16] = {'A', 'R', 'T', ' ', 'P', 'a', 't', 'c', 'h', ' ', 'f', 'i', 'l', 'e', 0x1A, 0x20};

namespace {

// A 16-bit header field that the file ends in reads as -1, which fails its check.
int16_t read_field16(Reader& in) {
  uint8_t b[2];
  return in.read_exact(b, 2) ? get_i16(b) : -1;
}

}  // namespace

// `bytes` must have room for 26 bytes: the signature at 0 to 15, 16-bit fields at 16, 18 and 20,
// and the 32-bit total at 22 to 25.
void encode_patch_header(const PatchHeader& header, uint8_t* bytes) {
  std::memcpy(bytes, kPatchSignature, sizeof kPatchSignature);
  put_u16(bytes + 16, static_cast<uint16_t>(header.format_version));
  put_u16(bytes + 18, static_cast<uint16_t>(header.tile_file_num));
  put_u16(bytes + 20, static_cast<uint16_t>(header.slot_count));
  put_u32(bytes + 22, static_cast<uint32_t>(header.tile_total));
}

int encode_slot_record(const SlotRecord& record, uint8_t* bytes) {
  bytes[0] = record.token;
  // Such a record is its token alone; the rest of the buffer stays untouched, so the caller may
  // write out only the returned count.
  if (record.token != kTokenChanged) return 1;
  put_u16(bytes + 1, static_cast<uint16_t>(record.width));
  put_u16(bytes + 3, static_cast<uint16_t>(record.height));
  put_u32(bytes + 5, record.attribute);
  return kChangedRecordHeadSize;
}

bool read_patch_header(FileOps& files, const std::string& name, const std::string& label, int16_t tile_file_num,
                       int slot_count, Reader& patch, PatchHeader& header, LineSink& out) {
  if (!patch.open(files, name, label)) {
    out.line(format("Error: art diff file '%s' not found.", label.c_str()));
    return false;
  }
  uint8_t signature[sizeof kPatchSignature] = {};
  bool whole = patch.read_exact(signature, sizeof signature);
  // Only a read error is reported as an input failure; a file that merely ends within the
  // signature falls through and is called no art diff file.
  if (!whole && patch.state() == StreamState::kError) {
    report_input_failure(patch, out);
    return false;
  }
  if (!whole || std::memcmp(signature, kPatchSignature, sizeof signature) != 0) {
    out.line("Error: not an art diff file.");
    return false;
  }
  header.format_version = read_field16(patch);
  if (patch.state() == StreamState::kError) {
    report_input_failure(patch, out);
    return false;
  }
  if (header.format_version != kPatchFormatVersion) {
    out.line("Error: unkown format of patch file.");
    return false;
  }
  header.tile_file_num = read_field16(patch);
  if (patch.state() == StreamState::kError) {
    report_input_failure(patch, out);
    return false;
  }
  if (header.tile_file_num != tile_file_num) {
    out.line(format("Error: conflicting filenames. (supplied on cmdline: TILES%03d.ART)", tile_file_num));
    return false;
  }
  header.slot_count = read_field16(patch);
  if (patch.state() == StreamState::kError) {
    report_input_failure(patch, out);
    return false;
  }
  if (header.slot_count != slot_count) {
    out.line("Error: different source ART in GRP from compile.");
    return false;
  }
  uint8_t total[4];
  // The total is compared with nothing, so a missing one has to be caught here: the end of the
  // file counts as a failure too.
  if (!patch.read_exact(total, sizeof total)) {
    report_input_failure(patch, out);
    return false;
  }
  header.tile_total = get_i32(total);
  return true;
}

RecordRead read_slot_record(Reader& patch, SlotRecord& record) {
  uint8_t bytes[kChangedRecordHeadSize];
  if (!patch.read_exact(bytes, 1)) {
    return patch.state() == StreamState::kEnd ? RecordRead::kInvalidToken : RecordRead::kFailed;
  }
  record.token = bytes[0];
  // Width, height and attribute keep their earlier values here, so they describe this slot only
  // after kChanged.
  if (record.token == kTokenSame) return RecordRead::kSame;
  if (record.token != kTokenChanged) return RecordRead::kInvalidToken;
  if (!patch.read_exact(bytes + 1, kChangedRecordHeadSize - 1)) return RecordRead::kFailed;
  record.width = get_i16(bytes + 1);
  record.height = get_i16(bytes + 3);
  record.attribute = get_u32(bytes + 5);
  return RecordRead::kChanged;
}

}  // namespace tilefix
