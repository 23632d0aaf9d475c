// command.com run as a program: how it finds PROGRAM, what it passes on, what
// it returns.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "testing/child_process.h"
#include "testing/temp_dir.h"

namespace fs = std::filesystem;

namespace {

using Outcome = test_support::Ended;

// A file that is not there reads as "", which is how the tests see that no probe ran.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Gives each test its own tree: cwd, where command.com is started, bin1 and bin2 to name in PATH,
// and probe.out, where a probe that gets started leaves its report.
class CommandComTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = temp_.path();
    fs::create_directories(root_ / "cwd");
    fs::create_directories(root_ / "bin1");
    fs::create_directories(root_ / "bin2");
  }

  // A copy of the probe program under `rel`, executable.
  fs::path probe(const std::string& rel) {
    fs::path p = root_ / rel;
    // A real copy, not a link: the probe reports /proc/self/exe, which would show a link's target
    // and not the name that was found. The directory part of `rel` must exist already.
    fs::copy_file(ARGV_PROBE, p, fs::copy_options::overwrite_existing);
    return p;
  }

  // command.com with `args`, in root/cwd, with only PATH and the probe's settings.
  Outcome run(const std::vector<std::string>& args, const std::string& path_value,
              const std::string& probe_status = "0") {
    std::vector<std::string> env = {"PATH=" + path_value, "PROBE_OUT=" + (root_ / "probe.out").string(),
                                    "PROBE_STATUS=" + probe_status};
    // The child sees only the variables listed here, so a sanitizer's settings have to be handed
    // on by name.
    if (const char* asan = std::getenv("ASAN_OPTIONS")) env.push_back(std::string("ASAN_OPTIONS=") + asan);
    return test_support::run(COMMAND_COM, args, {.cwd = (root_ / "cwd").string(), .env = env, .only_env = true});
  }

  std::string probe_report() { return slurp(root_ / "probe.out"); }
  std::string bins() { return (root_ / "bin1").string() + ":" + (root_ / "bin2").string(); }

  test_support::TempDir temp_;
  fs::path root_;
};

// Place counts before spelling: cwd/TOOL.EXE matches "tool" only with an extension added and
// letter case ignored, yet it wins over the exact bin1/tool. The report also shows that argv[0]
// stays as typed, "tool", and is not replaced by the path found.
TEST_F(CommandComTest, CurrentDirectoryComesBeforePathAndArgumentsPassUnexpanded) {
  fs::path here = probe("cwd/TOOL.EXE");
  probe("bin1/tool");
  Outcome o = run({"/c", "tool", "12", "/APPLY", "*.ART", "$HOME"}, bins(), "7");
  EXPECT_EQ(o.status, 7);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(probe_report(), "exe=" + here.string() + "\ncwd=" + (root_ / "cwd").string() +
                                "\narg=tool\narg=12\narg=/APPLY\narg=*.ART\narg=$HOME\n");
}

TEST_F(CommandComTest, LooksAlongPathByNameThenComThenExeIgnoringCase) {
  struct Case {
    std::vector<std::string> files;  // under root
    std::string path_value;          // "@" stands for root
    std::string expected;            // the copy that runs, under root
  };
  // Within one directory the order is bare name, .COM, .EXE, whatever the letter case: tool.com
  // wins over TOOL.EXE, and TOOL over both extensions. Between directories PATH's order decides,
  // so bin1/tool.exe wins over bin2/tool.
  const Case cases[] = {
      {{"bin2/Tool.Com"}, "@/bin1:@/bin2", "bin2/Tool.Com"},
      {{"bin2/TOOL.EXE", "bin2/tool.com"}, "@/bin2", "bin2/tool.com"},
      {{"bin2/TOOL", "bin2/TOOL.EXE"}, "@/bin2", "bin2/TOOL"},
      {{"bin1/tool.exe", "bin2/tool"}, "::@/missing::@/bin1:@/bin2", "bin1/tool.exe"},
      {{"bin1/tool"}, "@/bin1/", "bin1/tool"},
      // bin1 named again, by another name, then bin2: searched once, and on
      {{"bin2/tool"}, "@/bin1:@/cwd/../bin1:@/bin2", "bin2/tool"},
  };
  for (const Case& c : cases) {
    // Emptied for each case, or a copy left by an earlier one could be found instead. Nothing is
    // put in cwd, which is searched before PATH.
    for (const char* d : {"bin1", "bin2"}) {
      fs::remove_all(root_ / d);
      fs::create_directories(root_ / d);
    }
    // The probe appends to its report, so an old one would still supply the first line that is
    // compared below.
    fs::remove(root_ / "probe.out");
    for (const auto& f : c.files) probe(f);
    std::string path_value = c.path_value;
    for (size_t at; (at = path_value.find('@')) != std::string::npos;) path_value.replace(at, 1, root_.string());
    Outcome o = run({"/c", "TOOL"}, path_value);
    EXPECT_EQ(o.status, 0) << c.expected;
    EXPECT_EQ(probe_report().substr(0, probe_report().find('\n')), "exe=" + (root_ / c.expected).string());
  }
}

