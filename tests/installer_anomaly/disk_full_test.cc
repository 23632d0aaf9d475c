// The copy under a file-size limit that stops it part-way, as a full disk
// would: the run-time error report for a disk write error, its code as the
// exit status, the file that was there intact under its name (and complete
// in its backup when that was made), and no partial file or temporary.  A
// backup is a link where there are hard links, and costs no space.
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
    bool hard_links;  // the backup is a link, which writes nothing
    bool stops;       // the limit stops the run
    bool backup_made;
  };
  const Case cases[] = {
      {"the copy fills the disk", 1 * kMiB, 4 * kMiB, 2 * kMiB, true, true, true},
      {"mid-buffer", 1 * kMiB, 4 * kMiB, 2 * kMiB + 1000, true, true, true},
      {"within the first buffer", 10 * kKiB, 200 * kKiB, 30 * kKiB, true, true, true},
      {"a backup bigger than the limit is a link", 3 * kMiB, 1 * kMiB, 2 * kMiB, true, false, true},
      {"the copy fills the disk, no hard links", 1 * kMiB, 4 * kMiB, 2 * kMiB, false, true, true},
      {"the backup fills the disk, no hard links", 3 * kMiB, 1 * kMiB, 2 * kMiB, false, true, false},
      {"the backup fills it mid-buffer, no hard links", 3 * kMiB, 1 * kMiB, 2 * kMiB + 1000, false, true, false},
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

    std::vector<std::string> args = {game.string()};
    if (!c.hard_links) args.insert(args.begin(), "--no-hard-links");
    Child child = start(COPY_DRIVER, args, {.cwd = kit.string(), .file_size_limit = c.limit});
    Ended ended = wait_for(child);

    std::string expected;
    if (c.backup_made) {
      expected = "  \"" + game.string() + "/TILES012.ART\" already exists.  Backed up to \"" + game.string() +
                 "/TILES012.000\".\n";
    }
    if (!c.stops) {
      expected += "  \"" + game.string() + "/TILES012.DFF\" already exists.  Backed up to \"" + game.string() +
                  "/TILES012.001\".\n";
    } else {
      expected += "Runtime error 101 at 0001:0AE4.\n";
    }
    EXPECT_EQ(ended.out, expected);
    EXPECT_EQ(ended.status, c.stops ? 101 : 0);
    EXPECT_EQ(losses(before, game), std::vector<std::string>{});
    EXPECT_EQ(partial_files(before, {{"TILES012.ART", new_content}, {"TILES012.DFF", "never reached"}}, game),
              std::vector<std::string>{});
    EXPECT_EQ(temporaries_in(game), std::vector<std::string>{});
    if (c.backup_made) {
      EXPECT_TRUE(read_file(game / "TILES012.000") == old_content);
    } else {
      // No half backup takes the number, to pass for the oldest one later.
      EXPECT_FALSE(fs::exists(game / "TILES012.000"));
    }
    if (c.stops) {
      // The copy that the limit stopped never took the name.
      EXPECT_TRUE(read_file(game / "TILES012.ART") == old_content);
      EXPECT_EQ(read_file(game / "TILES012.DFF"), "old patch");  // nothing after the failure
    } else {
      EXPECT_TRUE(read_file(game / "TILES012.ART") == new_content);
      EXPECT_EQ(read_file(game / "TILES012.DFF"), "never reached");
    }
  }
}

}  // namespace
