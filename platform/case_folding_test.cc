#include "platform/case_folding.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "platform/posix_file_system.h"
#include "platform/text.h"
#include "testing/faulty_host.h"
#include "testing/memory_file_system.h"
#include "testing/temp_dir.h"

namespace {

using platform::Code;
using platform::FilePtr;
using platform::FileSystem;
using platform::Op;
using platform::Status;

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

// Runs `body` with no file descriptor left to open, so that no directory can
// be listed (which holds for root as well).
void with_no_descriptor_left(const std::function<void()>& body) {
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

// Every listing through the plan fails as a process out of descriptors
// would see it.
void fail_every_listing(test_support::FaultPlan& plan) {
  for (int nth = 1; nth <= 64; ++nth) plan.fail(Op::kList, nth, Code::kTooManyOpenFiles, EMFILE);
}

// The same files on either file system: each file holds its own name, so
// that what was opened tells which spelling was taken.
class Tree {
 public:
  virtual ~Tree() = default;
  virtual void touch(const std::string& name) = 0;
  virtual void make_directory(const std::string& name) = 0;
  virtual FileSystem& files() = 0;
  // Runs `body` over the tree where no directory can be listed.
  virtual void unlistable(const std::function<void(FileSystem&)>& body) = 0;
};

class PosixTree : public Tree {
 public:
  void touch(const std::string& name) override { std::ofstream(temp_ / name) << name; }
  void make_directory(const std::string& name) override { std::filesystem::create_directory(temp_ / name); }
  FileSystem& files() override { return files_; }
  void unlistable(const std::function<void(FileSystem&)>& body) override {
    with_no_descriptor_left([&] { body(files_); });
  }

 private:
  test_support::TempDir temp_;
  platform::PosixFileSystem files_{temp_.path()};
};

class MemoryTree : public Tree {
 public:
  void touch(const std::string& name) override { files_.put(name, {name.begin(), name.end()}); }
  void make_directory(const std::string& name) override { files_.make_directory(name); }
  FileSystem& files() override { return files_; }
  void unlistable(const std::function<void(FileSystem&)>& body) override {
    test_support::FaultPlan plan;
    fail_every_listing(plan);
    test_support::FaultyFileSystem faulty(files_, plan);
    body(faulty);
  }

 private:
  test_support::MemoryFileSystem files_;
};

enum class Backend { kPosix, kMemory };

std::string backend_name(const ::testing::TestParamInfo<Backend>& info) {
  return info.param == Backend::kPosix ? "Posix" : "Memory";
}

std::string contents(FileSystem& files, const std::string& name) {
  FilePtr file;
  if (!files.open_read(name, file).ok()) return "(cannot open " + name + ")";
  std::string text(256, '\0');
  size_t done = 0;
  if (!file->read(text.data(), text.size(), done).ok()) return "(cannot read " + name + ")";
  text.resize(done);
  return text;
}

void write_all(FilePtr& file, const std::string& text) { ASSERT_TRUE(file->write(text.data(), text.size()).ok()); }

class CaseFoldingTest : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    if (GetParam() == Backend::kPosix) {
      tree_ = std::make_unique<PosixTree>();
    } else {
      tree_ = std::make_unique<MemoryTree>();
    }
    tree_->touch("tiles012.art");
    tree_->touch("TILES012.ART");
    tree_->touch("tiles012.000");
    tree_->touch("DUKE3D.GRP");
    tree_->make_directory("Duke3D");
    tree_->touch("Duke3D/DUKE3D.GRP");
  }
  FileSystem& files() { return tree_->files(); }

  std::unique_ptr<Tree> tree_;
};

INSTANTIATE_TEST_SUITE_P(Backends, CaseFoldingTest, ::testing::Values(Backend::kPosix, Backend::kMemory),
                         backend_name);

