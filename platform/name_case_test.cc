#include "platform/name_case.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "testing/temp_dir.h"

namespace fs = std::filesystem;

namespace {

class NameCaseTest : public ::testing::Test {
 protected:
  void touch(const std::string& rel) { std::ofstream(dir_ / rel) << "x"; }
  test_support::TempDir temp_;
  fs::path dir_ = temp_.path();
};

TEST(EqualIgnoringCase, AsciiLettersOnly) {
  EXPECT_TRUE(platform::equal_ignoring_case("TILES012.ART", "tiles012.art"));
  EXPECT_FALSE(platform::equal_ignoring_case("TILES12.ART", "TILES012.ART"));
  EXPECT_FALSE(platform::equal_ignoring_case("\xc4", "\xe4"));  // not ASCII letters
  EXPECT_FALSE(platform::equal_ignoring_case("[", "{"));
  EXPECT_FALSE(platform::equal_ignoring_case("@", "`"));
  for (char upper = 'A'; upper <= 'Z'; ++upper) {
    const char lower = static_cast<char>(upper - 'A' + 'a');
    EXPECT_TRUE(platform::equal_ignoring_case(std::string(1, upper), std::string(1, lower))) << upper;
  }
}

TEST_F(NameCaseTest, ExactSpellingWinsOverCaseVariants) {
  touch("tiles012.art");
  touch("TILES012.ART");
  EXPECT_EQ(platform::find_entry(dir_.string(), "TILES012.ART"), "TILES012.ART");
  EXPECT_EQ(platform::find_entry(dir_.string(), "tiles012.art"), "tiles012.art");
  // Neither spelled so: the first variant in byte order.
  EXPECT_EQ(platform::find_entry(dir_.string(), "Tiles012.Art"), "TILES012.ART");
  EXPECT_EQ(platform::find_entry(dir_.string(), "TILES013.ART"), std::nullopt);
}

// Runs `body` with no file descriptor left to open, so that no directory can
// be listed (which holds for root as well).
template <typename Body>
void with_no_descriptor_left(Body body) {
  int lowest_free = ::dup(0);
  ASSERT_GE(lowest_free, 0);
  ::close(lowest_free);
  rlimit old;
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &old), 0);
  rlimit none = old;
  none.rlim_cur = static_cast<rlim_t>(lowest_free);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &none), 0);
  body();
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &old), 0);
}

// A directory that cannot be listed (here: no descriptor left to open it,
// which holds for root as well) leaves open whether a case variant exists.
TEST_F(NameCaseTest, AListingThatFailsIsReportedNotTakenForNoEntry) {
  touch("tiles012.art");
  std::string dir = dir_.string();
  EXPECT_EQ(platform::look_up_entry(dir, "TILES012.ART").error, 0);
  EXPECT_EQ(platform::look_up_entry(dir + "/none", "TILES012.ART").error, 0);  // no directory, no entry

  platform::EntryLookup variant, exact;
  with_no_descriptor_left([&] {
    variant = platform::look_up_entry(dir, "TILES012.ART");
    exact = platform::look_up_entry(dir, "tiles012.art");
  });

  EXPECT_EQ(variant.error, EMFILE);
  EXPECT_EQ(variant.name, std::nullopt);
  // The exact spelling needs no listing.
  EXPECT_EQ(exact.error, 0);
  EXPECT_EQ(exact.name, "tiles012.art");
}

TEST_F(NameCaseTest, ResolvingTellsOfADirectoryThatCouldNotBeListed) {
  touch("tiles012.000");
  std::string base = dir_.string();
  int unseen = -1, exact_error = -1;
  std::string variant, exact;
  with_no_descriptor_left([&] {
    variant = platform::resolve_path(base + "/TILES012.000", &unseen);
    exact = platform::resolve_path(base + "/tiles012.000", &exact_error);
  });

  EXPECT_EQ(variant, base + "/TILES012.000");
  EXPECT_EQ(unseen, EMFILE);
  EXPECT_EQ(exact, base + "/tiles012.000");
  EXPECT_EQ(exact_error, 0);
  int none_error = -1;
  platform::resolve_path(base + "/TILES012.001", &none_error);
  EXPECT_EQ(none_error, 0);  // listed, and no variant there
}

TEST_F(NameCaseTest, ResolvesComponentByComponent) {
  fs::create_directory(dir_ / "Duke3D");
  touch("Duke3D/DUKE3D.GRP");
  std::string base = dir_.string();
  EXPECT_EQ(platform::resolve_path(base + "/duke3d/duke3d.grp"), base + "/Duke3D/DUKE3D.GRP");
  // Missing file in an existing directory keeps the spelling given.
  EXPECT_EQ(platform::resolve_path(base + "/DUKE3D/tiles012.dff"), base + "/Duke3D/tiles012.dff");
  // Nothing after a missing component is looked up.
  EXPECT_EQ(platform::resolve_path(base + "/none/DUKE3D.GRP"), base + "/none/DUKE3D.GRP");
  EXPECT_EQ(platform::resolve_path(base + "/duke3d/"), base + "/Duke3D/");
}

TEST_F(NameCaseTest, RelativeNamesUseTheCurrentDirectory) {
  touch("DUKE3D.GRP");
  fs::path old = fs::current_path();
  fs::current_path(dir_);
  EXPECT_EQ(platform::resolve_path("duke3d.grp"), "DUKE3D.GRP");
  EXPECT_EQ(platform::resolve_path("./duke3d.grp"), "./DUKE3D.GRP");
  fs::current_path(old);
}

}  // namespace
