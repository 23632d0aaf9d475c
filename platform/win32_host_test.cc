// What only the Win32 host has: names in UTF-8 over the wide calls, its own
// directory search, stamps to 100 ns, and programs started through the
// command interpreter with their exit status read back.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/win32_error.h"
#include "platform/win32_file_system.h"
#include "platform/win32_programs.h"
#include "platform/win32_search.h"
#include "platform/win32_text.h"
#include "testing/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using platform::Code;
using platform::FilePtr;
using platform::Op;
using platform::Status;

// A fresh fixture gives each test its own scratch directory and a Win32FileSystem rooted there.
// Names go to files_ relative, and the same files are reached from outside as temp_ / name, so
// that what files_ claims can be checked by the standard library or a direct Win32 call.
class Win32HostTest : public testing::Test {
 protected:
  // Binary mode keeps the bytes as given, such as the CR LF of a batch file. The stream is a
  // temporary, closed when the statement ends, so the file is free for the next call.
  void put(const std::string& name, const std::string& content = "x") {
    std::ofstream(fs::path(platform::wide(temp_ / name)), std::ios::binary) << content;
  }
  test_support::TempDir temp_;
  platform::Win32FileSystem files_{temp_.path()};
};

TEST_F(Win32HostTest, NamesAreUtf8InsideAndUtf16AtTheEdge) {
  // The bytes are spelled out so that the source file's encoding plays no part: 9 bytes of UTF-8
  // that become 7 UTF-16 units, as each C3 A9 pair is one letter.
  const std::string name = "\xC3\xA9t\xC3\xA9.TXT";  // "été.TXT"
  FilePtr file;
  ASSERT_TRUE(files_.create_new(name, 0644, file).ok());
  ASSERT_TRUE(file->write("abc", 3).ok());
  ASSERT_TRUE(file->sync().ok());
  ASSERT_TRUE(file->close().ok());
  EXPECT_TRUE(fs::exists(fs::path(platform::wide(temp_ / name))));
  std::vector<std::string> names;
  ASSERT_TRUE(files_.list("", names).ok());
  EXPECT_EQ(names, std::vector<std::string>{name});
  EXPECT_EQ(platform::narrow(platform::wide(name)), name);
}

TEST_F(Win32HostTest, LetterCaseIsTheFileSystemsOwn) {
  put("tiles012.art", "tiles");
  FilePtr file;
  // Only the lower-case spelling was made, so this opens only where letter case is ignored.
  ASSERT_TRUE(files_.open_read("TILES012.ART", file).ok());
  platform::FileInfo upper, lower;
  ASSERT_TRUE(files_.stat("TILES012.ART", upper).ok());
  ASSERT_TRUE(files_.stat("tiles012.art", lower).ok());
  EXPECT_TRUE(upper.same_file(lower));
}