TEST_P(CaseFoldingTest, LooksUpTheEntryThatANameMeans) {
  struct Case {
    const char* dir;
    const char* name;
    bool unlistable;
    std::optional<std::string> found;
    Code listing;  // kTooManyOpenFiles: the listing failed, as without descriptors
  };
  const Case cases[] = {
      // The exact spelling wins over case variants.
      {"", "TILES012.ART", false, "TILES012.ART", Code::kOk},
      {"", "tiles012.art", false, "tiles012.art", Code::kOk},
      // Neither spelled so: the first variant in byte order.
      {"", "Tiles012.Art", false, "TILES012.ART", Code::kOk},
      {"", "TILES013.ART", false, std::nullopt, Code::kOk},
      {"Duke3D", "duke3d.grp", false, "DUKE3D.GRP", Code::kOk},
      {"Duke3D/", "duke3d.grp", false, "DUKE3D.GRP", Code::kOk},
      {"", "", false, std::nullopt, Code::kOk},
      // No directory, or a file in its place, holds no entry, and says so.
      {"none", "TILES012.ART", false, std::nullopt, Code::kOk},
      {"tiles012.000", "x", false, std::nullopt, Code::kOk},
      // A directory that cannot be listed leaves open whether a case variant
      // exists; the exact spelling needs no listing.
      {"", "TILES012.000", true, std::nullopt, Code::kTooManyOpenFiles},
      {"", "tiles012.000", true, "tiles012.000", Code::kOk},
  };
  for (const Case& c : cases) {
    platform::EntryLookup found;
    if (c.unlistable) {
      tree_->unlistable([&](FileSystem& unlistable) { found = platform::look_up_entry(unlistable, c.dir, c.name); });
    } else {
      found = platform::look_up_entry(files(), c.dir, c.name);
    }
    SCOPED_TRACE(std::string(c.dir) + " | " + c.name);
    EXPECT_EQ(found.name, c.found);
    EXPECT_EQ(found.listing.code(), c.listing);
    if (c.listing != Code::kOk) {
      EXPECT_EQ(found.listing.host_code(), EMFILE);
    }
  }
}

TEST_P(CaseFoldingTest, ResolvesComponentByComponent) {
  struct Case {
    const char* path;
    bool unlistable;
    const char* resolved;
    Code listing;
  };
  const Case cases[] = {
      {"duke3d/duke3d.grp", false, "Duke3D/DUKE3D.GRP", Code::kOk},
      // A missing file in an existing directory keeps the spelling given.
      {"DUKE3D/tiles012.dff", false, "Duke3D/tiles012.dff", Code::kOk},
      // Nothing after a missing component is looked up.
      {"none/DUKE3D.GRP", false, "none/DUKE3D.GRP", Code::kOk},
      {"duke3d/", false, "Duke3D/", Code::kOk},
      {"duke3d.grp", false, "DUKE3D.GRP", Code::kOk},
      {"./duke3d.grp", false, "./DUKE3D.GRP", Code::kOk},
      {"./duke3d/./duke3d.grp", false, "./Duke3D/./DUKE3D.GRP", Code::kOk},
      {"TILES012.001", false, "TILES012.001", Code::kOk},  // listed, and no variant there
      // A directory that could not be listed is told of.
      {"TILES012.000", true, "TILES012.000", Code::kTooManyOpenFiles},
      {"tiles012.000", true, "tiles012.000", Code::kOk},
  };
  for (const Case& c : cases) {
    Status listing = Status::failure(Op::kList, Code::kFailure, "not set");
    std::string resolved;
    if (c.unlistable) {
      tree_->unlistable([&](FileSystem& unlistable) { resolved = platform::resolve_path(unlistable, c.path, &listing); });
    } else {
      resolved = platform::resolve_path(files(), c.path, &listing);
    }
    SCOPED_TRACE(c.path);
    EXPECT_EQ(resolved, c.resolved);
    EXPECT_EQ(listing.code(), c.listing);
    if (c.listing != Code::kOk) {
      EXPECT_EQ(listing.host_code(), EMFILE);
    }
  }
}

