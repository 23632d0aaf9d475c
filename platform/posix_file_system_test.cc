/*
 * Drives the POSIX file system against real files in a scratch directory. The tests lay out files,
 * links and FIFOs with plain library and system calls, act through `files_`, then look at the
 * outcome by host paths that go around it. Refusals are compared by operation, code and name,
 * often from a table of cases. The search tests build on the same fixture and run ListingSearch
 * over `files_`. Where a directory is held or locked, a second file system object or a forked
 * child plays the other party.
 */
#include "platform/posix_file_system.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/directory_search.h"
#include "platform/file_copy.h"
#include "testing/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using platform::Code;
using platform::EntryKind;
using platform::FileInfo;
using platform::FilePtr;
using platform::Op;
using platform::Status;

// gtest builds a new fixture object for every test, so names such as "f" and "plain" can be used
// again from one test to the next.
class PosixFileSystemTest : public ::testing::Test {
 protected:
  // The stream is a temporary, destroyed at the end of the statement, so the text is flushed and
  // the file closed before a test opens it by another way. A file that has the name already is
  // emptied first.
  void write_file(const std::string& name, const std::string& text) { std::ofstream(temp_ / name) << text; }
  // A file that cannot be opened reads as "", just as an empty one does, so a test that expects ""
  // must show by other means that the file is there.
  std::string read_file(const std::string& name) {
    std::ifstream in(temp_ / name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // ASSERT_EQ needs a function returning void; when it fails it leaves this helper, not the test
  // that called it.
  void make_fifo(const std::string& name) { ASSERT_EQ(::mkfifo((temp_ / name).c_str(), 0644), 0); }
  // The target is stored as text and not looked up: it is relative to the link's own directory and
  // need not exist, which is how the dangling links are made.
  void make_link(const std::string& target, const std::string& name) {
    ASSERT_EQ(::symlink(target.c_str(), (temp_ / name).c_str()), 0);
  }
  // EXPECT and not ASSERT, so that one wrong answer shows the operation, the code and the name
  // together.
  void expect_failure(const Status& s, Op op, Code code, const std::string& name) {
    EXPECT_EQ(s.op(), op) << platform::op_name(s.op());
    EXPECT_EQ(s.code(), code);
    EXPECT_EQ(s.name(), name);  // as asked for, not as the root makes it
  }

  // Must stand before `files_`: members are built in the order they are declared, and `files_`
  // takes its root from this path. Destruction runs the other way, so the directory outlives the
  // file system that works in it.
  test_support::TempDir temp_;
  platform::PosixFileSystem files_{temp_.path()};
};

TEST_F(PosixFileSystemTest, OpenReadTakesOnlyRegularFiles) {
  write_file("plain", "abc");
  fs::create_directory(temp_ / "dir");
  make_fifo("fifo");  // no writer: an open that waited for one would never return
  make_link("none", "dangling");
  struct Case {
    const char* name;
    Code code;
  };
  // A plain open(2) for reading succeeds on a directory, so the kind has to be checked besides.
  // The host also gives ENOENT both for "none" and for "nodir/plain"; telling 2 from 3 takes a
  // look at the directory on the way.
  const Case cases[] = {
      {"plain", Code::kOk},
      {"dir", Code::kAccessDenied},
      {"fifo", Code::kAccessDenied},
      {"none", Code::kNotFound},
      {"dangling", Code::kNotFound},
      {"nodir/plain", Code::kPathNotFound},  // DOS's 3, not 2
      {"plain/x", Code::kPathNotFound},      // a file on the way
  };
  for (const Case& c : cases) {
    // A fresh pointer for each case, so that a refused open is seen to hand over no file.
    FilePtr file;
    Status s = files_.open_read(c.name, file);
    if (c.code == Code::kOk) {
      EXPECT_TRUE(s.ok()) << c.name;
      EXPECT_TRUE(file) << c.name;
    } else {
      SCOPED_TRACE(c.name);
      expect_failure(s, Op::kOpenRead, c.code, c.name);
      EXPECT_FALSE(file);
    }
  }
}

TEST_F(PosixFileSystemTest, CreateNewTakesOnlyAFreeName) {
  write_file("plain", "abc");
  fs::create_directory(temp_ / "dir");
  make_link("none", "dangling");
  struct Case {
    const char* name;
    Code code;
  };
  // With O_CREAT and O_EXCL the host answers EEXIST for the file, the directory and the link
  // alike; the directory must be told apart to be refused as access denied.
  const Case cases[] = {
      {"plain", Code::kExists},
      {"dir", Code::kAccessDenied},  // as DOS answers for a directory
      {"dangling", Code::kExists},   // a link names nothing, but takes the name
      {"nodir/new", Code::kPathNotFound},
      {"dir/new", Code::kOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FilePtr file;
    Status s = files_.create_new(c.name, 0644, file);
    if (c.code == Code::kOk) {
      ASSERT_TRUE(s.ok());
      ASSERT_TRUE(file->write("new", 3).ok());
      ASSERT_TRUE(file->close().ok());
      EXPECT_EQ(read_file(c.name), "new");
    } else {
      expect_failure(s, Op::kCreateNew, c.code, c.name);
    }
  }
  // The refused calls changed nothing: the file has its bytes, and the dangling link was not
  // followed to make "none".
  EXPECT_EQ(read_file("plain"), "abc");
  EXPECT_FALSE(fs::exists(temp_ / "none"));
}

TEST_F(PosixFileSystemTest, CreateEmptiesOnlyAWritableRegularFile) {
  write_file("plain", "abc");
  write_file("readonly", "keep");
  ::chmod((temp_ / "readonly").c_str(), 0444);
  fs::create_directory(temp_ / "dir");
  make_fifo("fifo");
  // A reader, so that an open of the FIFO to write could not wait forever.
  int reader = ::open((temp_ / "fifo").c_str(), O_RDONLY | O_NONBLOCK);
  // With O_NONBLOCK the reader's open returns at once though nobody writes yet. It stays open
  // until the table is done.
  ASSERT_GE(reader, 0);
  struct Case {
    const char* name;
    Code code;
  };
  const Case cases[] = {
      {"plain", Code::kOk},
      {"new", Code::kOk},
      {"readonly", Code::kAccessDenied},  // refused even to root, as DOS does
      {"dir", Code::kAccessDenied},
      {"fifo", Code::kAccessDenied},
      {"nodir/new", Code::kPathNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FilePtr file;
    Status s = files_.create(c.name, 0644, file);
    if (c.code == Code::kOk) {
      ASSERT_TRUE(s.ok());
      ASSERT_TRUE(file->write("x", 1).ok());
      ASSERT_TRUE(file->close().ok());
      // "plain" held "abc"; "x" alone, not "xbc", shows that it was emptied before the write.
      EXPECT_EQ(read_file(c.name), "x");
    } else {
      expect_failure(s, Op::kCreate, c.code, c.name);
    }
  }
  ::close(reader);
  // The refusal has to come before any truncation, or the bytes would be gone although the call
  // failed.
  EXPECT_EQ(read_file("readonly"), "keep");
}

TEST_F(PosixFileSystemTest, StatTellsKindAndAttributes) {
  write_file("plain", "abcd");
  write_file(".hidden", "");
  write_file("readonly", "");
  ::chmod((temp_ / "readonly").c_str(), 0444);
  fs::create_directory(temp_ / "dir");
  fs::create_directory(temp_ / ".hiddendir");
  make_fifo("fifo");
  make_link("plain", "link");
  using namespace platform;
  struct Case {
    const char* name;
    EntryKind kind;
    uint8_t attributes;
  };
  // Attributes are made up from what the host knows: a leading dot gives hidden, a mode without
  // write permission (0444) gives read-only, a regular file gets archive, and what is neither file
  // nor directory gets system. They combine, so ".hidden" is archive and hidden at once.
  const Case cases[] = {
      {"plain", EntryKind::kFile, kArchive},
      {".hidden", EntryKind::kFile, kArchive | kHidden},
      {"readonly", EntryKind::kFile, kArchive | kReadOnly},
      {"dir", EntryKind::kDirectory, kDirectory},
      {"dir/", EntryKind::kDirectory, kDirectory},
      {".hiddendir", EntryKind::kDirectory, kDirectory | kHidden},
      {"dir/..", EntryKind::kDirectory, kDirectory},  // ".." is no hidden name
      {"fifo", EntryKind::kOther, kSystem},
      {"link", EntryKind::kFile, kArchive},           // the link is followed
      {"", EntryKind::kDirectory, kDirectory},        // the root itself
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FileInfo info;
    ASSERT_TRUE(files_.stat(c.name, info).ok());
    EXPECT_EQ(info.kind, c.kind);
    EXPECT_EQ(info.attributes, c.attributes);
  }
  FileInfo plain, link;
  ASSERT_TRUE(files_.stat("plain", plain).ok());
  ASSERT_TRUE(files_.stat("link", link).ok());
  EXPECT_EQ(plain.size, 4);
  // Two names, one file: identity follows the link, while the `link` flag still tells which name
  // was one.
  EXPECT_TRUE(plain.same_file(link));
  EXPECT_FALSE(plain.link);
  EXPECT_TRUE(link.link);
  FileInfo readonly;
  ASSERT_TRUE(files_.stat("readonly", readonly).ok());
  // Only the permission bits are kept; the raw st_mode would carry the file type as well.
  EXPECT_EQ(readonly.mode, 0444u);
  EXPECT_FALSE(readonly.same_file(plain));

  FileInfo info;
  expect_failure(files_.stat("none", info), Op::kStat, Code::kNotFound, "none");
  expect_failure(files_.stat("nodir/none", info), Op::kStat, Code::kPathNotFound, "nodir/none");
}

// `exists` asks about the entry itself and `stat` about what it leads to, so a name that exists
// may still fail to stat.
TEST_F(PosixFileSystemTest, ExistsCountsADanglingLink) {
  make_link("none", "dangling");
  EXPECT_TRUE(files_.exists("dangling"));
  EXPECT_FALSE(files_.exists("none"));
  FileInfo info;
  EXPECT_EQ(files_.stat("dangling", info).code(), Code::kNotFound);
}

TEST_F(PosixFileSystemTest, ListsNamesWithoutDotAndDotDot) {
  write_file("b", "");
  write_file(".hidden", "");
  fs::create_directory(temp_ / "dir");
  write_file("dir/inner", "");
  std::vector<std::string> names;
  ASSERT_TRUE(files_.list("", names).ok());
  // The host lists a directory in no promised order, so the names are sorted before they are
  // compared.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{".hidden", "b", "dir"}));
  // `names` still holds the three names from the root; getting just "inner" shows that the call
  // replaces the list and does not add to it.
  ASSERT_TRUE(files_.list("dir", names).ok());
  EXPECT_EQ(names, std::vector<std::string>{"inner"});
  expect_failure(files_.list("none", names), Op::kList, Code::kNotFound, "none");
  // A failed listing empties the vector too: "inner" is gone, so a caller cannot take old names
  // for new ones.
  EXPECT_TRUE(names.empty());
  expect_failure(files_.list("b", names), Op::kList, Code::kPathNotFound, "b");
}

TEST_F(PosixFileSystemTest, RenameReplacesAndRemoveRemoves) {
  write_file("a", "new");
  write_file("b", "old");
  ASSERT_TRUE(files_.rename("a", "b").ok());
  EXPECT_EQ(read_file("b"), "new");
  EXPECT_FALSE(fs::exists(temp_ / "a"));
  // Of the two names the failure carries the source, which is the one that was missing.
  expect_failure(files_.rename("a", "c"), Op::kRename, Code::kNotFound, "a");

  fs::create_directory(temp_ / "dir");
  ASSERT_TRUE(files_.remove("b").ok());
  EXPECT_FALSE(fs::exists(temp_ / "b"));
  expect_failure(files_.remove("b"), Op::kRemove, Code::kNotFound, "b");
  // Directories are refused, even an empty one such as this.
  expect_failure(files_.remove("dir"), Op::kRemove, Code::kAccessDenied, "dir");
}

// The entry is replaced, whatever it is: a link goes, and what it pointed
// to stays; where nothing had the name, the file takes it.
TEST_F(PosixFileSystemTest, ReplacingASavedFileReplacesTheEntry) {
  write_file("target", "kept");
  make_link("target", "link");
  write_file("a", "new");
  platform::FileInfo link;
  // `stat_entry` does not follow the link, so what is saved describes the link and not "target".
  ASSERT_TRUE(files_.stat_entry("link", link).ok());
  // Starts out true, so that the false below must have been written by the call.
  bool displaced = true;
  ASSERT_TRUE(files_.replace_saved("a", "link", link, displaced).ok());
  EXPECT_FALSE(displaced);
  EXPECT_FALSE(fs::exists(temp_ / "a"));
  EXPECT_FALSE(fs::is_symlink(temp_ / "link"));
  EXPECT_EQ(read_file("link"), "new");
  EXPECT_EQ(read_file("target"), "kept");
  write_file("a", "newer");
  // `link` describes an entry that stood under another name; as nothing is called "none", there is
  // nothing to compare it with and nothing displaced.
  ASSERT_TRUE(files_.replace_saved("a", "none", link, displaced).ok());
  EXPECT_FALSE(displaced);
  EXPECT_EQ(read_file("none"), "newer");
  EXPECT_FALSE(fs::exists(temp_ / "a"));
  expect_failure(files_.replace_saved("a", "none", link, displaced), Op::kRename, Code::kNotFound, "a");
}

TEST_F(PosixFileSystemTest, AnOpenFileReadsWritesAndSeeks) {
  FilePtr file;
  ASSERT_TRUE(files_.create_new("f", 0644, file).ok());
  ASSERT_TRUE(file->write("0123456789", 10).ok());
  file.reset();  // closes
  ASSERT_TRUE(files_.open_update("f", file).ok());
  ASSERT_TRUE(file->seek(4).ok());
  // Writes over bytes 4 and 5 in place: "0123456789" becomes "0123ab6789" and the size stays 10.
  ASSERT_TRUE(file->write("ab", 2).ok());
  int64_t size = 0;
  ASSERT_TRUE(file->size(size).ok());
  EXPECT_EQ(size, 10);
  ASSERT_TRUE(file->seek(8).ok());
  char buffer[8];
  size_t done = 0;
  // Eight bytes are asked for at offset 8 of 10, so two come back. A short read is no failure;
  // `done` tells how much of the buffer counts.
  ASSERT_TRUE(file->read(buffer, sizeof buffer, done).ok());
  EXPECT_EQ(std::string(buffer, done), "89");
  ASSERT_TRUE(file->read(buffer, sizeof buffer, done).ok());
  EXPECT_EQ(done, 0u);  // the end
  ASSERT_TRUE(file->close().ok());
  EXPECT_TRUE(file->close().ok());  // once closed, closing does nothing
  EXPECT_EQ(read_file("f"), "0123ab6789");
  // Failures of an open file name it as it was opened.
  FilePtr reading;
  ASSERT_TRUE(files_.open_read("f", reading).ok());
  Status s = reading->write("x", 1);
  EXPECT_EQ(s.op(), Op::kWrite);
  EXPECT_EQ(s.name(), "f");
  // The host's own errno is kept beside the portable code; EBADF is what write(2) gives on a
  // descriptor opened only for reading.
  EXPECT_EQ(s.host_code(), EBADF);
}

// Between two of the host's files the rest of a file moves inside the host,
// from where the source stands to where the destination stands; with a file
// of another kind nothing moves, and the caller's own copy does it all.
TEST_F(PosixFileSystemTest, TheRestOfAFileMovesInsideTheHost) {
  std::string text(300000, 'x');
  // A repeating alphabet makes a wrong starting point visible: byte 1000 is 'm' (1000 % 26 = 12),
  // not 'a'.
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i % 26);
  write_file("in", text);
  FilePtr in, out;
  ASSERT_TRUE(files_.open_read("in", in).ok());
  ASSERT_TRUE(in->seek(1000).ok());
  ASSERT_TRUE(files_.create_new("out", 0644, out).ok());
  ASSERT_TRUE(out->write("head", 4).ok());
  // The source stands at 1000, so 300000 - 1000 = 299000 bytes move, and they land after "head".
  EXPECT_EQ(platform::transfer_rest(*in, *out), static_cast<int64_t>(text.size() - 1000));
  // This lands behind the moved bytes only if the transfer advanced the destination's position
  // too.
  ASSERT_TRUE(out->write("tail", 4).ok());
  ASSERT_TRUE(out->close().ok());
  EXPECT_EQ(read_file("out"), "head" + text.substr(1000) + "tail");
  // Set to 1 so that the 0 expected below must come from the read.
  size_t done = 1;
  char byte;
  ASSERT_TRUE(in->read(&byte, 1, done).ok());
  EXPECT_EQ(done, 0u);  // the source stands at its end

  // A destination that is no file of the host takes nothing this way.
  class Elsewhere : public platform::File {
   public:
    // The comma sets the out parameter and then returns a default Status, which counts as success.
    // The class answers every call without being a file of the host.
    Status read(void*, size_t, size_t& done) override { return done = 0, Status(); }
    Status write(const void*, size_t) override { return Status(); }
    Status seek(int64_t) override { return Status(); }
    Status size(int64_t& size) override { return size = 0, Status(); }
    Status get_stamp(platform::Stamp&) override { return Status(); }
    Status set_stamp(const platform::Stamp&) override { return Status(); }
    Status get_mode(unsigned&) override { return Status(); }
    Status set_mode(unsigned) override { return Status(); }
    Status close() override { return Status(); }
  } elsewhere;
  FilePtr again;
  ASSERT_TRUE(files_.open_read("in", again).ok());
  // Zero means that nothing moved, in either direction, and the position of the real file must be
  // unchanged, or the caller's own copy would miss its start.
  EXPECT_EQ(platform::transfer_rest(*again, elsewhere), 0);
  EXPECT_EQ(platform::transfer_rest(elsewhere, *again), 0);
  ASSERT_TRUE(again->read(&byte, 1, done).ok());
  EXPECT_EQ(byte, 'a');  // nothing was taken from it
}

TEST_F(PosixFileSystemTest, StampsKeepTheirNanoseconds) {
  write_file("f", "x");
  // Nanoseconds that are no round number, so that cutting them to micro- or milliseconds would
  // show.
  const platform::Stamp stamp{1234567890, 123456789};
  FilePtr file;
  ASSERT_TRUE(files_.open_update("f", file).ok());
  ASSERT_TRUE(file->set_stamp(stamp).ok());
  // Closed and opened again, so the stamp is read back from the file and not from the object that
  // set it.
  file.reset();
  ASSERT_TRUE(files_.open_read("f", file).ok());
  platform::Stamp read;
  ASSERT_TRUE(file->get_stamp(read).ok());
  EXPECT_EQ(read, stamp);
  struct stat st;
  ASSERT_EQ(::stat((temp_ / "f").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, stamp.seconds);
  EXPECT_EQ(st.st_mtim.tv_nsec, stamp.nanoseconds);
}

// A new file written in order is given room ahead of its writes once it
// grows past 4 MiB; that room is only the host's: the file ends where its
// writes did, when it is closed, given its stamp (which the cut must not
// move again) or moved back to be written into.
TEST_F(PosixFileSystemTest, RoomSetAsideLeavesTheFileAsWritten) {
  struct Case {
    size_t size;
    bool stamped;
    bool rewrites_start;
  };
  // 3 bytes stay below the limit, 4 MiB + 1 just passes it, and 12 MiB + 7 goes well past it and
  // ends on no block boundary, so room left uncut would show in the size.
  const Case cases[] = {{3, false, false},            {(4 << 20) + 1, false, false}, {(12 << 20) + 7, false, false},
                        {(12 << 20) + 7, true, false}, {(12 << 20) + 7, false, true}};
  const platform::Stamp stamp{1234567890, 5};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + (c.stamped ? ", stamped" : "") + (c.rewrites_start ? ", rewritten" : ""));
    std::string bytes(c.size, 'x');
    // Marks every 4093 bytes fall at a different offset in each 256 KiB piece, so a lost or
    // misplaced piece shows.
    for (size_t i = 0; i < bytes.size(); i += 4093) bytes[i] = static_cast<char>('a' + i % 26);
    FilePtr file;
    // Each case uses "f" again; create empties what the case before left, so the writes again run
    // in order from an empty file.
    ASSERT_TRUE(files_.create("f", 0644, file).ok());
    // Many writes in order, as a copy makes them: 4 MiB + 1 is 16 full pieces and one of a single
    // byte.
    for (size_t at = 0; at < bytes.size(); at += 256 * 1024) {
      const size_t n = std::min<size_t>(256 * 1024, bytes.size() - at);
      ASSERT_TRUE(file->write(bytes.data() + at, n).ok());
    }
    // Moving back ends the writing in order. The two bytes must change in place and the end stay
    // where the pieces left it.
    if (c.rewrites_start) {
      ASSERT_TRUE(file->seek(0).ok());
      ASSERT_TRUE(file->write("AB", 2).ok());
      bytes.replace(0, 2, "AB");
    }
    if (c.stamped) {
      ASSERT_TRUE(file->set_stamp(stamp).ok());
    }
    ASSERT_TRUE(file->close().ok());
    // EXPECT_TRUE on the comparison, as EXPECT_EQ would print megabytes when it fails.
    EXPECT_TRUE(read_file("f") == bytes);
    struct stat st;
    ASSERT_EQ(::stat((temp_ / "f").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, static_cast<off_t>(bytes.size()));
    if (c.stamped) {
      EXPECT_EQ(st.st_mtim.tv_sec, stamp.seconds);
    }
  }
  // A file that has bytes already is left alone past what is written.
  write_file("g", std::string(12 << 20, 'o'));
  FilePtr file;
  ASSERT_TRUE(files_.open_update("g", file).ok());
  const std::string eight_mib(8 << 20, 'n');
  ASSERT_TRUE(file->write(eight_mib.data(), eight_mib.size()).ok());
  ASSERT_TRUE(file->close().ok());
  // The write passes 4 MiB, but the file was 12 MiB long: cutting it at the end of the writes
  // would lose the last 4 MiB of 'o'.
  EXPECT_TRUE(read_file("g") == eight_mib + std::string(4 << 20, 'o'));
}

TEST_F(PosixFileSystemTest, ModeBits) {
  // The umask belongs to the whole process, so it is changed for this one call and put back before
  // an ASSERT can leave the test. 0777 without 022 gives 0755.
  const mode_t old_mask = ::umask(022);
  FilePtr file;
  Status created = files_.create_new("f", 0777, file);
  ::umask(old_mask);
  ASSERT_TRUE(created.ok());
  unsigned mode = 0;
  ASSERT_TRUE(file->get_mode(mode).ok());
  EXPECT_EQ(mode, 0755u);  // the umask applies to a new file, as to any
  // Carries the setuid bit (04000) as well, which must come back both from the open file and from
  // a stat by name.
  ASSERT_TRUE(file->set_mode(04751).ok());
  ASSERT_TRUE(file->get_mode(mode).ok());
  EXPECT_EQ(mode, 04751u);
  FileInfo info;
  ASSERT_TRUE(files_.stat("f", info).ok());
  EXPECT_EQ(info.mode, 04751u);
}

TEST_F(PosixFileSystemTest, NamesAreTakenRelativeToTheRoot) {
  FilePtr file;
  ASSERT_TRUE(files_.create_new("inside", 0644, file).ok());
  file.reset();
  EXPECT_TRUE(fs::exists(temp_ / "inside"));
  // An absolute name is taken as it stands.
  ASSERT_TRUE(files_.open_read(temp_ / "inside", file).ok());
  // A root that ends in a slash finds the same names as one without.
  platform::PosixFileSystem trailing(temp_.path() + "/");
  EXPECT_TRUE(trailing.exists("inside"));
  FileInfo info;
  ASSERT_TRUE(trailing.stat("inside", info).ok());
}

TEST_F(PosixFileSystemTest, ChangeDirectoryToWhatIsNone) {
  write_file("plain", "");
  // The empty name is refused here, although `stat` and `list` take it for the root.
  EXPECT_EQ(files_.change_directory("").code(), Code::kPathNotFound);
  // A missing directory is a missing path to this call, while `list` and `hold_directory` answer
  // kNotFound for the same name.
  expect_failure(files_.change_directory("none"), Op::kChangeDirectory, Code::kPathNotFound, "none");
  expect_failure(files_.change_directory("plain"), Op::kChangeDirectory, Code::kPathNotFound, "plain");
}

// Once held, a directory is what its name means to every call, though it is
// renamed away and a link to another directory takes its name; let go, the
// name is looked up again.
TEST_F(PosixFileSystemTest, AHeldDirectoryKeepsItsNamesWhileAnotherTakesItsPlace) {
  fs::create_directory(temp_ / "game");
  write_file("game/f", "held");
  write_file("game/g", "g");
  fs::create_directory(temp_ / "other");
  // Ten bytes against the four of "held", so a size alone tells which directory a call reached.
  write_file("other/f", "other file");
  write_file("other/g", "other g");
  platform::LockPtr hold;
  // Held as "game/" but used below as "game", "game/f" and "game//f": extra slashes must not keep
  // a name from matching the held one.
  ASSERT_TRUE(files_.hold_directory("game/", hold).ok());
  ASSERT_TRUE(hold);
  // Done behind the back of `files_`: for the host "game/f" now leads to other/f, and only the
  // held descriptor still leads to the first directory.
  fs::rename(temp_ / "game", temp_ / "moved");
  fs::create_directory_symlink("other", temp_ / "game");

  FileInfo info;
  ASSERT_TRUE(files_.stat("game", info).ok());
  EXPECT_EQ(info.kind, EntryKind::kDirectory);
  // The host's "game" is a link by now; the held directory is not.
  EXPECT_FALSE(info.link);
  ASSERT_TRUE(files_.stat("game/f", info).ok());
  EXPECT_EQ(info.size, 4);
  ASSERT_TRUE(files_.stat_entry("game//f", info).ok());
  EXPECT_EQ(info.size, 4);
  FilePtr file;
  ASSERT_TRUE(files_.open_read("game/f", file).ok());
  char bytes[16];
  size_t done = 0;
  ASSERT_TRUE(file->read(bytes, sizeof bytes, done).ok());
  EXPECT_EQ(std::string(bytes, done), "held");
  std::vector<std::string> names;
  ASSERT_TRUE(files_.list("game", names).ok());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"f", "g"}));

