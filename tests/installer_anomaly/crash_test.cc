// An installer copy of large files killed with SIGKILL at many moments:
// before and just after each call that makes or names a file (a temporary,
// its rename, a backup's link or name), at points spread over the run, and
// after random delays, on a file system with hard links and on one without;
// and ended by a signal that its handlers take at those points.  Whatever
// the moment, every file of the game directory is afterwards at its name as
// it was or complete in a numbered backup, and no file under a real name is
// partial; after a handled signal no temporary is left either.
#include <signal.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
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

// Where a crash tells most: before and just after each call that makes or
// names a file, and at points spread over the run.
std::set<size_t> seam_points(const std::vector<std::string>& calls) {
  const std::set<std::string> seams = {"create", "create_new", "create_temporary", "rename", "rename_new", "link_new"};
  std::set<size_t> points;  // calls, from 1, that the driver dies before
  for (size_t i = 0; i < calls.size(); ++i) {
    if (seams.count(calls[i])) {
      points.insert(i + 1);  // not made yet
      points.insert(i + 2);  // made, nothing after it
    }
  }
  const size_t kSpread = 8;
  for (size_t k = 1; k <= kSpread; ++k) points.insert(calls.size() * k / (kSpread + 1));
  return points;
}

TEST_F(InstallerCrash, KilledAtAnyMomentLosesNoFile) {
  const Files kit = kit_files();
  int tried = 0;
  size_t seam_count = 0;
  Clock::duration run_time{};
  size_t call_count = 0;
  for (const char* hard_links : {"", "--no-hard-links"}) {
    SCOPED_TRACE(*hard_links ? "no hard links" : "hard links");
    const auto with = [&](std::vector<std::string> options) {
      if (*hard_links) options.push_back(hard_links);
      return options;
    };
    // A run to its end: what it calls, how long it takes, what it leaves.
    fresh_game();
    Child full = start_copy(with({"--log-calls"}));
    const Clock::time_point started = Clock::now();
    Ended ended = wait_for(full);
    if (!*hard_links) run_time = Clock::now() - started;
    ASSERT_EQ(ended.status, 0) << ended.out << ended.err;
    EXPECT_EQ(losses(before_, game_), std::vector<std::string>{});
    for (const auto& [name, content] : kit) {
      std::string in_game = name == "TILES012.ART" ? "tiles012.art" : name == "GAME.CON" ? "game.con" : name;
      EXPECT_TRUE(read_file(game_ / in_game) == content) << name << " not copied";
    }

    std::vector<std::string> calls;
    {
      std::istringstream log(ended.err);
      for (std::string line; std::getline(log, line);) calls.push_back(line);
    }
    if (!*hard_links) call_count = calls.size();
    const std::set<size_t> points = seam_points(calls);
    ASSERT_GE(points.size(), 15u) << ended.err;
    seam_count += points.size();

    for (size_t point : points) {
      SCOPED_TRACE("killed before call " + std::to_string(point) + " (" + calls[point - 1] + ")");
      fresh_game();
      Child child = start_copy(with({"--kill-at-call", std::to_string(point)}));
      Ended killed = wait_for(child);
      EXPECT_EQ(killed.signal, SIGKILL) << killed.out << killed.err;
      EXPECT_EQ(losses(before_, game_), std::vector<std::string>{});
      EXPECT_EQ(partial_files(before_, kit, game_), std::vector<std::string>{});
      ++tried;
    }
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
    EXPECT_EQ(partial_files(before_, kit, game_), std::vector<std::string>{});
    ++tried;
  }
  for (const auto& [name, content] : kit) EXPECT_TRUE(read_file(kit_ / name) == content) << name;
  std::printf("crash points tried: %d (%zu at chosen calls, %d after random delays, %d of those mid-run); "
              "full run %lld ms, %zu calls\n",
              tried, seam_count, kDelays, killed_mid_run,
              static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(run_time).count()),
              call_count);
}

// An ending signal that the installer's handlers take (Ctrl-C, a hang-up,
// a termination, a quit) at each of those points: the process ends by it,
// nothing is lost, no file is partial, and no temporary is left at all.
TEST_F(InstallerCrash, AnEndingSignalAtAnyPointLeavesNoTemporary) {
  const Files kit = kit_files();
  const int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
  int tried = 0;
  for (const char* hard_links : {"", "--no-hard-links"}) {
    SCOPED_TRACE(*hard_links ? "no hard links" : "hard links");
    std::vector<std::string> options = {"--log-calls"};
    if (*hard_links) options.push_back(hard_links);
    fresh_game();
    Child full = start_copy(options);
    Ended ended = wait_for(full);
    ASSERT_EQ(ended.status, 0) << ended.out << ended.err;
    std::vector<std::string> calls;
    {
      std::istringstream log(ended.err);
      for (std::string line; std::getline(log, line);) calls.push_back(line);
    }
    for (size_t point : seam_points(calls)) {
      const int sig = kSignals[tried % std::size(kSignals)];
      SCOPED_TRACE(std::string(strsignal(sig)) + " before call " + std::to_string(point) + " (" +
                   calls[point - 1] + ")");
      fresh_game();
      std::vector<std::string> signalled = {"--signal-at-call", std::to_string(point), std::to_string(sig)};
      if (*hard_links) signalled.push_back(hard_links);
      Child child = start_copy(signalled);
      Ended stopped = wait_for(child);
      EXPECT_EQ(stopped.signal, sig) << stopped.out << stopped.err;
      EXPECT_EQ(losses(before_, game_), std::vector<std::string>{});
      EXPECT_EQ(partial_files(before_, kit, game_), std::vector<std::string>{});
      EXPECT_EQ(temporaries_in(game_), std::vector<std::string>{});
      ++tried;
    }
  }
  std::printf("signals tried: %d\n", tried);
}

}  // namespace