TEST_P(CaseFoldingTest, OpensUnderTheSpellingOfTheExistingEntry) {
  platform::CaseFoldingFileSystem folded(files());
  EXPECT_EQ(contents(folded, "Tiles012.Art"), "TILES012.ART");
  EXPECT_EQ(contents(folded, "tiles012.art"), "tiles012.art");
  EXPECT_EQ(contents(folded, "duke3d/duke3d.grp"), "Duke3D/DUKE3D.GRP");
  EXPECT_TRUE(folded.exists("DUKE3D/Duke3d.Grp"));
  EXPECT_FALSE(folded.exists("DUKE3D/TILES012.ART"));
  EXPECT_EQ(folded.resolve("duke3d/new.art"), "Duke3D/new.art");

  FilePtr file;
  ASSERT_TRUE(folded.open_update("TILES012.000", file).ok());
  write_all(file, "updated");
  file.reset();
  EXPECT_EQ(contents(files(), "tiles012.000"), "updated2.000");  // not emptied

  std::vector<std::string> names;
  ASSERT_TRUE(folded.list("DUKE3D", names).ok());
  EXPECT_EQ(names, std::vector<std::string>{"DUKE3D.GRP"});
}

TEST_P(CaseFoldingTest, CreatesAndRenamesOverTheExistingVariant) {
  platform::CaseFoldingFileSystem folded(files());
  FilePtr file;
  ASSERT_TRUE(folded.create("duke3d/Duke3D.grp", 0644, file).ok());
  write_all(file, "replaced");
  file.reset();
  EXPECT_EQ(contents(files(), "Duke3D/DUKE3D.GRP"), "replaced");
  // A case variant counts as the name taken.
  EXPECT_EQ(folded.create_new("TILES012.000", 0644, file).code(), Code::kExists);

  ASSERT_TRUE(files().create_new("new.tmp", 0644, file).ok());
  write_all(file, "fresh");
  file.reset();
  ASSERT_TRUE(folded.rename("NEW.TMP", "duke3d/duke3d.GRP").ok());
  EXPECT_EQ(contents(files(), "Duke3D/DUKE3D.GRP"), "fresh");
  EXPECT_FALSE(files().exists("new.tmp"));
  std::vector<std::string> names;
  ASSERT_TRUE(files().list("Duke3D", names).ok());
  EXPECT_EQ(names, std::vector<std::string>{"DUKE3D.GRP"});
  EXPECT_FALSE(files().exists("duke3d"));  // no second directory beside the first
}

// Where no listing can tell whether a case variant is there, no file is made
// beside it; what exists as spelled is used as ever.
TEST_P(CaseFoldingTest, MakesNoFileWhereAVariantMayBeUnseen) {
  test_support::FaultPlan plan;
  fail_every_listing(plan);
  test_support::FaultyFileSystem unlistable(files(), plan);
  platform::CaseFoldingFileSystem folded(unlistable);
  FilePtr file;

  struct Refusal {
    Op op;
    const char* name;
  };
  const Refusal refusals[] = {{Op::kCreate, "TILES012.000"}, {Op::kCreateNew, "TILES012.000"}, {Op::kCreateNew, "new.art"}};
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.name);
    Status s = r.op == Op::kCreate ? folded.create(r.name, 0644, file) : folded.create_new(r.name, 0644, file);
    EXPECT_EQ(s.op(), r.op);
    EXPECT_EQ(s.code(), Code::kTooManyOpenFiles);
    EXPECT_EQ(s.host_code(), EMFILE);
    EXPECT_EQ(s.name(), r.name);
    EXPECT_FALSE(file);
    EXPECT_FALSE(files().exists(r.name));
  }
  Status renamed = folded.rename("tiles012.000", "Tiles012.Art");
  EXPECT_EQ(renamed.op(), Op::kRename);
  EXPECT_EQ(renamed.code(), Code::kTooManyOpenFiles);
  EXPECT_TRUE(files().exists("tiles012.000"));

  EXPECT_EQ(contents(folded, "tiles012.000"), "tiles012.000");
  EXPECT_TRUE(folded.open_read("TILES012.000", file).is_missing());  // the variant stays unseen
  ASSERT_TRUE(folded.create("tiles012.000", 0644, file).ok());
  write_all(file, "again");
  file.reset();
  EXPECT_EQ(contents(files(), "tiles012.000"), "again");
  ASSERT_TRUE(folded.rename("tiles012.000", "TILES012.ART").ok());
  EXPECT_EQ(contents(files(), "TILES012.ART"), "again");
}