  ASSERT_TRUE(files_.create("game/f", 0644, file).ok());
  ASSERT_TRUE(file->write("new", 3).ok());
  ASSERT_TRUE(files_.create_new("game/n", 0644, file).ok());
  std::string temporary;
  ASSERT_TRUE(files_.create_temporary("game/t", 0644, file, temporary).ok());
  file.reset();
  // `rfind` with position 0 tests for a prefix. The temporary keeps the directory as the caller
  // spelled it, and its own name starts with a dot.
  EXPECT_EQ(temporary.rfind("game/.t.tmp", 0), 0u) << temporary;
  // An ending signal removes it where it was made.
  platform::remove_temporaries();
  // Five characters are "game/"; what is left is looked for under the directory's present name.
  EXPECT_FALSE(fs::exists(fs::path(temp_ / "moved") / temporary.substr(5)));
  // Makes an empty file under the temporary's name, which then passes through each call that takes
  // two names: it becomes t, is linked as t2, renamed to t3 and put in place of g. Both t and g
  // remain as names for it.
  ASSERT_TRUE(files_.create_new(temporary, 0644, file).ok());
  file.reset();
  ASSERT_TRUE(files_.rename_new(temporary, "game/t").ok());
  ASSERT_TRUE(files_.link_new("game/t", "game/t2").ok());
  ASSERT_TRUE(files_.rename("game/t2", "game/t3").ok());
  FileInfo saved;
  ASSERT_TRUE(files_.stat_entry("game/g", saved).ok());
  bool displaced = true;
  ASSERT_TRUE(files_.replace_saved("game/t3", "game/g", saved, displaced).ok());
  EXPECT_FALSE(displaced);
  ASSERT_TRUE(files_.remove("game/n").ok());
  EXPECT_FALSE(files_.exists("game/n"));
  EXPECT_TRUE(files_.exists("game/t"));
  // Only names beneath it as spelled.
  ASSERT_TRUE(files_.create_new("game.txt", 0644, file).ok());
  EXPECT_TRUE(fs::exists(temp_ / "game.txt"));

