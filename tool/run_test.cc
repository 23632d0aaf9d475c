// The tool's catalogue of lines: command lines and directory contents against
// the exact lines printed and the exit status.
#include "tool/run.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/posix_file_system.h"
#include "testdata/sample_data.h"
#include "testing/memory_file_system.h"
#include "testing/sample_game.h"
#include "testing/temp_dir.h"
#include "testing/tool_run.h"

namespace tilefix::testing {
namespace {

using namespace test_support;

using sample::Art;
using sample::Bytes;

// The values past 16 bits show the narrowing: 40000 comes back as 40000 - 65536 = -25536, and
// "32768" and "-32768" agree because both have 0x8000 as their low half.
TEST(ParseTileFileNum, ReadsLikeStrtolAndKeepsTheLow16Bits) {
  struct Case {
    const char* text;
    int16_t value;
  } cases[] = {
      {"12", 12},        {"012", 12},       {"12abc", 12},   {"abc", 0},     {"", 0},
      {"-5", -5},        {"+7", 7},         {" \t\n\v\f\r9", 9}, {"65548", 12},  {"40000", -25536},
      {"-", 0},          {"--5", 0},        {"1000", 1000},  {"4294967308", 12},  // 2^32 + 12 wraps to 12
      {"-32768", -32768}, {"32768", -32768}, {" -+3", 0},     {"9 9", 9},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_tile_file_num(c.text), c.value) << '"' << c.text << '"';
}

// The banner has to stay the first element, since the Catalogue test keeps just that one for rows
// with lines of their own.
const std::vector<std::string> kUsage = {
    "TILEFIX v1.00",
    "",
    "Usage: TILEFIX tile_file_num [/make | /apply]",
    "",
    "eg. TILEFIX 13 /MAKE   would make a diff for tiles013.art",
    "    TILEFIX 5 /APPLY   would apply the diff for tiles005.art",
};

// One pixel of slot 0 differs and no size does, which gives the "1 changed slots, and 3 slots the
// same" of the OneSlotChanged row.
Art changed_art() {
  Art art = small_art();
  art.tiles[0].pixels[3] = 99;
  return art;
}

// Built by the sample model and not by a /make run, so the apply rows do not depend on the making
// side. Its header carries number 12.
Bytes patch_of_changed() { return sample::expected_patch(small_art(), changed_art(), 12); }

// Works on a copy, and at() rejects an offset beyond the end instead of writing there.
Bytes with_byte(Bytes b, size_t at, uint8_t v) {
  b.at(at) = v;
  return b;
}

using Setup = void (*)(const TempDir&);

void nothing(const TempDir&) {}
// The name exists but is no file, and the row expects the same line as for a missing group.
void group_is_a_directory(const TempDir& d) { ::mkdir((d / "duke3d.grp").c_str(), 0755); }
// With the group alone in place, /make stops at the modified file and /apply at the patch file;
// other setups add those.
void game(const TempDir& d) { sample::write_file(d / "DUKE3D.GRP", group_of(small_art())); }
void game_same(const TempDir& d) {
  game(d);
  sample::write_file(d / "TILES012.ART", sample::encode_art(small_art()));
}
void game_changed(const TempDir& d) {
  game(d);
  sample::write_file(d / "TILES012.ART", sample::encode_art(changed_art()));
}
void bad_signature(const TempDir& d) { sample::write_file(d / "DUKE3D.GRP", with_byte(group_of(small_art()), 0, 'k')); }
void short_directory(const TempDir& d) {
  Bytes g = group_of(small_art());
  // Leaves the 16 bytes of signature and file count plus 7 bytes of the first directory entry, so
  // the search has been announced before the end is met.
  g.resize(16 + 7);
  sample::write_file(d / "DUKE3D.GRP", g);
}
void copy_version_2(const TempDir& d) {
  Art a = small_art();
  // This spoils the copy inside the group, which has its own error line; modified_version_0 spoils
  // the loose file and expects "invalid input ART file" instead.
  a.version = 2;
  sample::write_file(d / "DUKE3D.GRP", group_of(a));
}
void modified_version_0(const TempDir& d) {
  game(d);
  Art a = small_art();
  a.version = 0;
  sample::write_file(d / "TILES012.ART", sample::encode_art(a));
}
void modified_last_tile(const TempDir& d) {
  game(d);
  Art a = small_art();
  // The raised last_tile goes with the extra empty tile below, so the file is consistent in itself
  // and differs from the copy in its number of slots.
  a.last_tile = 4;
  a.tiles.push_back({});
  sample::write_file(d / "TILES012.ART", sample::encode_art(a));
}
void game_patch(const TempDir& d) {
  game(d);
  sample::write_file(d / "tiles012.dff", patch_of_changed());
}
void patch_bad_signature(const TempDir& d) {
  game(d);
  // Offset 15 holds the signature's last byte, normally 0x20, so a comparison that stopped at the
  // readable text would miss this change.
  sample::write_file(d / "tiles012.dff", with_byte(patch_of_changed(), 15, 0x21));
}
void patch_format_1(const TempDir& d) {
  game(d);
  // Offset 16 is the low byte of the format version, which goes from 2 to 1.
  sample::write_file(d / "tiles012.dff", with_byte(patch_of_changed(), 16, 1));
}
void patch_made_for_minus_5_as_other(const TempDir& d) {
  // Both files are named for -5 so that the tool finds them, but the patch's header still says 12,
  // and that mismatch is what ends the run.
  sample::write_file(d / "DUKE3D.GRP", group_of(small_art(), "TILES-05.ART"));
  sample::write_file(d / "tiles-05.dff", patch_of_changed());
}
void patch_slot_count(const TempDir& d) {
  game(d);
  // Offset 20 is the low byte of the slot count, 4 in the good patch. The fields before it stay
  // valid, so the earlier header checks pass.
  sample::write_file(d / "tiles012.dff", with_byte(patch_of_changed(), 20, 5));
}
void patch_invalid_token(const TempDir& d) {
  game(d);
  // The header's 26 bytes, slot 0's 9-byte record head and its 4 pixels put this token at offset
  // 39. A 7 is neither 0 nor 1, and the run is expected to finish with a warning.
  sample::write_file(d / "tiles012.dff", with_byte(patch_of_changed(), 26 + 9 + 4, 7));  // slot 1's token
}

// One test of the catalogue: `setup` fills an empty directory, then the tool runs there with
// `args`. As empty `lines` stand for the usage text, a row cannot describe a run that prints the
// banner alone.
struct Row {
  const char* name;
  Setup setup;
  std::vector<std::string> args;
  std::vector<std::string> lines;  // after the banner; kUsage when empty
  int status;
};

// GoogleTest picks this up when it prints a parameter; otherwise it would dump the bytes of the
// struct.
void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

const std::string kSearching = "Searching group file...";

// The lines of a row show how far its run got: a missing or invalid group fails before kSearching,
// a bad copy after it, and a bad patch header before the "Creating patched" line. A '?' asks for
// help in argument 1 only, so as the switch it is invalid.
const Row kRows[] = {
    {"NoArguments", nothing, {}, {}, 1},
    {"OneArgument", nothing, {"12"}, {}, 1},
    {"HelpAsArgumentOneLeavesArgumentTwoAlone", nothing, {"/?", "/bogus"}, {}, 0},
    {"QuestionMarkSecondInArgumentOne", game, {"1?", "/make"}, {}, 0},
    {"HelpAlone", nothing, {"/?"}, {}, 0},
    {"HelpAsSwitch", game, {"12", "/?"}, {"Invalid switch - '/?'", "(TILEFIX /? for help)"}, 1},
    {"SwitchIsQuotedLowercased", game, {"12", "/X"}, {"Invalid switch - '/x'", "(TILEFIX /? for help)"}, 1},
    {"SwitchOfOneCharacter", game, {"12", "m"}, {"Invalid switch - 'm'", "(TILEFIX /? for help)"}, 1},
    {"NoGroupFile", nothing, {"12", "/make"}, {"Error: couldn't find DUKE3D.GRP."}, 1},
    {"GroupFileIsADirectory", group_is_a_directory, {"12", "/make"}, {"Error: couldn't find DUKE3D.GRP."}, 1},
    {"SignatureDiffersInCase", bad_signature, {"12", "/apply"}, {"Error: Invalid GRP file."}, 1},
    {"GroupEndsInsideDirectory", short_directory, {"12", "/make"}, {kSearching, "Error: DUKE3D.GRP is truncated."}, 1},
    {"FourDigitNumber", game, {"1000", "/make"}, {kSearching, "Error: TILES1000.ART not found in group file."}, 1},
    {"NumberOfNoDigits", game, {"abc", "/a"}, {kSearching, "Error: TILES000.ART not found in group file."}, 1},
    {"NegativeNumber", game, {"-5", "-A"}, {kSearching, "Error: TILES-05.ART not found in group file."}, 1},
    {"CopyVersion2", copy_version_2, {"12", "/make"}, {kSearching, "Error: invalid art file."}, 1},
    {"NoModifiedFile", game, {"12", "/MAKE"}, {kSearching, "Error: couldn't open TILES012.ART"}, 1},
    {"ModifiedVersion0", modified_version_0, {"12", "-m"}, {kSearching, "Error: invalid input ART file"}, 1},
    {"LastTileDiffers",
     modified_last_tile,
     {"12", "xm"},
     {kSearching, "Comparing TILES012.ART...", "Unable to make diff: files are too different."},
     1},
    {"IdenticalWithWrappedNumberAndThirdArgument",
     game_same,
     {"65548", "/make", "/apply"},
     {kSearching, "Comparing TILES012.ART...", "Complete. The files were identical."},
     0},
    {"OneSlotChanged",
     game_changed,
     {"12", "/m"},
     {kSearching, "Comparing TILES012.ART...", "Complete. There were 1 changed slots, and 3 slots the same."},
     0},
    {"NoPatchFile", game, {"12", "/apply"}, {kSearching, "Error: art diff file 'tiles012.dff' not found."}, 1},
    {"PatchSignature", patch_bad_signature, {"12", "/apply"}, {kSearching, "Error: not an art diff file."}, 1},
    {"PatchFormat1", patch_format_1, {"12", "/apply"}, {kSearching, "Error: unkown format of patch file."}, 1},
    {"PatchOfOtherNumber",
     patch_made_for_minus_5_as_other,
     {"-5", "/apply"},
     {kSearching, "Error: conflicting filenames. (supplied on cmdline: TILES-05.ART)"},
     1},
    {"PatchSlotCount", patch_slot_count, {"12", "/a"}, {kSearching, "Error: different source ART in GRP from compile."}, 1},
    {"Apply", game_patch, {"12", "/APPLY"}, {kSearching, "Creating patched TILES012.ART...", "Complete."}, 0},
    {"InvalidToken",
     patch_invalid_token,
     {"12", "/apply"},
     {kSearching, "Creating patched TILES012.ART...", "Warning! Invalid token encountered in diff file", "Complete."},
     2},
};

class Catalogue : public ::testing::TestWithParam<Row> {};

TEST_P(Catalogue, PrintsExactLinesAndStatus) {
  const Row& row = GetParam();
  TempDir dir;
  row.setup(dir);
  // Taken after the setup, so it holds the row's inputs and nothing that the tool made.
  Files before = snapshot(dir.path());
  RunResult r = run_tool(dir, row.args);

  // Begins as the full usage text and is cut back to the banner if the row has lines: NoArguments
  // expects six lines, NoGroupFile two.
  std::vector<std::string> expected = kUsage;
  if (!row.lines.empty()) {
    expected.resize(1);
    expected.insert(expected.end(), row.lines.begin(), row.lines.end());
  }
  EXPECT_EQ(r.lines, expected);
  EXPECT_EQ(r.status, row.status);
  // A run that fails leaves the directory as it found it.
  if (row.status == 1) {
    EXPECT_EQ(snapshot(dir.path()), before);
  }
}

// The row's name becomes part of the test's name, so it must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Tool, Catalogue, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

// The switch is quoted as typed, but a terminal is not sent its control
// characters; the help hint and the status are the same.
TEST(InvalidSwitch, OnATerminalControlCharactersShowAsQuestionMarks) {
  // With no terminal the bytes pass through. In UTF-8 the pair C2 9B is a single control character
  // and gives one '?', while C3 89 is a letter and stays. For a byte character set each byte is
  // judged alone, so 9B and 89 turn into '?' and C2 and C3 remain.
  const struct {
    Terminal terminal;
    std::string shown;
  } rows[] = {
      {Terminal::kNone, "/x\x1b]0;owned\x07\xc2\x9b" "2j\xc3\x89"},
      {Terminal::kUtf8, "/x?]0;owned??2j\xc3\x89"},
      {Terminal::kBytes, "/x?]0;owned?\xc2?2j\xc3?"},
  };
  for (const auto& [terminal, shown] : rows) {
    SCOPED_TRACE(static_cast<int>(terminal));
    // It can stay empty, because the switch is rejected before a file is opened.
    MemoryFileSystem files;
    LineList out;
    HostTerms host;
    host.terminal = terminal;
    // The literal is split after \x9b because a hex escape would otherwise take in the '2' that
    // follows.
    int status = run({"12", "/X\x1b]0;Owned\x07\xc2\x9b" "2J\xc3\x89"}, files, out, host);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(out.lines, (std::vector<std::string>{"TILEFIX v1.00", "Invalid switch - '" + shown + "'",
                                                    "(TILEFIX /? for help)"}));
  }
}

// What each host's main hands over: on POSIX the letter-case rules, under
// which the inputs are found and an output keeps the spelling of the file it
// replaces; on DOS, whose file system finds every spelling itself, the names
// as spelled.
TEST(HostTerms, TheMainsRulesFindInputsAndOutputs) {
  // In the first row the new patch takes over the existing TILES012.DFF. In the second the name is
  // used as spelled, so tiles012.dff appears beside it. In the third TILES012.ART is not found
  // under the spelling tiles012.art, and no output is left.
  const struct {
    bool dos;
    const char* group;
    const char* art;
    int status;
    std::vector<std::string> listed;  // afterwards
  } rows[] = {
      {false, "DUKE3D.GRP", "tiles012.art", 0, {"DUKE3D.GRP", "TILES012.DFF", "tiles012.art"}},
      {true, "duke3d.grp", "TILES012.ART", 0, {"TILES012.ART", "TILES012.DFF", "duke3d.grp", "tiles012.dff"}},
      {true, "duke3d.grp", "tiles012.art", 1, {"TILES012.DFF", "duke3d.grp", "tiles012.art"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.dos ? "DOS " : "POSIX ") + row.art);
    TempDir dir;
    sample::write_file(dir / row.group, group_of(small_art()));
    sample::write_file(dir / row.art, sample::encode_art(changed_art()));
    // Only the name of this older output matters: the listing shows whether it was replaced or
    // joined by a second spelling.
    sample::write_file(dir / "TILES012.DFF", sample::Bytes{1, 2, 3});
    // The DOS rows use this file system as well. It does not ignore letter case as DOS does, which
    // makes the spelling that the tool asks for visible.
    platform::PosixFileSystem files(dir.path());
    LineList out;
    HostTerms host;
    if (row.dos) host.rules = platform::kDosRules;
    const std::vector<std::string> args{"12", "/make"};
    const int status = row.dos ? run_as_spelled(args, files, out, host) : run(args, files, out, host);
    EXPECT_EQ(status, row.status) << out.lines.back();
    EXPECT_EQ(list_dir(dir.path()), row.listed);
  }
}

}  // namespace
}  // namespace tilefix::testing
