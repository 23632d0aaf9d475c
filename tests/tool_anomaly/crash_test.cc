// The built TILEFIX killed with SIGKILL at moments drawn from a fixed seed,
// on files of tens of megabytes, with an earlier output in the directory.
// Afterwards the target is the old file or the complete new one, never a
// mixture; the inputs are untouched; the only other thing a killed run may
// leave is its temporary, .NAME.tmpPID-N, which is never the target.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <thread>

#include "testdata/sample_data.h"
#include "testing/child_process.h"
#include "testing/sample_game.h"
#include "testing/temp_dir.h"

namespace tool_anomaly {
namespace {

using namespace test_support;

using sample::Art;
using sample::Bytes;

constexpr int kRunsPerAction = 40;

struct Game {
  Bytes group;
  Bytes modified;
  Bytes patch;
  Bytes rebuilt;
  Bytes older_patch;  // outputs of an earlier add-on, there before the runs
  Bytes older_art;
};

const Game& game() {
  static const Game g = [] {
    test_support::GameRecipe recipe;
    recipe.seed = 2024;
    recipe.options.pixel_bytes = 32 << 20;
    // Many changed slots, so that the patch is big too.
    recipe.changes = {{sample::Change::kPixels, 80, 1}, {sample::Change::kSizes, 40, 2}};
    recipe.group_seed = 3;
    const test_support::SampleGame files = test_support::make_game(recipe);
    const Art& copy = files.copy;
    sample::ArtOptions small;
    small.slots = 64;
    Game made;
    made.group = files.group;
    made.modified = files.modified_art;
    made.patch = files.patch;
    made.rebuilt = files.rebuilt;
    made.older_patch = sample::expected_patch(copy, sample::modify(copy, sample::Change::kPixels, 3, 4), 12);
    made.older_art = sample::encode_art(sample::generate_art(5, small));
    return made;
  }();
  return g;
}

struct Action {
  const char* sw;
  std::map<std::string, const Bytes*> inputs;
  std::string target;
  const Bytes* old_bytes;
  const Bytes* new_bytes;
};

struct Tally {
  int tried = 0;
  int killed_old = 0;  // killed, the old file in place
  int killed_new = 0;  // killed after the new file was in place
  int finished = 0;
  int temporaries = 0;  // left by killed runs
};

std::chrono::microseconds time_of_one_run(const Action& a, const TempDir& dir) {
  const auto t0 = std::chrono::steady_clock::now();
  Child child = start(TILEFIX_PATH, {"12", a.sw}, {.cwd = dir.path()});
  const Ended ended = wait_for(child);
  const auto elapsed = std::chrono::steady_clock::now() - t0;
  EXPECT_EQ(ended.status, 0) << ended.out << ended.err;
  EXPECT_TRUE(sample::read_file(dir / a.target) == *a.new_bytes);
  sample::write_file(dir / a.target, *a.old_bytes);
  return std::chrono::duration_cast<std::chrono::microseconds>(elapsed);
}

// Looks at the directory after one run and puts the old target back.
void judge(const Action& a, const TempDir& dir, pid_t pid, const Ended& ended, Tally& tally) {
  const bool killed = ended.signal == SIGKILL;
  if (!killed) {
    EXPECT_EQ(ended.signal, 0);
    EXPECT_EQ(ended.status, 0) << ended.out << ended.err;
  }
  const std::string temporary = "." + a.target + ".tmp" + std::to_string(pid) + "-";
  bool has_target = false;
  for (const std::string& name : list_dir(dir.path())) {
    if (name == a.target) {
      has_target = true;
    } else if (a.inputs.count(name) == 0) {
      EXPECT_TRUE(killed && name.rfind(temporary, 0) == 0) << "unexpected " << name;
      ++tally.temporaries;
      std::remove((dir / name).c_str());
    }
  }
  ASSERT_TRUE(has_target) << a.target << " is gone";
  const Bytes now = sample::read_file(dir / a.target);
  if (now == *a.old_bytes) {
    EXPECT_TRUE(killed) << "a finished run left the old file";
    ++tally.killed_old;
  } else if (now == *a.new_bytes) {
    ++(killed ? tally.killed_new : tally.finished);
    sample::write_file(dir / a.target, *a.old_bytes);
  } else {
    ADD_FAILURE() << a.target << " is neither the old nor the new file: " << now.size() << " bytes";
    sample::write_file(dir / a.target, *a.old_bytes);
  }
}

void kill_at_random_moments(const Action& a, uint32_t seed) {
  TempDir dir;
  for (const auto& [name, bytes] : a.inputs) sample::write_file(dir / name, *bytes);
  sample::write_file(dir / a.target, *a.old_bytes);
  const std::chrono::microseconds whole = time_of_one_run(a, dir);
  ASSERT_FALSE(::testing::Test::HasFailure());

  // Delays over the whole run and a little past it, so that some runs die
  // before their first write and some finish.
  std::mt19937 rng(seed);
  std::uniform_int_distribution<long> delay(0, whole.count() * 6 / 5);
  Tally tally;
  for (int i = 0; i < kRunsPerAction; ++i) {
    const std::chrono::microseconds wait(delay(rng));
    SCOPED_TRACE(::testing::Message() << "run " << i << ", killed after " << wait.count() << " us");
    Child child = start(TILEFIX_PATH, {"12", a.sw}, {.cwd = dir.path()});
    const pid_t pid = child.pid;
    std::this_thread::sleep_for(wait);
    ::kill(pid, SIGKILL);
    const Ended ended = wait_for(child);
    ++tally.tried;
    judge(a, dir, pid, ended, tally);
    if (::testing::Test::HasFatalFailure()) return;
  }
  for (const auto& [name, bytes] : a.inputs) {
    EXPECT_TRUE(sample::read_file(dir / name) == *bytes) << name << " changed";
  }
  std::printf(
      "%s: %d crash points tried over a run of %ld us: %d killed with the old %s in place, %d killed after the new "
      "one was in place, %d finished; %d temporaries left by killed runs\n",
      a.sw, tally.tried, static_cast<long>(whole.count()), tally.killed_old, a.target.c_str(), tally.killed_new,
      tally.finished, tally.temporaries);
  ::testing::Test::RecordProperty("crash_points", tally.tried);
}

TEST(Crash, KilledApplyLeavesTheOldOrTheNewArtFile) {
  const Game& g = game();
  kill_at_random_moments({"/apply", {{"DUKE3D.GRP", &g.group}, {"tiles012.dff", &g.patch}}, "TILES012.ART",
                          &g.older_art, &g.rebuilt},
                         11);
}

TEST(Crash, KilledMakeLeavesTheOldOrTheNewPatch) {
  const Game& g = game();
  kill_at_random_moments({"/make", {{"DUKE3D.GRP", &g.group}, {"TILES012.ART", &g.modified}}, "tiles012.dff",
                          &g.older_patch, &g.patch},
                         12);
}

}  // namespace
}  // namespace tool_anomaly