  // The current directory is the whole process's, so it is noted here and put back before the
  // scratch paths are used again.
  const fs::path start = fs::current_path();
  ASSERT_TRUE(files_.change_directory("game").ok());
  struct stat here, moved;
  ASSERT_EQ(::stat(".", &here), 0);
  fs::current_path(start);
  ASSERT_EQ(::stat((temp_ / "moved").c_str(), &moved), 0);
  // Equal inode numbers show that the change went to the held directory and not through the link.
  EXPECT_EQ(here.st_ino, moved.st_ino);

  std::vector<std::string> in_moved, in_other;
  // Read by the host's real names, around `files_`: what was made under "game" must be in moved,
  // and other must be untouched.
  for (const auto& entry : fs::directory_iterator(temp_ / "moved")) in_moved.push_back(entry.path().filename());
  for (const auto& entry : fs::directory_iterator(temp_ / "other")) in_other.push_back(entry.path().filename());
  std::sort(in_moved.begin(), in_moved.end());
  std::sort(in_other.begin(), in_other.end());
  EXPECT_EQ(in_moved, (std::vector<std::string>{"f", "g", "t"}));
  EXPECT_EQ(read_file("moved/f"), "new");
  EXPECT_EQ(read_file("moved/g"), "");  // the temporary's
  EXPECT_EQ(in_other, (std::vector<std::string>{"f", "g"}));
  EXPECT_EQ(read_file("other/f"), "other file");
  EXPECT_EQ(read_file("other/g"), "other g");