// Each directory is listed once, and what the file system itself makes,
// renames and removes is found (or gone) at once, under every spelling.
TEST_P(CaseFoldingTest, KeepsItsListingsCurrentWithItsOwnChanges) {
  test_support::FaultPlan plan;
  test_support::FaultyFileSystem counted(files(), plan);
  platform::CaseFoldingFileSystem folded(counted);
  FilePtr file;

  EXPECT_EQ(contents(folded, "Tiles012.Art"), "TILES012.ART");
  EXPECT_FALSE(folded.exists("new.art"));
  EXPECT_FALSE(folded.exists("NEW.ART"));
  EXPECT_EQ(plan.calls(Op::kList), 1);

  ASSERT_TRUE(folded.create_new("New.Art", 0644, file).ok());
  write_all(file, "new");
  file.reset();
  EXPECT_EQ(contents(folded, "NEW.ART"), "new");
  ASSERT_TRUE(folded.create("new.art", 0644, file).ok());
  write_all(file, "again");
  file.reset();
  EXPECT_EQ(contents(files(), "New.Art"), "again");
  EXPECT_FALSE(files().exists("new.art"));

  ASSERT_TRUE(folded.rename("NEW.ART", "Moved.Art").ok());
  EXPECT_FALSE(folded.exists("new.art"));
  EXPECT_EQ(contents(folded, "MOVED.ART"), "again");
  // Onto a variant of an existing name: that entry is replaced, under its
  // spelling, and no longer stands beside the one moved away.
  ASSERT_TRUE(folded.rename("moved.art", "Tiles012.000").ok());
  EXPECT_EQ(contents(folded, "TILES012.000"), "again");
  EXPECT_FALSE(folded.exists("MOVED.ART"));
  EXPECT_FALSE(files().exists("Tiles012.000"));

  ASSERT_TRUE(folded.remove("TILES012.000").ok());
  EXPECT_FALSE(folded.exists("tiles012.000"));
  // With every variant gone, a new file takes the spelling it is given.
  ASSERT_TRUE(folded.create_new("Tiles012.000", 0644, file).ok());
  file.reset();
  EXPECT_TRUE(files().exists("Tiles012.000"));
  EXPECT_FALSE(files().exists("tiles012.000"));

  // The subdirectory has a listing of its own, taken once too.
  EXPECT_EQ(contents(folded, "duke3d/duke3d.grp"), "Duke3D/DUKE3D.GRP");
  ASSERT_TRUE(folded.create_new("duke3d/Group.New", 0644, file).ok());
  file.reset();
  EXPECT_TRUE(folded.exists("DUKE3D/GROUP.NEW"));
  EXPECT_TRUE(files().exists("Duke3D/Group.New"));
  EXPECT_FALSE(folded.exists("duke3d/none"));
  EXPECT_EQ(plan.calls(Op::kList), 2);
  EXPECT_EQ(folded.create_new("duke3d/gROUP.nEW", 0644, file).code(), Code::kExists);

  // On the host a rename between two names of one file does nothing: the
  // name renamed away is still there, and a new spelling of it meets it.
  if (GetParam() == Backend::kPosix) {
    ASSERT_TRUE(folded.link_new("DUKE3D.GRP", "Group.Lnk").ok());
    ASSERT_TRUE(folded.rename("group.lnk", "duke3d.grp").ok());
    EXPECT_TRUE(files().exists("Group.Lnk"));
    EXPECT_EQ(folded.create_new("GROUP.LNK", 0644, file).code(), Code::kExists);
    EXPECT_FALSE(files().exists("GROUP.LNK"));
  }
}