// The identity and size that stat tells, known by a quicker way than
// GetFileInformationByHandle (the volume's serial number asked once), are
// that call's own, for a file and for a directory.
TEST_F(Win32HostTest, StatTellsWhatGetFileInformationByHandleTells) {
  put("GAME.CON", "player's code");
  fs::create_directory(fs::path(platform::wide(temp_ / "SUB")));
  for (const char* name : {"GAME.CON", "SUB", "GAME.CON"}) {
    SCOPED_TRACE(name);
    platform::FileInfo info;
    ASSERT_TRUE(files_.stat(name, info).ok());
    // CreateFileW opens a directory only with FILE_FLAG_BACKUP_SEMANTICS, and SUB goes through
    // this same call.
    HANDLE handle = ::CreateFileW(platform::wide(temp_ / name).c_str(), FILE_READ_ATTRIBUTES, 7, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    BY_HANDLE_FILE_INFORMATION found;
    ASSERT_TRUE(::GetFileInformationByHandle(handle, &found));
    ::CloseHandle(handle);
    EXPECT_EQ(info.device, found.dwVolumeSerialNumber);
    // The high half is widened before the shift, since shifting 32 bits by 32 is undefined: high 1
    // and low 2 give 4294967298.
    EXPECT_EQ(info.inode, (static_cast<uint64_t>(found.nFileIndexHigh) << 32) | found.nFileIndexLow);
    // The low half is the whole size here, as GAME.CON holds 13 bytes.
    EXPECT_EQ(info.size, static_cast<int64_t>(found.nFileSizeLow));
    EXPECT_EQ(info.kind == platform::EntryKind::kDirectory, (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
  }
}

// As on the other hosts, a file put in the place of one spelled otherwise
// takes the old one's name, by a rename and by a replacement alike: the
// player's "game.map" stays "game.map" through an installation and its undo.
TEST_F(Win32HostTest, AFileReplacedKeepsItsName) {
  // The directory is made and removed in each pass, so the second starts from the same two files
  // as the first.
  for (bool by_replacement : {false, true}) {
    SCOPED_TRACE(by_replacement ? "replace_saved" : "rename");
    fs::create_directory(fs::path(platform::wide(temp_ / "game")));
    put("game/game.map", "old");
    put("game/.new", "new");
    platform::FileInfo saved;
    ASSERT_TRUE(files_.stat_entry("game/game.map", saved).ok());
    bool displaced = true;
    const Status s = by_replacement ? files_.replace_saved("game/.new", "game/GAME.MAP", saved, displaced)
                                    : files_.rename("game/.new", "game/GAME.MAP");
    ASSERT_TRUE(s.ok()) << s.host_code();
    std::vector<std::string> names;
    ASSERT_TRUE(files_.list("game", names).ok());
    // A single name means .new is gone, and its lower case means the spelling given in the call
    // was not taken.
    EXPECT_EQ(names, std::vector<std::string>{"game.map"});
    std::ifstream in(fs::path(platform::wide(temp_ / "game/game.map")), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "new");
    in.close();
    fs::remove_all(fs::path(platform::wide(temp_ / "game")));
  }
}

TEST_F(Win32HostTest, FailuresCarryTheWin32Code) {
  FilePtr file;
  Status s = files_.open_read("none", file);
  EXPECT_EQ(s.code(), Code::kNotFound);
  EXPECT_EQ(s.host_code(), ERROR_FILE_NOT_FOUND);
  s = files_.open_read("nodir\\none", file);
  EXPECT_EQ(s.code(), Code::kPathNotFound);
  EXPECT_EQ(s.host_code(), ERROR_PATH_NOT_FOUND);
  // Devices are no files, in any directory.
  EXPECT_EQ(files_.open_read("NUL", file).code(), Code::kAccessDenied);
  struct Mapped {
    unsigned long error;
    Code code;
  };
  // Several Win32 errors may share one code, and a number without a mapping, as in the last row,
  // comes out as kFailure.
  for (const Mapped& m : {Mapped{ERROR_FILE_EXISTS, Code::kExists}, Mapped{ERROR_ALREADY_EXISTS, Code::kExists},
                          Mapped{ERROR_DISK_FULL, Code::kNoSpace}, Mapped{ERROR_HANDLE_DISK_FULL, Code::kNoSpace},
                          Mapped{ERROR_SHARING_VIOLATION, Code::kAccessDenied},
                          Mapped{ERROR_WRITE_PROTECT, Code::kWriteProtected},
                          Mapped{ERROR_NOT_SAME_DEVICE, Code::kNotSupported}, Mapped{ERROR_NO_MORE_FILES, Code::kNoMoreFiles},
                          Mapped{ERROR_INVALID_DRIVE, Code::kPathNotFound}, Mapped{9999, Code::kFailure}}) {
    EXPECT_EQ(platform::code_from_win32(m.error), m.code) << m.error;
  }
}

TEST_F(Win32HostTest, StampsKeepTheir100Nanoseconds) {
  put("a");
  FilePtr file;
  ASSERT_TRUE(files_.open_update("a", file).ok());
  // The fraction is a multiple of 100 ns, 1234567 ticks, so it can come back exactly; 123456789
  // could not.
  const platform::Stamp stamp{1700000000, 123456700};
  ASSERT_TRUE(file->set_stamp(stamp).ok());
  platform::Stamp back;
  ASSERT_TRUE(file->get_stamp(back).ok());
  EXPECT_EQ(back, stamp);
  // A stamp counts from 1970 on every host.
  const auto written = fs::last_write_time(fs::path(platform::wide(temp_ / "a")));
  EXPECT_EQ(std::chrono::duration_cast<std::chrono::seconds>(
                std::chrono::file_clock::to_sys(written).time_since_epoch()).count(),
            stamp.seconds);
}

TEST_F(Win32HostTest, ModeIsTheReadOnlyAttribute) {
  FilePtr file;
  ASSERT_TRUE(files_.create_new("locked", 0444, file).ok());
  unsigned mode = 0;
  ASSERT_TRUE(file->get_mode(mode).ok());
  EXPECT_EQ(mode, 0444u);
  // 0644 comes back as 0666: one attribute tells only writable from read-only, for everyone alike.
  ASSERT_TRUE(file->set_mode(0644).ok());
  ASSERT_TRUE(file->get_mode(mode).ok());
  EXPECT_EQ(mode, 0666u);
  ASSERT_TRUE(file->set_mode(0444).ok());
  // A sharing violation is also kAccessDenied, so the handle is let go first; the refusal then
  // comes from the attribute.
  file.reset();
  EXPECT_EQ(files_.create("locked", 0644, file).code(), Code::kAccessDenied);
}

TEST_F(Win32HostTest, TheSearchMatchesByTheKitsRulesInByteOrder) {
  for (const char* name : {"b.art", "A.ART", "C.ARTX", "readme.txt"}) put(name);
  fs::create_directory(fs::path(platform::wide(temp_ / "D.ART")));
  platform::Win32Search search;
  platform::FindData data;
  std::vector<std::string> found;
  for (Status s = search.find_first(temp_ / "*.ART", 0, data); s.ok(); s = search.find_next(data)) {
    found.push_back(data.name);
  }
  // C.ARTX fails the pattern, and D.ART is a directory, left out under mask 0. 'A' is byte 0x41
  // and 'b' is 0x62, hence the order.
  EXPECT_EQ(found, (std::vector<std::string>{"A.ART", "b.art"}));
  ASSERT_TRUE(search.find_first(temp_ / "D.*", platform::kDirectory, data).ok());
  EXPECT_EQ(data.name, "D.ART");
  EXPECT_EQ(data.attributes & platform::kDirectory, platform::kDirectory);
  // Nothing matching in a directory that exists is kNoMoreFiles; the missing directory below is
  // kPathNotFound.
  EXPECT_EQ(search.find_first(temp_ / "*.MAP", platform::kAnyEntry, data).code(), Code::kNoMoreFiles);
  const Status missing = search.find_first(temp_ / "none/*.ART", 0, data);
  EXPECT_EQ(missing.code(), Code::kPathNotFound);
  EXPECT_EQ(missing.op(), Op::kFindFirst);
}

// cmd /c, as the installer starts the command: in the current directory,
// where it finds a program or a batch file, with the status whole.
TEST_F(Win32HostTest, ProgramsRunThroughTheInterpreterWithTheirStatus) {
  put("STATUS.BAT", "@exit 300\r\n");
  // Windows does not remove a process's current directory, so the test must leave the scratch
  // directory before temp_ is destroyed.
  const fs::path before = fs::current_path();
  ASSERT_TRUE(files_.change_directory(temp_.path()).ok());
  platform::Win32Programs programs;
  const std::string cmd = platform::command_interpreter();
  int status = -2;
  EXPECT_TRUE(programs.run(cmd, "/c exit 3", status).ok());
  EXPECT_EQ(status, 3);
  // The batch file is found in the current directory without its extension. 300 does not fit a
  // byte; cut to one it would read 44.
  EXPECT_TRUE(programs.run(cmd, "/c STATUS", status).ok());
  EXPECT_EQ(status, 300);
  // run succeeds because the interpreter itself started; that the command was not found shows only
  // in the status. Below, the program itself is missing and run fails.
  EXPECT_TRUE(programs.run(cmd, "/c NOSUCH 12 /APPLY", status).ok());
  EXPECT_EQ(status, 9009);
  const Status missing = programs.run(temp_ / "none.exe", "", status);
  EXPECT_EQ(missing.code(), Code::kNotFound);
  EXPECT_EQ(missing.op(), Op::kStartProgram);
  EXPECT_FALSE(programs.program_directory().empty());
  fs::current_path(before);
}

}  // namespace
