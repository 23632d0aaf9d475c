// HOSTTEST alpha beta < KEYS.TXT > HOST.OUT, from the directory that holds
// CHILD.COM and RO.DAT (which DOSBox's user may not write), with PATH set to
// C:\BIN;Z:\ (tests/dos/hosttest.sh makes this run in DOSBox): every
// service of the DOS host layer and of the runtime, one "ok"/"FAIL" line per
// check, then a "done" line.  It leaves "KIT-SCREEN" in yellow on red at
// row 2, column 5 for SCRDUMP.

#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "dos/heap.h"
#include "dos/int21.h"
#include "dos/tests/check.h"
#include "platform/dos_console.h"
#include "platform/dos_error_map.h"
#include "platform/dos_file_system.h"
#include "platform/dos_programs.h"
#include "platform/dos_search.h"
#include "platform/far_table.h"
#include "platform/text.h"

using dostest::check;
using dostest::check_code;
using dostest::check_ok;
using platform::Code;
using platform::FileInfo;
using platform::FilePtr;
using platform::Status;

// Declared for its address alone: check_critical_error_handler compares it with the interrupt
// vector, and nothing here calls it.
extern "C" void kit_critical_error_handler();
// check_error_table stores device codes here in place of the handler and puts the old value back
// afterwards.
extern "C" volatile uint16_t kit_critical_error;