// Entries made are kept beside the listing, entries removed are taken out
// of it: lookups find the same after many changes as after a few, with one
// listing all along.
TEST_P(CaseFoldingTest, ManyChangesAreFoundAsAFewAre) {
  test_support::FaultPlan plan;
  test_support::FaultyFileSystem counted(files(), plan);
  platform::CaseFoldingFileSystem folded(counted);
  EXPECT_TRUE(folded.exists("tiles012.ART"));
  FilePtr file;
  // Names of the first listing, removed before the changes below; one of
  // them sorts behind a variant that stays.
  ASSERT_TRUE(folded.remove("TILES012.000").ok());
  ASSERT_TRUE(folded.remove("tiles012.art").ok());
  ASSERT_TRUE(folded.rename("duke3d.grp", "Group.Old").ok());
  const int kFiles = 300;
  auto name = [](int i) { return "Level" + std::to_string(i) + ".Map"; };
  for (int i = 0; i < kFiles; ++i) {
    ASSERT_TRUE(folded.create_new(name(i), 0644, file).ok()) << i;
    file.reset();
    if (i % 3 == 0) {
      ASSERT_TRUE(folded.remove(platform::to_lower(name(i))).ok()) << i;
    } else if (i % 5 == 1) {
      ASSERT_TRUE(folded.rename(name(i), "RENAMED" + std::to_string(i)).ok()) << i;
    }
  }
  for (int i = 0; i < kFiles; ++i) {
    SCOPED_TRACE(i);
    const bool removed = i % 3 == 0;
    const bool renamed = !removed && i % 5 == 1;
    EXPECT_EQ(folded.exists("LEVEL" + std::to_string(i) + ".MAP"), !removed && !renamed);
    EXPECT_EQ(files().exists(name(i)), !removed && !renamed);
    EXPECT_EQ(folded.exists("renamed" + std::to_string(i)), renamed);
    // A file made again where one was removed takes the spelling it is given.
    if (removed) {
      ASSERT_TRUE(folded.create_new("level" + std::to_string(i) + ".map", 0644, file).ok());
      file.reset();
      EXPECT_TRUE(files().exists("level" + std::to_string(i) + ".map"));
    }
  }
  EXPECT_EQ(contents(folded, "Tiles012.Art"), "TILES012.ART");
  // Nor does a name of the first listing stay once it is gone: new files
  // take the spellings they are given.
  ASSERT_TRUE(folded.create_new("Tiles012.000", 0644, file).ok());
  file.reset();
  ASSERT_TRUE(folded.rename("GROUP.OLD", "Duke3D.Grp").ok());
  std::vector<std::string> names;
  ASSERT_TRUE(files().list("", names).ok());
  for (const char* stale : {"tiles012.000", "tiles012.art", "DUKE3D.GRP", "Group.Old"}) {
    EXPECT_EQ(std::count(names.begin(), names.end(), stale), 0) << stale;
  }
  for (const char* made : {"Tiles012.000", "Duke3D.Grp"}) {
    EXPECT_EQ(std::count(names.begin(), names.end(), made), 1) << made;
  }
  EXPECT_EQ(plan.calls(Op::kList), 1);
}