TEST_F(CommandComTest, NameWithDirectoryPartIsNotLookedForElsewhere) {
  fs::create_directories(root_ / "cwd/sub");
  // bin1/prog is the decoy: it matches the bare name and is on PATH, but must not be taken for a
  // name with a directory part. "/C" also shows that the switch may be upper case.
  fs::path in_sub = probe("cwd/sub/prog.exe");
  probe("bin1/prog");
  EXPECT_EQ(run({"/C", "sub/PROG"}, bins()).status, 0);
  EXPECT_EQ(probe_report().substr(0, probe_report().find('\n')), "exe=" + in_sub.string());

  Outcome o = run({"/c", "nowhere/prog"}, bins());
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "Bad command or file name\n");
}

TEST_F(CommandComTest, NothingFoundOrNotRunnable) {
  // A directory and a file without execute permission are not programs.
  fs::create_directories(root_ / "bin1/TILEFIX.EXE");
  std::ofstream(root_ / "bin2/tilefix") << "not a program";
  // Without any execute bit access() refuses even root, so the result does not depend on who runs
  // the test.
  fs::permissions(root_ / "bin2/tilefix", fs::perms::owner_read | fs::perms::owner_write);
  Outcome o = run({"/c", "TILEFIX", "12", "/APPLY"}, bins());
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "Bad command or file name\n");
  EXPECT_EQ(probe_report(), "");
}

// Where every file shows as executable (a FAT or NTFS mount), a file that the
// host cannot start is passed over as DOS passes over one it cannot load:
// the search goes on to the next name in the same directory and along PATH.
TEST_F(CommandComTest, AFileTheHostCannotStartIsPassedOver) {
  const std::string dos_image("\xB4\x4C\xCD\x21", 4);  // mov ah,4Ch; int 21h
  const std::string random_bytes("\x9E\x01\xF3\x00\x7A\xC4\x51\xEE\x08\x2D", 10);
  const std::string no_interpreter = "#!/nonexistent/interpreter\n";
  struct Case {
    std::map<std::string, std::string> unstartable;  // under root: its bytes
    std::vector<std::string> probes;                 // under root
    std::string expected;                            // the copy that runs; empty: none
  };
  const Case cases[] = {
      {{{"cwd/TILEFIX.EXE", dos_image}}, {"bin1/tilefix"}, "bin1/tilefix"},
      {{{"cwd/TILEFIX", random_bytes}}, {"cwd/TILEFIX.EXE"}, "cwd/TILEFIX.EXE"},
      {{{"cwd/TILEFIX.EXE", dos_image}, {"bin1/TILEFIX", no_interpreter}}, {"bin2/tilefix.com"}, "bin2/tilefix.com"},
      {{{"cwd/TILEFIX.EXE", dos_image}, {"bin1/tilefix", random_bytes}, {"bin2/TILEFIX.COM", no_interpreter}},
       {},
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unstartable.begin()->first + (c.expected.empty() ? " and nothing" : " then " + c.expected));
    for (const char* d : {"cwd", "bin1", "bin2"}) {
      fs::remove_all(root_ / d);
      fs::create_directories(root_ / d);
    }
    fs::remove(root_ / "probe.out");
    for (const auto& [file, bytes] : c.unstartable) {
      std::ofstream(root_ / file, std::ios::binary) << bytes;
      fs::permissions(root_ / file, static_cast<fs::perms>(0755));
    }
    for (const auto& p : c.probes) probe(p);
    Outcome o = run({"/c", "TILEFIX", "12", "/APPLY"}, bins(), "4");
    if (c.expected.empty()) {
      EXPECT_EQ(o.status, 1);
      EXPECT_EQ(o.out, "Bad command or file name\n");
      EXPECT_EQ(probe_report(), "");
    } else {
      EXPECT_EQ(o.status, 4);
      EXPECT_EQ(o.out, "");
      EXPECT_EQ(probe_report().substr(0, probe_report().find('\n')), "exe=" + (root_ / c.expected).string());
    }
  }
}

TEST_F(CommandComTest, WithoutRunSwitchPrintsUsage) {
  // A program that could run, so that a command line wrongly accepted would leave a report.
  probe("cwd/tool");
  for (const auto& args : std::vector<std::vector<std::string>>{{}, {"tool"}, {"/k", "tool"}}) {
    Outcome o = run(args, bins());
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "");
    EXPECT_NE(o.err.find("Usage"), std::string::npos);
    EXPECT_EQ(o.err.find('\n'), o.err.size() - 1);  // one line
  }
  EXPECT_EQ(probe_report(), "");
}

}  // namespace
