/*
 * Runs a small file-replacing job and single calls through the fault wrappers, over an in-memory
 * file system, and checks which call failed, with what status, and what was left behind. A test
 * arms a plan, makes the calls, then compares the returned status with what the plan says fired.
 * Plan and wrapper share their counts by reference, so calls keep adding up through a test; the
 * loops that need to count from 1 again build a new plan and wrapper each round.
 */
#include "testing/faulty_host.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/directory_search.h"
#include "testing/memory_file_system.h"

namespace {

using platform::Code;
using platform::FilePtr;
using platform::FileSystem;
using platform::Op;
using platform::Status;
using test_support::FaultPlan;
using test_support::FaultyFileSystem;
using test_support::MemoryFileSystem;

// What a program does to replace a file: a small run whose every call the
// plan can fail.
Status replace_job(FileSystem& files) {
  // Both files are owned here, so an early return releases whichever are open; the sweep counts on
  // that when it expects no open files.
  FilePtr in, out;
  if (Status s = files.open_read("src", in); !s.ok()) return s;
  char buffer[16];
  size_t done = 0;
  // One read is enough because the tests' src holds 4 bytes; a source over 16 would be copied only
  // in part.
  if (Status s = in->read(buffer, sizeof buffer, done); !s.ok()) return s;
  if (Status s = files.create_new("tmp", 0644, out); !s.ok()) return s;
  if (Status s = out->write(buffer, done); !s.ok()) return s;
  if (Status s = out->close(); !s.ok()) return s;
  if (Status s = in->close(); !s.ok()) return s;
  return files.rename("tmp", "dst");
}

// The calls of replace_job when nothing fails; reads, writes and closes on the opened files count
// as well. The sweep takes its length and expected ops from here, so this must change with the
// job.
const std::vector<Op> kJobCalls = {Op::kOpenRead, Op::kRead,  Op::kCreateNew, Op::kWrite,
                                   Op::kClose,    Op::kClose, Op::kRename};
// Parallel to kJobCalls. The sixth is src because the output is closed before the input, and a
// rename goes by its source name.
const std::vector<std::string> kJobNames = {"src", "src", "tmp", "tmp", "tmp", "src", "tmp"};

class FaultyHostTest : public ::testing::Test {
 protected:
  void SetUp() override { memory_.put("src", {'d', 'a', 't', 'a'}); }
  std::string contents(const std::string& name) {
    auto bytes = memory_.contents()[name];
    return std::string(bytes.begin(), bytes.end());
  }

