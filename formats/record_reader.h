// Reading the game's records from a stream, for every program that reads
// them: each call reads the bytes there are of one record, up to its size,
// and decodes them.  A record cut short says so in its FormatStatus (the
// field that came short); the stream's status says whether a failed read,
// rather than the end of the file, was behind it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "formats/art_format.h"
#include "formats/format_status.h"
#include "formats/group_format.h"
#include "formats/patch_format.h"
#include "platform/stream.h"

namespace tilefix {

FormatStatus read_group_header(platform::Reader& in, GroupHeader& header);
// The header only; its slot count is checked by ArtHeader::check_slot_count.
FormatStatus read_art_header(platform::Reader& in, ArtHeader& header);
// The header of the patch of a run (PatchHeader::decode_from).
FormatStatus read_patch_header(platform::Reader& in, PatchHeader& header, int16_t run_tile_file_num,
                               int run_slot_count);
// The header of a patch read on its own (PatchHeader::decode_alone_from).
FormatStatus read_patch_header_alone(platform::Reader& in, PatchHeader& header);
// A slot's record up to its pixel bytes: the token, and the head that
// follows token 1.
FormatStatus read_slot_record(platform::Reader& in, SlotRecord& record);

// A group file's directory, entry after entry, from where the stream stands
// (just past the header).  The name of an entry comes first and its size
// apart, so that a search can stop at the name it looks for and read no
// more.  The contents of the entries lie after the directory in its order:
// an entry's offset adds up the sizes of those before it, in 32 bits that
// wrap as the game adds them.  A negative count is an empty directory.
class GroupDirectoryReader {
 public:
  GroupDirectoryReader(platform::Reader& in, int32_t entry_count)
      : in_(in), left_(entry_count), offset_(first_contents_offset(entry_count)) {}

  bool at_end() const { return left_ <= 0; }
  // Reads the name of the next entry.
  const platform::Status& read_name();
  // Reads the size of the entry whose name was read last.
  const platform::Status& read_size();

  // Of the entry whose name was read last:
  std::string_view name() const { return group_entry_name(entry_); }
  bool name_is(std::string_view file_name) const { return group_name_matches(entry_, file_name); }
  uint32_t offset() const { return offset_; }  // of its contents
  uint32_t size() const { return size_; }      // once read_size() has read it

 private:
  // Whole entries come in batches, each in one read: a read for every name
  // and size cost a DOS program hundreds of instructions an entry.  A batch
  // never reaches past the end of the file, whose failure would stick
  // before an entry found in it; an entry cut short is read a part at a
  // time, as far as it goes.
  static constexpr int32_t kBatch = 16;

  platform::Reader& in_;
  int32_t left_;
  uint32_t offset_;
  uint32_t size_ = 0;
  uint8_t batch_[kBatch * kGroupEntrySize];
  int32_t batched_ = 0;  // whole entries in batch_
  int32_t next_ = 0;     // the index in batch_ of the entry after this one
  const uint8_t* entry_ = batch_;  // the entry read last
};

// Inline: each program reads each record in one place, and a DOS image has
// no room for a call where the body is as small.

inline FormatStatus read_group_header(platform::Reader& in, GroupHeader& header) {
  uint8_t bytes[kGroupHeaderSize];
  return header.decode_from(bytes, in.read_up_to(bytes, sizeof bytes));
}

inline FormatStatus read_art_header(platform::Reader& in, ArtHeader& header) {
  uint8_t bytes[kArtHeaderSize];
  return header.decode_from(bytes, in.read_up_to(bytes, sizeof bytes));
}

inline FormatStatus read_patch_header(platform::Reader& in, PatchHeader& header, int16_t run_tile_file_num,
                               int run_slot_count) {
  uint8_t bytes[kPatchHeaderSize];
  size_t got = in.read_up_to(bytes, sizeof bytes);
  return header.decode_from(bytes, got, run_tile_file_num, run_slot_count);
}

inline FormatStatus read_patch_header_alone(platform::Reader& in, PatchHeader& header) {
  uint8_t bytes[kPatchHeaderSize];
  return header.decode_alone_from(bytes, in.read_up_to(bytes, sizeof bytes));
}

inline FormatStatus read_slot_record(platform::Reader& in, SlotRecord& record) {
  uint8_t bytes[kChangedRecordHeadSize];
  size_t got = in.read_up_to(bytes, kTokenSize);
  if (got == kTokenSize && bytes[0] == kTokenChanged) got += in.read_up_to(bytes + got, sizeof bytes - got);
  return record.decode_from(bytes, got);
}

inline const platform::Status& GroupDirectoryReader::read_name() {
  offset_ += size_;
  size_ = 0;
  --left_;
  if (next_ < batched_) {
    entry_ = batch_ + next_++ * kGroupEntrySize;
    return in_.status();
  }
  const int64_t whole = (in_.size() - in_.tell()) / kGroupEntrySize;
  int32_t n = left_ + 1 < kBatch ? left_ + 1 : kBatch;
  if (whole < n) n = static_cast<int32_t>(whole);
  entry_ = batch_;
  next_ = batched_ = 0;
  if (n > 0) {
    if (const platform::Status& s = in_.read_exact(batch_, static_cast<size_t>(n) * kGroupEntrySize); !s.ok()) return s;
    batched_ = n;
    next_ = 1;
    return in_.status();
  }
  return in_.read_exact(batch_, kGroupNameSize);
}

inline const platform::Status& GroupDirectoryReader::read_size() {
  if (batched_ == 0) {
    const platform::Status& s = in_.read_exact(batch_ + kGroupNameSize, kGroupEntrySize - kGroupNameSize);
    if (!s.ok()) return s;
  }
  GroupEntry entry;
  entry.decode_from(entry_);
  size_ = entry.size;
  return in_.status();
}

}  // namespace tilefix
