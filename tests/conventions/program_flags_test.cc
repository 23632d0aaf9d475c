// --help and --version of every program, run as a user runs them: help on
// standard output with status 0, the version as one line, nothing on the
// error stream, and for TILEFIX no other argument taking a new meaning.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/child_process.h"
#include "testing/temp_dir.h"

namespace {

using test_support::Ended;
using test_support::TempDir;

struct Program {
  const char* name;
  const char* path;
  const char* help_starts;  // the first line of its help
  const char* version;      // its whole --version line
};

const Program kPrograms[] = {
    {"TILEFIX", TILEFIX_PATH, "TILEFIX v1.00\n", "TILEFIX v1.00\n"},
    {"installer", INSTALLER_PATH, "Usage: installer [--undo]\n", "installer (tile kit) " KIT_VERSION "\n"},
    {"command.com", COMMAND_COM_PATH, "Usage: command.com /c PROGRAM [ARGUMENTS...]\n",
     "command.com (tile kit) " KIT_VERSION "\n"},
    {"mksample", MKSAMPLE_PATH, "usage: mksample game DIR [options]", "mksample (tile kit) " KIT_VERSION "\n"},
    {"tileview", TILEVIEW_PATH, "Usage: tileview list [--group GRP] [--art NAME] FILE...\n",
     "tileview (tile kit) " KIT_VERSION "\n"},
    {"mkkit", MKKIT_PATH, "Usage: mkkit --group GROUP_FILE --out KIT", "mkkit (tile kit) " KIT_VERSION "\n"},
    {"kitnames", KITNAMES_PATH, "Usage: kitnames tile\n", "kitnames (tile kit) " KIT_VERSION "\n"},
};

// In an empty scratch directory, so that a program that took a flag for
// something else would show it by what it wrote there or complained of.
Ended run_in(const TempDir& dir, const char* path, const std::vector<std::string>& args) {
  return test_support::run(path, args, {.cwd = dir.path()});
}

TEST(ProgramFlags, HelpGoesToStandardOutputWithStatusZero) {
  for (const Program& p : kPrograms) {
    SCOPED_TRACE(p.name);
    TempDir dir;
    Ended r = run_in(dir, p.path, {"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.rfind(p.help_starts, 0), 0u) << r.out;
    EXPECT_TRUE(test_support::list_dir(dir.path()).empty());
  }
}

TEST(ProgramFlags, VersionIsOneLine) {
  for (const Program& p : kPrograms) {
    SCOPED_TRACE(p.name);
    TempDir dir;
    Ended r = run_in(dir, p.path, {"--version"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, p.version);
    EXPECT_TRUE(test_support::list_dir(dir.path()).empty());
  }
}

// TILEFIX's --help is "/?" under another name: the same text and status,
// whatever follows it.
TEST(ProgramFlags, TilefixHelpIsTheCatalogueUsage) {
  const std::vector<std::vector<std::string>> tails = {{}, {"12"}, {"12", "/make"}, {"/apply"}};
  for (const auto& tail : tails) {
    TempDir dir;
    std::vector<std::string> help = {"--help"}, question = {"/?"};
    help.insert(help.end(), tail.begin(), tail.end());
    question.insert(question.end(), tail.begin(), tail.end());
    Ended by_flag = run_in(dir, TILEFIX_PATH, help);
    Ended by_switch = run_in(dir, TILEFIX_PATH, question);
    SCOPED_TRACE(testing::PrintToString(help));
    EXPECT_EQ(by_flag.status, 0);
    EXPECT_EQ(by_flag.status, by_switch.status);
    EXPECT_EQ(by_flag.out, by_switch.out);
    EXPECT_EQ(by_flag.err, "");
  }
  TempDir dir;
  EXPECT_EQ(run_in(dir, TILEFIX_PATH, {"--help"}).out,
            "TILEFIX v1.00\n"
            "\n"
            "Usage: TILEFIX tile_file_num [/make | /apply]\n"
            "\n"
            "eg. TILEFIX 13 /MAKE   would make a diff for tiles013.art\n"
            "    TILEFIX 5 /APPLY   would apply the diff for tiles005.art\n");
}

// Anywhere but first, and spelt any other way, the long options mean what
// they always meant to TILEFIX.
TEST(ProgramFlags, TilefixOtherArgumentsKeepTheirMeaning) {
  const char kUsageTail[] =
      "\n"
      "Usage: TILEFIX tile_file_num [/make | /apply]\n"
      "\n"
      "eg. TILEFIX 13 /MAKE   would make a diff for tiles013.art\n"
      "    TILEFIX 5 /APPLY   would apply the diff for tiles005.art\n";
  const struct {
    std::vector<std::string> args;
    int status;
    std::string out;
  } cases[] = {
      {{"12", "--help"}, 1, "TILEFIX v1.00\nInvalid switch - '--help'\n(TILEFIX /? for help)\n"},
      {{"12", "--version"}, 1, "TILEFIX v1.00\nInvalid switch - '--version'\n(TILEFIX /? for help)\n"},
      {{"--HELP"}, 1, std::string("TILEFIX v1.00\n") + kUsageTail},
      {{"--helps"}, 1, std::string("TILEFIX v1.00\n") + kUsageTail},
      {{"-help"}, 1, std::string("TILEFIX v1.00\n") + kUsageTail},
      {{"--Version"}, 1, std::string("TILEFIX v1.00\n") + kUsageTail},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    TempDir dir;
    Ended r = run_in(dir, TILEFIX_PATH, c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "");
  }
}

}  // namespace
