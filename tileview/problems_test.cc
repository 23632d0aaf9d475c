// Files tileview cannot show, and command lines that make no sense: one
// line on the error stream naming the file and what is wrong with it, exit
// status 1 (2 for the command line), nothing on standard output, and no PNG
// (nor a temporary) left behind; an older sheet stays as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/status.h"
#include "testdata/sample_data.h"
#include "testing/faulty_host.h"
#include "testing/memory_file_system.h"
#include "testing/sample_game.h"
#include "testing/temp_dir.h"
#include "testing/decoded_png.h"
#include "tileview/run.h"
#include "testing/tileview_run.h"

namespace tileview_test {
namespace {

using sample::Art;
using sample::Bytes;
using test_support::Files;
using test_support::TempDir;

// The whole file that the damaged ones are made from: 4 slots, tiles 0 to 3.
Bytes art_bytes() { return sample::encode_art(test_support::small_art()); }

// Keeps the first `size` bytes, as a truncated file would. A size beyond the end would append
// zeros instead, so callers must stay below the length.
Bytes cut(Bytes b, size_t size) {
  b.resize(size);
  return b;
}

Bytes joined(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The lowest byte of the version comes first in the file, so changing byte 0 alone turns version 1
// into 2.
Bytes with_version(uint8_t version) {
  Bytes b = art_bytes();
  b[0] = version;
  return b;
}

// small_art() with the last tile -1, before the first.
Bytes no_slots() {
  Bytes b = art_bytes();
  // The last tile is in bytes 12 to 15, and all bits set is -1 in two's complement. The range 0 to
  // -1 then holds -1 - 0 + 1 = 0 slots.
  for (size_t i = 12; i < 16; ++i) b[i] = 0xFF;
  return b;
}

// The header of a patch of small_art() as TILES012.ART, then `records`.
Bytes patch_of(const Bytes& records, int version = 2, int slots = 4) {
  // Only the first 16 bytes of a real patch are kept. The other fields are written by hand, so
  // that a case can give a wrong version or slot count. The header comes to 16 + 2 + 2 + 2 + 4 =
  // 26 bytes, a length the cuts in cases() rely on.
  Bytes b(sample::expected_patch(test_support::small_art(), test_support::small_art(), 12));
  b.resize(16);
  test_support::append16(b, version);
  test_support::append16(b, 12);
  test_support::append16(b, slots);
  test_support::append32(b, 256);
  b.insert(b.end(), records.begin(), records.end());
  return b;
}

// A record with token 1: 1 + 2 + 2 + 4 = 9 bytes, then the pixels. Their number is given apart
// from the size so that a record can claim more than it holds: 3x3 with 8 pixels is one byte
// short.
Bytes changed_record(int16_t w, int16_t h, size_t pixels) {
  Bytes b = {1};
  test_support::append16(b, w);
  test_support::append16(b, h);
  test_support::append32(b, 0);
  b.insert(b.end(), pixels, 7);
  return b;
}

// A slot of 32767x32767 in a file of a few bytes: the pixels it claims are
// looked for, not allocated.
Bytes lying_art() {
  // Only the two size fields change, while the pixel data stays that of small_art(). Tile 0 thus
  // claims 32767 * 32767 = 1,073,676,289 bytes.
  Art art = test_support::small_art();
  art.tiles[0].width = art.tiles[0].height = 32767;
  Bytes b = sample::encode_art(art);
  return b;
}

// The entry count follows the 12 signature bytes, and 0xFFFFFFFF read as a signed 32-bit number is
// -1.
Bytes negative_entry_count() {
  Bytes b(sample::kGroupSignature, sample::kGroupSignature + 12);
  test_support::append32(b, 0xFFFFFFFFu);
  return b;
}

// The palette is 68 bytes short of 768. The ART entry beside it is whole, so nothing else in the
// group can be the cause of the error.
Bytes short_palette_group() {
  return sample::encode_group({{"PALETTE.DAT", Bytes(700, 1)}, {"TILES012.ART", art_bytes()}});
}

// One directory of files, one command line over it and the exact line it must give. A file name
// that ends in a slash stands for a directory.
struct Case {
  const char* name;
  Files files;
  std::vector<std::string> args;  // after the command
  std::string line;
  bool png_only = false;  // the palette is read for a sheet only
};

// A patch is read against the duke3d.grp in its own directory, so the cases that must get past
// that step put one there. The kit/ case keeps it one directory up, to show that it is not picked
// up from there.
std::vector<Case> cases() {
  const Bytes group = test_support::group_of(test_support::small_art());
  // Four records of token 0, one per slot: a patch that changes nothing. A case built on it can
  // fail only for what it alters around these records.
  const Bytes same = {0, 0, 0, 0};
  // Each cut is placed to end inside one part. A patch header is 26 bytes, so 21 ends within it,
  // and 26 + 5 ends after a record's token and sizes (1 + 2 + 2), before its attribute. A group
  // file has 12 signature bytes and a 4-byte count, so 14 ends in the count and 24 in the first
  // directory entry. Tile 3 has a single pixel: dropping one byte of the ART file cuts tile 3,
  // while dropping two from the group file reaches back into tile 2.
  return {
      {"a missing file", {}, {"nothing.art"}, "tileview: nothing.art: cannot open it: no such file"},
      {"a directory", {{"sub/", {}}}, {"sub"}, "tileview: sub: cannot open it: access denied, or not a regular file"},
      {"an empty file", {{"empty.art", {}}}, {"empty.art"}, "tileview: empty.art: empty file"},
      {"a foreign file", {{"notes.txt", Bytes(40, 'a')}}, {"notes.txt"},
       "tileview: notes.txt: not an ART file, group file or patch"},
      {"an ART file cut in its header", {{"a.art", cut(art_bytes(), 10)}}, {"a.art"},
       "tileview: a.art: truncated inside the ART header"},
      {"an ART file of 2 bytes", {{"a.art", cut(art_bytes(), 2)}}, {"a.art"},
       "tileview: a.art: truncated inside the ART header"},
      {"an ART file of no slots", {{"a.art", no_slots()}}, {"a.art"},
       "tileview: a.art: invalid tile range 0 to -1 (an ART file holds 1 to 32767 slots)"},
      {"an ART file cut in its tables", {{"a.art", cut(art_bytes(), 40)}}, {"a.art"},
       "tileview: a.art: truncated inside the tables of its 4 slots"},
      {"an ART file cut in its pixels", {{"a.art", cut(art_bytes(), art_bytes().size() - 1)}}, {"a.art"},
       "tileview: a.art: truncated inside the pixels of tile 3 (slot 3)"},
      {"an ART file whose sizes lie", {{"a.art", lying_art()}}, {"a.art"},
       "tileview: a.art: truncated inside the pixels of tile 0 (slot 0)"},
      {"a group file cut in its header", {{"g.grp", cut(group, 14)}}, {"g.grp"},
       "tileview: g.grp: truncated inside the group header"},
      {"a group file cut in its directory", {{"g.grp", cut(group, 24)}}, {"g.grp"},
       "tileview: g.grp: truncated inside the directory of its 1 entry"},
      {"a group file of -1 entries", {{"g.grp", negative_entry_count()}}, {"g.grp"},
       "tileview: g.grp: invalid entry count -1"},
      {"a group file cut in an ART file", {{"g.grp", cut(group, group.size() - 2)}}, {"g.grp"},
       "tileview: g.grp: TILES012.ART: truncated inside the pixels of tile 2 (slot 2)"},
      {"an ART entry of another version", {{"g.grp", sample::encode_group({{"TILES012.ART", with_version(2)}})}},
       {"g.grp"}, "tileview: g.grp: TILES012.ART: not an ART file (version 2, not 1)"},
      {"an entry that is not there", {{"g.grp", group}}, {"g.grp", "--art", "TILES099.ART"},
       "tileview: g.grp: holds no TILES099.ART"},
      {"a palette too short", {{"g.grp", short_palette_group()}}, {"g.grp"},
       "tileview: g.grp: PALETTE.DAT: holds 700 bytes, fewer than the 768 of a palette", true},
      {"a palette too short, of --group", {{"g.grp", short_palette_group()}, {"a.art", art_bytes()}},
       {"a.art", "--group", "g.grp"}, "tileview: g.grp: PALETTE.DAT: holds 700 bytes, fewer than the 768 of a palette",
       true},
      {"a patch without a group file beside it", {{"kit/tiles012.dff", patch_of(same)}, {"duke3d.grp", group}},
       {"kit/tiles012.dff"},
       "tileview: kit/tiles012.dff: no duke3d.grp beside it to read it against (name the group file with --group)"},
      {"a --group that is no group file", {{"tiles012.dff", patch_of(same)}, {"notes.txt", Bytes(40, 'a')}},
       {"tiles012.dff", "--group", "notes.txt"}, "tileview: notes.txt: not a group file"},
      {"a group file without the patch's ART file",
       {{"tiles012.dff", patch_of(same)}, {"duke3d.grp", test_support::group_of(test_support::small_art(), "TILES013.ART")}},
       {"tiles012.dff"}, "tileview: duke3d.grp: holds no TILES012.ART, which tiles012.dff patches"},
      {"a patch of another slot count", {{"tiles012.dff", patch_of(same, 2, 5)}, {"duke3d.grp", group}},
       {"tiles012.dff"}, "tileview: tiles012.dff: holds 5 slots, but duke3d.grp: TILES012.ART has 4"},
      {"a patch of an unknown format", {{"tiles012.dff", patch_of(same, 3)}, {"duke3d.grp", group}},
       {"tiles012.dff"}, "tileview: tiles012.dff: unknown patch format version 3 (2 expected)"},
      {"a patch cut in its header", {{"tiles012.dff", cut(patch_of(same), 21)}, {"duke3d.grp", group}},
       {"tiles012.dff"}, "tileview: tiles012.dff: truncated inside the patch header"},
      {"a patch with an invalid token", {{"tiles012.dff", patch_of({0, 7, 0, 0})}, {"duke3d.grp", group}},
       {"tiles012.dff"}, "tileview: tiles012.dff: invalid token 7 in the record of tile 1 (slot 1)"},
      {"a patch that ends where a token is due", {{"tiles012.dff", patch_of({0, 0})}, {"duke3d.grp", group}},
       {"tiles012.dff"}, "tileview: tiles012.dff: truncated inside the record of tile 2 (slot 2)"},
      {"a patch cut in a record", {{"tiles012.dff", cut(patch_of(changed_record(2, 1, 2)), 26 + 5)}, {"duke3d.grp", group}},
       {"tiles012.dff"}, "tileview: tiles012.dff: truncated inside the record of tile 0 (slot 0)"},
      {"a patch cut in the pixels of a record",
       {{"tiles012.dff", patch_of(joined({0}, changed_record(3, 3, 8)))}, {"duke3d.grp", group}}, {"tiles012.dff"},
       "tileview: tiles012.dff: truncated inside the pixels of tile 1 (slot 1)"},
  };
}

TEST(Problems, OneLineStatusOneAndNoSheet) {
  for (const Case& c : cases()) {
    // Both commands are held to the same line, so a check made for only one of them shows up here.
    for (const std::string command : {"list", "png"}) {
      if (c.png_only && command == "list") continue;
      SCOPED_TRACE(std::string(c.name) + ", " + command);
      TempDir dir;
      for (const auto& [name, bytes] : c.files) {
        // For "sub/" the last part of the path is empty, so its parent is `sub` itself: the
        // directory is made and no file is written. For "kit/tiles012.dff" the parent is `kit`,
        // which must exist before the file can be written.
        std::filesystem::create_directories(std::filesystem::path(dir / name).parent_path());
        if (name.back() != '/') sample::write_file(dir / name, bytes);
      }
      // Taken after the inputs are in place and before the run, so that equality afterwards rules
      // out a sheet, a forgotten temporary and a changed input in one check.
      const Files before = test_support::snapshot(dir.path());
      std::vector<std::string> args = {command};
      args.insert(args.end(), c.args.begin(), c.args.end());
      if (command == "png") args.insert(args.end(), {"-o", "sheet.png"});
      Ran r = run_in(dir, args);
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, std::vector<std::string>{c.line});
      EXPECT_TRUE(r.out.empty());
      EXPECT_EQ(test_support::snapshot(dir.path()), before);
    }
  }
}

TEST(Problems, AnOlderSheetStaysAsItWas) {
  TempDir dir;
  // Cut at 40 bytes, the input fails inside its tables, before there is an image to write.
  sample::write_file(dir / "a.art", cut(art_bytes(), 40));
  sample::write_file(dir / "sheet.png", {'o', 'l', 'd'});
  EXPECT_EQ(run_in(dir, {"png", "a.art", "-o", "sheet.png"}).status, 1);
  // Exactly these two names: a third would be a temporary left behind.
  EXPECT_EQ(test_support::list_dir(dir.path()), (std::vector<std::string>{"a.art", "sheet.png"}));
  EXPECT_EQ(sample::read_file(dir / "sheet.png"), (Bytes{'o', 'l', 'd'}));
  // A good run replaces it.
  sample::write_file(dir / "a.art", art_bytes());
  EXPECT_EQ(run_in(dir, {"png", "a.art", "-o", "sheet.png"}).status, 0);
  DecodedPng png;
  std::string error;
  // The three old bytes are no PNG, so decoding also proves that the file was replaced.
  EXPECT_TRUE(decode_png(dir / "sheet.png", png, error)) << error;
}

TEST(Problems, ASheetThatCannotBeWritten) {
  TempDir dir;
  sample::write_file(dir / "a.art", art_bytes());
  // A plain file cannot be renamed over a directory, so the sheet can never take this name. The
  // file put inside lets the snapshot show that the directory's contents survive.
  std::filesystem::create_directory(dir / "taken.png");
  sample::write_file(dir / "taken.png/x", {'x'});
  const Files before = test_support::snapshot(dir.path());
  // The directory `nowhere` does not exist, so not even a temporary can be made beside the target,
  // and the run must not create the directory itself.
  Ran missing = run_in(dir, {"png", "a.art", "-o", "nowhere/sheet.png"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, std::vector<std::string>{"tileview: nowhere/sheet.png: cannot create it: no such directory"});
  Ran directory = run_in(dir, {"png", "a.art", "-o", "taken.png"});
  EXPECT_EQ(directory.status, 1);
  ASSERT_EQ(directory.err.size(), 1u);
  // rfind from position 0 can match only at the start, so this is a prefix check. The reason that
  // follows is the host's and is left open.
  EXPECT_EQ(directory.err[0].rfind("tileview: taken.png: cannot create it: ", 0), 0u) << directory.err[0];
  EXPECT_TRUE(directory.out.empty());
  EXPECT_EQ(test_support::snapshot(dir.path()), before);
}

TEST(Problems, CommandLinesThatMakeNoSense) {
  // `error` is the middle of the line; the loop adds the program name before it and the usage hint
  // after it. The numbers sit just outside the ranges: 0 and 1001 for 1 to 1000, 0 and 65 for 1 to
  // 64. Values such as 4x, 1.5 and +3 show that a number with anything but digits in it is refused
  // whole, not read up to the first odd character.
  const struct {
    std::vector<std::string> args;
    const char* error;
  } cases[] = {
      {{}, "no command given (list or png)"},
      {{"show", "a.art"}, "unknown command show (list or png)"},
      {{"list"}, "no FILE given"},
      {{"png", "a.art"}, "png needs -o OUT.png"},
      {{"png", "-o", "x.png"}, "no FILE given"},
      {{"list", "a.art", "-o", "x.png"}, "-o is an option of png only"},
      {{"list", "a.art", "--columns", "3"}, "--columns is an option of png only"},
      {{"png", "a.art", "-o", "x.png", "--columns", "0"}, "--columns takes a number from 1 to 1000, not 0"},
      {{"png", "a.art", "-o", "x.png", "--columns", "1001"}, "--columns takes a number from 1 to 1000, not 1001"},
      {{"png", "a.art", "-o", "x.png", "--columns", "4x"}, "--columns takes a number from 1 to 1000, not 4x"},
      {{"png", "a.art", "-o", "x.png", "--scale", "0"}, "--scale takes a whole number from 1 to 64, not 0"},
      {{"png", "a.art", "-o", "x.png", "--scale", "-2"}, "--scale takes a whole number from 1 to 64, not -2"},
      {{"png", "a.art", "-o", "x.png", "--scale", "65"}, "--scale takes a whole number from 1 to 64, not 65"},
      {{"png", "a.art", "-o", "x.png", "--scale", "1.5"}, "--scale takes a whole number from 1 to 64, not 1.5"},
      {{"png", "a.art", "-o", "x.png", "--scale", "four"}, "--scale takes a whole number from 1 to 64, not four"},
      {{"png", "a.art", "-o", "x.png", "--scale", ""}, "--scale takes a whole number from 1 to 64, not "},
      {{"png", "a.art", "-o", "x.png", "--scale", "+3"}, "--scale takes a whole number from 1 to 64, not +3"},
      {{"png", "a.art", "-o", "x.png", "--scale"}, "--scale needs a value"},
      {{"list", "a.art", "--scale", "2"}, "--scale is an option of png only"},
      {{"list", "a.art", "--group"}, "--group needs a value"},
      {{"list", "--verbose", "a.art"}, "unknown option --verbose"},
      {{"list", "a.art", "--help"}, "unknown option --help"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    TempDir dir;
    // A good file is there in each case, so that only the command line can be at fault.
    sample::write_file(dir / "a.art", art_bytes());
    Ran r = run_in(dir, c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, std::vector<std::string>{std::string("tileview: ") + c.error + " (tileview --help shows the usage)"});
    EXPECT_TRUE(r.out.empty());
    // An x.png here would mean that a refused command line was still acted on.
    EXPECT_EQ(test_support::list_dir(dir.path()), std::vector<std::string>{"a.art"});
  }
}

// After "--" every argument is a file, even one that begins with a dash.
TEST(Problems, FilesAfterTwoDashes) {
  TempDir dir;
  sample::write_file(dir / "-a.art", art_bytes());
  Ran r = run_in(dir, {"list", "--", "-a.art"});
  EXPECT_EQ(r.status, 0);
  // ASSERT rather than EXPECT, because the next line reads out[0] and needs at least one line.
  ASSERT_FALSE(r.out.empty());
  EXPECT_EQ(r.out[0], "-a.art: tiles 0 to 3 (4 slots)");
}

}  // namespace
}  // namespace tileview_test

namespace tileview_test {
namespace {

// The status starts at -1, which no test expects, so a result that was never filled in cannot pass
// for a success.
struct MemoryRun {
  int status = -1;
  std::vector<std::string> err;
  std::map<std::string, Bytes> files;  // what the run left
};

// A patch drawn over files in memory, the calls of the host layer failing as
// `plan` says.
MemoryRun draw_patch(const test_support::SampleGame& game, test_support::FaultPlan& plan) {
  test_support::MemoryFileSystem memory;
  // In capitals here and in small letters in the cases on disk: the search beside the patch has to
  // find both spellings.
  memory.put("DUKE3D.GRP", game.group);
  memory.put("tiles012.dff", game.patch);
  // The faults sit between the program and the memory files, so `memory` itself goes on working
  // after a failure.
  test_support::FaultyFileSystem faulty(memory, plan);
  MemoryRun r;
  std::vector<std::string> out;
  r.status = tileview::run({"png", "tiles012.dff", "-o", "sheet.png"}, faulty, out, r.err);
  // Asked of `memory` directly, so that looking at the result neither meets a planned fault nor
  // adds to the plan's count of calls.
  r.files = memory.contents();
  return r;
}

// Each call of the host layer failing in turn: the run either does all it
// did without the fault, or ends with one line and no sheet, nor a
// temporary, beside its inputs.
TEST(Problems, EachCallFailingInTurnLeavesTheWholeSheetOrNone) {
  test_support::GameRecipe recipe;
  recipe.options.slots = 12;
  recipe.changes = {{sample::Change::kSizes, 2, 5}};
  const test_support::SampleGame game = test_support::make_game(recipe);
  test_support::FaultPlan counting;
  // Calls are numbered from 1, so number 0 never comes up: nothing fails, and the plan only
  // counts. The total sets the end of the loop below.
  counting.fail_counted({}, 0);
  const MemoryRun clean = draw_patch(game, counting);
  // ASSERT, because the loop compares with this run's files and goes by its number of calls, which
  // mean nothing if it failed.
  ASSERT_EQ(clean.status, 0);
  ASSERT_EQ(clean.files.count("sheet.png"), 1u);
  const std::map<std::string, Bytes> inputs = {{"DUKE3D.GRP", game.group}, {"tiles012.dff", game.patch}};
  for (int n = 1; n <= counting.counted_calls(); ++n) {
    // The log is indexed from 0 and n starts at 1, hence n - 1. The clean run's log can name the
    // failing call because both runs do the same up to that point.
    SCOPED_TRACE("call " + std::to_string(n) + ", " + platform::op_name(counting.log()[size_t(n - 1)]));
    // A new plan for each n, so that the count starts over and a single call fails per run.
    test_support::FaultPlan plan;
    plan.fail_counted({}, n);
    MemoryRun r = draw_patch(game, plan);
    // A run may get over a fault, but then it must leave the very bytes of the clean run; a
    // success with a damaged or absent sheet fails here.
    if (r.status == 0) {
      EXPECT_EQ(r.files, clean.files);
      continue;
    }
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.size(), 1u);
    // Equality with the inputs rules out a sheet, a part of one and a temporary, and shows that
    // both inputs kept their bytes.
    EXPECT_EQ(r.files, inputs);
  }
}

TEST(Problems, HostFailuresInOneLine) {
  test_support::GameRecipe recipe;
  recipe.options.slots = 12;
  recipe.changes = {{sample::Change::kSizes, 2, 5}};
  const test_support::SampleGame game = test_support::make_game(recipe);
  using platform::Code;
  using platform::Op;
  // The last three follow the steps of write_output: a failed create and a failed rename are both
  // told as "cannot create it", and only a failed write as "cannot write it".
  const struct {
    Op op;
    Code code;
    const char* line;
  } cases[] = {
      {Op::kOpenRead, Code::kAccessDenied, "tileview: tiles012.dff: cannot open it: access denied, or not a regular file"},
      {Op::kRead, Code::kFailure, "tileview: tiles012.dff: cannot read it: input/output error"},
      {Op::kCreateTemporary, Code::kNoSpace, "tileview: sheet.png: cannot create it: no space left"},
      {Op::kWrite, Code::kNoSpace, "tileview: sheet.png: cannot write it: no space left"},
      {Op::kRename, Code::kAccessDenied, "tileview: sheet.png: cannot create it: access denied, or not a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(platform::op_name(c.op));
    test_support::FaultPlan plan;
    // The first call of that kind fails. The first open and the first read are of the patch, which
    // is why the first two lines name tiles012.dff and not the group file.
    plan.fail(c.op, 1, c.code);
    MemoryRun r = draw_patch(game, plan);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, std::vector<std::string>{c.line});
    // The two inputs; a third file would be the sheet or its temporary.
    EXPECT_EQ(r.files.size(), 2u);
  }
}

}  // namespace
}  // namespace tileview_test
