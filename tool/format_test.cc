// The formats decoded on their own: which field a cut-off or wrong record is
// reported against, and whether the verdict rests on bytes that were not
// there; the names of a run's files; the one place that turns a failure
// into its line.
#include <gtest/gtest.h>

#include "platform/control_characters.h"

#include <cstring>
#include <string>
#include <vector>

#include "formats/art_format.h"
#include "formats/group_format.h"
#include "formats/patch_format.h"
#include "formats/record_reader.h"
#include "platform/stream.h"
#include "platform/text.h"
#include "testing/memory_file_system.h"
#include "testing/sample_game.h"
#include "tool/messages.h"

namespace tilefix {
namespace {

using sample::Bytes;

// A row of a cut-off table, or the verdict of a single decode. The two flags are independent: a
// signature cut short is invalid and past the end, a count cut short is only past the end, and a
// wrong value whose bytes were all there is only invalid.
struct Expect {
  size_t size;  // of the bytes given to the decode
  Field field;
  bool invalid;
  bool past_end;
};

// Leaves e.size uncompared: callers pass it to the decode themselves, and in single calls it only
// repeats the number of bytes given.
void expect_status(const FormatStatus& s, const Expect& e) {
  EXPECT_EQ(s.field(), e.field);
  EXPECT_EQ(s.is_invalid(), e.invalid);
  EXPECT_EQ(s.past_end(), e.past_end);
}

// Copies exactly 12 characters, so the signature must have at least that many; its closing NUL
// stays out. With the count the header has 16 bytes.
Bytes group_header(const char* signature, uint32_t count) {
  Bytes b(signature, signature + 12);
  test_support::append32(b, count);
  return b;
}

TEST(Formats, GroupHeaderChecksTheSignatureBeforeTheCount) {
  const Bytes good = group_header("KenSilverman", 7);
  // Differs in the case of one letter only, so the signature has to be compared byte for byte,
  // unlike the entry names.
  const Bytes bad = group_header("kenSilverman", 7);
  const Expect rows[] = {
      {0, Field::kGroupSignature, true, true}, {11, Field::kGroupSignature, true, true},
      {12, Field::kGroupEntryCount, false, true}, {15, Field::kGroupEntryCount, false, true},
      {16, Field::kNone, false, false},
  };
  // Each row decodes a longer prefix of the same good header, so only the missing bytes can cause
  // the verdict.
  for (const Expect& e : rows) {
    SCOPED_TRACE(e.size);
    GroupHeader h;
    expect_status(h.decode_from(good.data(), e.size), e);
  }
  GroupHeader h;
  ASSERT_TRUE(h.decode_from(good.data(), good.size()).ok());
  EXPECT_EQ(h.entry_count, 7);
  // The count is missing here as well, yet the signature must be reported, and not as past the
  // end, because its 12 bytes were all there.
  expect_status(h.decode_from(bad.data(), 12), {12, Field::kGroupSignature, true, false});
  // The samples carry their own copy of the signature; if the two drifted apart, the sample group
  // files would no longer be what the decoder accepts.
  EXPECT_EQ(std::string(kGroupSignature), std::string(sample::kGroupSignature));
}

TEST(Formats, ArtHeaderChecksTheVersionThenTheSlotCount) {
  Bytes b;
  // Version, tile total, first tile and last tile, in file order. Tiles 256 to 511 make 511 - 256
  // + 1 = 256 slots.
  for (uint32_t v : {1u, 6144u, 256u, 511u}) test_support::append32(b, v);
  // A cut anywhere from 8 to 15 bytes names the same field, since the first and last tile are
  // reported together as the range. A version cut short is missing, not invalid.
  const Expect rows[] = {
      {3, Field::kArtVersion, false, true},    {4, Field::kArtTileTotal, false, true},
      {8, Field::kArtTileRange, false, true},  {15, Field::kArtTileRange, false, true},
      {16, Field::kNone, false, false},
  };
  for (const Expect& e : rows) {
    SCOPED_TRACE(e.size);
    ArtHeader h;
    expect_status(h.decode_from(b.data(), e.size), e);
  }
  ArtHeader h;
  ASSERT_TRUE(h.decode_from(b.data(), b.size()).ok());
  EXPECT_EQ(h.tile_total, 6144);
  EXPECT_EQ(h.slot_count(), 256);
  uint8_t again[kArtHeaderSize];
  // Encoding must give back the 16 bytes that were decoded, which ties both directions to one
  // layout.
  h.encode_to(again);
  EXPECT_EQ(Bytes(again, again + sizeof again), b);

  Bytes version2 = b;
  version2[0] = 2;
  // With four bytes the tile total is missing too; the wrong version has to win over it.
  expect_status(h.decode_from(version2.data(), 4), {4, Field::kArtVersion, true, false});
  // The slot count is checked on its own: only the group file's copy needs it.
  Bytes no_slots = b;
  no_slots[12] = 0;  // last tile 0, before the first
  no_slots[13] = 0;
  ASSERT_TRUE(h.decode_from(no_slots.data(), 16).ok());
  // The count would be 0 - 256 + 1 = -255. All 16 bytes were there, so the range is invalid
  // without being past the end.
  expect_status(h.check_slot_count(), {16, Field::kArtTileRange, true, false});
  Bytes wrapping = b;
  wrapping[8] = 0;  // tiles 0 to 65538: 3 slots in 16 bits
  wrapping[9] = 0;
  wrapping[12] = 2;
  wrapping[13] = 0;
  wrapping[14] = 1;
  ASSERT_TRUE(h.decode_from(wrapping.data(), 16).ok());
  EXPECT_TRUE(h.check_slot_count().ok());
  // The bytes 2, 0, 1, 0 are 65538, so the range has 65539 slots, or 0x10003, whose low 16 bits
  // are 3.
  EXPECT_EQ(h.slot_count(), 3);
}

// Builds 26 bytes: the signature at 0, then the version at 16, the tile file number at 18, the
// slot count at 20 and the tile total, fixed at 3027, at 22. A negative number is kept in 16 bits.
Bytes patch_header(int version, int tile_file_num, int slot_count) {
  Bytes b(kPatchSignature, kPatchSignature + kPatchSignatureSize);
  test_support::append16(b, version);
  test_support::append16(b, tile_file_num);
  test_support::append16(b, slot_count);
  test_support::append32(b, 3027);
  return b;
}

// The decode is told which tile file number and slot count to expect, here 12 and 37, so a field
// cut short can fail by its value. The tile total has no expected value and can only be missing.
TEST(Formats, PatchHeaderChecksItsFieldsInFileOrder) {
  const Bytes good = patch_header(2, 12, 37);
  const Expect rows[] = {
      {15, Field::kPatchSignature, true, true},
      // A 16-bit field the file ends in reads as -1, which fails its check.
      {16, Field::kPatchFormatVersion, true, true},
      {17, Field::kPatchFormatVersion, true, true},
      {18, Field::kPatchTileFileNum, true, true},
      {20, Field::kPatchSlotCount, true, true},
      {22, Field::kPatchTileTotal, false, true},
      {25, Field::kPatchTileTotal, false, true},
      {26, Field::kNone, false, false},
  };
  for (const Expect& e : rows) {
    SCOPED_TRACE(e.size);
    PatchHeader h;
    expect_status(h.decode_from(good.data(), e.size, 12, 37), e);
  }
  PatchHeader h;
  // These three calls change one field each and give all 26 bytes, so the verdict must be invalid
  // but not past the end. The temporary header lives until the statement ends, which keeps its
  // data() usable during the decode.
  expect_status(h.decode_from(patch_header(1, 12, 37).data(), 26, 12, 37), {26, Field::kPatchFormatVersion, true, false});
  expect_status(h.decode_from(patch_header(2, 13, 37).data(), 26, 12, 37), {26, Field::kPatchTileFileNum, true, false});
  expect_status(h.decode_from(patch_header(2, 12, 36).data(), 26, 12, 37), {26, Field::kPatchSlotCount, true, false});
  // For tile file number -1 a cut-off number passes its check, and the slot
  // count after it fails.
  expect_status(h.decode_from(patch_header(2, -1, 37).data(), 19, -1, 37), {19, Field::kPatchSlotCount, true, true});

  // No signature or version is set here, yet the bytes must equal the header built with version 2,
  // so a fresh PatchHeader has to encode with both in place.
  PatchHeader made;
  made.tile_file_num = 12;
  made.slot_count = 37;
  made.tile_total = 3027;
  uint8_t bytes[kPatchHeaderSize];
  made.encode_to(bytes);
  EXPECT_EQ(Bytes(bytes, bytes + sizeof bytes), good);
}

// A patch read on its own: the same checks of its identity, and each field
// after them cut off where the input ends, never read as a stand-in.
TEST(Formats, PatchHeaderAloneTakesTheFieldsAsTheyAre) {
  // A negative number and a count too big for one byte show that the sign and both bytes come
  // through.
  const Bytes good = patch_header(2, -7, 300);
  // At 18 and 20 bytes the verdict is merely cut off, where decode_from calls the same bytes
  // invalid: with no expected value there is nothing for the field to contradict. Signature and
  // version are still checked, so those cuts stay invalid.
  const Expect rows[] = {
      {15, Field::kPatchSignature, true, true},    {17, Field::kPatchFormatVersion, true, true},
      {18, Field::kPatchTileFileNum, false, true}, {19, Field::kPatchTileFileNum, false, true},
      {20, Field::kPatchSlotCount, false, true},   {22, Field::kPatchTileTotal, false, true},
      {25, Field::kPatchTileTotal, false, true},   {26, Field::kNone, false, false},
  };
  for (const Expect& e : rows) {
    SCOPED_TRACE(e.size);
    PatchHeader h;
    expect_status(h.decode_alone_from(good.data(), e.size), e);
  }
  PatchHeader h;
  ASSERT_TRUE(h.decode_alone_from(good.data(), good.size()).ok());
  EXPECT_EQ(h.tile_file_num, -7);
  EXPECT_EQ(h.slot_count, 300);
  EXPECT_EQ(h.tile_total, 3027);
  expect_status(h.decode_alone_from(patch_header(3, 12, 37).data(), 26), {26, Field::kPatchFormatVersion, true, false});
  Bytes foreign = good;
  // One changed byte inside the signature is enough to refuse a header that is otherwise whole.
  foreign[3] = 'p';
  expect_status(h.decode_alone_from(foreign.data(), 26), {26, Field::kPatchSignature, true, false});
}

TEST(Formats, GroupEntryNamesEndAtTheFirstNulOrAfterTwelveBytes) {
  // Entries are 16 bytes, 12 of name and 4 of size. The 9s stand in the size, right behind a name
  // that fills its 12 bytes without a NUL, so reading too far would show in the name. The X and Y
  // after the first NUL must be ignored.
  const struct {
    Bytes entry;
    const char* name;
  } rows[] = {
      {{'A', '.', 'M', 'A', 'P', 0, 'X', 'Y', 0, 0, 0, 0, 9, 9, 9, 9}, "A.MAP"},
      {{'T', 'I', 'L', 'E', 'S', '0', '1', '2', '.', 'A', 'R', 'T', 9, 9, 9, 9}, "TILES012.ART"},
      {Bytes(16, 0), ""},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(group_entry_name(row.entry.data()), row.name);
    // The name is given in lower case while the entries hold capitals, so this passes only if
    // letter case is ignored.
    EXPECT_TRUE(group_name_matches(row.entry.data(), platform::to_lower(row.name)));
  }
}

// The offsets of a directory add up in 32 bits that wrap; a search that
// stops at a name needs no size after it.
TEST(Formats, GroupDirectoryReaderAddsUpTheSizesAndReadsANameAlone) {
  // The header is only skipped, so its zero entry count does not matter; the reader is told the
  // count of 3 directly.
  Bytes file(kGroupHeaderSize, 0);
  // The data starts behind the header and three entries, at 16 + 3 * 16 = 64. Adding 0xFFFFFFF0
  // gives 0x100000030, which wraps to 48 for B, and 48 + 0x20 = 80 for C.
  const struct {
    char name;
    uint32_t size;
    uint32_t offset;
  } entries[] = {{'A', 0xFFFFFFF0u, 64}, {'B', 0x20, 48}, {'C', 5, 80}};
  for (const auto& e : entries) {
    Bytes entry(kGroupNameSize, 0);
    entry[0] = static_cast<uint8_t>(e.name);
    test_support::append32(entry, e.size);
    file.insert(file.end(), entry.begin(), entry.end());
  }
  file.resize(file.size() - 4);  // the last size is cut off
  test_support::MemoryFileSystem files;
  files.put("G", file);
  platform::Reader in;
  ASSERT_TRUE(in.open(files, "G").ok());
  // The directory is read from where the Reader stands, so the header has to be passed before the
  // first name is read.
  ASSERT_TRUE(in.skip(kGroupHeaderSize).ok());
  GroupDirectoryReader directory(in, 3);
  for (const auto& e : entries) {
    ASSERT_FALSE(directory.at_end());
    // For each entry the name comes first and its size second. The offset is known between the
    // two, since it depends only on the sizes of the entries before.
    ASSERT_TRUE(directory.read_name().ok());
    EXPECT_EQ(directory.name(), std::string(1, e.name));
    EXPECT_TRUE(directory.name_is(std::string(1, static_cast<char>(e.name + ('a' - 'A')))));
    EXPECT_EQ(directory.offset(), e.offset);
    if (e.name == 'C') {
      // C's name and offset were available although its size is missing, which is what lets a
      // search stop at a name.
      EXPECT_EQ(directory.read_size().code(), platform::Code::kEndOfFile);
    } else {
      ASSERT_TRUE(directory.read_size().ok());
      EXPECT_EQ(directory.size(), e.size);
    }
  }
  // The end goes by the number of entries, so it is reached even though the last size could not be
  // read.
  EXPECT_TRUE(directory.at_end());
}

// A record is read up to its pixel bytes and no further: those follow it.
TEST(Formats, SlotRecordsAreReadUpToTheirPixels) {
  test_support::MemoryFileSystem files;
  // Three records: a token alone at 0, a changed head of nine bytes at 1 with the byte 0xEE behind
  // it, and from 11 a head that ends after three bytes.
  files.put("P", Bytes{kTokenSame, kTokenChanged, 2, 0, 3, 0, 1, 2, 3, 4, 0xEE, kTokenChanged, 2, 0});
  platform::Reader in;
  ASSERT_TRUE(in.open(files, "P").ok());
  SlotRecord record;
  ASSERT_TRUE(read_slot_record(in, record).ok());
  EXPECT_EQ(record.token, kTokenSame);
  EXPECT_EQ(in.tell(), 1);
  ASSERT_TRUE(read_slot_record(in, record).ok());
  EXPECT_EQ(record.token, kTokenChanged);
  EXPECT_EQ(record.width, 2);
  EXPECT_EQ(record.height, 3);
  EXPECT_EQ(record.attribute, 0x04030201u);
  // 1 + 9 = 10 is the position of 0xEE, so no pixel byte has been taken.
  EXPECT_EQ(in.tell(), 10);
  // The slot's size would call for six pixel bytes, but this file holds one; stepping over it puts
  // the reader on the third record.
  ASSERT_TRUE(in.skip(1).ok());
  // The token was read, so the head is what is cut off, and not the token.
  expect_status(read_slot_record(in, record), {3, Field::kRecordHead, false, true});
}

TEST(Formats, AttributeWordFields) {
  // From the low end: six bits of frames, two of type, signed bytes for the x and y offsets, four
  // bits of speed. In 0x1A81FD45 the byte 0x45 gives frames 5 and type 1, 0xFD is -3, 0x81 is
  // -127, and the low half of 0x1A is 10.
  const struct {
    uint32_t word;
    TileAttribute fields;
  } rows[] = {
      {0x00000000u, {0, 0, 0, 0, 0}},
      {0x0000003Fu, {63, 0, 0, 0, 0}},
      {0x000000C0u, {0, 3, 0, 0, 0}},
      {0x00007F00u, {0, 0, 127, 0, 0}},
      {0x00008000u, {0, 0, -128, 0, 0}},
      {0x00FF0000u, {0, 0, 0, -1, 0}},
      {0x0F000000u, {0, 0, 0, 0, 15}},
      {0xF0000000u, {0, 0, 0, 0, 0}},  // bits 28-31 are no field
      {0x1A81FD45u, {5, 1, -3, -127, 10}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.word);
    TileAttribute a = decode_attribute(row.word);
    EXPECT_EQ(a.frames, row.fields.frames);
    EXPECT_EQ(a.type, row.fields.type);
    EXPECT_EQ(a.x_offset, row.fields.x_offset);
    EXPECT_EQ(a.y_offset, row.fields.y_offset);
    EXPECT_EQ(a.speed, row.fields.speed);
  }
}

TEST(Formats, SlotRecords) {
  SlotRecord changed;
  changed.token = kTokenChanged;
  // A negative width has to survive the round trip: sizes are signed 16-bit numbers, and the
  // record does not judge them.
  changed.width = -3;
  changed.height = 300;
  changed.attribute = 0xA1B2C3D4u;
  uint8_t bytes[kChangedRecordHeadSize];
  ASSERT_EQ(changed.encode_to(bytes), kChangedRecordHeadSize);
  SlotRecord r;
  ASSERT_TRUE(r.decode_from(bytes, sizeof bytes).ok());
  EXPECT_EQ(r.width, -3);
  EXPECT_EQ(r.height, 300);
  EXPECT_EQ(r.attribute, 0xA1B2C3D4u);
  // One byte short of a whole head: the token is there, so the head is cut off but not invalid.
  expect_status(r.decode_from(bytes, 8), {8, Field::kRecordHead, false, true});
  expect_status(r.decode_from(bytes, 0), {0, Field::kRecordToken, true, true});  // the end where a token is due
  const uint8_t two = 2;
  // The byte is there but is neither of the two tokens, so it is invalid and not past the end.
  expect_status(r.decode_from(&two, 1), {1, Field::kRecordToken, true, false});
  SlotRecord same;
  // A fresh SlotRecord stands for an unchanged slot and is written as its token alone. The buffer
  // still held the changed token from the first encode, so the next check cannot pass on an old
  // byte.
  EXPECT_EQ(same.encode_to(bytes), kTokenSize);
  EXPECT_EQ(bytes[0], kTokenSame);
}

TEST(Messages, FileNamesZeroFillTheNumberAsPrintfDoes) {
  // The number is filled to three characters with the minus sign counted among them: 5 becomes
  // 005, -5 becomes -05, and 1234 stays as it is. The ART name is in capitals and the patch name
  // in small letters.
  struct Row {
    int16_t n;
    const char* art;
    const char* patch;
  } rows[] = {
      {12, "TILES012.ART", "tiles012.dff"},     {0, "TILES000.ART", "tiles000.dff"},
      {5, "TILES005.ART", "tiles005.dff"},      {-5, "TILES-05.ART", "tiles-05.dff"},
      {1234, "TILES1234.ART", "tiles1234.dff"}, {-1234, "TILES-1234.ART", "tiles-1234.dff"},
      {-32768, "TILES-32768.ART", "tiles-32768.dff"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(art_file_name(row.n), row.art);
    EXPECT_EQ(patch_file_name(row.n), row.patch);
  }
}

TEST(Messages, ControlCharactersOfTheSwitchShowAsQuestionMarksOnATerminal) {
  using namespace std::string_literals;
  struct Row {
    // A std::string, because one text has a NUL inside that would end a plain C string. Some
    // literals are split in two so that a hex escape does not take in the digit after it.
    std::string text;
    std::string utf8;   // on a UTF-8 terminal
    std::string bytes;  // on a terminal of a one-byte character set
  } rows[] = {
      {"/x", "/x", "/x"},
      {"/x\x1b[2j", "/x?[2j", "/x?[2j"},                            // ESC
      {"\x1b]0;title\x07", "?]0;title?", "?]0;title?"},           // a window title, ended by BEL
      {"a\0b\x1f\x7f"s, "a?b??", "a?b??"},                        // NUL, US, DEL
      {"\xc2\x9b" "2j", "?2j", "\xc2?2j"},                        // CSI as U+009B in UTF-8: one character
      {"\xc2\x80\xc2\x9f", "??", "\xc2?\xc2?"},
      {"\x9b" "2j", "?2j", "?2j"},                                 // CSI as a byte of its own
      {"\xc0\x9b", "\xc0?", "\xc0?"},                             // no UTF-8 character: an overlong form
      {"\xe0\x80\x80", "\xe0??", "\xe0??"},
      {"\xed\xa0\x80", "\xed\xa0?", "\xed\xa0?"},                 // a surrogate
      {"\xe2\x82", "\xe2?", "\xe2?"},                             // a character cut short
      // UTF-8 characters stay whole on a UTF-8 terminal, whatever bytes they
      // are made of; elsewhere their bytes 0x80-0x9F are controls.
      {"\xc2\xa0\xc3\xa9", "\xc2\xa0\xc3\xa9", "\xc2\xa0\xc3\xa9"},  // U+00A0, U+00E9
      {"\xe2\x82\xac", "\xe2\x82\xac", "\xe2?\xac"},               // U+20AC
      {"\xdb\x9b", "\xdb\x9b", "\xdb?"},                            // U+06DB: 0x9B is CSI to the other
      {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80", "\xf0???"},        // U+1F600
      {"\xe9t\xe9", "\xe9t\xe9", "\xe9t\xe9"},                      // Latin-1 letters
  };
  for (const Row& row : rows) {
    // PrintToString escapes the text, so a failing row does not send its control characters to the
    // terminal that shows the test output.
    SCOPED_TRACE(::testing::PrintToString(row.text));
    EXPECT_EQ(controls::shown_safely(row.text, true), row.utf8);
    EXPECT_EQ(controls::shown_safely(row.text, false), row.bytes);
    EXPECT_EQ(invalid_switch_line(row.text, Terminal::kUtf8), "Invalid switch - '" + row.utf8 + "'");
    EXPECT_EQ(invalid_switch_line(row.text, Terminal::kBytes), "Invalid switch - '" + row.bytes + "'");
    // Without a terminal the text is quoted unchanged, control characters included.
    EXPECT_EQ(invalid_switch_line(row.text, Terminal::kNone), "Invalid switch - '" + row.text + "'");
  }
}

TEST(Messages, IdenticalOnlyWithNoSlotAndNoHeaderFieldChanged) {
  EXPECT_EQ(made_line(0, 256, false), "Complete. The files were identical.");
  // No slot changed, but a header field did, so the files must not be called identical.
  EXPECT_EQ(made_line(0, 256, true), "Complete. There were 0 changed slots, and 256 slots the same.");
  EXPECT_EQ(made_line(3, 253, false), "Complete. There were 3 changed slots, and 253 slots the same.");
}

TEST(Messages, ARecordCutOffByAFailedReadIsAReadError) {
  // Two reasons for bytes to be missing: the input ended, or the read itself failed. The "x"
  // appears in none of the expected lines, which name the file by its kind and number instead.
  const platform::Status end = platform::Status::failure(platform::Op::kRead, platform::Code::kEndOfFile, "x");
  const platform::Status error = platform::Status::failure(platform::Op::kRead, platform::Code::kFailure, "x");
  // The read status counts only when the verdict rests on missing bytes. A bad signature past the
  // end is a read error if the read failed and an invalid file if the input ended; a bad signature
  // whose bytes were all there stays invalid even though the reader has failed.
  struct Row {
    File file;
    FormatStatus format;
    platform::Status read;
    const char* line;
  } rows[] = {
      {File::kGroup, FormatStatus::invalid(Field::kGroupSignature, true), end, "Error: Invalid GRP file."},
      {File::kGroup, FormatStatus::invalid(Field::kGroupSignature, true), error, "Error: couldn't read DUKE3D.GRP"},
      {File::kGroup, FormatStatus::invalid(Field::kGroupSignature), error, "Error: Invalid GRP file."},
      {File::kGroup, FormatStatus::cut_off(Field::kGroupEntryCount), end, "Error: DUKE3D.GRP is truncated."},
      {File::kGroup, FormatStatus::invalid(Field::kArtVersion), end, "Error: invalid art file."},
      {File::kArt, FormatStatus::invalid(Field::kArtTileRange), end, "Error: invalid input ART file"},
      {File::kArt, FormatStatus::cut_off(Field::kArtTileRange), error, "Error: couldn't read TILES-05.ART"},
      {File::kPatch, FormatStatus::invalid(Field::kPatchTileFileNum, true), end,
       "Error: conflicting filenames. (supplied on cmdline: TILES-05.ART)"},
      {File::kPatch, FormatStatus::cut_off(Field::kRecordHead), end, "Error: tiles-05.dff is truncated."},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(line_for(Failure::bad_record(row.file, row.format, row.read), -5), row.line);
  }
  // Without a decoded record the read status alone decides: the end of the input means truncated,
  // other failures mean the file couldn't be read.
  EXPECT_EQ(line_for(Failure::read_failed(File::kPatch, end), 12), "Error: tiles012.dff is truncated.");
  EXPECT_EQ(line_for(Failure::read_failed(File::kPatch, error), 12), "Error: couldn't read tiles012.dff");
}

}  // namespace
}  // namespace tilefix