  hold.reset();
  ASSERT_TRUE(files_.stat("game/f", info).ok());
  // With the hold gone the name goes through the link again: 10 bytes is "other file".
  EXPECT_EQ(info.size, 10);
  EXPECT_FALSE(files_.exists("game/t"));
}

// Another process's hold is a lock like any other; a directory that may be
// entered but not read is held, unlocked.
TEST_F(PosixFileSystemTest, HoldingADirectoryLocksIt) {
  fs::create_directory(temp_ / "game");
  platform::LockPtr hold, second;
  ASSERT_TRUE(files_.hold_directory("game", hold).ok());
  // A separate object in the same process is enough to stand for another program, as its open of
  // the directory conflicts with the first one's lock.
  platform::PosixFileSystem other(temp_.path());
  EXPECT_EQ(other.hold_directory("game", second).code(), Code::kLocked);
  EXPECT_FALSE(second);
  EXPECT_EQ(other.lock_directory("game", second).code(), Code::kLocked);
  hold.reset();
  EXPECT_TRUE(other.lock_directory("game", second).ok());
  // The conflict works both ways: a directory locked by `lock_directory` cannot be held by another
  // either.
  EXPECT_EQ(files_.hold_directory("game", hold).code(), Code::kLocked);
  second.reset();
  // A missing last part is kNotFound and a missing directory on the way kPathNotFound, as when a
  // file is opened.
  EXPECT_EQ(files_.hold_directory("none", hold).code(), Code::kNotFound);
  EXPECT_EQ(files_.hold_directory("none/deeper", hold).code(), Code::kPathNotFound);
  EXPECT_FALSE(hold);

  fs::create_directory(temp_ / "unreadable");
  write_file("unreadable/f", "x");
  ::chmod((temp_ / "unreadable").c_str(), 0711);
  if (::geteuid() == 0) ::chmod(temp_.path().c_str(), 0711);  // the scratch directory is root's own
  // Permissions do not bind root, so root's identity is given up in a child, where it cannot be
  // regained; the parent keeps its own for the rest of the test. A gtest failure in the child
  // would not reach the parent, so the findings travel as bits of the exit status.
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // 90 is none of the expected sums, so a failed setuid shows up as a mismatch.
    if (::geteuid() == 0 && ::setuid(65534) != 0) ::_exit(90);
    platform::LockPtr held;
    const Status s = files_.hold_directory("unreadable", held);
    FileInfo info;
    ::_exit((held ? 1 : 0) | (s.ok() ? 0 : 2) | (s.code() == Code::kLocked ? 4 : 0) |
            (files_.stat("unreadable/f", info).ok() ? 8 : 0));
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ::chmod((temp_ / "unreadable").c_str(), 0755);
  ASSERT_TRUE(WIFEXITED(status));
  // 1 + 2 + 8 = 11: a hold was handed over, the status is still not ok, and a file beneath can be
  // looked at. Bit 4 is clear, so it is no kLocked. A caller must therefore look at the hold as
  // well as at the status.
  EXPECT_EQ(WEXITSTATUS(status), 1 | 2 | 8);
}