namespace {

// Set by a static constructor: proves the start-up code calls them.
struct Constructed {
  Constructed() : value(42) {}
  int value;
};
Constructed constructed;

// The checks share this object and also the files they leave on the disk: T1.DAT, NEW.DAT and
// SUB\INNER.TXT are made by one check and used by later ones, so the order of the calls in main
// matters.
platform::DosFileSystem files;

// Bytes that tell their position, so a read at the wrong place shows.
std::vector<uint8_t> pattern(size_t n, size_t from = 0) {
  std::vector<uint8_t> bytes(n);
  // The product alone repeats after 256 bytes; the quotient breaks that. Position 0 gives 0, and
  // position 256 gives 1792 + 1, whose low byte is 1. `from` gives the bytes of a later position
  // without building those before it.
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>((from + i) * 7 + (from + i) / 251);
  return bytes;
}

bool write_file(const std::string& name, std::string_view text) {
  FilePtr f;
  // The chain stops at the first failure, so nothing is written through a file that was not
  // created, and a failing close counts as a failed write.
  return files.create(name, 0666, f).ok() && f->write(text.data(), text.size()).ok() && f->close().ok();
}

std::string read_file(const std::string& name) {
  FilePtr f;
  // A text that no test file holds, so a comparison with the expected contents fails for a missing
  // file and an empty one is still told apart.
  if (!files.open_read(name, f).ok()) return "<missing>";
  std::string text;
  char buffer[64];
  // A successful read of 0 bytes is the end of the file. A failing read ends the loop too and
  // leaves the text read so far.
  size_t done = 0;
  while (f->read(buffer, sizeof buffer, done).ok() && done > 0) text.append(buffer, done);
  return text;
}

// Function 39h; the layer itself makes no directories.
void make_directory(const std::string& name) {
  // DOS takes the name at DS:DX, ended by a zero byte, hence c_str(). The result is ignored: a
  // directory that exists already serves as well.
  dosrt::Registers r = dosrt::registers_for(0x3900);
  r.dx = dosrt::near_offset(name.c_str());
  dosrt::int21(r);
}

void check_arguments(int argc, char** argv) {
  std::string program = argc > 0 ? argv[0] : "";
  check(argc == 3, "argc", platform::decimal(argc));
  // The test of argc comes first, so that argv[1] and argv[2] are read only when they exist.
  check(argc == 3 && std::string_view(argv[1]) == "alpha" && std::string_view(argv[2]) == "beta", "argv_words");
  // The drive and directory depend on where the program lies, so only the last 12 characters
  // count. The size is tested first because size() - 12 would wrap round for a shorter path.
  check(program.size() >= 12 && program.substr(program.size() - 12) == "HOSTTEST.COM", "argv0_path", program);
}

void check_runtime() {
  check(constructed.value == 42, "static_constructor");
  // On a 32-bit target GCC leaves 64-bit division to a support routine; a value of 19 digits has
  // quotients that do not fit in 32 bits.
  check(platform::decimal(-1234567890123456789ll) == "-1234567890123456789", "divide_64_bit",
        platform::decimal(-1234567890123456789ll));
  // Longer than a string holds in itself, so that each one takes a block.
  std::vector<std::string> words;
  // Without a reserve the vector also moves to larger arrays as it grows, so blocks of several
  // sizes are taken and given back in between.
  for (int i = 0; i < 60; ++i) words.push_back("a string on the heap, number " + platform::decimal(i));
  check(words.size() == 60 && words[59] == "a string on the heap, number 59", "heap_containers");
  // Destroys the strings, so that their blocks are free again before the heap is measured below.
  words = {};
  // 0xF000 is 60 KiB, more than can be free in a 64 KiB segment that holds the program as well.
  // The nothrow form has to answer with null instead of ending the program.
  check(new (std::nothrow) char[0xF000] == nullptr, "nothrow_new_too_big");
  // Two neighbours given back must serve one block as big as both.
  size_t largest = dosrt::heap_largest_free();
  // The bytes taken off leave room for the heap's own bookkeeping. With 4096 free, the halves are
  // 2032 each and the last request is 4032, which neither half could serve alone.
  std::unique_ptr<char[]> a(new (std::nothrow) char[largest / 2 - 16]);
  std::unique_ptr<char[]> b(new (std::nothrow) char[largest / 2 - 16]);
  // Noted before the resets, which leave both pointers null.
  bool halves = a && b;
  a.reset();
  b.reset();
  std::unique_ptr<char[]> whole(new (std::nothrow) char[largest - 64]);
  check(halves && whole != nullptr, "heap_joins_free_blocks", platform::decimal(static_cast<int64_t>(largest)));
}

void check_critical_error_handler() {
  // Function 35h returns the vector of the interrupt in AL, here 24h, in ES:BX. Both parts are
  // compared, as the same offset in another segment would be a different handler.
  dosrt::Registers r = dosrt::registers_for(0x3524);
  dosrt::int21(r);
  check(r.es == dosrt::program_segment() &&
            r.bx == dosrt::near_offset(reinterpret_cast<const void*>(&kit_critical_error_handler)),
        "critical_error_handler_installed");
}

// DOS's codes as the layer's categories, and a call failed on a critical
// error (83) as 150 + the device's code, which is the low byte of what the
// handler was given in DI: the high byte is whatever DOS left there.
[[gnu::noinline]] void check_error_table() {
  struct Row {
    uint8_t dos;
    Code code;
  };
  // Several codes share one category: 5, 12, 32 and 33 all mean access denied. 150 to 152 must
  // agree with 19, 15 and 21, while 1, 83 and 153 fall to the general failure.
  static const Row rows[] = {
      {0, Code::kOk},           {2, Code::kNotFound},       {3, Code::kPathNotFound},   {4, Code::kTooManyOpenFiles},
      {5, Code::kAccessDenied}, {12, Code::kAccessDenied},  {32, Code::kAccessDenied},  {33, Code::kAccessDenied},
      {7, Code::kNoMemory},     {8, Code::kNoMemory},       {10, Code::kBadFormat},     {11, Code::kBadFormat},
      {15, Code::kNoDevice},    {151, Code::kNoDevice},     {18, Code::kNoMoreFiles},   {80, Code::kExists},
      {19, Code::kWriteProtected}, {150, Code::kWriteProtected}, {21, Code::kNotReady}, {152, Code::kNotReady},
      {39, Code::kNoSpace},     {101, Code::kNoSpace},      {1, Code::kFailure},        {83, Code::kFailure},
      {153, Code::kFailure},
  };
  // 0 is itself a code in the table, so -1 stands for no mismatch. The loop runs on, and the last
  // wrong code is the one reported.
  int wrong = -1;
  for (const Row& row : rows) {
    if (platform::code_from_dos(row.dos) != row.code) wrong = row.dos;
  }
  check(wrong < 0, "error_table", platform::decimal(wrong));
  struct Critical {
    uint16_t device;
    uint8_t host;
    Code code;
  };
  // The high bytes vary to show that they are dropped: 0xA502 has the low byte 2 and gives 150 + 2
  // = 152, and 0xFF01 gives 151.
  static const Critical criticals[] = {
      {0xA502, 152, Code::kNotReady}, {0x0000, 150, Code::kWriteProtected}, {0xFF01, 151, Code::kNoDevice}};
  const uint16_t saved = kit_critical_error;
  Status s;
  for (const Critical& c : criticals) {
    kit_critical_error = c.device;
    s = platform::dos_failure(platform::Op::kOpenRead, "A:X", platform::kDosFailedOnCriticalError);
    // Leaving the loop here keeps the wrong status in `s` for the report. A row that matches
    // resets it to the default, so an ok status after the loop means that every row matched.
    if (s.host_code() != c.host || s.code() != c.code) break;
    s = Status();
  }
  kit_critical_error = saved;
  check(s.ok(), "critical_error_code", dostest::describe(s));
}

// The heap of a program this big has a few KiB only.
constexpr size_t kFileSize = 1500;
// Far enough from the end for the reads after the seek to be whole: 1200 + 16 + 1 is below 1500.
constexpr size_t kMiddle = 1200;

void check_create_write_read() {
  const std::vector<uint8_t> data = pattern(kFileSize);
  FilePtr f;
  // Without T1.DAT the rest of this check would have nothing to work on.
  if (!check_ok(files.create("T1.DAT", 0666, f), "create")) return;
  check_ok(f->write(data.data(), data.size()), "write");
  check_ok(f->close(), "close");
  if (!check_ok(files.open_read("T1.DAT", f), "open_read")) return;
  int64_t size = 0;
  check(f->size(size).ok() && size == kFileSize, "size", platform::decimal(size));
  std::vector<uint8_t> back(kFileSize);
  // A read may give less than was asked for, so the total is built up. Once the buffer is full the
  // request is for 0 bytes, which ends the loop.
  size_t done = 0, total = 0;
  while (f->read(back.data() + total, back.size() - total, done).ok() && done > 0) total += done;
  check(total == kFileSize && back == data, "read_back");
  // The loop above may have ended on a full buffer, so this request for real bytes is what shows
  // that the end of the file is a success with nothing read.
  check(f->read(back.data(), 10, done).ok() && done == 0, "read_at_end");
  check_ok(f->seek(kMiddle), "seek");
  uint8_t part[16];
  check(f->read(part, sizeof part, done).ok() && done == 16 && std::memcmp(part, data.data() + kMiddle, 16) == 0,
        "read_after_seek");
  // The position is 1216 by now. Had size() left it at the end, part[0] would still hold 212, the
  // byte of offset 1200, instead of 68.
  check(f->size(size).ok() && size == kFileSize && f->read(part, 1, done).ok() && part[0] == data[kMiddle + 16],
        "size_keeps_position");
  f.reset();
  check_code(files.open_read("NOSUCH.DAT", f), Code::kNotFound, "open_read_missing");
  check_code(files.open_read("NODIR\\X.DAT", f), Code::kPathNotFound, "open_read_missing_dir");
  // DOS opens a device name like a file, so the refusal has to come from the layer.
  check_code(files.open_read("NUL", f), Code::kAccessDenied, "open_read_device");
  check_code(files.open_read("SUB", f), Code::kAccessDenied, "open_read_directory");
}

void check_update_and_create_new() {
  FilePtr f;
  if (check_ok(files.open_update("T1.DAT", f), "open_update")) {
    // Overwrites offsets 100 to 102, then steps back to 99 so that the read also covers one old
    // byte on either side. The length stays as it was, which check_stat_and_modes relies on.
    check(f->seek(100).ok() && f->write("XYZ", 3).ok() && f->seek(99).ok(), "update_write");
    char back[5] = {};
    size_t done = 0;
    // Position 99 gives 693, low byte 181, and position 103 gives 721, low byte 209.
    const uint8_t expected_first = pattern(1, 99)[0], expected_last = pattern(1, 103)[0];
    check(f->read(back, 5, done).ok() && done == 5 && static_cast<uint8_t>(back[0]) == expected_first &&
              std::memcmp(back + 1, "XYZ", 3) == 0 && static_cast<uint8_t>(back[4]) == expected_last,
          "update_read_back");
    f.reset();
  }
  check_code(files.create_new("T1.DAT", 0666, f), Code::kExists, "create_new_existing");
  // A directory of that name is reported as access denied, not as existing.
  check_code(files.create_new("SUB", 0666, f), Code::kAccessDenied, "create_new_over_directory");
  // A NEW.DAT left by an earlier run would make create_new fail; that there may be none is no
  // error.
  files.remove("NEW.DAT");
  check_ok(files.create_new("NEW.DAT", 0666, f), "create_new");
  f.reset();
  check(files.exists("NEW.DAT") && !files.exists("NOSUCH.DAT"), "exists");
}

void check_stamps() {
  using platform::Stamp;
  uint16_t date = 0, time = 0;
  // There and back must lose nothing. DOS counts seconds in twos: the low five bits of 0x6B3C are
  // 28, which is second 56.
  platform::dos_from_stamp(platform::stamp_from_dos(0x5A21, 0x6B3C), date, time);
  check(date == 0x5A21 && time == 0x6B3C, "stamp_packing");
  FilePtr f;
  if (!files.open_update("T1.DAT", f).ok()) return;
  Stamp stamp;
  check(f->get_stamp(stamp).ok() && stamp.seconds != 0, "get_stamp", platform::decimal(stamp.seconds));
  const Stamp wanted = platform::stamp_from_dos(0x2821, 0x6000);  // 1 Jan 2000, 12:00
  check_ok(f->set_stamp(wanted), "set_stamp");
  // Closed and opened again, so that the stamp read next is the one kept with the file and not one
  // held by the open handle.
  f->close();
  // DOSBox 0.74 keeps the time of the last write instead.
  if (files.open_read("T1.DAT", f).ok() && f->get_stamp(stamp).ok()) {
    dostest::note("stamp_kept", stamp == wanted ? "yes" : "no");
  }
}

// A size past 16 bits, from a file of 141 blocks of 500 bytes.
constexpr int64_t kLargeSize = 70500;

// Kept out of line so that the 500-byte block is on the stack only while this check runs, and not
// in main's frame throughout.
[[gnu::noinline]] void check_large_file_size() {
  uint8_t block[500] = {};
  FilePtr f;
  bool written = files.create("LARGE.DAT", 0666, f).ok();
  // `written` starts as the result of create, so a failed create never reaches the write. A size
  // cut to 16 bits would show as 70500 - 65536 = 4964.
  for (int64_t done = 0; written && done < kLargeSize; done += sizeof block) {
    written = f->write(block, sizeof block).ok();
  }
  // Closes the file first, since DOS brings the directory entry's size up to date at the close.
  f.reset();
  FileInfo info;
  written = written && files.stat("LARGE.DAT", info).ok();
  check(written && info.size == kLargeSize, "stat_size_past_16_bits", platform::decimal(info.size));
  files.remove("LARGE.DAT");
}

// RO.DAT ("keep") is a host file that the user DOSBox runs as may not write
// (hosttest.sh); DOSBox reports it as writable, with the archive bit alone.
[[gnu::noinline]] void check_read_only_host_file() {
  FileInfo info;
  const bool looked = files.stat("RO.DAT", info).ok();
  check(looked && (info.attributes & platform::kReadOnly) && info.mode == 0444 &&
            info.kind == platform::EntryKind::kFile && info.size == 4,
        "stat_read_only_host_file", platform::decimal(info.attributes));
  FilePtr f;
  check_code(files.create("RO.DAT", 0666, f), Code::kAccessDenied, "create_read_only_host_file");
  // The refused create must not have emptied the file on its way.
  check(read_file("RO.DAT") == "keep", "read_only_host_file_kept");
}

void check_stat_and_modes() {
  FileInfo info;
  check(files.stat("T1.DAT", info).ok() && info.kind == platform::EntryKind::kFile && info.size == kFileSize &&
            !(info.attributes & platform::kDirectory),
        "stat_file", platform::decimal(info.size));
  check(files.stat("SUB", info).ok() && info.kind == platform::EntryKind::kDirectory &&
            (info.attributes & platform::kDirectory),
        "stat_directory");
  check_code(files.stat("NOSUCH.DAT", info), Code::kNotFound, "stat_missing");
  // DOSBox answers 2 (file not found) here where MS-DOS answers 3.
  Status missing_dir = files.stat("NODIR\\X.DAT", info);
  // Accepts either of the two codes; the note below records which one the host gave.
  check(missing_dir.is_missing(), "stat_missing_dir", dostest::describe(missing_dir));
  dostest::note("stat_missing_dir_code", platform::decimal(missing_dir.host_code()));
  // A root directory has no entry of its own that a search could find, so these names need an
  // answer of their own.
  check(files.stat("C:\\", info).ok() && info.kind == platform::EntryKind::kDirectory, "stat_root_with_drive");
  check(files.stat("\\", info).ok() && info.kind == platform::EntryKind::kDirectory, "stat_root");
  check(files.stat("SUB\\", info).ok() && info.kind == platform::EntryKind::kDirectory, "stat_trailing_separator");
  FileInfo a, b, c;
  // Identity must not depend on the case of the name, and two different files must not pass for
  // one.
  check(files.stat("T1.DAT", a).ok() && files.stat("t1.dat", b).ok() && files.stat("NEW.DAT", c).ok() &&
            a.same_file(b) && !a.same_file(c),
        "stat_identity");
  FilePtr f;
  if (!files.open_update("NEW.DAT", f).ok()) return;
  unsigned mode = 0;
  // The detail is printed in decimal, so 0666 appears as 438.
  check(f->get_mode(mode).ok() && mode == 0666, "get_mode", platform::decimal(mode));
  check_ok(f->set_mode(0444), "set_mode_read_only");
  f.reset();
  // DOSBox 0.74 keeps no attributes on a mounted folder.
  files.stat("NEW.DAT", info);
  dostest::note("read_only_kept", (info.attributes & platform::kReadOnly) ? "yes" : "no");
  if (files.open_update("NEW.DAT", f).ok()) check_ok(f->set_mode(0666), "set_mode_writable");
}

bool contains(const std::vector<std::string>& names, const std::string& name) {
  for (const std::string& n : names) {
    // The comparison is exact, so a name given back in lower case would count as absent.
    if (n == name) return true;
  }
  return false;
}

void check_list() {
  std::vector<std::string> names;
  check(files.list("", names).ok() && contains(names, "T1.DAT") && contains(names, "SUB") && !contains(names, ".") &&
            !contains(names, ".."),
        "list_current", platform::decimal(static_cast<int64_t>(names.size())));
  // INNER.TXT stays: check_search looks for it, and check_change_directory knows SUB by it.
  write_file("SUB\\INNER.TXT", "inner");
  // `names` still holds the previous listing, so a size of 1 also shows that list replaces the
  // contents instead of adding to them.
  check(files.list("SUB", names).ok() && names.size() == 1 && contains(names, "INNER.TXT"), "list_subdirectory");
  check(files.list("SUB/", names).ok() && names.size() == 1, "list_trailing_separator");
  check(files.list("C:", names).ok() && contains(names, "T1.DAT"), "list_drive");
  check_code(files.list("NOSUCH", names), Code::kPathNotFound, "list_missing");
}

// Every name find_first/find_next give for `pattern` and `mask`.
std::vector<std::string> found(platform::DosSearch& search, const std::string& pattern, uint8_t mask) {
  std::vector<std::string> names;
  platform::FindData data;
  // Any failure ends the loop like the end of the matches, so the checks that care about the code
  // call the search directly.
  for (Status s = search.find_first(pattern, mask, data); s.ok(); s = search.find_next(data)) {
    names.push_back(data.name);
  }
  return names;
}

void check_search() {
  platform::DosSearch search;
  write_file("A1.XYZ", "a");
  write_file("A2.XYZ", "b");
  write_file("B1.XYZ", "c");
  std::vector<std::string> names = found(search, "*.XYZ", 0);
  check(names.size() == 3 && contains(names, "A1.XYZ") && contains(names, "B1.XYZ"), "find_all",
        platform::decimal(static_cast<int64_t>(names.size())));
  names = found(search, "A?.xyz", 0);
  check(names.size() == 2 && !contains(names, "B1.XYZ"), "find_wildcard_any_case");
  check(!contains(found(search, "*.*", 0), "SUB"), "find_mask_hides_directory");
  check(contains(found(search, "*.*", platform::kDirectory), "SUB"), "find_mask_shows_directory");
  check(contains(found(search, "SUB\\*.TXT", 0), "INNER.TXT"), "find_in_subdirectory");
  platform::FindData data;
  // A mask without matches and a directory that does not exist must stay distinct.
  check_code(search.find_first("*.QQQ", platform::kAnyEntry, data), Code::kNoMoreFiles, "find_none");
  check_code(search.find_first("NODIR\\*.*", 0, data), Code::kPathNotFound, "find_missing_dir");
  // Takes the only match, so that the next call has nothing left to find.
  search.find_first("A1.XYZ", 0, data);
  check_code(search.find_next(data), Code::kNoMoreFiles, "find_next_at_end");
}

void check_rename_and_remove() {
  write_file("FROM.TXT", "one");
  write_file("TO.TXT", "two");
  // DOS refuses to rename onto an existing name, so the layer has to clear the target. TO.TXT held
  // "two" before and must now read "one".
  check(files.rename("FROM.TXT", "TO.TXT").ok() && read_file("TO.TXT") == "one" && !files.exists("FROM.TXT"),
        "rename_replaces");
  // Source and target are one file here; clearing the target first would lose it.
  check(files.rename("TO.TXT", "to.txt").ok() && read_file("TO.TXT") == "one", "rename_same_name");
  // A missing source must be noticed before the target is touched.
  check(files.rename("GONE.TXT", "TO.TXT").code() == Code::kNotFound && read_file("TO.TXT") == "one",
        "rename_missing_keeps_target");
  check(files.rename("TO.TXT", "SUB\\MOVED.TXT").ok() && read_file("SUB\\MOVED.TXT") == "one", "rename_into_dir");
  check(files.remove("SUB\\MOVED.TXT").ok() && !files.exists("SUB\\MOVED.TXT"), "remove");
  check_code(files.remove("GONE.TXT"), Code::kNotFound, "remove_missing");
}

void check_change_directory() {
  // Each step is proved by a file that only the right directory holds. The check must end where it
  // began, since later ones use relative names.
  check(files.change_directory("SUB").ok() && files.exists("INNER.TXT"), "chdir");
  check(files.change_directory("..").ok() && files.exists("T1.DAT"), "chdir_up");
  check(files.change_directory("C:\\SUB").ok() && files.exists("INNER.TXT"), "chdir_with_drive");
  check(files.change_directory("C:\\").ok() && files.exists("T1.DAT"), "chdir_root");
  check(files.change_directory("C:").ok(), "chdir_drive_only");
  check_code(files.change_directory("NOSUCH"), Code::kPathNotFound, "chdir_missing");
  // A refused drive must leave the current directory alone, so T1.DAT is still found.
  check(files.change_directory("Q:\\").code() == Code::kNoDevice && files.exists("T1.DAT"), "chdir_bad_drive");
  check_code(files.change_directory(""), Code::kPathNotFound, "chdir_empty");
}

// The tool's largest table, far beyond the 64 KiB segment.
void check_far_table() {
  // 32767 slots of 12 bytes are 393204 bytes. Slot 5461 starts at 65532, so its second and third
  // values already lie past the first 64 KiB.
  constexpr uint32_t kSlots = 32767;
  platform::FarTable table;
  if (!check(table.allocate(kSlots, 12), "far_table_allocate")) return;
  // The first and the last four bytes of the table, read before anything is written: fresh memory
  // must be zero.
  bool zero = table.get32(0, 0) == 0 && table.get32(kSlots - 1, 8) == 0;
  for (uint32_t i = 0; i < kSlots; ++i) {
    // Multiplying by an odd number modulo 2^32 gives each slot its own value, so a slot that lands
    // on another one shows.
    table.set32(i, 0, i * 2654435761u);
    table.set16(i, 4, static_cast<uint16_t>(i ^ 0x5A5A));
    table.set32(i, 8, ~i);
  }
  bool same = true;
  // A second pass after all the writes, because a write that spoils an earlier slot would go
  // unseen if each were read back at once.
  for (uint32_t i = 0; i < kSlots && same; ++i) {
    same = table.get32(i, 0) == i * 2654435761u && table.get16(i, 4) == static_cast<uint16_t>(i ^ 0x5A5A) &&
           table.get32(i, 8) == ~i;
  }
  check(zero && same, "far_table_values");
  platform::FarTable second;
  // 720000 bytes exceed the 640 KiB of conventional memory, and allocate has to say so by
  // returning false.
  check(!second.allocate(60000, 12), "far_table_too_big");
}

void check_programs() {
  platform::DosPrograms programs;
  int status = -1;
  // The second argument is the command tail, which begins with the space that parts it from the
  // program's name.
  check(programs.run("CHILD.COM", " 7", status).ok() && status == 7, "exec_exit_code", platform::decimal(status));
  std::string shell = platform::dos_environment_value("COMSPEC");
  check(!shell.empty(), "comspec", shell);
  // The child prints "ok child 3" itself; the shell's own status is DOS's.
  check(programs.run(shell, " /C CHILD 3", status).ok(), "exec_shell", platform::decimal(status));
  // The child ends through fail, which exits with 1. The run itself still succeeded, so the status
  // is ok and only the exit code tells of the failure.
  check(programs.run("CHILD.COM", " OOM", status).ok() && status == 1, "exec_out_of_memory",
        platform::decimal(status));
  // The child returns 254 if it cannot create or write its file, so 1 shows that the heap ran out
  // while the temporary was open.
  check(programs.run("CHILD.COM", " TMP", status).ok() && status == 1, "exec_out_of_memory_writing",
        platform::decimal(status));
  check_code(programs.run("NOSUCH.COM", "", status), Code::kNotFound, "exec_missing");
  std::string path = programs.path_variable();
  check(path == "C:\\BIN;Z:\\", "path_variable", path);
}

void check_keys() {
  platform::DosConsole console;
  check(console.key_waiting(), "key_waiting");
  // Reads from here on take standard input in order, so the calls must follow the layout of
  // KEYS.TXT.
  int x = console.read_key();
  int y = console.read_key();
  check(x == 'x' && y == 'y', "read_key", platform::decimal(x) + "," + platform::decimal(y));
  // Only the line end is left after the two keys. An empty string, not the next line, shows that
  // read_line goes on where read_key stopped.
  std::optional<std::string> rest = console.read_line();
  std::optional<std::string> second = console.read_line();
  check(rest && rest->empty() && second && *second == "second line", "read_line", second ? *second : "<none>");
  // The end of the input differs from an empty line: no value from read_line and -1 from read_key.
  check(!console.read_line().has_value() && console.read_key() == -1, "input_end");
  check(!console.key_waiting(), "key_waiting_at_end");
}

// Attribute in the high byte, character in the low one. Without the cast to uint8_t a character
// such as 0x80 could be negative, and its sign bits would overwrite the attribute.
uint16_t cell(char c, uint8_t attribute) { return static_cast<uint16_t>((attribute << 8) | static_cast<uint8_t>(c)); }

void check_screen() {
  platform::DosConsole console;
  // Foreground 14 and background 1 make the attribute 1 * 16 + 14 = 0x1E, which the cells below
  // are compared with.
  console.set_colours(14, 1);
  console.clear();
  check(console.read_cell(0, 0) == cell(' ', 0x1E) && console.read_cell(24, 79) == cell(' ', 0x1E) &&
            console.cursor_row() == 0 && console.cursor_column() == 0,
        "screen_clear", platform::hexadecimal(console.read_cell(0, 0), 4));
  console.move_cursor(10, 0);
  console.write("LINE");
  // Column 2 is inside the text: the whole row must move down, not just the part from the cursor
  // on, and the cursor must stay.
  console.move_cursor(10, 2);
  console.insert_line();
  check(console.read_cell(11, 0) == cell('L', 0x1E) && console.read_cell(10, 0) == cell(' ', 0x1E) &&
            console.cursor_row() == 10 && console.cursor_column() == 2,
        "screen_insert_line");
  console.move_cursor(3, 78);
  // 'a' and 'b' fill columns 78 and 79, and 'c' goes on at column 0 of the next row.
  console.write("abc");
  check(console.read_cell(3, 79) == cell('b', 0x1E) && console.read_cell(4, 0) == cell('c', 0x1E) &&
            console.cursor_row() == 4 && console.cursor_column() == 1,
        "screen_write_wraps");
  console.move_cursor(5, 0);
  // Control characters and 0x7F are shown as '?', while 0x80 goes through unchanged. Each takes
  // one cell, so the cursor ends at column 4.
  console.write(std::string_view("a\x01\x7F\x80", 4));
  check(console.read_cell(5, 1) == cell('?', 0x1E) && console.read_cell(5, 2) == cell('?', 0x1E) &&
            console.read_cell(5, 3) == cell('\x80', 0x1E) && console.cursor_column() == 4,
        "screen_write_controls");
  console.move_cursor(99, 0);
  check(console.cursor_row() == 5, "screen_cursor_outside_ignored");
  console.set_attribute(0x4E);
  console.move_cursor(2, 5);
  // Ten characters fill columns 5 to 14 and leave the cursor at 15.
  console.write("KIT-SCREEN");
  check(console.read_cell(2, 5) == cell('K', 0x4E) && console.read_cell(2, 14) == cell('N', 0x4E) &&
            console.cursor_column() == 15,
        "screen_write");
  // Below everything, so that whatever the shell writes next scrolls nothing.
  console.move_cursor(20, 0);
  console.teletype("teletype\r\n");
  // The attribute set last is 0x4E, yet 0x1E is expected: teletype output keeps the colours that
  // clear gave the cell. The line end then moves the cursor from row 20 to 21.
  check(console.read_cell(20, 0) == cell('t', 0x1E) && console.cursor_row() == 21, "screen_teletype");
}

}  // namespace

int main(int argc, char** argv) {
  check_arguments(argc, argv);
  check_runtime();
  check_critical_error_handler();
  check_error_table();
  // Comes before the file checks, which need a directory to be refused as a file.
  make_directory("SUB");
  check_create_write_read();
  check_update_and_create_new();
  check_stamps();
  check_stat_and_modes();
  check_large_file_size();
  check_read_only_host_file();
  check_list();
  check_search();
  check_rename_and_remove();
  check_change_directory();
  check_far_table();
  check_programs();
  check_keys();
  // Last of the checks, so that no other one disturbs the screen it leaves.
  check_screen();
  dostest::line("done", platform::decimal(dostest::passed) + " ok,", platform::decimal(dostest::failed) + " failed");
  return dostest::failed == 0 ? 0 : 1;
}
