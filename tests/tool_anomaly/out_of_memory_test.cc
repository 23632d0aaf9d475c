// The built TILEFIX under address-space limits from one it cannot start
// under to one it finishes under, a step at a time: wherever memory runs
// out, after its temporary is made too, the run prints "Error: out of
// memory.", ends with status 1 and leaves the directory as it was.
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "testdata/sample_data.h"
#include "testing/child_process.h"
#include "testing/sample_game.h"
#include "testing/temp_dir.h"

namespace tool_anomaly {
namespace {

using namespace test_support;

using sample::Bytes;

// Whether a file whose name begins with "." was made in the directory that
// `watch` watches since the last call.
bool temporary_made(int watch) {
  bool made = false;
  alignas(struct inotify_event) char buffer[16 * (sizeof(struct inotify_event) + NAME_MAX + 1)];
  for (;;) {
    const ssize_t got = ::read(watch, buffer, sizeof buffer);
    if (got <= 0) return made;
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const struct inotify_event*>(buffer + at);
      if (event->len > 0 && event->name[0] == '.') made = true;
      at += static_cast<ssize_t>(sizeof(struct inotify_event) + event->len);
    }
  }
}

TEST(OutOfMemory, ARunThatRunsOutSaysSoAndLeavesTheDirectoryAsItWas) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit here";
#endif
  // The most slots there may be, so that the tables take half a megabyte.
  GameRecipe recipe;
  recipe.seed = 61;
  recipe.options.slots = 32767;
  recipe.options.max_side = 3;
  recipe.options.empty_fraction = 0.5;
  recipe.changes = {{sample::Change::kPixels, 40, 1}, {sample::Change::kSizes, 40, 2}};
  const SampleGame g = make_game(recipe);
  const Bytes old = {'o', 'l', 'd'};
  const struct Row {
    const char* sw;
    Files files;
    std::string target;
    const Bytes& expected;
  } rows[] = {
      {"/apply", {{"DUKE3D.GRP", g.group}, {"tiles012.dff", g.patch}, {"TILES012.ART", old}}, "TILES012.ART", g.rebuilt},
      {"/make", {{"DUKE3D.GRP", g.group}, {"TILES012.ART", g.modified_art}, {"tiles012.dff", old}}, "tiles012.dff",
       g.patch},
  };
  for (const Row& row : rows) {
    TempDir dir;
    write_files(dir.path(), row.files);
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, dir.path().c_str(), IN_CREATE), 0);
    long first_start = 0;  // the first limit it started under
    bool finished = false;
    int out_of_memory = 0;
    int with_temporary = 0;
    // Coarse steps up to the first limit it starts under, then fine ones.
    for (long kb = 1024; !finished && kb <= 64 * 1024; kb += first_start ? 16 : 64) {
      SCOPED_TRACE(::testing::Message() << row.sw << " under " << kb << " KiB");
      const Ended r = run("/bin/sh", {"-c", "ulimit -v " + std::to_string(kb) + " && exec \"$0\" 12 " + row.sw,
                                      TILEFIX_PATH},
                          {.cwd = dir.path()});
      const bool made = temporary_made(watch);
      // A limit that the loader or the C++ runtime's start-up cannot live
      // with ends the program before it runs.
      if (r.out.empty() && !made) {
        EXPECT_TRUE(first_start == 0 || kb < first_start) << "it started under a lower limit";
        EXPECT_EQ(snapshot(dir.path()), row.files);
        continue;
      }
      if (first_start == 0) {
        first_start = kb;
        kb -= 64;
        continue;
      }
      EXPECT_EQ(r.signal, 0) << r.err;
      EXPECT_EQ(r.err, "");
      if (r.status == 0) {
        finished = true;
        Files expected = row.files;
        expected[row.target] = row.expected;
        EXPECT_EQ(snapshot(dir.path()), expected);
        continue;
      }
      ++out_of_memory;
      with_temporary += made;
      EXPECT_EQ(r.status, 1);
      EXPECT_TRUE(r.out == "Error: out of memory.\n" || r.out.ends_with("\nError: out of memory.\n")) << r.out;
      EXPECT_EQ(snapshot(dir.path()), row.files);
    }
    ::close(watch);
    EXPECT_TRUE(finished) << row.sw;
    EXPECT_GT(out_of_memory, 0) << row.sw;
    EXPECT_GT(with_temporary, 0) << row.sw << ": memory never ran out while a temporary existed";
  }
}

}  // namespace
}  // namespace tool_anomaly
