// The built installer where the game directory holds links, where a second
// installer starts into the same directory, where a signal ends a copy, and
// where the tool does not rebuild TILES012.ART: it writes only inside the
// game directory, never leaves a partial file under a real name, lets one
// installer at a time work in a directory, and says so when the add-on is
// not complete.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "testdata/sample_data.h"
#include "tests/installer/kit_fixture.h"
#include "testing/child_process.h"

namespace {

namespace fs = std::filesystem;
using namespace e2e;

constexpr char kIncomplete[] = "  The add-on is not complete.";

// Names that the host gives its temporaries: ".NAME.tmpPID-N".
std::vector<std::string> temporaries_in(const std::string& dir) {
  std::vector<std::string> found;
  for (const auto& e : fs::directory_iterator(dir)) {
    std::string name = e.path().filename().string();
    if (name[0] == '.' && name.find(".tmp") != std::string::npos) found.push_back(name);
  }
  return found;
}

mode_t mode_of(const std::string& path) {
  struct stat st {};
  ::lstat(path.c_str(), &st);
  return st.st_mode;
}

ino_t inode_of(const std::string& path) {
  struct stat st {};
  ::lstat(path.c_str(), &st);
  return st.st_ino;
}

bool wait_for_file(const std::string& path) {
  for (int i = 0; i < 400 && !fs::exists(path); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return fs::exists(path);
}

class Safety : public KitFixture {
 protected:
  // The installer with the game directory piped in, command.com along PATH.
  test_support::Ended install(const std::string& program = INSTALLER_PATH) {
    return run({program}, kit, game + "\n", {"PATH=" + search_path()});
  }
  // The installer started from a shell that feeds it the answer from a file,
  // so that it runs on while the test does something else; no core dump.
  test_support::Child start_install(const std::string& in_kit) {
    const std::string answer = root + "/answer-" + std::to_string(answers_++);
    write_file(answer, game + "\n");
    return test_support::start("/bin/sh", {"-c", "ulimit -c 0; exec \"$0\" < \"$1\"", INSTALLER_PATH, answer},
                               {.cwd = in_kit, .env = {"PATH=" + search_path()}, .merge_err = true});
  }
  // A TILEFIX.EXE in the kit that is a shell script of `body`.
  void kit_tool(const std::string& body) {
    fs::remove(kit + "/TILEFIX.EXE");
    write_file(kit + "/TILEFIX.EXE", "#!/bin/sh\n" + body + "\n");
    fs::permissions(kit + "/TILEFIX.EXE", static_cast<fs::perms>(0755));
  }
  int answers_ = 0;
};

// A link in the game directory is replaced as a link: what it points to,
// inside the kit or anywhere else, is neither written nor given other bits;
// the backup holds its content in a file of its own, with its bits at most.
// A file with another name outside keeps its content there.
TEST_F(Safety, LinksInTheGameDirectoryAreReplacedNotWrittenThrough) {
  const std::string outside = root + "/outside";
  fs::create_directories(outside);
  struct Case {
    const char* title;
    const char* name;      // in the game directory
    std::string target;    // what it is a link to
    bool hard;             // a hard link instead of a symbolic one
    mode_t target_mode;    // for a target outside
  };
  const Case cases[] = {
      {"GAME.CON to a victim outside", "GAME.CON", outside + "/victim", false, 0644},
      {"GAME.CON to a private victim", "GAME.CON", outside + "/private", false, 0600},
      {"TILEFIX.EXE to a private victim", "TILEFIX.EXE", outside + "/private", false, 0600},
      {"GAME.CON hard-linked to a file outside", "GAME.CON", outside + "/shared", true, 0644},
      {"GAME.CON to the kit's own file", "GAME.CON", "../kit/CTF.TXT", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    const std::string target = c.target[0] == '/' ? c.target : game + "/" + c.target;
    const std::string kit_ctf = read_text(kit + "/CTF.TXT");
    if (c.target[0] == '/') {
      write_file(target, "what must stay");
      fs::permissions(target, static_cast<fs::perms>(c.target_mode));
    }
    const std::string old_content = read_text(target);
    const mode_t target_mode = mode_of(target) & 07777;
    const std::string link = game + "/" + c.name;
    fs::remove(link);
    fs::remove_all(game + "/GAME.000");
    fs::remove_all(game + "/TILEFIX.000");
    if (c.hard) {
      fs::create_hard_link(target, link);
    } else {
      fs::create_symlink(c.target, link);
    }

    test_support::Ended finished = install();
    EXPECT_EQ(finished.status, 0) << finished.out;
    EXPECT_EQ(read_text(target), old_content) << "written through the link";
    EXPECT_EQ(mode_of(target) & 07777, target_mode);
    EXPECT_EQ(read_text(kit + "/CTF.TXT"), kit_ctf);
    EXPECT_TRUE(S_ISREG(mode_of(link))) << "still a link";
    EXPECT_EQ(read_text(link), read_text(kit + "/" + c.name));
    const std::string backup = game + "/" + fs::path(c.name).stem().string() + ".000";
    EXPECT_TRUE(S_ISREG(mode_of(backup)));
    EXPECT_EQ(read_text(backup), old_content);
    EXPECT_EQ(mode_of(backup) & ~mode_of(target) & 07777, 0u) << "backup wider than the original";
    EXPECT_EQ(temporaries_in(game), std::vector<std::string>{});
    if (c.target[0] == '/') fs::remove(target);
  }
}

// A backup of a regular file is a second name of it: the old file itself,
// its stamp and its bits, at no copying cost.
TEST_F(Safety, ABackupOfAFileIsTheFileItself) {
  const ino_t old = inode_of(game + "/GAME.CON");
  test_support::Ended finished = install();
  EXPECT_EQ(finished.status, 0) << finished.out;
  EXPECT_EQ(inode_of(game + "/GAME.000"), old);
  EXPECT_NE(inode_of(game + "/GAME.CON"), old);
  expect_installed();
}

// A second installer while the first one works in the same directory says
// so in one line, changes nothing and ends with status 1; the first one goes
// on to its end.
TEST_F(Safety, ASecondInstallerIntoTheSameDirectoryChangesNothing) {
  const std::string started = root + "/view/started", go = root + "/view/go";
  // It waits for the test, but not for ever: an installer that got past the
  // lock would run it too.
  kit_tool(": > '" + started + "'\ni=0\nwhile [ ! -e '" + go + "' ] && [ $i -lt 200 ]; do sleep 0.05; i=$((i+1)); done\n" +
           "cp '" + root + "/oracle/TILES012.ART' TILES012.ART");
  const std::string other_kit = root + "/kit2";
  fs::create_directories(other_kit);
  write_file(other_kit + "/GAME.CON", "the other kit's code");
  write_file(other_kit + "/OTHER.MAP", "the other kit's map");

  test_support::Child first = start_install(kit);
  ASSERT_TRUE(wait_for_file(started)) << "the first installer did not reach its tool";
  std::map<std::string, std::string> during;
  for (const auto& e : fs::directory_iterator(game)) during[e.path().filename()] = read_text(e.path());

  test_support::Ended second = run({INSTALLER_PATH}, other_kit, game + "\n", {"PATH=" + search_path()});
  EXPECT_EQ(second.status, 1) << second.out;
  EXPECT_EQ(lines_of(second.out).back(), "   Another installation is running in \"" + game + "\".");
  EXPECT_EQ(second.out.find("Copying"), std::string::npos);
  std::map<std::string, std::string> after;
  for (const auto& e : fs::directory_iterator(game)) after[e.path().filename()] = read_text(e.path());
  EXPECT_EQ(after, during);

  write_file(go, "");
  test_support::Ended ended = test_support::wait_for(first);
  EXPECT_EQ(ended.status, 0) << ended.out;
  EXPECT_EQ(read_text(game + "/GAME.CON"), "// the add-on's game code\n");
  EXPECT_EQ(read_text(game + "/GAME.000"), "// the game's own code\n");

  // Once the first has ended, the second may.
  second = run({INSTALLER_PATH}, other_kit, game + "\n", {"PATH=" + search_path()});
  EXPECT_EQ(second.out.find("Another installation"), std::string::npos) << second.out;
  EXPECT_EQ(read_text(game + "/OTHER.MAP"), "the other kit's map");
}

// The installer killed (SIGKILL) while its tool runs, a stand-in that waits:
// the journal has no end mark, the next run offers to undo it before
// anything else, Y undoes it and installs, and --undo then leaves the game
// directory as it was before both.
TEST_F(Safety, AKilledRunIsOfferedForUndoByTheNext) {
  const std::string started = root + "/started", go = root + "/go";
  const std::string real_tool = read_text(kit + "/TILEFIX.EXE");
  kit_tool(": > '" + started + "'\ni=0\nwhile [ ! -e '" + go + "' ] && [ $i -lt 200 ]; do sleep 0.05; i=$((i+1)); done");
  const auto before = state_of(game);
  test_support::Child killed = start_install(kit);
  ASSERT_TRUE(wait_for_file(started)) << "the installer did not reach its tool";
  ASSERT_EQ(::kill(killed.pid, SIGKILL), 0);
  write_file(go, "");  // the tool, left alone, ends too
  EXPECT_EQ(test_support::wait_for(killed).signal, SIGKILL);
  const std::string journal = read_text(game + "/INSTJRNL.000");
  ASSERT_NE(journal.find("\nRUN TILES012.ART "), std::string::npos) << journal;
  EXPECT_EQ(journal.find("\nEND\n"), std::string::npos) << journal;

  fs::remove(kit + "/TILEFIX.EXE");
  write_file(kit + "/TILEFIX.EXE", real_tool);
  fs::permissions(kit + "/TILEFIX.EXE", static_cast<fs::perms>(0755));
  test_support::Ended next = run({INSTALLER_PATH}, kit, game + "\ny\n", {"PATH=" + search_path()});
  EXPECT_EQ(next.status, 0) << next.out;
  const std::vector<std::string> shown = lines_of(next.out);
  const size_t offer = find_line(shown, "   An installation here did not finish (its journal is \"INSTJRNL.000\").");
  ASSERT_NE(offer, std::string::npos) << next.out;
  EXPECT_EQ(shown[offer + 1], "   Undo it now (Y/N)? y");
  EXPECT_EQ(shown[offer + 2], kPutBack);
  EXPECT_EQ(shown[offer + 3], "   Copying files to \"" + game + "\"...");
  expect_installed();

  test_support::Ended undone = run({INSTALLER_PATH, "--undo"}, kit, game + "\n", {"PATH=" + search_path()});
  EXPECT_EQ(undone.status, 0) << undone.out;
  EXPECT_EQ(lines_of(undone.out).back(), "   The add-on was removed: 1 file(s) restored, 5 removed.") << undone.out;
  EXPECT_EQ(state_of(game), before);
}

// Ctrl-C, a hang-up, a termination or a quit in the middle of a copy: the
// process ends by that signal, the file that was there is whole under its
// name, and the temporary that held the part copied is gone; every change
// is taken back (the journal too) before the process ends.
TEST_F(Safety, ASignalDuringACopyLeavesTheOldFileAndNoTemporary) {
  const std::string big_new(64 << 20, 'n'), big_old(1 << 20, 'o');
  write_file(kit + "/BIG.DAT", big_new);
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(strsignal(sig));
    bool caught = false;
    for (int attempt = 0; attempt < 5 && !caught; ++attempt) {
      write_file(game + "/BIG.DAT", big_old);
      fs::remove(game + "/BIG.000");
      const auto before = state_of(game);
      test_support::Child child = start_install(kit);
      // The moment the copy's temporary appears, the copy is under way.
      for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
           std::chrono::steady_clock::now() < deadline;) {
        std::vector<std::string> temporaries = temporaries_in(game);
        if (!temporaries.empty() && temporaries.front().rfind(".BIG.DAT.tmp", 0) == 0) {
          caught = ::kill(child.pid, sig) == 0;
          break;
        }
        siginfo_t info{};
        if (::waitid(P_PID, child.pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == child.pid) break;
      }
      test_support::Ended ended = test_support::wait_for(child);
      if (!caught || ended.signal != sig) {
        caught = false;
        continue;  // the copy was over before the signal came
      }
      EXPECT_EQ(read_text(game + "/BIG.DAT"), big_old);
      EXPECT_EQ(temporaries_in(game), std::vector<std::string>{});
      EXPECT_EQ(state_of(game), before);
    }
    EXPECT_TRUE(caught) << "no copy was ever caught under way";
  }
}

// The tool is run, and the run tells whether it rebuilt TILES012.ART: when
// it did not, one line says why and that the add-on is not complete, no
// notes claim an installation, and the status is 1; a line more says that
// the game directory was put back as it was, and it is.
TEST_F(Safety, NoInstallCompleteWithoutARebuiltTiles012Art) {
  const std::string alone = root + "/alone", interpreter = root + "/interpreter";
  fs::create_directories(alone);
  fs::copy_file(INSTALLER_PATH, alone + "/installer");
  // command.com in a directory of its own: along PATH it must find no other
  // TILEFIX than the game's.
  fs::create_directories(interpreter);
  fs::copy_file(COMMAND_COM_PATH, interpreter + "/command.com");
  struct Case {
    const char* title;
    const char* tool;     // a script for TILEFIX.EXE; empty: the real one
    bool executable;
    bool path_set;        // PATH holds command.com's directory only; otherwise unset
    std::string program;  // the installer that runs
    std::string line;
  };
  const Case cases[] = {
      {"no command.com anywhere, PATH unset", "", true, false, alone + "/installer",
       std::string("   No command.com was found to run TILEFIX.") + kIncomplete},
      // The installer's own directory, first in the interpreter's PATH, holds no TILEFIX.
      {"a TILEFIX.EXE that cannot run", "exit 0", false, true, alone + "/installer",
       std::string("   TILEFIX failed with status 1.") + kIncomplete},
      {"the tool fails", "exit 3", true, true, INSTALLER_PATH,
       std::string("   TILEFIX failed with status 3.") + kIncomplete},
      {"the tool writes nothing", "exit 0", true, true, INSTALLER_PATH,
       std::string("   TILEFIX did not write TILES012.ART.") + kIncomplete},
      {"a program under its name that only touches the file", ": >> TILES012.ART", true, true, INSTALLER_PATH,
       std::string("   TILES012.ART does not fit DUKE3D.GRP.") + kIncomplete},
  };
  const std::string real_tool = read_text(kit + "/TILEFIX.EXE");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    const auto before = state_of(game);
    if (*c.tool) {
      kit_tool(c.tool);
      if (!c.executable) fs::permissions(kit + "/TILEFIX.EXE", static_cast<fs::perms>(0644));
    }
    std::vector<std::string> env;
    if (c.path_set) env.push_back("PATH=" + interpreter);
    if (const char* asan = std::getenv("ASAN_OPTIONS")) env.push_back(std::string("ASAN_OPTIONS=") + asan);
    test_support::Ended finished = test_support::run(
        c.program, {}, {.cwd = kit, .env = env, .only_env = true, .input = game + "\n", .merge_err = true});
    EXPECT_EQ(finished.status, 1) << finished.out;
    const std::vector<std::string> shown = lines_of(finished.out);
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown[shown.size() - 2], c.line);
    EXPECT_EQ(shown.back(), kPutBack);
    EXPECT_EQ(finished.out.find("INSTALL COMPLETE"), std::string::npos);
    EXPECT_EQ(state_of(game), before);
    fs::remove(kit + "/TILEFIX.EXE");
    write_file(kit + "/TILEFIX.EXE", real_tool);
    fs::permissions(kit + "/TILEFIX.EXE", static_cast<fs::perms>(0755));
  }
}