// ----------------------------------------------------------- ListingSearch

class ListingSearchTest : public PosixFileSystemTest {
 protected:
  // One entry of each sort, with the suffix in both cases. readme.txt matches no "*.ART", and
  // inner.art lies a level down to show that a search does not descend.
  void SetUp() override {
    write_file("b.art", "");
    write_file("A.ART", "");
    write_file("c.ART", "");
    write_file(".hidden.art", "");
    write_file("readme.txt", "");
    fs::create_directory(temp_ / "dir.art");
    write_file("dir.art/inner.art", "");
    make_fifo("fifo.art");
    make_link("none", "dangling.art");
    make_link("b.art", "link.art");
  }
  // Every name that the search finds, in its order, with its attributes.
  std::vector<std::pair<std::string, int>> find_all(const std::string& pattern, uint8_t mask) {
    // Collects until a call is not ok, which has to be the plain end of the matches; a pattern
    // that matches nothing gives an empty list by the same way.
    std::vector<std::pair<std::string, int>> found;
    platform::FindData data;
    Status s = search_.find_first(pattern, mask, data);
    while (s.ok()) {
      found.emplace_back(data.name, data.attributes);
      s = search_.find_next(data);
    }
    EXPECT_EQ(s.code(), Code::kNoMoreFiles);
    return found;
  }

