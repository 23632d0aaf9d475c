/*
 * Checks that the wrappers shorten names at the limit and pass other values on whole. The file
 * system wrapper is tried over files in memory, where a long name and its cut form must reach one
 * file, and over a recorder that tells which calls were not forwarded as expected. The search and
 * program wrappers run over small fakes that keep their arguments for the test to compare.
 */
#include "installer/name_limit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/forwarding_contract.h"
#include "testing/memory_file_system.h"

namespace {

using installer::cut_name;
using installer::NameLimitFileSystem;
using installer::NameLimitPrograms;
using installer::NameLimitSearch;
using test_support::MemoryFileSystem;

constexpr size_t kLimit = 79;

// Lengths 78, 79 and 80 lie around the limit, and only the last loses a character. The largest
// size_t as the limit exceeds the length of 300, so nothing is cut.
TEST(CutName, KeepsWhatFitsAndCutsTheRest) {
  struct Case {
    std::string name;
    size_t limit;
    std::string cut;
  } cases[] = {
      {"", kLimit, ""},
      {std::string(78, 'a'), kLimit, std::string(78, 'a')},
      {std::string(79, 'a'), kLimit, std::string(79, 'a')},
      {std::string(80, 'a'), kLimit, std::string(79, 'a')},
      {std::string(79, 'a') + "\\GAME.CON", kLimit, std::string(79, 'a')},
      {std::string(300, 'a'), static_cast<size_t>(-1), std::string(300, 'a')},
  };
  for (const Case& c : cases) EXPECT_EQ(cut_name(c.name, c.limit), c.cut) << c.name.size();
}

// Every call of the file system reaches the files under the cut name: a
// long name and its first 79 characters are one file.
TEST(NameLimitFileSystem, EveryCallTakesTheCutName) {
  MemoryFileSystem memory;
  NameLimitFileSystem files(memory, kLimit);
  // Exactly 79 characters: the name itself passes uncut, while anything appended to it falls away.
  const std::string dir(kLimit, 'D');
  memory.make_directory(dir);
  // Both names have 83 characters; the cut drops the extension and leaves 79 equal letters, the
  // key looked up in `memory` below.
  const std::string long_a = std::string(kLimit, 'A') + ".TXT";
  const std::string long_b = std::string(kLimit, 'B') + ".TXT";

  platform::FilePtr file;
  ASSERT_TRUE(files.create(long_a, 0644, file).ok());
  ASSERT_TRUE(file->write("x", 1).ok());
  file.reset();
  EXPECT_EQ(memory.contents().count(std::string(kLimit, 'A')), 1u);
  EXPECT_TRUE(files.exists(long_a));
  platform::FileInfo info;
  EXPECT_TRUE(files.stat(long_a, info).ok());
  EXPECT_TRUE(files.open_read(long_a, file).ok());
  EXPECT_TRUE(files.open_update(long_a, file).ok());
  file.reset();
  // The file created above already holds the cut name, so making it anew must fail.
  EXPECT_EQ(files.create_new(long_a, 0644, file).code(), platform::Code::kExists);
  EXPECT_TRUE(files.stat_entry(long_a, info).ok());
  EXPECT_TRUE(files.rename(long_a, long_b).ok());
  EXPECT_EQ(memory.contents().count(std::string(kLimit, 'B')), 1u);
  // The rename above moved the file away from the A name, so this target is free.
  EXPECT_TRUE(files.rename_new(long_b, long_a).ok());
  // The link leaves both names in place, so `memory` is empty only after two removes.
  EXPECT_EQ(files.link_new(long_a, long_b).code(), platform::Code::kOk);
  EXPECT_EQ(memory.contents().count(std::string(kLimit, 'B')), 1u);
  EXPECT_TRUE(files.remove(long_b).ok());
  EXPECT_TRUE(files.remove(long_a).ok());
  EXPECT_TRUE(memory.contents().empty());

  // The temporary goes beside the cut name: here the cut takes the last
  // component off, so it lands in the top directory, not in `dir`.
  std::string temporary;
  ASSERT_TRUE(files.create_temporary(dir + "/" + std::string(20, 'T'), 0644, file, temporary).ok());
  file.reset();
  EXPECT_EQ(temporary.find('/'), std::string::npos) << temporary;
  EXPECT_TRUE(files.remove(temporary).ok());
  platform::LockPtr lock;
  // Cut to 79 characters, this is `dir` itself; the test makes no SUB, neither here nor for the
  // listing below.
  EXPECT_TRUE(files.lock_directory(dir + "/SUB", lock).ok());

  memory.put(dir + "/INNER.TXT", {});
  std::vector<std::string> names;
  ASSERT_TRUE(files.list(dir + "/SUB", names).ok());
  EXPECT_EQ(names, std::vector<std::string>{"INNER.TXT"});
}

// Every call of FileSystem takes the cut names and only them, those that
// the calls above do not show (replace_saved, hold_directory) too.
TEST(NameLimitFileSystem, PassesEveryCallOnWithItsNamesCut) {
  // The limit of 6 also cuts names that would fit within 79; the expected names follow the same
  // limit through cut_name.
  for (size_t limit : {kLimit, size_t{6}}) {
    SCOPED_TRACE(limit);
    test_support::RecordingFileSystem inner;
    NameLimitFileSystem files(inner, limit);
    EXPECT_EQ(test_support::calls_not_forwarded(files, inner,
                                                [&](const std::string& name) { return cut_name(name, limit); }),
              std::vector<std::string>());
  }
}

class RecordingSearch : public platform::DirectorySearch {
 public:
  platform::Status find_first(const std::string& pattern, uint8_t, platform::FindData&) override {
    patterns.push_back(pattern);
    return platform::Status();
  }
  platform::Status find_next(platform::FindData&) override { return platform::Status(); }
  std::vector<std::string> patterns;
};

class RecordingPrograms : public platform::Programs {
 public:
  platform::Status run(const std::string& program, const std::string& command_tail, int& exit_status) override {
    exit_status = 0;
    calls.push_back(program + "|" + command_tail);
    return platform::Status();
  }
  // Longer than the limit of 79, so a cut would show in the size.
  std::string path_variable() override { return std::string(200, 'P'); }
  std::string program_directory() override { return std::string(200, 'D'); }
  std::vector<std::string> calls;
};

// The search pattern and the program's name are names; the command tail and
// PATH's value are not, and keep their length.
TEST(NameLimit, SearchAndProgramsCutOnlyNames) {
  RecordingSearch inner_search;
  NameLimitSearch search(inner_search, kLimit);
  platform::FindData data;
  search.find_first(std::string(100, 'S'), platform::kAnyEntry, data);
  EXPECT_EQ(inner_search.patterns, std::vector<std::string>{std::string(kLimit, 'S')});

  RecordingPrograms inner_programs;
  NameLimitPrograms programs(inner_programs, kLimit);
  int status = -1;
  // The program's 100 characters become 79; the tail of 120 is over the name limit too, so it
  // would come out shorter if it were cut as a name.
  programs.run(std::string(100, 'C'), std::string(120, 'T'), status);
  EXPECT_EQ(inner_programs.calls, std::vector<std::string>{std::string(kLimit, 'C') + "|" + std::string(120, 'T')});
  EXPECT_EQ(programs.path_variable().size(), 200u);
  EXPECT_EQ(programs.program_directory().size(), 200u);
}

}  // namespace