  MemoryFileSystem memory_;
  FaultPlan plan_;
  // Refers to the two members above, so it must be declared after them.
  FaultyFileSystem faulty_{memory_, plan_};
};

TEST_F(FaultyHostTest, LogsEveryCallInOrder) {
  ASSERT_TRUE(replace_job(faulty_).ok());
  EXPECT_EQ(plan_.log(), kJobCalls);
  EXPECT_EQ(plan_.calls(Op::kClose), 2);
  EXPECT_EQ(plan_.calls(Op::kRemove), 0);
  EXPECT_EQ(plan_.counted_calls(), 7);  // no set of ops given: every call counts
  EXPECT_FALSE(plan_.fired());
  EXPECT_EQ(contents("dst"), "data");
}

TEST_F(FaultyHostTest, FailsExactlyTheNthCallOfAnOp) {
  plan_.fail(Op::kOpenRead, 2, Code::kNotReady, 21);
  FilePtr file;
  EXPECT_TRUE(faulty_.open_read("src", file).ok());
  Status second = faulty_.open_read("src", file);
  EXPECT_EQ(second.code(), Code::kNotReady);
  EXPECT_EQ(second.op(), Op::kOpenRead);
  EXPECT_EQ(second.host_code(), 21);
  EXPECT_EQ(second.name(), "src");
  EXPECT_TRUE(plan_.fired());
  // The failed call used up its number: this is call 3, past the fault, and the count includes all
  // three.
  EXPECT_TRUE(faulty_.open_read("src", file).ok());
  EXPECT_EQ(plan_.calls(Op::kOpenRead), 3);

  // A failed call does nothing.
  plan_.fail(Op::kCreateNew, 1);
  EXPECT_EQ(faulty_.create_new("new", 0644, file).code(), Code::kFailure);
  EXPECT_FALSE(memory_.exists("new"));
  plan_.fail(Op::kRename, 1);
  EXPECT_FALSE(faulty_.rename("src", "moved").ok());
  EXPECT_TRUE(memory_.exists("src"));
  // A failed look finds nothing.
  plan_.fail(Op::kStat, 1);
  // exists counts as a kStat call and can only answer yes or no, so the failure shows as false;
  // the next call is the second and gets through.
  EXPECT_FALSE(faulty_.exists("src"));
  EXPECT_TRUE(faulty_.exists("src"));
}

TEST_F(FaultyHostTest, ASweepFailsEachCallInTurn) {
  for (size_t k = 1; k <= kJobCalls.size(); ++k) {
    SCOPED_TRACE(k);
    // A round that fails at the write or later leaves tmp behind, which the next round's
    // create_new would run into.
    MemoryFileSystem memory;
    memory.put("src", {'d', 'a', 't', 'a'});
    FaultPlan plan;
    plan.fail_counted({}, static_cast<int>(k), Code::kNotReady);
    FaultyFileSystem faulty(memory, plan);
    Status s = replace_job(faulty);
    EXPECT_EQ(s.code(), Code::kNotReady);
    EXPECT_EQ(s.op(), kJobCalls[k - 1]);
    EXPECT_TRUE(plan.fired());
    EXPECT_EQ(plan.fired_op(), kJobCalls[k - 1]);
    EXPECT_EQ(plan.fired_name(), kJobNames[k - 1]);
    // The job stops at its first failure, and the failed call itself is logged: with k = 4 the log
    // ends at the write.
    EXPECT_EQ(plan.log().size(), k);
    EXPECT_FALSE(memory.exists("dst"));
    EXPECT_EQ(memory.open_files(), 0u);  // a failed close releases the file too
  }
}

TEST_F(FaultyHostTest, ASweepCountsOnlyTheOpsItIsGiven) {
  // With nth 0 nothing fails; of the job's seven calls only the write and the rename are counted.
  plan_.fail_counted({Op::kWrite, Op::kRename}, 0);
  ASSERT_TRUE(replace_job(faulty_).ok());
  EXPECT_EQ(plan_.counted_calls(), 2);
  EXPECT_FALSE(plan_.fired());

  memory_.remove("dst");
  memory_.put("src", {'d', 'a', 't', 'a'});
  FaultPlan plan;
  // The second counted call is the rename, though it is the seventh call overall.
  plan.fail_counted({Op::kWrite, Op::kRename}, 2, Code::kAccessDenied);
  FaultyFileSystem faulty(memory_, plan);
  Status s = replace_job(faulty);
  EXPECT_EQ(s.op(), Op::kRename);
  EXPECT_EQ(s.code(), Code::kAccessDenied);
  EXPECT_TRUE(memory_.exists("tmp"));
}

TEST_F(FaultyHostTest, AShortWriteWritesHalfThenReportsAFullDisk) {
  struct Case {
    std::string second;  // what the short write was asked to write
    std::string kept;
  };
  // Half is rounded down: 10 bytes keep 5, 3 keep 1, and 1 would keep 0 but is raised to 1, so
  // that write is complete and fails all the same.
  const Case cases[] = {{"abcdefghij", "abcde"}, {"abc", "a"}, {"x", "x"}};  // at least one byte
  for (const Case& c : cases) {
    SCOPED_TRACE(c.second);
    FaultPlan plan;
    plan.short_write(2);
    FaultyFileSystem faulty(memory_, plan);
    FilePtr out;
    ASSERT_TRUE(faulty.create("out", 0644, out).ok());
    ASSERT_TRUE(out->write("0123", 4).ok());
    Status s = out->write(c.second.data(), c.second.size());
    EXPECT_EQ(s.code(), Code::kNoSpace);
    EXPECT_EQ(s.op(), Op::kWrite);
    EXPECT_EQ(plan.fired_op(), Op::kWrite);
    EXPECT_EQ(plan.fired_name(), "out");
    EXPECT_TRUE(out->write("!", 1).ok());  // only the nth
    // The last write goes on right after the kept bytes; the first case gives 0123abcde!
    EXPECT_EQ(contents("out"), "0123" + c.kept + "!");
  }
}

TEST_F(FaultyHostTest, AFullDiskTakesNothingFromTheNthWriteOn) {
  plan_.disk_full_from(2);
  FilePtr out;
  ASSERT_TRUE(faulty_.create("out", 0644, out).ok());
  EXPECT_TRUE(out->write("ab", 2).ok());
  EXPECT_EQ(out->write("cd", 2).code(), Code::kNoSpace);
  EXPECT_EQ(out->write("ef", 2).code(), Code::kNoSpace);
  // The failing writes leave no byte at all, unlike a short write.
  EXPECT_EQ(contents("out"), "ab");
  EXPECT_EQ(plan_.fired_name(), "out");
}

TEST_F(FaultyHostTest, KillsTheProcessBeforeTheNthCall) {
  // The block runs in a child process, so the signal does not end the test run. Call 4 is the
  // job's write; if no kill came, exit(0) would end the child normally and fail the check.
  EXPECT_EXIT(
      {
        plan_.kill_at(4);
        (void)replace_job(faulty_);
        std::exit(0);
      },
      ::testing::KilledBySignal(SIGKILL), "");
}

// A program run that records what it was asked.
class RecordingPrograms : public platform::Programs {
 public:
  Status run(const std::string& program, const std::string& tail, int& exit_status) override {
    runs.push_back(program + " " + tail);
    exit_status = 3;
    return Status();
  }
  std::string path_variable() override { return "/bin:/usr/bin"; }
  std::string program_directory() override { return "/kit"; }
  std::vector<std::string> runs;
};

TEST_F(FaultyHostTest, SearchesAndProgramsFailByTheSamePlan) {
  // Searches the plain memory_, not the faulty files, so file calls made by the search itself stay
  // out of the plan's log.
  platform::ListingSearch search(memory_, platform::kPosixRules);
  RecordingPrograms programs;
  test_support::FaultyHost faulty(platform::Host{memory_, search, programs, platform::kPosixRules});
  faulty.plan.fail(Op::kFindFirst, 1, Code::kNotReady);
  faulty.plan.fail(Op::kFindNext, 1, Code::kNotReady);
  faulty.plan.fail(Op::kStartProgram, 1, Code::kBadFormat, 8);
  platform::Host host = faulty.host();

  platform::FindData data;
  EXPECT_EQ(host.search.find_first("*.*", 0, data).code(), Code::kNotReady);
  EXPECT_EQ(faulty.plan.fired_name(), "*.*");
  ASSERT_TRUE(host.search.find_first("*.*", 0, data).ok());
  EXPECT_EQ(data.name, "src");
  EXPECT_EQ(host.search.find_next(data).code(), Code::kNotReady);
  // The failed find_next did not move the search on; this one does, and finds no entry after src.
  EXPECT_EQ(host.search.find_next(data).code(), Code::kNoMoreFiles);

  int exit_status = 0;
  Status s = host.programs.run("TILEFIX.EXE", "/x", exit_status);
  EXPECT_EQ(s.code(), Code::kBadFormat);
  EXPECT_EQ(s.name(), "TILEFIX.EXE");
  // A program that did not start leaves -1, not the 0 passed in, which would look like success.
  EXPECT_EQ(exit_status, -1);
  EXPECT_TRUE(programs.runs.empty());
  ASSERT_TRUE(host.programs.run("TILEFIX.EXE", "/x", exit_status).ok());
  EXPECT_EQ(exit_status, 3);
  EXPECT_EQ(programs.runs, std::vector<std::string>{"TILEFIX.EXE /x"});
  EXPECT_EQ(host.programs.path_variable(), "/bin:/usr/bin");

  FilePtr file;
  ASSERT_TRUE(host.files.open_read("src", file).ok());
  // One log covers files, searches and programs, failed calls included; path_variable is passed on
  // without being counted.
  EXPECT_EQ(faulty.plan.log(), (std::vector<Op>{Op::kFindFirst, Op::kFindFirst, Op::kFindNext, Op::kFindNext,
                                                Op::kStartProgram, Op::kStartProgram, Op::kOpenRead}));
}

}  // namespace
