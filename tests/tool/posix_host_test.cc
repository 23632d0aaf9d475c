// The built TILEFIX where the POSIX host shows through: inputs that are no
// regular files, the signals that end a run, a standard output whose reader
// has gone, outputs that replace links and files of special modes, and a
// terminal as standard output.
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "testdata/sample_data.h"
#include "testing/child_process.h"
#include "testing/deep_directory.h"
#include "testing/sample_game.h"
#include "testing/temp_dir.h"

namespace {

using sample::Bytes;
using test_support::Child;
using test_support::Ended;
using test_support::Files;
using test_support::SampleGame;
using test_support::TempDir;

SampleGame small_game() {
  test_support::GameRecipe recipe;
  recipe.seed = 41;
  recipe.changes = {{sample::Change::kSizes, 5, 1}, {sample::Change::kAttribute, 5, 2}};
  return test_support::make_game(recipe);
}

// Tens of megabytes of pixels: an apply that copies for a while after it has
// made its temporary.
const SampleGame& big_game() {
  static const SampleGame g = [] {
    test_support::GameRecipe recipe;
    recipe.seed = 42;
    recipe.options.pixel_bytes = 48 << 20;
    recipe.changes = {{sample::Change::kPixels, 40, 1}};
    return test_support::make_game(recipe);
  }();
  return g;
}

const Bytes kOld = {'o', 'l', 'd'};

std::vector<std::string> temporaries_in(const TempDir& dir) {
  std::vector<std::string> found;
  for (const std::string& name : test_support::list_dir(dir.path())) {
    if (name[0] == '.') found.push_back(name);
  }
  return found;
}

// --- inputs that are no regular files --------------------------------------

// A FIFO under an input's name is refused with that input's line, at once:
// it is never opened to wait for a writer that does not come.  `timeout`
// only keeps a run that would block for ever from stopping the suite.
TEST(PosixHost, AFifoAsAnInputIsRefusedWithItsLine) {
  const SampleGame g = small_game();
  const struct Row {
    const char* fifo;
    const char* sw;
    Files files;
    std::string out;
  } rows[] = {
      {"duke3d.grp", "/make", {{"TILES012.ART", g.modified_art}},
       "TILEFIX v1.00\nError: couldn't find DUKE3D.GRP.\n"},
      {"TILES012.ART", "/make", {{"DUKE3D.GRP", g.group}},
       "TILEFIX v1.00\nSearching group file...\nError: couldn't open TILES012.ART\n"},
      {"tiles012.dff", "/apply", {{"DUKE3D.GRP", g.group}},
       "TILEFIX v1.00\nSearching group file...\nError: art diff file 'tiles012.dff' not found.\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.fifo);
    TempDir dir;
    test_support::write_files(dir.path(), row.files);
    ASSERT_EQ(::mkfifo((dir / row.fifo).c_str(), 0644), 0);
    const Ended r = test_support::run("timeout", {"60", TILEFIX_PATH, "12", row.sw}, {.cwd = dir.path()});
    EXPECT_NE(r.status, 124) << "the run blocked on the FIFO";
    EXPECT_EQ(r.out, row.out);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 1);
    struct stat st;
    ASSERT_EQ(::lstat((dir / row.fifo).c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(test_support::list_dir(dir.path()).size(), row.files.size() + 1);
  }
}

// --- signals ------------------------------------------------------------------

// Starts an apply of the big game in `dir` and reads its output up to the
// line that follows the making of its temporary.  False when the run ended
// before that.
bool start_apply_until_temporary(const TempDir& dir, const std::vector<std::string>& program, Child& child) {
  std::vector<std::string> args(program.begin() + 1, program.end());
  child = test_support::start(program[0], args, {.cwd = dir.path()});
  std::string seen;
  char buffer[256];
  while (seen.find("Creating patched TILES012.ART...\n") == std::string::npos) {
    const ssize_t got = ::read(child.out_fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    seen.append(buffer, static_cast<size_t>(got));
  }
  return true;
}

void write_big_apply(const TempDir& dir) {
  const SampleGame& g = big_game();
  test_support::write_files(dir.path(), {{"DUKE3D.GRP", g.group}, {"tiles012.dff", g.patch}, {"TILES012.ART", kOld}});
}

// A signal that ends an apply while it copies removes the temporary; the
// old file stays, and the status shows the signal.  A run that finished
// before the signal came proves nothing and is tried again.
TEST(PosixHost, ASignalEndingTheRunRemovesItsTemporary) {
  // SIGQUIT's default action would leave a core file in the directory.
  struct rlimit core;
  ASSERT_EQ(::getrlimit(RLIMIT_CORE, &core), 0);
  core.rlim_cur = 0;
  ASSERT_EQ(::setrlimit(RLIMIT_CORE, &core), 0);
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(strsignal(signal_number));
    TempDir dir;
    write_big_apply(dir);
    bool interrupted = false;
    for (int attempt = 0; attempt < 5 && !interrupted; ++attempt) {
      Child child;
      const bool copying = start_apply_until_temporary(dir, {TILEFIX_PATH, "12", "/apply"}, child);
      ASSERT_TRUE(copying) << "the run ended before it made its temporary";
      ASSERT_EQ(temporaries_in(dir).size(), 1u);
      ::kill(child.pid, signal_number);
      const Ended ended = test_support::wait_for(child);
      EXPECT_EQ(temporaries_in(dir), std::vector<std::string>{});
      if (ended.signal == 0) {
        EXPECT_EQ(ended.status, 0);
        sample::write_file(dir / "TILES012.ART", kOld);
        continue;
      }
      interrupted = true;
      EXPECT_EQ(ended.signal, signal_number);
      EXPECT_EQ(sample::read_file(dir / "TILES012.ART"), kOld);
      EXPECT_EQ(sample::read_file(dir / "tiles012.dff"), big_game().patch);
      EXPECT_EQ(test_support::list_dir(dir.path()).size(), 3u);
    }
    EXPECT_TRUE(interrupted) << "every run finished before the signal came";
  }
}

// In a directory whose full path is longer than PATH_MAX, the temporary is
// removed all the same: the host holds it by its name there.
TEST(PosixHost, ASignalRemovesTheTemporaryOfADirectoryBeyondPathMax) {
  TempDir top;
  test_support::DeepDirectory deep(top.path());
  ASSERT_TRUE(deep.entered());
  const SampleGame& g = big_game();
  sample::write_file("DUKE3D.GRP", g.group);
  sample::write_file("tiles012.dff", g.patch);
  bool interrupted = false;
  for (int attempt = 0; attempt < 5 && !interrupted; ++attempt) {
    sample::write_file("TILES012.ART", kOld);
    Child child = test_support::start(TILEFIX_PATH, {"12", "/apply"});
    std::string seen;
    char buffer[256];
    while (seen.find("Creating patched TILES012.ART...\n") == std::string::npos) {
      const ssize_t got = ::read(child.out_fd, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      ASSERT_GT(got, 0) << "the run ended before it made its temporary: " << seen;
      seen.append(buffer, static_cast<size_t>(got));
    }
    ::kill(child.pid, SIGTERM);
    const Ended ended = test_support::wait_for(child);
    interrupted = ended.signal == SIGTERM;
    EXPECT_EQ(test_support::list_dir("."), (std::vector<std::string>{"DUKE3D.GRP", "TILES012.ART", "tiles012.dff"}));
    if (interrupted) {
      EXPECT_EQ(sample::read_file("TILES012.ART"), kOld);
    }
  }
  EXPECT_TRUE(interrupted) << "every run finished before the signal came";
}

// A signal ignored by whoever started the tool (nohup, a background job)
// stays ignored: the run goes on to the end.
TEST(PosixHost, ASignalIgnoredAtTheStartStaysIgnored) {
  TempDir dir;
  write_big_apply(dir);
  Child child;
  ASSERT_TRUE(start_apply_until_temporary(
      dir, {"/bin/sh", "-c", "trap '' HUP; exec \"$0\" 12 /apply", TILEFIX_PATH}, child));
  ::kill(child.pid, SIGHUP);
  const Ended ended = test_support::wait_for(child);
  EXPECT_EQ(ended.signal, 0);
  EXPECT_EQ(ended.status, 0);
  EXPECT_EQ(ended.out, "Complete.\n");
  EXPECT_TRUE(sample::read_file(dir / "TILES012.ART") == big_game().rebuilt);
  EXPECT_EQ(temporaries_in(dir), std::vector<std::string>{});
}

// --- a standard output whose reader has gone -----------------------------------

// The wait status of TILEFIX run in `dir` with a pipe as standard output
// whose reading end is closed before the run starts: every line fails.
int run_with_reader_gone(const TempDir& dir, const std::string& sw) {
  int ends[2];
  if (::pipe(ends) != 0) return -1;
  ::close(ends[0]);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::signal(SIGPIPE, SIG_DFL);
    if (::chdir(dir.path().c_str()) != 0 || ::dup2(ends[1], 1) < 0) ::_exit(127);
    ::execl(TILEFIX_PATH, TILEFIX_PATH, "12", sw.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(ends[1]);
  int status = -1;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

TEST(PosixHost, AClosedStandardOutputLosesOnlyTheLines) {
  const SampleGame g = small_game();
  const struct Row {
    const char* sw;
    Files files;
    std::string target;
    const Bytes& made;
  } rows[] = {
      {"/make", {{"DUKE3D.GRP", g.group}, {"TILES012.ART", g.modified_art}, {"tiles012.dff", kOld}}, "tiles012.dff",
       g.patch},
      {"/apply", {{"DUKE3D.GRP", g.group}, {"tiles012.dff", g.patch}, {"TILES012.ART", kOld}}, "TILES012.ART",
       g.rebuilt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.sw);
    TempDir dir;
    test_support::write_files(dir.path(), row.files);
    const int status = run_with_reader_gone(dir, row.sw);
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
    Files expected = row.files;
    expected[row.target] = row.made;
    EXPECT_TRUE(test_support::snapshot(dir.path()) == expected);
  }
}

// As a user types it: `| head -1` lets the banner through and goes, at a
// moment that varies from run to run.
TEST(PosixHost, ApplyThroughHeadFinishesEveryTime) {
  const SampleGame g = small_game();
  TempDir dir;
  const Files files = {{"DUKE3D.GRP", g.group}, {"tiles012.dff", g.patch}};
  for (int i = 0; i < 20; ++i) {
    SCOPED_TRACE(::testing::Message() << "run " << i);
    test_support::write_files(dir.path(), files);
    sample::write_file(dir / "TILES012.ART", kOld);
    const Ended r = test_support::run("/bin/bash", {"-c", "set -o pipefail; \"$0\" 12 /apply | head -1", TILEFIX_PATH},
                                      {.cwd = dir.path()});
    EXPECT_EQ(r.out, "TILEFIX v1.00\n");
    EXPECT_EQ(r.status, 0);
    Files expected = files;
    expected["TILES012.ART"] = g.rebuilt;
    EXPECT_TRUE(test_support::snapshot(dir.path()) == expected)
        << ::testing::PrintToString(test_support::list_dir(dir.path()));
    for (const std::string& t : temporaries_in(dir)) ::unlink((dir / t).c_str());
  }
}

// --- replaced links and modes ---------------------------------------------------

TEST(PosixHost, AReplacedFileTakesOnlyPermissionBits) {
  const SampleGame g = small_game();
  const mode_t mask = ::umask(0);
  ::umask(mask);
  const struct Row {
    const char* name;
    bool link;
    mode_t after;
  } rows[] = {
      {"6755 file", false, 0755},
      {"link to a 6755 file", true, 0666 & ~mask},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir dir;
    test_support::write_files(dir.path(), {{"DUKE3D.GRP", g.group}, {"tiles012.dff", g.patch}});
    ASSERT_EQ(::mkdir((dir / "real").c_str(), 0755), 0);
    const std::string old_file = row.link ? dir / "real/TILES012.ART" : dir / "TILES012.ART";
    sample::write_file(old_file, kOld);
    ASSERT_EQ(::chmod(old_file.c_str(), 06755), 0);
    if (row.link) {
      ASSERT_EQ(::symlink("real/TILES012.ART", (dir / "TILES012.ART").c_str()), 0);
    }
    const Ended r = test_support::run(TILEFIX_PATH, {"12", "/apply"}, {.cwd = dir.path()});
    EXPECT_EQ(r.status, 0) << r.out;
    struct stat st;
    ASSERT_EQ(::lstat((dir / "TILES012.ART").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, row.after);
    EXPECT_TRUE(sample::read_file(dir / "TILES012.ART") == g.rebuilt);
    if (row.link) {
      ASSERT_EQ(::stat(old_file.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, 06755u);
      EXPECT_EQ(sample::read_file(old_file), kOld);
    }
  }
}

// --- a terminal -------------------------------------------------------------------

// What TILEFIX writes to a pseudo-terminal as its standard output, run with
// LC_ALL set to `locale`, carriage returns taken out.
std::string output_on_a_terminal(const std::vector<std::string>& args, const std::string& locale) {
  int master = -1, slave = -1;
  if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return "openpty failed";
  std::vector<std::string> words = {TILEFIX_PATH};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  const std::string lc_all = "LC_ALL=" + locale;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(master);
    if (::dup2(slave, 1) < 0 || ::putenv(const_cast<char*>(lc_all.c_str())) != 0) ::_exit(127);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(slave);
  std::string out;
  char buffer[256];
  for (;;) {
    const ssize_t got = ::read(master, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;  // EIO once the last writer has closed the terminal
    out.append(buffer, static_cast<size_t>(got));
  }
  ::close(master);
  while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  std::erase(out, '\r');
  return out;
}

// A terminal is sent no control character of the switch, as its locale's
// character set counts them: in UTF-8, U+009B is one, and U+00C9 is a letter
// whose second byte would be a control to a terminal of bytes.
TEST(PosixHost, AnInvalidSwitchShowsNoControlCharactersOnATerminal) {
  const std::string sw = "/X\x1b]0;Owned\x07\xc2\x9b" "2J\xc3\x89";
  const std::string hint = "\n(TILEFIX /? for help)\n";
  EXPECT_EQ(output_on_a_terminal({"12", sw}, "C.UTF-8"),
            "TILEFIX v1.00\nInvalid switch - '/x?]0;owned??2j\xc3\x89'" + hint);
  EXPECT_EQ(output_on_a_terminal({"12", sw}, "C"), "TILEFIX v1.00\nInvalid switch - '/x?]0;owned?\xc2?2j\xc3?'" + hint);
  // Into a pipe the bytes go as typed.
  const Ended r = test_support::run(TILEFIX_PATH, {"12", sw}, {.env = {"LC_ALL=C.UTF-8"}});
  EXPECT_EQ(r.out, "TILEFIX v1.00\nInvalid switch - '/x\x1b]0;owned\x07\xc2\x9b" "2j\xc3\x89'" + hint);
  EXPECT_EQ(r.status, 1);
}

}  // namespace