  platform::ListingSearch search_{files_, platform::kPosixRules};
};

TEST_F(ListingSearchTest, FindsInByteOrderWhatTheMaskAdmits) {
  using namespace platform;
  using Found = std::vector<std::pair<std::string, int>>;
  const int file = kArchive;
  struct Case {
    uint8_t mask;
    Found found;
  };
  // Mask bits admit more kinds and shut none out: ordinary files are found with each mask. The
  // order is by byte value, '.' before 'A' before 'b', though the pattern's "ART" matches "art"
  // too.
  const Case cases[] = {
      {0, {{"A.ART", file}, {"b.art", file}, {"c.ART", file}, {"link.art", file}}},
      {kHidden, {{".hidden.art", file | kHidden}, {"A.ART", file}, {"b.art", file}, {"c.ART", file}, {"link.art", file}}},
      // A dangling link can be looked at through no name: neither file nor
      // directory, as a FIFO is.
      {kSystem,
       {{"A.ART", file}, {"b.art", file}, {"c.ART", file}, {"dangling.art", kSystem}, {"fifo.art", kSystem},
        {"link.art", file}}},
      {kDirectory, {{"A.ART", file}, {"b.art", file}, {"c.ART", file}, {"dir.art", kDirectory}, {"link.art", file}}},
      {kAnyEntry,
       {{".hidden.art", file | kHidden}, {"A.ART", file}, {"b.art", file}, {"c.ART", file}, {"dangling.art", kSystem},
        {"dir.art", kDirectory}, {"fifo.art", kSystem}, {"link.art", file}}},
  };
  for (const Case& c : cases) {
    // The cast is for the message, as a uint8_t would print as a character.
    EXPECT_EQ(find_all("*.ART", c.mask), c.found) << "mask " << int(c.mask);
  }
  // The names found come back without the directory of the pattern.
  EXPECT_EQ(find_all("dir.art/*.*", 0), (Found{{"inner.art", file}}));
  EXPECT_EQ(find_all(temp_ / "*.TXT", 0), (Found{{"readme.txt", file}}));
}

TEST_F(ListingSearchTest, TellsAMissingDirectoryFromNoMatch) {
  platform::FindData data;
  // A missing directory is an error of the path, while an existing one without a match is only the
  // end of the matches. In both cases the failure names the whole pattern.
  expect_failure(search_.find_first("none/*.*", platform::kAnyEntry, data), Op::kFindFirst, Code::kPathNotFound,
                 "none/*.*");
  expect_failure(search_.find_first("b.art/*.*", platform::kAnyEntry, data), Op::kFindFirst, Code::kPathNotFound,
                 "b.art/*.*");
  expect_failure(search_.find_first("*.EXE", platform::kAnyEntry, data), Op::kFindFirst, Code::kNoMoreFiles,
                 "*.EXE");
  // After the last match, find_next keeps saying so.
  ASSERT_TRUE(search_.find_first("README.TXT", 0, data).ok());
  // The name comes back as the directory spells it, not as it was asked for.
  EXPECT_EQ(data.name, "readme.txt");
  EXPECT_EQ(search_.find_next(data).code(), Code::kNoMoreFiles);
  EXPECT_EQ(search_.find_next(data).code(), Code::kNoMoreFiles);
}

}  // namespace
