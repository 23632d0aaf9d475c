// An installer copy of large files killed with SIGKILL at many moments:
// before and just after each create (when a destination has been emptied),
// at points spread over the run, and after random delays.  Whatever the
// moment, every file of the game directory is afterwards at its name as it
// was or complete in a numbered backup.
#include <signal.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "tests/installer_anomaly/game_files.h"
#include "testing/child_process.h"
#include "testing/files.h"
#include "testing/temp_dir.h"

namespace {

using namespace anomaly;
using namespace test_support;
using Files = std::map<std::string, std::string>;
using Clock = std::chrono::steady_clock;

constexpr size_t kMiB = 1024 * 1024;

// The add-on's files: big ones that take many buffers, a program, a small one.
Files kit_files() {
  return {{"TILES012.ART", noise(24 * kMiB + 123, 1)},
          {"E1L1.MAP", noise(12 * kMiB, 2)},
          {"tiles012.dff", noise(6 * kMiB + 7, 3)},
          {"GAME.CON", noise(10000, 4)},
          {"TILEFIX.EXE", noise(300000, 5)}};
}

// The game directory before: destinations in either letter case, an
// earlier backup, a file the copy list does not touch.
Files game_files() {
  return {{"tiles012.art", noise(20 * kMiB + 5, 11)},
          {"TILES012.000", "earlier backup"},
          {"E1L1.MAP", noise(10 * kMiB + 3, 12)},
          {"game.con", noise(8000, 13)},
          {"DUKE3D.GRP", noise(2 * kMiB, 14)}};
}

class InstallerCrash : public ::testing::Test {
 protected:
  void SetUp() override {
    kit_ = dir_ / "kit";
    game_ = dir_ / "game";
    fs::create_directory(kit_);
    for (const auto& [name, content] : kit_files()) write_file(kit_ / name, content);
    fs::permissions(kit_ / "TILEFIX.EXE", static_cast<fs::perms>(0755));
    before_ = game_files();
    pristine_ = dir_ / "pristine";
    fs::create_directory(pristine_);
    for (const auto& [name, content] : before_) write_file(pristine_ / name, content);
  }

  void fresh_game() {
    fs::remove_all(game_);
    fs::copy(pristine_, game_);
  }

  Child start_copy(std::vector<std::string> options = {}) {
    options.push_back(game_.string());
    return start(COPY_DRIVER, options, {.cwd = kit_.string()});
  }

  TempDir dir_;
  fs::path kit_, game_, pristine_;
  Files before_;
};

TEST_F(InstallerCrash, KilledAtAnyMomentLosesNoFile) {
  // A run to its end: what it calls, how long it takes, what it leaves.
  fresh_game();
  Child full = start_copy({"--log-calls"});
  const Clock::time_point started = Clock::now();
  Ended ended = wait_for(full);
  const Clock::duration run_time = Clock::now() - started;
  ASSERT_EQ(ended.status, 0) << ended.out << ended.err;
  EXPECT_EQ(losses(before_, game_), std::vector<std::string>{});
  for (const auto& [name, content] : kit_files()) {
    std::string in_game = name == "TILES012.ART" ? "tiles012.art" : name == "GAME.CON" ? "game.con" : name;
    EXPECT_TRUE(read_file(game_ / in_game) == content) << name << " not copied";
  }

  std::vector<std::string> calls;
  {
    std::istringstream log(ended.err);
    for (std::string line; std::getline(log, line);) calls.push_back(line);
  }
  std::set<size_t> seam_points;  // calls, from 1, that the driver dies before
  for (size_t i = 0; i < calls.size(); ++i) {
    if (calls[i] == "create" || calls[i] == "create_new") {
      seam_points.insert(i + 1);  // nothing created yet
      seam_points.insert(i + 2);  // created (emptied), nothing written
    }
  }
  const size_t kSpread = 8;
  for (size_t k = 1; k <= kSpread; ++k) seam_points.insert(calls.size() * k / (kSpread + 1));
  ASSERT_GE(seam_points.size(), 15u) << ended.err;

  int tried = 0;
  for (size_t point : seam_points) {
    SCOPED_TRACE("killed before call " + std::to_string(point) + " (" + calls[point - 1] + ")");
    fresh_game();
    Child child = start_copy({"--kill-at-call", std::to_string(point)});
    Ended killed = wait_for(child);
    EXPECT_EQ(killed.signal, SIGKILL) << killed.out << killed.err;
    EXPECT_EQ(losses(before_, game_), std::vector<std::string>{});
    ++tried;
  }

  // Random moments of the run, the program's start-up included; a few land
  // after its end.
  std::mt19937 random(20240611);
  const auto longest = std::chrono::duration_cast<std::chrono::microseconds>(run_time * 11 / 10);
  std::uniform_int_distribution<long> delay(0, longest.count());
  const int kDelays = 20;
  int killed_mid_run = 0;
  for (int d = 0; d < kDelays; ++d) {
    const std::chrono::microseconds wait(delay(random));
    SCOPED_TRACE("killed after " + std::to_string(wait.count()) + " us");
    fresh_game();
    Child child = start_copy();
    std::this_thread::sleep_for(wait);
    ::kill(child.pid, SIGKILL);
    Ended result = wait_for(child);
    if (result.signal == SIGKILL) {
      ++killed_mid_run;
    } else {
      EXPECT_EQ(result.status, 0) << result.out;
    }
    EXPECT_EQ(losses(before_, game_), std::vector<std::string>{});
    ++tried;
  }
  for (const auto& [name, content] : kit_files()) EXPECT_TRUE(read_file(kit_ / name) == content) << name;
  std::printf("crash points tried: %d (%zu at chosen calls, %d after random delays, %d of those mid-run); "
              "full run %lld ms, %zu calls\n",
              tried, seam_points.size(), kDelays, killed_mid_run,
              static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(run_time).count()),
              calls.size());
}

}  // namespace
