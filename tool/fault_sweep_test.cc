// Every call the tool makes through its file system failing in turn, for
// making and applying, with and without an earlier output in the directory.
// Whatever fails, a run either prints one "Error: " line, ends with status 1
// and leaves the directory exactly as it was (no temporary, no file touched),
// or, where the failure cannot matter, does its whole job.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <map>

#include "tool/faulty_file_ops.h"
#include "tool/tool_test_support.h"

namespace tilefix::testing {
namespace {

using sample::Art;
using sample::Bytes;

struct Game {
  Art copy;
  Art modified;
  Bytes group;
  Bytes patch;
  Bytes rebuilt;
  Bytes older_patch;  // of an earlier modification
};

Game make_game() {
  sample::ArtOptions options;
  options.slots = 48;
  options.max_side = 150;  // tiles cross the 64 KiB stream blocks
  Game g;
  g.copy = sample::generate_art(77, options);
  Art m = sample::modify(g.copy, sample::Change::kSizes, 6, 1);
  m = sample::modify(m, sample::Change::kPixels, 6, 2);
  g.modified = sample::modify(m, sample::Change::kLastPixel, 3, 3);
  g.group = sample::typical_group("TILES012.ART", sample::encode_art(g.copy), 5);
  g.patch = sample::expected_patch(g.copy, g.modified, 12);
  g.rebuilt = sample::encode_art(sample::expected_rebuild(g.copy, g.modified));
  g.older_patch = sample::expected_patch(g.copy, sample::modify(g.copy, sample::Change::kPixels, 2, 9), 12);
  return g;
}

struct Case {
  std::string name;
  std::string action;
  Snapshot files;      // the directory before the run
  std::string target;  // the entry the finished run leaves its output in
  Bytes expected;      // empty: what the run without faults leaves
};

// Where the patch's record of the middle slot begins.
std::ptrdiff_t early_end(const Game& g) {
  size_t at = 26;
  for (size_t i = 0; i < g.copy.tiles.size() / 2; ++i) {
    if (g.patch.at(at) == 0) {
      at += 1;
    } else {
      at += 9 + g.modified.tiles[i].pixels.size();
    }
  }
  return static_cast<std::ptrdiff_t>(at);
}

std::vector<Case> cases(const Game& g) {
  const Bytes modified = sample::encode_art(g.modified);
  const Bytes older_art = sample::encode_art(g.copy);
  return {
      {"make", "/make", {{"DUKE3D.GRP", g.group}, {"TILES012.ART", modified}}, "tiles012.dff", g.patch},
      {"make over an older patch",
       "/make",
       {{"DUKE3D.GRP", g.group}, {"TILES012.ART", modified}, {"tiles012.dff", g.older_patch}},
       "tiles012.dff",
       g.patch},
      {"apply", "/apply", {{"DUKE3D.GRP", g.group}, {"tiles012.dff", g.patch}}, "TILES012.ART", g.rebuilt},
      {"apply over an older rebuild",
       "/apply",
       {{"DUKE3D.GRP", g.group}, {"tiles012.dff", g.patch}, {"TILES012.ART", older_art}},
       "TILES012.ART",
       g.rebuilt},
      // The patch ends after half of its records: the invalid-token warning,
      // status 2, and the rest of the slots empty.
      {"apply a patch that ends early",
       "/apply",
       {{"DUKE3D.GRP", g.group}, {"tiles012.dff", Bytes(g.patch.begin(), g.patch.begin() + early_end(g))},
        {"TILES012.ART", older_art}},
       "TILES012.ART",
       {}},
      {"apply over a lower-case file",
       "/apply",
       {{"DUKE3D.GRP", g.group}, {"tiles012.dff", g.patch}, {"tiles012.art", older_art}},
       "tiles012.art",
       g.rebuilt},
  };
}

// The kinds of failure a sweep injects, each at every call it counts.
struct Sweep {
  const char* name;
  FaultPlan plan;  // fail_at is set for each run
};

std::vector<Sweep> sweeps() {
  FaultPlan io;  // any call, once
  io.error = EIO;
  FaultPlan full;  // a call that needs room, and the disk stays full
  full.counted = {Op::kCreateNew, Op::kWrite, Op::kCloseOutput, Op::kRename};
  full.error = ENOSPC;
  full.disk_full = true;
  FaultPlan filling;  // a write that gets only part of its bytes out, then a full disk
  filling.counted = {Op::kWrite};
  filling.short_write = true;
  filling.disk_full = true;
  FaultPlan short_only;  // a write that gets only part of its bytes out, then goes on
  short_only.counted = {Op::kWrite};
  short_only.short_write = true;
  return {{"EIO", io}, {"ENOSPC", full}, {"short write, then full", filling}, {"short write", short_only}};
}

void put(const TempDir& dir, const Snapshot& files) {
  for (const auto& [name, bytes] : files) dir.write(name, bytes);
}

bool is_error(const std::string& line) { return line.rfind("Error: ", 0) == 0; }

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The file a failing call was about, as the tool's lines name it: a
// temporary ".NAME.tmpPID-N" stands for NAME.
std::string file_of(const std::string& name) {
  if (name.empty() || name[0] != '.') return name;
  return name.substr(1, name.rfind(".tmp") - 1);
}

// A failure that the run may shrug off: closing an input, or closing the
// check that an older output may be replaced; an input whose lookup fails
// opens under the name as the tool spells it.
bool may_not_matter(const FaultyFileOps& files) {
  switch (files.fired_op()) {
    case Op::kClose:
    case Op::kFindEntry:
      return true;
    case Op::kCloseOutput:
      return files.fired_name().rfind('.', 0) != 0;
    default:
      return false;
  }
}

struct Tally {
  int runs = 0;
  int errors = 0;
  int finished = 0;
};

// `reference` and `output` are what the run without faults printed and wrote.
void check_run(const Case& c, const Sweep& sweep, const TempDir& dir, const RunResult& reference, const Bytes& output,
               const RunResult& r, const FaultyFileOps& files, Tally& tally) {
  SCOPED_TRACE(::testing::Message() << op_name(files.fired_op()) << " of '" << files.fired_name() << "'");
  ++tally.runs;
  Snapshot after = snapshot(dir);
  if (r.status == reference.status) {
    ++tally.finished;
    EXPECT_TRUE(may_not_matter(files) || (sweep.plan.short_write && !sweep.plan.disk_full));
    EXPECT_EQ(r.lines, reference.lines);
    // Without the lookup the run cannot know which spelling its output
    // replaces, so it must not make one.
    EXPECT_FALSE(files.fired_op() == Op::kFindEntry && lower(files.fired_name()) == lower(c.target))
        << "an output made although the lookup of its name failed";
    Snapshot expected = c.files;
    expected[c.target] = output;
    EXPECT_EQ(after, expected);
    return;
  }
  ++tally.errors;
  EXPECT_FALSE(sweep.plan.short_write && !sweep.plan.disk_full) << "a short write must be completed";
  EXPECT_EQ(r.status, 1);
  ASSERT_FALSE(r.lines.empty());
  EXPECT_TRUE(is_error(r.lines.back())) << r.lines.back();
  EXPECT_EQ(std::count_if(r.lines.begin(), r.lines.end(), is_error), 1);
  // Up to the error the run printed what a run without faults prints.
  ASSERT_LE(r.lines.size(), reference.lines.size());
  EXPECT_TRUE(std::equal(r.lines.begin(), r.lines.end() - 1, reference.lines.begin()));
  std::string file = file_of(files.fired_name());
  if (!file.empty()) {
    EXPECT_NE(lower(r.lines.back()).find(lower(file)), std::string::npos) << r.lines.back();
  }
  EXPECT_EQ(after, c.files) << "the directory changed";
}

TEST(FaultSweep, EveryCallFailingInTurnLeavesTheDirectoryAloneOrDoesTheJob) {
  const Game g = make_game();
  std::map<std::string, int> injected;  // per action
  for (const Case& c : cases(g)) {
    for (const Sweep& sweep : sweeps()) {
      SCOPED_TRACE(::testing::Message() << c.name << ", " << sweep.name);
      // Counting run: no call fails.
      RunResult reference;
      Bytes output;
      int total = 0;
      {
        TempDir dir;
        put(dir, c.files);
        PosixFileOps posix(dir.path());
        FaultyFileOps files(posix, sweep.plan);
        reference = run_tool(dir, {"12", c.action}, &files);
        ASSERT_EQ(reference.status, c.expected.empty() ? 2 : 0);
        output = dir.read(c.target);
        if (!c.expected.empty()) {
          ASSERT_EQ(output, c.expected);
        } else {
          ASSERT_TRUE(sample::decode_art(output).trailing.empty());
        }
        total = files.calls();
        ASSERT_GT(total, 0);
      }
      Tally tally;
      for (int n = 1; n <= total; ++n) {
        SCOPED_TRACE(::testing::Message() << "call " << n << " of " << total);
        TempDir dir;
        put(dir, c.files);
        PosixFileOps posix(dir.path());
        FaultPlan plan = sweep.plan;
        plan.fail_at = n;
        FaultyFileOps files(posix, plan);
        RunResult r = run_tool(dir, {"12", c.action}, &files);
        ASSERT_TRUE(files.fired()) << "the run made fewer calls than the counting run";
        check_run(c, sweep, dir, reference, output, r, files, tally);
        if (::testing::Test::HasFatalFailure()) return;
      }
      injected[c.action] += tally.runs;
      std::printf("%s, %s: %d faults injected, %d runs ended with an error, %d finished\n", c.name.c_str(), sweep.name,
                  tally.runs, tally.errors, tally.finished);
    }
  }
  for (const auto& [action, n] : injected) {
    std::printf("%s: %d faults injected in all\n", action.c_str(), n);
    ::testing::Test::RecordProperty("faults_injected_" + action.substr(1), n);
  }
}

}  // namespace
}  // namespace tilefix::testing
