// The installation's journal: its text, reading it back, and the undo, on
// the in-memory file system and in real directories.  The installation is
// a stand-in that takes the installer's steps with their records: each kit
// file copied into the game directory (a file there first given its backup
// name), then TILES012.ART saved and rewritten by a stand-in command.  It
// stops at the first failure without cleaning up, as a killed run does.
#include "installer/journal.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <map>

#include "installer/backup_name.h"
#include "installer/copy_file.h"
#include "installer/journal_undo.h"
#include "installer/posix_host.h"
#include "platform/directory_search.h"
#include "testing/faulty_host.h"
#include "testing/files.h"
#include "testing/memory_file_system.h"
#include "testing/temp_dir.h"

namespace {

using namespace installer;
using platform::Code;
using platform::FileSystem;
using platform::Op;
using platform::Stamp;
using platform::Status;
using test_support::FaultyHost;
using test_support::MemoryFileSystem;
using Names = std::vector<std::string>;

// --- The text --------------------------------------------------------------

JournalRecord record(RecordKind kind, std::string name = "", int64_t size = 0, Stamp stamp = {}) {
  JournalRecord r;
  r.kind = kind;
  r.name = std::move(name);
  r.size = size;
  r.stamp = stamp;
  return r;
}

TEST(JournalFormat, RecordsComeBackAsWritten) {
  JournalRecord backup = record(RecordKind::kBackup, "GAME.CON", 1234, {1700000000, 5});
  backup.text = "GAME.000";
  JournalRecord run = record(RecordKind::kRun, "TILES012.ART");
  run.text = "TILEFIX 12 /APPLY";
  JournalRecord status = record(RecordKind::kStatus);
  status.status = 32767;
  const struct {
    JournalRecord record;
    const char* line;
  } cases[] = {
      {backup, "BACKUP GAME.CON GAME.000 1234 1700000000.000000005\n"},
      {record(RecordKind::kCopy, "my map 100%.map", 0, {0, 999999999}), "COPY my%20map%20100%25.map 0 0.999999999\n"},
      {record(RecordKind::kWritten, "a\nb\x7F\xC3\xA9", 900000000000000000, {-86400, 0}),
       "WRITTEN a%0Ab%7F\xC3\xA9 900000000000000000 -86400.000000000\n"},
      {record(RecordKind::kTemporary, ".GAME.CON.tmp77-0"), "TEMP .GAME.CON.tmp77-0\n"},
      {run, "RUN TILES012.ART TILEFIX%2012%20/APPLY\n"},
      {status, "STATUS 32767\n"},
      {record(RecordKind::kEnd), "END\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(encode_record(c.record), c.line);
    JournalRecord back;
    std::string line = c.line;
    line.pop_back();
    ASSERT_EQ(decode_record(line, back), JournalProblem::kNone) << line;
    EXPECT_EQ(encode_record(back), c.line);
    EXPECT_EQ(back.name, c.record.name);
  }
  EXPECT_EQ(encode_journal_header(), "INSTALL-JOURNAL 1\n");
}

// A journal of `text` in memory, read back.
JournalReading reading_of(const std::string& text) {
  MemoryFileSystem files;
  files.put("J", MemoryFileSystem::Bytes(text.begin(), text.end()));
  return read_journal(files, "J");
}

TEST(JournalFormat, DamagedOrForeignJournalsAreRefused) {
  const std::string h = "INSTALL-JOURNAL 1\n";
  const struct {
    std::string text;
    JournalProblem problem;
    size_t line;
  } cases[] = {
      {"#!/bin/sh\necho\n", JournalProblem::kNotAJournal, 1},
      {"INSTALL-JOURNAL\n", JournalProblem::kNotAJournal, 1},
      {"#!/bin/sh", JournalProblem::kNotAJournal, 1},  // cut short, and no start of one
      {"INSTALL-JOURNAL 2\nFROB x\n", JournalProblem::kVersion, 1},
      {h + "COPY A 1 5.000000000\nFROB x\n", JournalProblem::kBadRecord, 3},
      {h + "COPY A 1 5.00000000\n", JournalProblem::kBadRecord, 2},   // eight digits of nanoseconds
      {h + "COPY A -1 5.000000000\n", JournalProblem::kBadRecord, 2},
      {h + "COPY A 1 5.000000000 x\n", JournalProblem::kBadRecord, 2},
      {h + "COPY A  1 5.000000000\n", JournalProblem::kBadRecord, 2},
      {h + "COPY A 1 5.000000000 \n", JournalProblem::kBadRecord, 2},
      {h + "COPY A 1 5.1000000000\n", JournalProblem::kBadRecord, 2},
      {h + "COPY A 1234567890123456789 5.000000000\n", JournalProblem::kBadRecord, 2},
      {h + "COPY ../A 1 5.000000000\n", JournalProblem::kBadRecord, 2},  // outside the game directory
      {h + "COPY .. 1 5.000000000\n", JournalProblem::kBadRecord, 2},
      {h + "TEMP C:X\n", JournalProblem::kBadRecord, 2},
      {h + "TEMP A%2\n", JournalProblem::kBadRecord, 2},
      {h + "TEMP A%2f\n", JournalProblem::kBadRecord, 2},
      {h + "TEMP A%2Fb\n", JournalProblem::kBadRecord, 2},  // an escaped separator is one all the same
      {h + "STATUS 99999\n", JournalProblem::kBadRecord, 2},
      {h + "END\nEND\n", JournalProblem::kAfterEnd, 3},
      {h + "WRITTEN A 1 5.000000000\n", JournalProblem::kOutOfOrder, 2},
      {h + "COPY A 1 5.000000000\nWRITTEN B 1 5.000000000\n", JournalProblem::kOutOfOrder, 3},
      {h + "STATUS 0\n", JournalProblem::kOutOfOrder, 2},
      {h + "RUN T X\nCOPY A 1 5.000000000\n", JournalProblem::kOutOfOrder, 3},
      {h + "RUN T X\nEND\n", JournalProblem::kOutOfOrder, 3},
      {h + "COPY A 1 5.000000000\nEND\n", JournalProblem::kOutOfOrder, 3},
      {h + "TEMP " + std::string(kJournalLineLimit, 'a') + "\n", JournalProblem::kLineTooLong, 2},
  };
  for (const auto& c : cases) {
    JournalReading r = reading_of(c.text);
    EXPECT_TRUE(r.status.ok()) << c.text;
    EXPECT_EQ(r.problem, c.problem) << c.text;
    EXPECT_EQ(r.line, c.line) << c.text;
    EXPECT_FALSE(r.ok());
  }
  EXPECT_STREQ(journal_problem_text(JournalProblem::kVersion), "it is a journal of another version of the installer");
}

TEST(JournalFormat, StepsAndTheEndMark) {
  const std::string h = "INSTALL-JOURNAL 1\n";
  const std::string steps = "BACKUP A A.000 1 5.000000000\nCOPY A 2 6.000000000\nTEMP T1\nWRITTEN A 2 6.000000000\n"
                            "COPY B 3 7.000000000\nWRITTEN B 3 7.000000000\n"
                            "RUN T12 TILEFIX\nSTATUS 1\nWRITTEN T12 4 8.000000000\nTEMP T2\n";
  const struct {
    std::string text;
    bool finished;
    size_t steps;
  } cases[] = {
      {"", false, 0},                       // killed before its first line
      {"INSTALL-JO", false, 0},             // and during it
      {h, false, 0},
      {h + steps, false, 4},                // A, B, the command's, the lone temporary
      {h + steps + "END", false, 4},        // the end mark not yet whole: not yet finished
      {h + steps + "COPY C 1 5.0", false, 4},  // a record cut short: its step never began
      {h + steps + "END\n", true, 4},
      {h + "BACKUP A A.000 1 5.000000000\nBACKUP A A.001 1 5.000000000\nCOPY A 2 6.000000000\n", false, 2},
      // The manual's example.
      {h + "COPY CTF.MAP 9216 1710000000.000000000\nWRITTEN CTF.MAP 9216 1710000000.000000000\n"
           "BACKUP GAME.CON GAME.000 20817 1700000000.250000000\nCOPY GAME.CON 24576 1710000000.000000000\n"
           "WRITTEN GAME.CON 24576 1710000000.000000000\n"
           "BACKUP TILES012.ART TILES012.000 1530624 1700000000.500000000\n"
           "RUN TILES012.ART TILEFIX%2012%20/APPLY\nSTATUS 0\nWRITTEN TILES012.ART 1530624 1710000042.123456789\nEND\n",
       true, 3},
  };
  for (const auto& c : cases) {
    JournalReading r = reading_of(c.text);
    ASSERT_TRUE(r.ok()) << c.text << journal_problem_text(r.problem) << r.line;
    EXPECT_EQ(r.finished, c.finished) << c.text;
    EXPECT_EQ(r.steps, c.steps) << c.text;
  }
  // Each step's records, gathered.
  MemoryFileSystem files;
  const std::string text = h + steps;
  files.put("J", MemoryFileSystem::Bytes(text.begin(), text.end()));
  JournalStep step[4];
  for (size_t i = 0; i < 4; ++i) ASSERT_EQ(read_journal(files, "J", i, &step[i]).steps, 4u);
  EXPECT_TRUE(step[0].saved);
  EXPECT_EQ(step[0].backup, "A.000");
  EXPECT_EQ(step[0].before, (FileMark{1, {5, 0}}));
  EXPECT_EQ(step[0].mark, (FileMark{2, {6, 0}}));
  EXPECT_EQ(step[0].temporaries, Names{"T1"});
  EXPECT_EQ(step[1].name, "B");
  EXPECT_FALSE(step[1].saved);
  EXPECT_EQ(step[2].put, JournalStep::Put::kMark);
  EXPECT_EQ(step[2].mark, (FileMark{4, {8, 0}}));
  EXPECT_EQ(step[3].name, "");
  EXPECT_EQ(step[3].temporaries, Names{"T2"});
  JournalStep unfinished;
  files.put("J", MemoryFileSystem::Bytes(text.begin(), text.begin() + static_cast<long>(text.find("WRITTEN T12"))));
  read_journal(files, "J", 2, &unfinished);
  EXPECT_EQ(unfinished.put, JournalStep::Put::kCommand);
}

// --- Journals in a directory -------------------------------------------------

// A host over the in-memory file system.
struct MemoryHost {
  MemoryFileSystem files;
  platform::ListingSearch search{files, platform::kPosixRules};
  struct NoPrograms : platform::Programs {
    Status run(const std::string& p, const std::string&, int&) override {
      return Status::failure(Op::kStartProgram, Code::kNotFound, p);
    }
    std::string path_variable() override { return ""; }
    std::string program_directory() override { return ""; }
  } programs;
  platform::Host host() { return platform::Host{files, search, programs, platform::kPosixRules}; }
};

TEST(JournalFiles, EachInstallationHasANewOneAfterTheNewest) {
  MemoryHost m;
  m.files.make_directory("game");
  platform::Host host = m.host();
  std::string newest;
  EXPECT_EQ(find_newest_journal(host, "game", newest).code(), Code::kNotFound);
  JournalWriter first;
  ASSERT_TRUE(first.create(host, "game").ok());
  EXPECT_EQ(first.path(), "game/INSTJRNL.000");
  ASSERT_TRUE(first.end().ok());
  // Numbers after the highest, whatever the letter case; other names do not count.
  m.files.put("game/instjrnl.007", {});
  m.files.put("game/INSTJRNL.TXT", {});
  m.files.put("game/INSTJRNL.0012", {});
  ASSERT_TRUE(find_newest_journal(host, "game", newest).ok());
  EXPECT_EQ(newest, "game/instjrnl.007");
  JournalWriter second;
  ASSERT_TRUE(second.create(host, "game").ok());
  EXPECT_EQ(second.path(), "game/INSTJRNL.008");
  ASSERT_TRUE(second.close().ok());
  ASSERT_TRUE(find_newest_journal(host, "game", newest).ok());
  EXPECT_EQ(newest, "game/INSTJRNL.008");
  JournalReading r = read_journal(m.files, newest);
  EXPECT_TRUE(r.ok());
  EXPECT_FALSE(r.finished);
  // The last number taken: no journal replaces another.
  m.files.put("game/INSTJRNL.999", {});
  JournalWriter third;
  EXPECT_EQ(third.create(host, "game").code(), Code::kExists);
  EXPECT_EQ(third.path(), "");
  EXPECT_EQ(m.files.contents().at("game/INSTJRNL.999").size(), 0u);
}

TEST(JournalFiles, EveryRecordIsMadeDurableBeforeTheWriterReturns) {
  MemoryHost m;
  m.files.make_directory("game");
  FaultyHost faulty(m.host());
  platform::Host host = faulty.host();
  JournalWriter journal;
  ASSERT_TRUE(journal.create(host, "game").ok());
  ASSERT_TRUE(journal.copy("A", {1, {2, 3}}).ok());
  ASSERT_TRUE(journal.written("A", {1, {2, 3}}).ok());
  ASSERT_TRUE(journal.end().ok());
  const std::vector<Op>& log = faulty.plan.log();
  std::vector<Op> writes_and_syncs;
  std::copy_if(log.begin(), log.end(), std::back_inserter(writes_and_syncs),
               [](Op op) { return op == Op::kWrite || op == Op::kSync; });
  EXPECT_EQ(writes_and_syncs, (std::vector<Op>{Op::kWrite, Op::kSync, Op::kWrite, Op::kSync, Op::kWrite, Op::kSync,
                                               Op::kWrite, Op::kSync}));
  // A sync that fails is the record's failure; a write cut short leaves
  // part of a line, after which nothing is written.
  faulty.plan.fail(Op::kSync, 6);
  faulty.plan.short_write(8);
  JournalWriter next;
  ASSERT_TRUE(next.create(host, "game").ok());
  EXPECT_EQ(next.copy("A", {1, {2, 3}}).op(), Op::kSync);
  EXPECT_FALSE(next.written("A", {1, {2, 3}}).ok());
  JournalWriter third;
  ASSERT_TRUE(third.create(host, "game").ok());
  EXPECT_EQ(third.copy("LONGER.NAME", {1, {2, 3}}).code(), Code::kNoSpace);
  EXPECT_FALSE(third.written("LONGER.NAME", {1, {2, 3}}).ok());
  ASSERT_TRUE(third.close().ok());
  JournalReading r = read_journal(m.files, third.path());
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(r.steps, 0u);
}

// --- The undo ----------------------------------------------------------------

#define TRY(call)                         \
  do {                                    \
    if (Status s_ = (call); !s_.ok()) return s_; \
  } while (0)

Status as_status(const Outcome& o, const std::string& name) {
  return o.ends_run() ? Status::failure(Op::kWrite, Code::kFailure, name) : Status();
}

std::string base_name(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

// The file at `name` in `game` saved under its first free backup name, as
// the installer saves it: a second name where the host has links, else a
// copy under a temporary that then takes the name (each name recorded
// before it is tried).
Status save_if_there(FileSystem& files, JournalWriter& journal, const std::string& game, const std::string& name,
                     bool& saved) {
  const std::string path = game + "/" + name;
  saved = files.exists(path);
  if (!saved) return Status();
  FileMark mark;
  TRY(read_mark(files, path, mark));
  unsigned n = 0;
  while (files.exists(backup_name(path, n, '/'))) ++n;
  TRY(journal.backup(name, backup_name(name, n, '/'), mark));
  Status linked = files.link_new(path, backup_name(path, n, '/'));
  if (linked.code() != Code::kNotSupported) return linked;
  platform::WholeFile temporary(files);
  TRY(as_status(copy_to_temporary(files, path, backup_name(path, n, '/'), temporary), path));
  // As the installer must: a temporary that no record names goes at once.
  TRY(journal.temporary(base_name(temporary.name())));
  // Each name is recorded before it is tried, the copy's as the link's.
  TRY(journal.backup(name, backup_name(name, n, '/'), mark));
  return temporary.rename_new(backup_name(path, n, '/'));
}

// As the tool does it: a temporary that takes the name once it is whole,
// and goes when it cannot be.
Status rebuild(FileSystem& files, const std::string& path) {
  platform::FilePtr out;
  std::string temporary;
  TRY(files.create_temporary(path, 0644, out, temporary));
  Status s = out->write("rebuilt tiles", 13);
  if (s.ok()) s = out->set_stamp({1800000000, 42});
  if (s.ok()) s = out->close();
  if (s.ok()) s = files.rename(temporary, path);
  if (!s.ok()) files.remove(temporary);
  return s;
}

Status install(platform::Host& host, const std::string& kit, const std::string& game) {
  FileSystem& files = host.files;
  JournalWriter journal;
  TRY(journal.create(host, game));
  Names names;
  TRY(files.list(kit, names));
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    bool saved = false;
    Replacing replacing;
    if (files.exists(game + "/" + name)) TRY(files.stat_entry(game + "/" + name, replacing.saved));
    TRY(save_if_there(files, journal, game, name, saved));
    FileMark mark;
    TRY(read_mark(files, kit + "/" + name, mark));
    TRY(journal.copy(name, mark));
    TRY(as_status(copy_file(files, kit + "/" + name, game + "/" + name, saved ? Existing::replace : Existing::keep,
                            replacing),
                  name));
    TRY(read_mark(files, game + "/" + name, mark));
    TRY(journal.written(name, mark));
  }
  // The command, standing in for TILEFIX: TILES012.ART made anew under a
  // temporary that then takes its name.
  bool saved = false;
  TRY(save_if_there(files, journal, game, "TILES012.ART", saved));
  TRY(journal.run("TILES012.ART", "TILEFIX 12 /APPLY"));
  TRY(rebuild(files, game + "/TILES012.ART"));
  TRY(journal.command_status(0));
  FileMark mark;
  TRY(read_mark(files, game + "/TILES012.ART", mark));
  TRY(journal.written("TILES012.ART", mark));
  return journal.end();
}

// Every file of a directory: bytes, bits, stamp.
struct FileState {
  std::string bytes;
  unsigned mode = 0;
  Stamp stamp;
  bool operator==(const FileState&) const = default;
};
using Snapshot = std::map<std::string, FileState>;

void PrintTo(const FileState& f, std::ostream* os) {
  *os << f.bytes.size() << " bytes, mode " << std::oct << f.mode << std::dec << ", stamp " << f.stamp.seconds << "."
      << f.stamp.nanoseconds;
}

Snapshot snapshot(FileSystem& files, const std::string& dir) {
  Snapshot out;
  Names names;
  EXPECT_TRUE(files.list(dir, names).ok());
  for (const std::string& name : names) {
    FileState& f = out[name];
    platform::FileInfo info;
    platform::FilePtr file;
    EXPECT_TRUE(files.stat(dir + "/" + name, info).ok());
    f.mode = info.mode;
    if (info.kind != platform::EntryKind::kFile) continue;
    EXPECT_TRUE(files.open_read(dir + "/" + name, file).ok());
    char buffer[256];
    size_t done = 0;
    while (file->read(buffer, sizeof buffer, done).ok() && done > 0) f.bytes.append(buffer, done);
    file->get_stamp(f.stamp);
  }
  return out;
}

void put(MemoryFileSystem& files, const std::string& name, const std::string& bytes, Stamp stamp,
         unsigned mode = 0644) {
  files.put(name, MemoryFileSystem::Bytes(bytes.begin(), bytes.end()), mode);
  platform::FilePtr file;
  ASSERT_TRUE(files.open_update(name, file).ok());
  ASSERT_TRUE(file->set_stamp(stamp).ok());
}

// A game directory with the player's own GAME.CON and TILES012.ART and an
// older backup of GAME.CON; a kit with GAME.CON, a new map and the patch.
class MemoryUndo : public ::testing::Test {
 protected:
  void SetUp() override { prepare(); }
  void prepare() {
    m_ = std::make_unique<MemoryHost>();
    m_->files.make_directory("kit");
    m_->files.make_directory("game");
    put(m_->files, "game/DUKE3D.GRP", "group", {1000, 1});
    put(m_->files, "game/GAME.CON", "player's code", {1100, 2}, 0600);
    // Of GAME.CON's size: a backup name that the installation tries and finds
    // taken is told from its own backup by more than that.
    put(m_->files, "game/GAME.000", "older code 13", {1050, 0});
    put(m_->files, "game/TILES012.ART", "player's tiles", {1200, 3}, 0640);
    put(m_->files, "kit/GAME.CON", "add-on code, longer", {1300, 4});
    put(m_->files, "kit/CTF.MAP", "map", {1400, 5}, 0755);
    put(m_->files, "kit/TILES012.DFF", "patch", {1500, 6});
    before_ = snapshot(m_->files, "game");
  }
  // The installation over the host with `faults`.
  template <typename Faults>
  Status install_with(Faults faults) {
    FaultyHost faulty(m_->host());
    if (!hard_links_) faulty.plan.fail_all(Op::kLinkNew, Code::kNotSupported);
    faults(faulty.plan);
    platform::Host host = faulty.host();
    Status s = install(host, "kit", "game");
    calls_ = faulty.plan.counted_calls();
    return s;
  }
  template <typename Faults>
  UndoResult undo_with(Faults faults) {
    FaultyHost faulty(m_->host());
    faults(faulty.plan);
    platform::Host host = faulty.host();
    std::string journal;
    UndoResult result;
    if (Status s = find_newest_journal(host, "game", journal); !s.ok()) {
      result.failure = s;
      return result;
    }
    result = undo_installation(host.files, "game", '/', journal);
    calls_ = faulty.plan.counted_calls();
    return result;
  }
  UndoResult undo() {
    return undo_with([](test_support::FaultPlan&) {});
  }
  static void no_faults(test_support::FaultPlan&) {}

  std::unique_ptr<MemoryHost> m_;
  Snapshot before_;
  bool hard_links_ = true;
  int calls_ = 0;
};

TEST_F(MemoryUndo, PutsBackEveryFileAsItWas) {
  for (bool hard_links : {true, false}) {
    SCOPED_TRACE(hard_links ? "hard links" : "no hard links");
    hard_links_ = hard_links;
    prepare();
    ASSERT_TRUE(install_with(no_faults).ok());
    Snapshot after = snapshot(m_->files, "game");
    EXPECT_EQ(after.at("GAME.001").bytes, "player's code");
    EXPECT_EQ(after.at("TILES012.000").bytes, "player's tiles");
    EXPECT_EQ(after.at("TILES012.ART").bytes, "rebuilt tiles");
    EXPECT_TRUE(read_journal(m_->files, "game/INSTJRNL.000").finished);
    UndoResult result = undo();
    EXPECT_TRUE(result.complete());
    EXPECT_EQ(result.restored, (Names{"TILES012.ART", "GAME.CON"}));
    EXPECT_EQ(result.removed, (Names{"TILES012.DFF", "CTF.MAP"}));
    EXPECT_EQ(result.kept, Names{});
    EXPECT_EQ(snapshot(m_->files, "game"), before_);
    // Nothing is left to undo.
    EXPECT_EQ(undo().failure.code(), Code::kNotFound);
  }
}

TEST_F(MemoryUndo, KeepsAndNamesWhatThePlayerChangedSince) {
  ASSERT_TRUE(install_with(no_faults).ok());
  // The map rewritten, the code touched (its stamp alone), the rebuilt tiles removed.
  put(m_->files, "game/CTF.MAP", "the player's map", {1400, 5});
  put(m_->files, "game/GAME.CON", "add-on code, longer", {2000, 0});
  ASSERT_TRUE(m_->files.remove("game/TILES012.ART").ok());
  UndoResult result = undo();
  EXPECT_TRUE(result.complete());
  EXPECT_EQ(result.kept, (Names{"GAME.CON", "CTF.MAP"}));
  // A file the player removed is put back from its backup.
  EXPECT_EQ(result.restored, Names{"TILES012.ART"});
  EXPECT_EQ(result.removed, Names{"TILES012.DFF"});
  Snapshot now = snapshot(m_->files, "game");
  EXPECT_EQ(now.at("CTF.MAP").bytes, "the player's map");
  EXPECT_EQ(now.at("GAME.CON").stamp, (Stamp{2000, 0}));
  // The old content stays where the player can get it back.
  EXPECT_EQ(now.at("GAME.001"), before_.at("GAME.CON"));
  EXPECT_EQ(now.at("TILES012.ART"), before_.at("TILES012.ART"));
  EXPECT_EQ(now.count("INSTJRNL.000"), 0u);
}

// Where the host keeps no stamp that a copy sets (DOSBox), a backup made by
// copy carries a stamp of its own: a run stopped at any call is still taken
// back whole, every name and byte as it was, and the undo of a whole one
// names nothing as changed.
TEST_F(MemoryUndo, BackupCopiesWithoutTheirStampsAreTakenBackToo) {
  hard_links_ = false;
  ASSERT_TRUE(install_with(no_faults).ok());
  const int calls = calls_;
  const auto bytes_of = [](const Snapshot& snapshot) {
    std::map<std::string, std::string> bytes;
    for (const auto& [name, state] : snapshot) bytes[name] = state.bytes;
    return bytes;
  };
  for (int n = 1; n <= calls + 1; ++n) {
    SCOPED_TRACE("call " + std::to_string(n));
    prepare();
    if (install_with([&](test_support::FaultPlan& plan) { plan.fail_counted({}, n); }).ok() && n <= calls) continue;
    if (!m_->files.exists("game/INSTJRNL.000")) continue;
    for (const char* backup : {"game/GAME.001", "game/TILES012.000"}) {
      const Snapshot now = snapshot(m_->files, "game");
      const auto it = now.find(base_name(backup));
      if (it != now.end()) put(m_->files, backup, it->second.bytes, {1900, 7});
    }
    UndoResult result = undo();
    EXPECT_TRUE(result.complete());
    // (A run stopped where it had not yet recorded the backup of a file
    // that it was to replace names that file, which it never changed.)
    if (n > calls) {
      EXPECT_EQ(result.kept, Names{});
    }
    ASSERT_EQ(bytes_of(snapshot(m_->files, "game")), bytes_of(before_));
  }
}

// A run stopped at any call, by a failure or a kill, leaves a journal that
// the undo takes back to the directory as it was.
TEST_F(MemoryUndo, AnInstallationStoppedAtEveryCallIsUndoneWhole) {
  for (bool hard_links : {true, false}) {
    SCOPED_TRACE(hard_links ? "hard links" : "no hard links");
    hard_links_ = hard_links;
    prepare();
    ASSERT_TRUE(install_with(no_faults).ok());
    const int calls = calls_;
    EXPECT_GT(calls, 100);
    for (int n = 1; n <= calls; ++n) {
      SCOPED_TRACE("call " + std::to_string(n));
      prepare();
      Status s = install_with([&](test_support::FaultPlan& plan) { plan.fail_counted({}, n); });
      if (s.ok()) continue;  // a failure that the run does not see (the close of a file read)
      UndoResult result = undo();
      if (result.failure.code() == Code::kNotFound && result.failure.op() == Op::kFindFirst) {
        EXPECT_LE(n, 3) << "no journal made";
      } else {
        EXPECT_TRUE(result.complete()) << platform::op_name(result.failure.op()) << " " << result.failure.name() << " " << static_cast<int>(result.failure.code());
      }
      ASSERT_EQ(snapshot(m_->files, "game"), before_);
    }
  }
}

TEST_F(MemoryUndo, AnUndoStoppedAtEveryCallIsFinishedByTheNext) {
  for (bool hard_links : {true, false}) {
    SCOPED_TRACE(hard_links ? "hard links" : "no hard links");
    hard_links_ = hard_links;
    prepare();
    ASSERT_TRUE(install_with(no_faults).ok());
    EXPECT_TRUE(undo().complete());
    const int calls = calls_;
    int stopped = 0;
    for (int n = 1; n <= calls; ++n) {
      SCOPED_TRACE("call " + std::to_string(n));
      prepare();
      ASSERT_TRUE(install_with(no_faults).ok());
      UndoResult first = undo_with([&](test_support::FaultPlan& plan) { plan.fail_counted({}, n); });
      if (!first.complete()) {
        ++stopped;
        // What is left is said, and the journal that tells it stays.
        EXPECT_TRUE(m_->files.exists("game/INSTJRNL.000"));
        // (Without links a backup is a step of its own before its file's.)
        EXPECT_LE(first.steps_left, hard_links ? 5u : 7u);
        UndoResult second = undo();
        EXPECT_TRUE(second.complete()) << platform::op_name(second.failure.op());
      }
      ASSERT_EQ(snapshot(m_->files, "game"), before_);
    }
    EXPECT_GT(stopped, calls / 2);
  }
}

// Two installations, one over the other, undone newest first, in a real
// directory: the files that were replaced come back by a rename, with their
// content, stamp, bits and inode.
TEST(PosixUndo, InstallationsAreUndoneNewestFirst) {
  test_support::TempDir temp;
  const std::string kit = temp / "kit", game = temp / "game";
  ASSERT_EQ(::mkdir(kit.c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(game.c_str(), 0755), 0);
  test_support::write_file(game + "/GAME.CON", "player's code");
  ASSERT_TRUE(test_support::set_mtime(game + "/GAME.CON", 1100, 123456789));
  ASSERT_EQ(::chmod((game + "/GAME.CON").c_str(), 0600), 0);
  test_support::write_file(game + "/DUKE3D.GRP", "group");
  test_support::write_file(kit + "/GAME.CON", "add-on code");
  test_support::write_file(kit + "/CTF.MAP", "map");
  PosixHost posix;
  platform::Host host = posix.host();
  const Snapshot before = snapshot(posix.files, game);
  struct stat original;
  ASSERT_EQ(::stat((game + "/GAME.CON").c_str(), &original), 0);

  ASSERT_TRUE(install(host, kit, game).ok());
  const Snapshot once = snapshot(posix.files, game);
  test_support::write_file(kit + "/CTF.MAP", "second map");
  ASSERT_TRUE(install(host, kit, game).ok());
  EXPECT_EQ(test_support::list_dir(game),
            (Names{"CTF.000", "CTF.MAP", "DUKE3D.GRP", "GAME.000", "GAME.001", "GAME.CON", "INSTJRNL.000",
                   "INSTJRNL.001", "TILES012.000", "TILES012.ART"}));

  std::string journal;
  ASSERT_TRUE(find_newest_journal(host, game, journal).ok());
  EXPECT_EQ(journal, game + "/INSTJRNL.001");
  UndoResult result = undo_installation(posix.files, game, '/', journal);
  EXPECT_TRUE(result.complete());
  EXPECT_EQ(result.restored, (Names{"TILES012.ART", "GAME.CON", "CTF.MAP"}));
  EXPECT_EQ(snapshot(posix.files, game), once);

  ASSERT_TRUE(find_newest_journal(host, game, journal).ok());
  result = undo_installation(posix.files, game, '/', journal);
  EXPECT_TRUE(result.complete());
  EXPECT_EQ(result.removed, (Names{"TILES012.ART", "CTF.MAP"}));
  EXPECT_EQ(snapshot(posix.files, game), before);
  struct stat restored;
  ASSERT_EQ(::stat((game + "/GAME.CON").c_str(), &restored), 0);
  EXPECT_EQ(restored.st_ino, original.st_ino);
  EXPECT_EQ(test_support::mtime(game + "/GAME.CON").tv_nsec, 123456789);
  EXPECT_EQ(test_support::mode(game + "/GAME.CON"), 0600u);
}

}  // namespace