// A kit unpacked anywhere, with the installer and command.com side by side
// in it, installs without PATH: the interpreter is found beside the
// installer after the change into the game directory.
TEST_F(Safety, AKitWithItsOwnInterpreterNeedsNoPath) {
  fs::copy_file(INSTALLER_PATH, kit + "/installer");
  fs::copy_file(COMMAND_COM_PATH, kit + "/command.com");
  std::vector<std::string> env;
  if (const char* asan = std::getenv("ASAN_OPTIONS")) env.push_back(std::string("ASAN_OPTIONS=") + asan);
  test_support::Ended finished = test_support::run(
      kit + "/installer", {}, {.cwd = kit, .env = env, .only_env = true, .input = game + "\n", .merge_err = true});
  EXPECT_EQ(finished.status, 0) << finished.out;
  expect_tool_lines_between(lines_of(finished.out));
  EXPECT_EQ(read_text(game + "/TILES012.ART"), read_text(root + "/oracle/TILES012.ART"));
}

// A kit as it is unpacked: the DOS TILEFIX.EXE beside the add-on's files,
// the POSIX installer, TILEFIX and command.com in POSIX/, run as
// "POSIX/installer" from the kit with a PATH that names none of them.  The
// TILEFIX.EXE copied into the game directory cannot run here, with execute
// bits (as on a FAT or NTFS mount) or without: the kit's own TILEFIX does.
TEST_F(Safety, AKitInstallsAsUnpackedWithItsProgramsInASubfolder) {
  fs::create_directories(kit + "/POSIX");
  fs::copy_file(INSTALLER_PATH, kit + "/POSIX/installer");
  fs::copy_file(COMMAND_COM_PATH, kit + "/POSIX/command.com");
  fs::copy_file(TILEFIX_PATH, kit + "/POSIX/TILEFIX");
  fs::remove(kit + "/TILEFIX.EXE");
  write_file(kit + "/TILEFIX.EXE", "\xB4\x4C\xCD\x21");  // a DOS program: mov ah,4Ch; int 21h
  struct Case {
    const char* title;
    unsigned dos_mode;  // of the kit's TILEFIX.EXE, which its copy keeps
    bool path_set;      // PATH=/usr/bin:/bin; otherwise unset
  };
  const Case cases[] = {
      {"TILEFIX.EXE without execute bits", 0644, true},
      {"TILEFIX.EXE with execute bits", 0755, true},
      {"PATH unset", 0755, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    fs::remove(game + "/TILES012.ART");
    fs::permissions(kit + "/TILEFIX.EXE", static_cast<fs::perms>(c.dos_mode));
    std::vector<std::string> env;
    if (c.path_set) env.push_back("PATH=/usr/bin:/bin");
    if (const char* asan = std::getenv("ASAN_OPTIONS")) env.push_back(std::string("ASAN_OPTIONS=") + asan);
    test_support::Ended finished = test_support::run(
        "POSIX/installer", {}, {.cwd = kit, .env = env, .only_env = true, .input = game + "\n", .merge_err = true});
    EXPECT_EQ(finished.status, 0) << finished.out;
    expect_tool_lines_between(lines_of(finished.out));
    expect_installed();
  }
}

// A full disk (here a file-size limit) while a backup is copied, where it
// is a copy because the game's file is a link: no half backup takes a
// number, the link and what it points to stay, and the run ends with the
// report.  (*.ART comes first in the copy list, before any other copy.)
TEST_F(Safety, AFullDiskDuringABackupLeavesNoHalfBackup) {
  const std::string store = root + "/store";
  fs::create_directories(store);
  const std::string big(3 << 20, 'o');
  write_file(store + "/BIG.ART", big);
  fs::create_symlink(store + "/BIG.ART", game + "/BIG.ART");
  write_file(kit + "/BIG.ART", "small");
  test_support::Ended finished = run({"/bin/sh", "-c", "ulimit -f 2048 && exec \"$0\"", INSTALLER_PATH}, kit,
                                     game + "\n", {"PATH=" + search_path()});
  EXPECT_EQ(finished.status, 101) << finished.out;
  const std::vector<std::string> shown = lines_of(finished.out);
  ASSERT_GE(shown.size(), 2u);
  EXPECT_EQ(shown[shown.size() - 2], "Runtime error 101 at 0001:0AE4.");
  EXPECT_EQ(shown.back(), kPutBack);
  EXPECT_FALSE(fs::exists(game + "/INSTJRNL.000"));
  EXPECT_FALSE(fs::exists(game + "/BIG.000"));
  EXPECT_TRUE(fs::is_symlink(game + "/BIG.ART"));
  EXPECT_EQ(read_text(store + "/BIG.ART"), big);
  EXPECT_EQ(temporaries_in(game), std::vector<std::string>{});
  // The next run numbers from .000 again, and the oldest backup is whole.
  finished = install();
  EXPECT_EQ(finished.status, 0) << finished.out;
  EXPECT_EQ(read_text(game + "/BIG.000"), big);
}

// A name that anything at all has is passed over for the next number: a
// dangling link, a FIFO, a directory.
TEST_F(Safety, BackupNamesTakenByAnythingArePassedOver) {
  fs::create_symlink("nowhere", game + "/GAME.000");
  ASSERT_EQ(::mkfifo((game + "/GAME.001").c_str(), 0644), 0);
  fs::create_directory(game + "/GAME.002");
  test_support::Ended finished = install();
  EXPECT_EQ(finished.status, 0) << finished.out;
  EXPECT_NE(finished.out.find("Backed up to \"" + game + "/GAME.003\"."), std::string::npos) << finished.out;
  EXPECT_EQ(read_text(game + "/GAME.003"), "// the game's own code\n");
  EXPECT_TRUE(fs::is_symlink(game + "/GAME.000"));
  EXPECT_TRUE(fs::is_fifo(game + "/GAME.001"));
  EXPECT_TRUE(fs::is_directory(game + "/GAME.002"));
}


// A game directory that holds a patch in two spellings, another add-on's:
// whichever spelling the kit has, TILEFIX (which opens the spelling it asks
// for before any other) reads the patch that was copied, and the other
// spelling is kept under a backup name of its own, with its line.
TEST_F(Safety, APatchInTwoSpellingsLeavesTheToolOnlyTheCopiedOne) {
  const std::string other = root + "/other";
  fs::create_directories(other);
  fs::copy_file(game + "/DUKE3D.GRP", other + "/DUKE3D.GRP");
  sample::Art changed = sample::modify(sample::generate_art(41), sample::Change::kPixels, 9, 77);
  sample::write_file(other + "/TILES012.ART", sample::encode_art(changed));
  test_support::Ended made = run({TILEFIX_PATH, "12", "/make"}, other);
  ASSERT_TRUE(fs::exists(other + "/tiles012.dff")) << made.out;
  const std::string theirs = read_text(other + "/tiles012.dff");
  const std::string ours = read_text(kit + "/tiles012.dff");
  ASSERT_NE(theirs, ours);

  std::string kit_name = "tiles012.dff";
  for (const std::string spelling : {"TILES012.DFF", "tiles012.dff"}) {
    SCOPED_TRACE("the kit's " + spelling);
    const std::string other_spelling = spelling == "tiles012.dff" ? "TILES012.DFF" : "tiles012.dff";
    for (const auto& e : fs::directory_iterator(game)) {
      if (e.path().filename() != "DUKE3D.GRP") fs::remove(e.path());
    }
    write_file(game + "/GAME.CON", "// the game's own code\n");
    fs::rename(kit + "/" + kit_name, kit + "/" + spelling);
    kit_name = spelling;
    write_file(game + "/tiles012.dff", theirs);
    write_file(game + "/TILES012.DFF", theirs);

    test_support::Ended finished = install();
    EXPECT_EQ(finished.status, 0) << finished.out;
    EXPECT_EQ(read_text(game + "/TILES012.ART"), read_text(root + "/oracle/TILES012.ART"))
        << "TILEFIX applied another patch";
    EXPECT_EQ(read_text(game + "/" + spelling), ours);
    EXPECT_FALSE(fs::exists(game + "/" + other_spelling));
    const std::string first = spelling.substr(0, 9) + "000", second = other_spelling.substr(0, 9) + "001";
    std::vector<std::string> shown = lines_of(finished.out);
    const size_t saved = find_line(shown, "  \"" + game + "/" + spelling + "\" already exists.  Backed up to \"" +
                                              game + "/" + first + "\".");
    ASSERT_NE(saved, std::string::npos) << finished.out;
    EXPECT_EQ(shown[saved + 1], "  \"" + game + "/" + other_spelling + "\" already exists.  Backed up to \"" + game +
                                    "/" + second + "\".");
    EXPECT_EQ(read_text(game + "/" + first), theirs);
    EXPECT_EQ(read_text(game + "/" + second), theirs);
  }
}

}  // namespace
