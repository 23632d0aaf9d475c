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
#include <set>

#include "testdata/sample_data.h"
#include "testing/faulty_host.h"
#include "testing/host_file_system.h"
#include "testing/sample_game.h"
#include "testing/temp_dir.h"
#include "testing/tool_run.h"

namespace tilefix::testing {
namespace {

using namespace test_support;

using platform::Code;
using platform::Op;
using sample::Art;
using sample::Bytes;

struct Game {
  SampleGame files;
  Bytes older_patch;  // of an earlier modification
};

Game make_sweep_game() {
  GameRecipe recipe;
  recipe.seed = 77;
  recipe.options.slots = 48;
  recipe.options.max_side = 150;  // tiles cross the 64 KiB stream blocks
  recipe.changes = {{sample::Change::kSizes, 6, 1}, {sample::Change::kPixels, 6, 2}, {sample::Change::kLastPixel, 3, 3}};
  recipe.group_seed = 5;
  Game g;
  g.files = make_game(recipe);
  const Art& copy = g.files.copy;
  g.older_patch = sample::expected_patch(copy, sample::modify(copy, sample::Change::kPixels, 2, 9), 12);
  return g;
}

struct Case {
  std::string name;
  std::string action;
  Files files;         // the directory before the run
  std::string target;  // the entry the finished run leaves its output in
  Bytes expected;      // empty: what the run without faults leaves
};

// Where the patch's record of the middle slot begins.
std::ptrdiff_t early_end(const SampleGame& g) {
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

std::vector<Case> cases(const Game& game) {
  const SampleGame& g = game.files;
  const Bytes older_art = sample::encode_art(g.copy);
  return {
      {"make", "/make", {{"DUKE3D.GRP", g.group}, {"TILES012.ART", g.modified_art}}, "tiles012.dff", g.patch},
      {"make over an older patch",
       "/make",
       {{"DUKE3D.GRP", g.group}, {"TILES012.ART", g.modified_art}, {"tiles012.dff", game.older_patch}},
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
  std::set<Op> counted;  // empty: every call
  Code code;
  int host_code;
  // The failing call is a write that writes the first half of its bytes
  // before it fails with kNoSpace.
  bool short_write;
  // From the failing call on, every write fails with kNoSpace.
  bool disk_full;
};

const Sweep kSweeps[] = {
    {"EIO", {}, Code::kFailure, EIO, false, false},  // any call, once
    // A call that needs room, and the disk stays full.
    {"ENOSPC", {Op::kCreateNew, Op::kWrite, Op::kClose, Op::kRename}, Code::kNoSpace, ENOSPC, false, true},
    // A write that gets only part of its bytes out, then a full disk.
    {"short write, then full", {Op::kWrite}, Code::kNoSpace, ENOSPC, true, true},
    // A write that gets only part of its bytes out, after which the disk
    // takes more: the write has failed all the same.
    {"short write", {Op::kWrite}, Code::kNoSpace, ENOSPC, true, false},
};

// The writes a run made before its nth counted call, as the counting run
// logged them.
int writes_before(const std::vector<Op>& log, const std::set<Op>& counted, int nth) {
  int seen = 0;
  int writes = 0;
  for (Op op : log) {
    if (counted.empty() || counted.count(op) != 0) {
      if (++seen == nth) break;
    }
    if (op == Op::kWrite) ++writes;
  }
  return writes;
}

// The plan that fails the nth counted call of a sweep.
void plan_fault(const Sweep& sweep, int nth, const std::vector<Op>& log, FaultPlan& plan) {
  if (sweep.short_write) {
    plan.short_write(nth);
    if (sweep.disk_full) plan.disk_full_from(nth + 1);
    return;
  }
  plan.fail_counted(sweep.counted, nth, sweep.code, sweep.host_code);
  if (sweep.disk_full) plan.disk_full_from(writes_before(log, sweep.counted, nth) + 1);
}

bool is_error(const std::string& line) { return line.rfind("Error: ", 0) == 0; }

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool is_temporary(const std::string& name) { return !name.empty() && name[0] == '.'; }

// The file a failing call was about, as the tool's lines name it: a
// temporary ".NAME.tmpPID-N" stands for NAME.
std::string file_of(const std::string& name) {
  if (!is_temporary(name)) return name;
  return name.substr(1, name.rfind(".tmp") - 1);
}

// A failure that the run may shrug off: a look at whether a name exists as
// spelled (the listing of the directory then finds it), or the close of
// the check that an older output may be replaced.
bool may_not_matter(const FaultPlan& plan) {
  switch (plan.fired_op()) {
    case Op::kStat:
      return true;
    case Op::kClose:
      return !is_temporary(plan.fired_name());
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
void check_run(const Case& c, const std::string& dir, const RunResult& reference, const Bytes& output,
               const RunResult& r, const FaultPlan& plan, Tally& tally) {
  SCOPED_TRACE(::testing::Message() << platform::op_name(plan.fired_op()) << " of '" << plan.fired_name() << "'");
  ++tally.runs;
  Files after = snapshot(dir);
  if (r.status == reference.status) {
    ++tally.finished;
    EXPECT_TRUE(may_not_matter(plan));
    EXPECT_EQ(r.lines, reference.lines);
    // Without the listing the run cannot know which spelling its output
    // replaces, so it must not make one.
    EXPECT_NE(plan.fired_op(), Op::kList) << "an output made although the directory could not be listed";
    Files expected = c.files;
    expected[c.target] = output;
    EXPECT_EQ(after, expected);
    return;
  }
  ++tally.errors;
  EXPECT_EQ(r.status, 1);
  ASSERT_FALSE(r.lines.empty());
  EXPECT_TRUE(is_error(r.lines.back())) << r.lines.back();
  EXPECT_EQ(std::count_if(r.lines.begin(), r.lines.end(), is_error), 1);
  // Up to the error the run printed what a run without faults prints.
  ASSERT_LE(r.lines.size(), reference.lines.size());
  EXPECT_TRUE(std::equal(r.lines.begin(), r.lines.end() - 1, reference.lines.begin()));
  std::string file = file_of(plan.fired_name());
  if (!file.empty()) {
    EXPECT_NE(lower(r.lines.back()).find(lower(file)), std::string::npos) << r.lines.back();
  }
  EXPECT_EQ(after, c.files) << "the directory changed";
}

TEST(FaultSweep, EveryCallFailingInTurnLeavesTheDirectoryAloneOrDoesTheJob) {
  const Game g = make_sweep_game();
  std::map<std::string, int> injected;  // per action
  for (const Case& c : cases(g)) {
    for (const Sweep& sweep : kSweeps) {
      SCOPED_TRACE(::testing::Message() << c.name << ", " << sweep.name);
      // Counting run: no call fails.
      RunResult reference;
      Bytes output;
      int total = 0;
      std::vector<Op> log;
      {
        TempDir dir;
        write_files(dir.path(), c.files);
        std::unique_ptr<platform::FileSystem> host = make_host_file_system(dir.path());
        FaultPlan plan;
        plan.fail_counted(sweep.counted, 0);
        FaultyFileSystem files(*host, plan);
        reference = run_tool(files, {"12", c.action});
        ASSERT_EQ(reference.status, c.expected.empty() ? 2 : 0);
        output = sample::read_file(dir / c.target);
        if (!c.expected.empty()) {
          ASSERT_EQ(output, c.expected);
        } else {
          ASSERT_TRUE(sample::decode_art(output).trailing.empty());
        }
        total = plan.counted_calls();
        log = plan.log();
        ASSERT_GT(total, 0);
      }
      Tally tally;
      for (int n = 1; n <= total; ++n) {
        SCOPED_TRACE(::testing::Message() << "call " << n << " of " << total);
        TempDir dir;
        write_files(dir.path(), c.files);
        std::unique_ptr<platform::FileSystem> host = make_host_file_system(dir.path());
        FaultPlan plan;
        plan_fault(sweep, n, log, plan);
        FaultyFileSystem files(*host, plan);
        RunResult r = run_tool(files, {"12", c.action});
        ASSERT_TRUE(plan.fired()) << "the run made fewer calls than the counting run";
        check_run(c, dir.path(), reference, output, r, plan, tally);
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
