/*
 * Reads each record into a local buffer and hands the number of bytes obtained to the record's
 * decoder, which judges a short read. The group directory is walked an entry at a time, read_name
 * before read_size, adding up the contents' offset on the way.
 */
#include "formats/record_reader.h"

namespace tilefix {

FormatStatus read_group_header(platform::Reader& in, GroupHeader& header) {
  uint8_t bytes[kGroupHeaderSize];
  return header.decode_from(bytes, in.read_up_to(bytes, sizeof bytes));
}

FormatStatus read_art_header(platform::Reader& in, ArtHeader& header) {
  uint8_t bytes[kArtHeaderSize];
  return header.decode_from(bytes, in.read_up_to(bytes, sizeof bytes));
}

FormatStatus read_patch_header(platform::Reader& in, PatchHeader& header, int16_t run_tile_file_num,
                               int run_slot_count) {
  uint8_t bytes[kPatchHeaderSize];
  size_t got = in.read_up_to(bytes, sizeof bytes);
  return header.decode_from(bytes, got, run_tile_file_num, run_slot_count);
}

FormatStatus read_patch_header_alone(platform::Reader& in, PatchHeader& header) {
  uint8_t bytes[kPatchHeaderSize];
  return header.decode_alone_from(bytes, in.read_up_to(bytes, sizeof bytes));
}

FormatStatus read_slot_record(platform::Reader& in, SlotRecord& record) {
  uint8_t bytes[kChangedRecordHeadSize];
  size_t got = in.read_up_to(bytes, kTokenSize);
  // Only token 1 has a head to read; asking for 9 bytes at once would swallow the start of the
  // record after a token 0.
  if (got == kTokenSize && bytes[0] == kTokenChanged) got += in.read_up_to(bytes + got, sizeof bytes - got);
  return record.decode_from(bytes, got);
}

const platform::Status& GroupDirectoryReader::read_name() {
  // Steps over the contents of the entry before: offset 48 and size 100 give 148. An entry whose
  // size was not read adds nothing.
  offset_ += size_;
  size_ = 0;
  --left_;
  return in_.read_exact(bytes_, kGroupNameSize);
}

const platform::Status& GroupDirectoryReader::read_size() {
  // Carries on where the name ended, so read_name must have come just before.
  const platform::Status& s = in_.read_exact(bytes_ + kGroupNameSize, kGroupEntrySize - kGroupNameSize);
  if (s.ok()) {
    GroupEntry entry;
    entry.decode_from(bytes_);
    size_ = entry.size;
  }
  return s;
}

}  // namespace tilefix
