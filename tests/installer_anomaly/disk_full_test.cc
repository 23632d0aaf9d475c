// The copy under a file-size limit that stops it part-way, as a full disk
// would: the run-time error report for a disk write error, its code as the
// exit status, and the file that was there intact or complete in its backup.
#include <gtest/gtest.h>

#include "tests/installer_anomaly/game_files.h"
#include "testing/child_process.h"
#include "testing/files.h"
#include "testing/temp_dir.h"

namespace {

using namespace anomaly;
using namespace test_support;

constexpr long kKiB = 1024;
constexpr long kMiB = 1024 * kKiB;

TEST(InstallerDiskFull, CopyStopsWithTheReportAndTheBackupStaysWhole) {
  struct Case {
    const char* title;
    size_t old_size;  // the file in the game directory
    size_t new_size;  // the add-on's
    long limit;
    bool backup_made;
  };
  const Case cases[] = {
      {"the copy fills the disk", 1 * kMiB, 4 * kMiB, 2 * kMiB, true},
      {"mid-buffer", 1 * kMiB, 4 * kMiB, 2 * kMiB + 1000, true},
      {"the backup fills the disk", 3 * kMiB, 1 * kMiB, 2 * kMiB, false},
      {"within the first buffer", 10 * kKiB, 200 * kKiB, 30 * kKiB, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    TempDir dir;
    const fs::path kit = dir / "kit", game = dir / "game";
    fs::create_directory(kit);
    fs::create_directory(game);
    const std::string old_content = noise(c.old_size, 1), new_content = noise(c.new_size, 2);
    write_file(kit / "TILES012.ART", new_content);
    write_file(kit / "TILES012.DFF", "never reached");
    write_file(game / "TILES012.ART", old_content);
    write_file(game / "TILES012.DFF", "old patch");
    const std::map<std::string, std::string> before = {{"TILES012.ART", old_content},
                                                       {"TILES012.DFF", "old patch"}};

    Child child = start(COPY_DRIVER, {game.string()}, {.cwd = kit.string(), .file_size_limit = c.limit});
    Ended ended = wait_for(child);

    std::string expected;
    if (c.backup_made) {
      expected = "  \"" + game.string() + "/TILES012.ART\" already exists.  Backed up to \"" + game.string() +
                 "/TILES012.000\".\n";
    }
    expected += "Runtime error 101 at 0001:0AE4.\n";
    EXPECT_EQ(ended.out, expected);
    EXPECT_EQ(ended.status, 101);
    EXPECT_EQ(losses(before, game), std::vector<std::string>{});
    if (c.backup_made) {
      EXPECT_TRUE(read_file(game / "TILES012.000") == old_content);
      EXPECT_EQ(fs::file_size(game / "TILES012.ART"), static_cast<uintmax_t>(c.limit));
    } else {
      EXPECT_TRUE(read_file(game / "TILES012.ART") == old_content);
    }
    EXPECT_EQ(read_file(game / "TILES012.DFF"), "old patch");  // nothing after the failure
  }
}

}  // namespace
