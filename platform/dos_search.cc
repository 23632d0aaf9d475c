/*
 * Runs a directory search through DOS functions 4Eh and 4Fh and turns the raw block they fill into
 * a FindData. Both find methods take one path: point DOS at the block, make the call, then map an
 * error code to a Status or decode the entry. The block inside FindData carries the search from
 * call to call, so find_next needs the FindData that a successful find_first filled.
 */
#include "platform/dos_search.h"

#include "dos/int21.h"
#include "platform/dos_error_map.h"

namespace platform {

namespace {

// The name field starts at 30 and takes 13 bytes (8.3 and a NUL), so it ends exactly at 43.
static_assert(sizeof(FindData::dos_block) == 43, "a DOS find call fills 43 bytes");

// Offsets in the DTA; the first 21 bytes are DOS's own search state.
constexpr int kAttributes = 21;
constexpr int kTime = 22;
constexpr int kDate = 24;
constexpr int kSize = 26;
constexpr int kName = 30;

void set_dta(uint8_t* block) {
  dosrt::Registers r = dosrt::registers_for(0x1A00);
  r.dx = dosrt::near_offset(block);
  dosrt::int21(r);
}

// Low byte first: the bytes 34h 12h give 0x1234.
uint16_t word_at(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Nothing (more) matched: DOS says so with 18, or with 2 on a first call.
Status search_failure(Op op, const std::string& pattern, int code) {
  if (code == kDosFileNotFound || code == kDosNoMoreFiles) {
    return Status::failure(op, Code::kNoMoreFiles, pattern, code);
  }
  return dos_failure(op, pattern, code);
}

void take_entry(FindData& data) {
  DosFoundEntry entry = dos_found_entry(data.dos_block);
  data.name = entry.name;
  data.attributes = entry.attributes;
}

}  // namespace

int dos_find_first(const std::string& pattern, uint8_t mask, uint8_t* block) {
  set_dta(block);
  dosrt::Registers r = dosrt::registers_for(0x4E00);
  r.cx = mask;
  r.dx = dosrt::near_offset(pattern.c_str());
  return dosrt::int21(r) ? 0 : r.ax;
}

int dos_find_next(uint8_t* block) {
  set_dta(block);
  dosrt::Registers r = dosrt::registers_for(0x4F00);
  return dosrt::int21(r) ? 0 : r.ax;
}

DosFoundEntry dos_found_entry(const uint8_t* block) {
  DosFoundEntry entry;
  entry.attributes = block[kAttributes];
  entry.time = word_at(block + kTime);
  entry.date = word_at(block + kDate);
  // Two words, low one first: 0x0000 then 0x0001 is 65536 bytes.
  entry.size = word_at(block + kSize) | (static_cast<uint32_t>(word_at(block + kSize + 2)) << 16);
  const char* name = reinterpret_cast<const char*>(block + kName);
  // The bound of 13 keeps the scan inside the block even where no NUL ends the name.
  size_t n = 0;
  while (n < 13 && name[n] != '\0') ++n;
  entry.name.assign(name, n);
  return entry;
}

Status DosSearch::find_first(const std::string& pattern, uint8_t mask, FindData& data) {
  data = FindData{};
  if (int code = dos_find_first(pattern, mask, data.dos_block)) return search_failure(Op::kFindFirst, pattern, code);
  take_entry(data);
  return Status();
}

Status DosSearch::find_next(FindData& data) {
  if (int code = dos_find_next(data.dos_block)) return search_failure(Op::kFindNext, "", code);
  take_entry(data);
  return Status();
}

}  // namespace platform
