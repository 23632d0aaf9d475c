// Running a command: the order of attempts with a fake loader, then for real
// with command.com and a test program.
#include "installer/run_command.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "installer/posix_host.h"
#include "testing/files.h"
#include "testing/in_temp_dir.h"

namespace {

using namespace installer;
using namespace test_support;
namespace fs = std::filesystem;
using platform::Code;
using Strings = std::vector<std::string>;

// Programs that load or fail as told, and a PATH value; what was asked of them.
struct FakePrograms : platform::Programs {
  // Records the call before deciding its result, so failed attempts show in the lists too. A
  // program that `outcomes` does not name fails with kNotFound, so a case lists only what departs
  // from that.
  platform::Status run(const std::string& program, const std::string& command_tail, int& exit_status) override {
    exit_status = this->exit_status;
    programs.push_back(program);
    tails.push_back(command_tail);
    auto it = outcomes.find(program);
    Code code = it == outcomes.end() ? Code::kNotFound : it->second;
    return code == Code::kOk ? platform::Status() : platform::Status::failure(platform::Op::kStartProgram, code, program);
  }
  std::string path_variable() override {
    // Counted so that a test can check that PATH is read once for a whole walk, not once per
    // entry.
    ++reads;
    return path_value;
  }
  std::string program_directory() override { return own_directory; }
  std::map<std::string, Code> outcomes;  // the programs that load, and others' failures
  Strings programs;
  Strings tails;
  std::string path_value;
  // run_command skips an empty own directory, so tests that leave this unset see only the bare
  // name and PATH's entries.
  std::string own_directory;
  int reads = 0;
  int exit_status = 0;  // of every program that loads
};

class RunCommandFake : public ::testing::Test {
 protected:
  Strings run(const std::string& path_value, std::map<std::string, Code> outcomes,
              const std::string& command = "TILEFIX 12 /APPLY") {
    loader_.path_value = path_value;
    loader_.outcomes = std::move(outcomes);
    last_ = run_command(loader_, rules_, command);
    // Holds everything attempted since the list was last cleared: a second run in the same test
    // appends to it, so the table tests clear it between cases.
    return loader_.programs;
  }
  platform::HostRules rules_ = platform::kPosixRules;
  FakePrograms loader_;
  CommandRun last_;
};

TEST_F(RunCommandFake, AttemptsInOrderUntilOneLoads) {
  struct Case {
    const char* path;
    std::map<std::string, Code> outcomes;
    Strings attempts;
  };
  // In the second case "/dos/command.com" fails with kNoMemory and the walk still goes on: a
  // failure other than a missing file does not stop it. In ":/util::/dos/:" the empty entries give
  // no attempt and "/dos/" gets no second separator. In "/:b:C" the lone "/" is dropped, while "b"
  // and "C" stay relative, their letter case kept.
  const Case cases[] = {
      {"/dos:/util", {{"command.com", Code::kOk}}, {"command.com"}},  // the current directory wins
      {"/dos:/util:/later", {{"/util/command.com", Code::kOk}, {"/dos/command.com", Code::kNoMemory}},
       {"command.com", "/dos/command.com", "/util/command.com"}},
      {"", {}, {"command.com"}},
      {":/util::/dos/:", {}, {"command.com", "/util/command.com", "/dos/command.com"}},
      {"/:b:C", {}, {"command.com", "b/command.com", "C/command.com"}},
  };
  for (const Case& c : cases) {
    loader_.programs.clear();
    EXPECT_EQ(run(c.path, c.outcomes), c.attempts) << c.path;
  }
}

// The installer's own directory comes last: a kit unpacked anywhere finds
// the interpreter that it ships beside the installer.
TEST_F(RunCommandFake, TheProgramsOwnDirectoryComesAfterPath) {
  struct Case {
    const char* path;
    const char* own;
    std::map<std::string, Code> outcomes;
    Strings attempts;
    bool started;
  };
  // The second case has no PATH entries, so the attempts go from the bare name straight to
  // "/kit/", whose separator is not doubled. In the third, PATH's entry loads and the own
  // directory is not tried.
  const Case cases[] = {
      {"/dos", "/kit", {{"/kit/command.com", Code::kOk}}, {"command.com", "/dos/command.com", "/kit/command.com"}, true},
      {"", "/kit/", {{"/kit/command.com", Code::kOk}}, {"command.com", "/kit/command.com"}, true},
      {"/dos", "/kit", {{"/dos/command.com", Code::kOk}}, {"command.com", "/dos/command.com"}, true},
      {"/dos", "/kit", {}, {"command.com", "/dos/command.com", "/kit/command.com"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " " + c.own);
    loader_.programs.clear();
    loader_.own_directory = c.own;
    EXPECT_EQ(run(c.path, c.outcomes), c.attempts);
    EXPECT_EQ(last_.started, c.started);
  }
}

// The same walk under DOS's rules, handed over as a value: PATH split at
// ";" alone, names joined with a backslash.
TEST_F(RunCommandFake, TheHostsRulesSplitPathAndJoinNames) {
  rules_ = platform::kDosRules;
  loader_.own_directory = "A:\\KIT";
  // The lone backslash and the empty end after the last ";" give no attempt. "C:/UTIL:X" stays one
  // entry, as ":" does not split here, and is joined with a backslash despite the slash inside it.
  EXPECT_EQ(run("C:\\DOS;\\;C:/UTIL:X;", {}),
            (Strings{"command.com", "C:\\DOS\\command.com", "C:/UTIL:X\\command.com", "A:\\KIT\\command.com"}));
}

TEST_F(RunCommandFake, TellsWhetherItStartedAndTheStatus) {
  loader_.exit_status = 3;
  run("", {{"command.com", Code::kOk}});
  EXPECT_TRUE(last_.started);
  EXPECT_EQ(last_.exit_status, 3);
  // The loader still hands out 3 with the failures, so the -1 below has to come from run_command
  // itself.
  run("/dos", {});
  EXPECT_FALSE(last_.started);
  EXPECT_EQ(last_.exit_status, -1);
}

TEST_F(RunCommandFake, TailIsSlashCAndTheCommandCutAt126) {
  run("/a:/b", {});
  // Three attempts, the bare name and two entries, each get the same tail, which is built once
  // before the walk.
  EXPECT_EQ(loader_.tails, Strings(3, "/c TILEFIX 12 /APPLY"));
  EXPECT_EQ(loader_.reads, 1);

  loader_.tails.clear();
  std::string long_command(200, 'x');
  run("", {}, long_command);
  // "/c " takes 3 of the 126 characters, which leaves room for 123 of the command's 200.
  EXPECT_EQ(loader_.tails, Strings{"/c " + std::string(123, 'x')});
}

// Runs commands through the real POSIX host in a scratch directory. PATH names "none", which SetUp
// does not create, and then "bin", so a start from "bin" has already got past a failed entry.
// "game" is the current directory, and each test copies in the programs it needs.
class RunCommandReal : public InTempDir {
 protected:
  void SetUp() override {
    InTempDir::SetUp();
    const char* path = std::getenv("PATH");
    old_path_ = path ? path : "";
    fs::create_directories(root_ / "bin");
    fs::create_directories(root_ / "game");
    ::setenv("PROBE_OUT", (root_ / "probe.out").c_str(), 1);
    ::setenv("PATH", (root_ / "none").string().append(":").append((root_ / "bin").string()).c_str(), 1);
    fs::current_path(root_ / "game");
  }
  // The environment belongs to the whole process, so changes would leak into later tests;
  // PROBE_STATUS is cleared here too, though only some tests set it.
  void TearDown() override {
    ::setenv("PATH", old_path_.c_str(), 1);
    ::unsetenv("PROBE_OUT");
    ::unsetenv("PROBE_STATUS");
    InTempDir::TearDown();
  }
  std::string old_path_;
  PosixHost host_;
};

TEST_F(RunCommandReal, InterpreterFromPathRunsTheProgramInTheCurrentDirectory) {
  fs::copy_file(COMMAND_COM, root_ / "bin/command.com");
  fs::copy_file(ARGV_PROBE, root_ / "game/tilefix.exe");
  ::setenv("PROBE_STATUS", "3", 1);  // not looked at
  run_command(host_.programs, platform::kPosixRules, "TILEFIX 12 /APPLY");
  // The command says "TILEFIX" and the file is "tilefix.exe": the interpreter finds it regardless
  // of letter case and adds the extension, yet passes the name on as typed.
  EXPECT_EQ(read_file(root_ / "probe.out"), "exe=" + (root_ / "game/tilefix.exe").string() +
                                                "\ncwd=" + (root_ / "game").string() +
                                                "\narg=TILEFIX\narg=12\narg=/APPLY\n");
}

TEST_F(RunCommandReal, InterpreterInTheCurrentDirectoryComesFirst) {
  fs::copy_file(COMMAND_COM, root_ / "bin/command.com");
  // The upper-case name also checks that the bare "command.com" finds a case variant.
  fs::copy_file(ARGV_PROBE, root_ / "game/COMMAND.COM");  // stands in for an interpreter
  run_command(host_.programs, platform::kPosixRules, "TILEFIX 12 /APPLY");
  EXPECT_EQ(read_file(root_ / "probe.out"), "exe=" + (root_ / "game/COMMAND.COM").string() +
                                                "\ncwd=" + (root_ / "game").string() +
                                                "\narg=command.com\narg=/c\narg=TILEFIX\narg=12\narg=/APPLY\n");
}

TEST_F(RunCommandReal, NoInterpreterAnywhereReturnsSilently) {
  // The tool is there to be run, so a missing probe.out shows that it was not started without an
  // interpreter. The test program's own directory is tried as well, so this holds only while no
  // command.com lies there.
  fs::copy_file(ARGV_PROBE, root_ / "game/tilefix.exe");
  ::testing::internal::CaptureStdout();
  CommandRun run = run_command(host_.programs, platform::kPosixRules, "TILEFIX 12 /APPLY");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_FALSE(fs::exists(root_ / "probe.out"));
  EXPECT_FALSE(run.started);
}

// The interpreter passes the program's status on, and the run tells it.
TEST_F(RunCommandReal, TheToolsStatusComesBack) {
  fs::copy_file(COMMAND_COM, root_ / "bin/command.com");
  fs::copy_file(ARGV_PROBE, root_ / "game/tilefix.exe");
  // The second value is nonzero because 0 alone could not tell a status passed on from a plain
  // success.
  for (int status : {0, 3}) {
    ::setenv("PROBE_STATUS", std::to_string(status).c_str(), 1);
    CommandRun run = run_command(host_.programs, platform::kPosixRules, "TILEFIX 12 /APPLY");
    EXPECT_TRUE(run.started);
    EXPECT_EQ(run.exit_status, status);
  }
}

// The test program's own directory, as the host found it at start-up.
TEST_F(RunCommandReal, TheProgramsOwnDirectoryIsWhereItsFileIs) {
  // On Linux /proc/self/exe links to the running program's file; canonical resolves links, so the
  // host has to report the resolved directory as well.
  EXPECT_EQ(host_.programs.program_directory(), fs::canonical("/proc/self/exe").parent_path().string());
}

// The command's programs come from the kit first: the child's PATH names the
// installer's own directory before the user's entries.
TEST(ChildEnvironment, TheProgramsOwnDirectoryComesFirstInPath) {
  struct Case {
    Strings environment;
    std::string directory;
    Strings expected;
  };
  // Only the first PATH entry changes: a second one and "PATHS=/c" come through as they are. An
  // empty PATH becomes "/kit" with no ":" after it, since a trailing ":" would add an empty entry,
  // which POSIX takes as the current directory. A missing PATH is added after the other variables.
  const Case cases[] = {
      {{"HOME=/h", "PATH=/usr/bin:/bin", "TERM=dumb"}, "/kit/POSIX", {"HOME=/h", "PATH=/kit/POSIX:/usr/bin:/bin", "TERM=dumb"}},
      {{"HOME=/h"}, "/kit/POSIX", {"HOME=/h", "PATH=/kit/POSIX"}},
      {{"PATH="}, "/kit", {"PATH=/kit"}},
      {{"PATH=/a", "PATH=/b", "PATHS=/c"}, "/kit", {"PATH=/kit:/a", "PATH=/b", "PATHS=/c"}},
      {{"PATH=/bin"}, "", {"PATH=/bin"}},
      // a directory that PATH cannot name as one entry
      {{"PATH=/bin"}, "/my:kit/POSIX", {"PATH=/bin"}},
      {{}, "/my:kit", {}},
  };
  for (const Case& c : cases) {
    // The function takes a null-terminated array of char pointers, laid out like `environ`. The
    // pointers lead into the strings of `copy`, so it must outlive the call, and the loop must
    // take each string by reference.
    std::vector<char*> environment;
    Strings copy = c.environment;
    for (std::string& e : copy) environment.push_back(e.data());
    environment.push_back(nullptr);
    EXPECT_EQ(platform::with_directory_first_in_path(environment.data(), c.directory), c.expected) << c.directory;
  }
}

}  // namespace