// A directory spelled two ways has two listings: a change under one
// spelling is found under the other as well.
TEST_P(CaseFoldingTest, AChangeReachesEveryListingOfItsDirectory) {
  platform::CaseFoldingFileSystem folded(files());
  EXPECT_FALSE(folded.exists("./new.art"));
  EXPECT_FALSE(folded.exists("new.art"));
  EXPECT_FALSE(folded.exists("Duke3D/new.art"));
  FilePtr file;
  ASSERT_TRUE(folded.create_new("NEW.ART", 0644, file).ok());
  file.reset();
  EXPECT_TRUE(folded.exists("./new.art"));
  EXPECT_TRUE(folded.exists("new.art"));
  ASSERT_TRUE(folded.rename("./new.art", "duke3d/Moved.Art").ok());
  EXPECT_FALSE(folded.exists("new.art"));
  EXPECT_FALSE(folded.exists("./NEW.ART"));
  EXPECT_TRUE(folded.exists("./duke3d/moved.art"));
  EXPECT_TRUE(folded.exists("Duke3D/MOVED.ART"));
  EXPECT_TRUE(files().exists("Duke3D/Moved.Art"));
  // The name moved away is gone from the listing under the other spelling
  // too: a new file there takes the spelling it is given.
  ASSERT_TRUE(folded.create_new("New.Art", 0644, file).ok());
  file.reset();
  EXPECT_TRUE(files().exists("New.Art"));
  EXPECT_FALSE(files().exists("NEW.ART"));
}

// A directory renamed away takes its listing with it: a directory that
// another program then makes under the old name is listed afresh.
TEST_P(CaseFoldingTest, ADirectoryRenamedAwayTakesItsListingWithIt) {
  platform::CaseFoldingFileSystem folded(files());
  EXPECT_EQ(contents(folded, "duke3d/duke3d.grp"), "Duke3D/DUKE3D.GRP");
  // A change beside it first, which tells the two listings apart.
  FilePtr file;
  ASSERT_TRUE(folded.create_new("New.Art", 0644, file).ok());
  file.reset();
  ASSERT_TRUE(folded.rename("DUKE3D", "Old").ok());
  tree_->make_directory("Duke3D");
  tree_->touch("Duke3D/Other.Grp");
  EXPECT_EQ(folded.create_new("Duke3D/OTHER.GRP", 0644, file).code(), Code::kExists);
  EXPECT_FALSE(files().exists("Duke3D/OTHER.GRP"));
}

// A listing that failed stands for nothing: the next lookup lists again,
// and a create is refused for as long as the listing fails.
TEST_P(CaseFoldingTest, AFailedListingIsNotKept) {
  test_support::FaultPlan plan;
  plan.fail(Op::kList, 1, Code::kTooManyOpenFiles, EMFILE);
  test_support::FaultyFileSystem faulty(files(), plan);
  platform::CaseFoldingFileSystem folded(faulty);
  FilePtr file;
  EXPECT_EQ(folded.create_new("new.art", 0644, file).code(), Code::kTooManyOpenFiles);
  EXPECT_FALSE(file);
  EXPECT_EQ(contents(folded, "Tiles012.000"), "tiles012.000");
  EXPECT_FALSE(folded.exists("NEW.ART"));
  EXPECT_EQ(plan.calls(Op::kList), 2);
}

// The current directory and absolute names, as the programs use them.
TEST(CaseFoldingOnTheHost, RelativeNamesUseTheCurrentDirectory) {
  test_support::TempDir temp;
  std::ofstream(temp / "DUKE3D.GRP") << "x";
  std::filesystem::create_directory(temp / "Duke3D");
  std::ofstream(temp / "Duke3D/DUKE3D.GRP") << "x";
  platform::PosixFileSystem files;
  std::filesystem::path old = std::filesystem::current_path();
  std::filesystem::current_path(temp.path());
  std::string relative = platform::resolve_path(files, "duke3d.grp");
  std::string dotted = platform::resolve_path(files, "./duke3d.grp");
  std::filesystem::current_path(old);
  EXPECT_EQ(relative, "DUKE3D.GRP");
  EXPECT_EQ(dotted, "./DUKE3D.GRP");

  const std::string& base = temp.path();
  EXPECT_EQ(platform::resolve_path(files, base + "/duke3d/duke3d.grp"), base + "/Duke3D/DUKE3D.GRP");
  EXPECT_EQ(platform::resolve_path(files, base + "/none/DUKE3D.GRP"), base + "/none/DUKE3D.GRP");
}

}  // namespace
