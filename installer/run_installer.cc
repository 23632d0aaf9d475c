#include "installer/run_installer.h"

#include <string>
#include <vector>

#include "installer/copy_file.h"
#include "installer/copy_list.h"
#include "installer/copy_with_backups.h"
#include "installer/journal_keeper.h"
#include "installer/key_input.h"
#include "installer/rebuilt_art.h"
#include "installer/run_command.h"
#include "installer/texts.h"
#include "installer/tile_file.h"
#include "installer/transient_code.h"

namespace installer {

namespace {

// Colours of the 16-colour text palette that the screens use.
enum Colour : int {
  kBlack = 0,
  kBlue = 1,
  kLightGrey = 7,
  kLightBlue = 9,
  kLightRed = 12,
  kYellow = 14,
  kWhite = 15,
};

// Code page 437 block characters of the title bar.
constexpr char kFullBlock = '\xDB';
constexpr char kUpperHalf = '\xDF';
constexpr char kLowerHalf = '\xDC';

// What the tool rebuilds, in the game directory, from the group file there.
constexpr char kGroupFile[] = "DUKE3D.GRP";
// Every way the run stops on its own: a game directory not found, without
// the group file or in use, a kit file that is no file to copy, a game
// directory that cannot be entered, an add-on left incomplete.
constexpr int kStoppedStatus = 1;
// A text built by joining pieces holds at most this many characters, on
// every host: the screen lines were never longer.
constexpr size_t kTextLimit = 255;

std::string joined(std::string text) {
  if (text.size() > kTextLimit) text.resize(kTextLimit);
  return text;
}

void write_line(Console& console, const std::string& text) {
  console.write_text(text);
  console.write_line_end();
}

KIT_TRANSIENT
void draw_title_bar(Console& console) {
  console.set_background(kBlack);
  console.set_text_colour(kLightGrey);
  console.clear_screen();
  console.set_background(kBlue);
  console.set_text_colour(kBlack);
  write_line(console, kFullBlock + std::string(77, kUpperHalf));
  // The inserted rows stay black in column 1 and behind column 78, so the
  // band's ends are square.
  console.set_background(kBlack);
  console.insert_line();
  console.set_background(kBlue);
  console.set_text_colour(kWhite);
  console.move_cursor(2, console.cursor_row());
  write_line(console, texts::kTitle + std::string(60, ' '));
  console.set_background(kBlack);
  console.insert_line();
  console.set_background(kBlue);
  console.set_text_colour(kBlack);
  write_line(console, kFullBlock + std::string(77, kLowerHalf));
  console.set_background(kBlack);
  console.set_text_colour(kLightGrey);
}

void key_pause(Console& console) {
  console.set_text_colour(kLightRed);
  console.write_text(texts::kPause);
  while (!console.key_waiting()) {
  }
  console.take_key();
  console.set_text_colour(kLightGrey);
  console.insert_line();
  console.move_cursor(1, console.cursor_row());
}

void show_first_page(Console& console) {
  for (const texts::NoteLine& line : texts::kFirstPage) {
    console.write_text(line.text);
    if (line.command) {
      console.set_text_colour(kWhite);
      console.write_text(line.command);
      console.set_text_colour(kLightGrey);
      console.write_text(line.rest);
    }
    console.write_line_end();
  }
}

// Asks for the game directory, under `heading` if any: empty when the user
// wants out.
KIT_TRANSIENT
std::string ask_for_game_directory(Console& console, const char* heading) {
  draw_title_bar(console);
  console.write_line_end();
  if (heading) write_line(console, heading);
  for (const char* line : texts::kPrompt) write_line(console, line);
  console.write_line_end();
  console.write_text("   ");
  // Used exactly as typed: spaces, case and separators are the user's.
  return console.read_line();
}

// A link or a special file (a FIFO, a device): what a copy would make of it
// is not what the kit holds.  A directory is none: its copy fails as on DOS.
KIT_TRANSIENT
bool is_link_or_special(platform::FileSystem& files, const std::string& name) {
  platform::FileInfo info;
  return files.stat_entry(name, info).ok() && info.kind == platform::EntryKind::kOther;
}

// The search of the kit for the copies, passing over what is_link_or_special
// finds, so that only regular files (and directories, which fail) reach a
// copy, whatever came into the kit after it was looked at.
class KitSearch : public platform::DirectorySearch {
 public:
  KitSearch(platform::FileSystem& files, platform::DirectorySearch& inner) : files_(files), inner_(inner) {}
  KIT_TRANSIENT
  platform::Status find_first(const std::string& pattern, uint8_t mask, platform::FindData& data) override {
    return passing_over(inner_.find_first(pattern, mask, data), data);
  }
  KIT_TRANSIENT
  platform::Status find_next(platform::FindData& data) override {
    return passing_over(inner_.find_next(data), data);
  }

 private:
  platform::Status passing_over(platform::Status found, platform::FindData& data) {
    while (found.ok() && is_link_or_special(files_, data.name)) found = inner_.find_next(data);
    return found;
  }
  platform::FileSystem& files_;
  platform::DirectorySearch& inner_;
};

// The first entry of the kit that a pattern of the copy list matches and
// that is a link or a special file; empty when there is none.
KIT_TRANSIENT
std::string first_unfit_kit_entry(platform::Host& host) {
  for (const char* pattern : kCopyList) {
    platform::FindData found;
    for (platform::Status s = host.search.find_first(pattern, platform::kAnyEntry, found); s.ok();
         s = host.search.find_next(found)) {
      if (is_link_or_special(host.files, found.name)) return found.name;
    }
  }
  return "";
}

KIT_TRANSIENT
Outcome copy_files(Console& console, platform::Host& host, const std::string& game_directory,
                   InstallRecord* record) {
  console.set_text_colour(kLightBlue);
  write_line(console, joined(texts::copying(game_directory)));
  console.set_text_colour(kLightGrey);
  console.write_line_end();
  KitSearch kit_search(host.files, host.search);
  platform::Host copying{host.files, kit_search, host.programs, host.rules};
  for (const char* pattern : kCopyList) {
    if (Outcome o = copy_with_backups(copying, console, pattern, game_directory, record); o.ends_run()) return o;
  }
  return Outcome::go_on();
}

// `name` in directory `dir` as typed, joined as the copies join them.
KIT_TRANSIENT
std::string in_directory(const std::string& dir, const std::string& name, char separator) {
  std::string path = dir;
  if (path.empty() || path.back() != separator) path.push_back(separator);
  return path + name;
}

// The tool replaces TILES012.ART whatever it held (another add-on's tiles,
// the player's own): each spelling of it in the game directory is saved
// first, as a copy saves the file it replaces, in the same line.
KIT_TRANSIENT
Outcome save_rebuilt_file(Console& console, platform::Host& host, const std::string& game_directory,
                          InstallRecord* record) {
  platform::FindData found;
  const char separator = host.rules.directory_separator;
  for (platform::Status s =
           host.search.find_first(in_directory(game_directory, kTileFile.art, separator), platform::kAnyEntry, found);
       s.ok(); s = host.search.find_next(found)) {
    const std::string name = in_directory(game_directory, found.name, separator);
    if (!file_exists(host.files, name)) continue;
    if (Outcome o = back_up(host.files, host.rules, console, name, record); o.ends_run()) return o;
  }
  return Outcome::go_on();
}

void show_notes(Console& console) {
  console.write_line_end();
  show_first_page(console);
  key_pause(console);
  for (const char* line : texts::kSecondPage) write_line(console, line);
  console.set_text_colour(kYellow);
  write_line(console, texts::kEnjoy);
  key_pause(console);
  console.set_background(kBlack);
  console.insert_line();
}

// The line in light red, and the end of the run.
Outcome stop(Console& console, const std::string& line) {
  console.set_text_colour(kLightRed);
  write_line(console, joined(line));
  console.set_text_colour(kLightGrey);
  return Outcome::exit(kStoppedStatus);
}

// Used as typed, but only where it names a directory that is there: any
// other answer would send every file of a pattern onto one file of that
// name.  A control character would be shown as one path and used as another,
// and a piped line that the input did not take whole is not the answer.
KIT_TRANSIENT
bool names_a_directory(const Console& console, platform::FileSystem& files, const std::string& answer) {
  if (answer.size() > keys::kLineLimit || console.shows_a_control(answer)) return false;
  platform::FileInfo info;
  return files.stat(answer, info).ok() && info.kind == platform::EntryKind::kDirectory;
}

// A directory without the game's group file is not the game's: the tool
// would fail there after every file had been copied in.
KIT_TRANSIENT
bool holds_group_file(platform::Host& host, const std::string& game_directory) {
  platform::FileInfo info;
  return host.files.stat(in_directory(game_directory, kGroupFile, host.rules.directory_separator), info).ok() &&
         info.kind == platform::EntryKind::kFile;
}

// What tells a file written from one that was left: another file under the
// name, or the same one with another stamp or size.
struct FileMark {
  bool exists = false;
  platform::FileInfo info;
  platform::Stamp stamp;
};

FileMark mark_of(platform::FileSystem& files, const std::string& name) {
  FileMark mark;
  mark.exists = files.stat(name, mark.info).ok() && mark.info.kind == platform::EntryKind::kFile;
  platform::FilePtr file;
  if (mark.exists && files.open_read(name, file).ok()) file->get_stamp(mark.stamp);
  return mark;
}

bool written_since(const FileMark& before, const FileMark& after) {
  if (!after.exists) return false;
  if (!before.exists) return true;
  return !after.info.same_file(before.info) || !(after.stamp == before.stamp) || after.info.size != before.info.size;
}

// Runs the tool in the game directory; what went wrong, or empty when it
// rebuilt TILES012.ART.  A record that refuses a step ends the run as it
// says, in `stopped`.  (Each of the run's steps comes with a record and
// without one, `kRecorded`: a host that keeps no journal has none of its
// code.)
template <bool kRecorded>
std::string rebuild(platform::Host& host, InstallRecord* record, Outcome& stopped) {
  const std::string art = kTileFile.art;
  const FileMark before = mark_of(host.files, art);
  if constexpr (kRecorded) {
    if (!record->run(art, kTileFile.command)) {
      stopped = record->stopped();
      return "";
    }
  }
  const CommandRun run = run_command(host.programs, host.rules, kTileFile.command);
  if constexpr (kRecorded) {
    if (run.started && !record->command_status(run.exit_status)) {
      stopped = record->stopped();
      return "";
    }
  }
  if (!run.started) return texts::no_interpreter();
  if (run.exit_status > 0) return texts::tool_failed(run.exit_status);
  if (!written_since(before, mark_of(host.files, art))) return texts::not_rebuilt(art);
  if (!is_rebuilt_art(host.files)) return texts::not_the_game_art(art);
  if constexpr (kRecorded) {
    if (!record->written(art)) stopped = record->stopped();
  }
  return "";
}

// What an undo did, a line for each file kept; false, after its line, when
// it stopped before its end.
bool report_undo(Console& console, const UndoResult& result, const JournalKeeper& journal) {
  for (const std::string& name : result.kept) write_line(console, joined(texts::kept(name)));
  if (result.complete()) return true;
  stop(console, texts::undo_stopped(journal.name(), result.steps_left, journal.undo_command()));
  return false;
}

// The installation proper, from the first copy to the end of its record.
template <bool kRecorded>
Outcome install(Console& console, platform::Host& host, const std::string& game_directory, InstallRecord* record) {
  if (Outcome o = copy_files(console, host, game_directory, record); o.ends_run()) return o;
  if (Outcome o = save_rebuilt_file(console, host, game_directory, record); o.ends_run()) return o;

  // The tool would look for the group file in whatever directory is current
  // and could write TILES012.ART there, so it does not run outside the game
  // directory, and the notes do not claim an installation that did not happen.
  if (!host.files.change_directory(game_directory).ok()) return stop(console, texts::cannot_enter(game_directory));
  Outcome stopped = Outcome::go_on();
  if (std::string problem = rebuild<kRecorded>(host, record, stopped); !problem.empty()) return stop(console, problem);
  if (stopped.ends_run()) return stopped;
  if constexpr (kRecorded) {
    if (!record->end()) return record->stopped();
  }
  return Outcome::go_on();
}

}  // namespace

std::vector<std::string> rollback_lines(const UndoResult& result, const JournalKeeper& journal) {
  std::vector<std::string> lines;
  for (const std::string& name : result.kept) lines.push_back(texts::kept(name));
  lines.push_back(result.complete() ? texts::put_back()
                                    : texts::undo_stopped(journal.name(), result.steps_left, journal.undo_command()));
  return lines;
}

Outcome undo_newest(Console& console, JournalKeeper& record, const std::string& game_directory) {
  if (!record.found(game_directory)) return stop(console, texts::no_journal(game_directory));
  const UndoResult result = record.undo(game_directory);
  if (result.problem != JournalProblem::kNone) {
    return stop(console,
                texts::journal_refused(record.name(), journal_problem_text(result.problem), result.problem_line));
  }
  if (!report_undo(console, result, record)) return Outcome::exit(kStoppedStatus);
  write_line(console, texts::undone(result.restored.size(), result.removed.size()));
  return Outcome::exit(0);
}

Outcome offer_to_undo(Console& console, JournalKeeper& journal, const std::string& game_directory) {
  if (!journal.unfinished(game_directory)) return Outcome::go_on();
  write_line(console, joined(texts::unfinished(journal.name())));
  console.write_text(texts::kUndoQuestion);
  const std::string answer = console.read_line();
  if (answer.empty() || (answer[0] != 'Y' && answer[0] != 'y')) return Outcome::go_on();
  if (!report_undo(console, journal.undo(game_directory), journal)) return Outcome::exit(kStoppedStatus);
  write_line(console, texts::put_back());
  return Outcome::go_on();
}

Outcome journal_not_written(Console& console, const std::string& game_directory) {
  return stop(console, texts::no_journal_written(game_directory));
}

void write_rollback(Console& console, const UndoResult& result, const JournalKeeper& journal) {
  for (const std::string& line : rollback_lines(result, journal)) write_line(console, joined(line));
}

namespace {

template <bool kRecorded>
Outcome run(Console& console, platform::Host& host, InstallRecord* record) {
  const char* heading = nullptr;
  if constexpr (kRecorded) heading = record->heading();
  const std::string game_directory = ask_for_game_directory(console, heading);
  if (game_directory.empty()) return Outcome::go_on();
  // Held to the end of the run, so that a second installer into the same
  // directory cannot mix its files with these; and held before it is
  // checked, so that the checks, every file, the change of directory and
  // the command go to one directory, not to one put in its place.  A host
  // that cannot lock at all does not stop the run.
  platform::LockPtr lock;
  const bool in_use = host.files.hold_directory(game_directory, lock).code() == platform::Code::kLocked;
  if (!names_a_directory(console, host.files, game_directory)) return stop(console, texts::not_found(game_directory));
  if (!holds_group_file(host, game_directory)) return stop(console, texts::no_group_file(game_directory));
  if (in_use) return stop(console, texts::another_installation(game_directory));
  // An undo needs no kit: the rest is its own.
  if constexpr (kRecorded) {
    if (heading) return record->begin(console, game_directory);
  }
  if (std::string entry = first_unfit_kit_entry(host); !entry.empty()) {
    return stop(console, texts::not_a_kit_file(entry));
  }
  if constexpr (kRecorded) {
    if (Outcome o = record->begin(console, game_directory); o.ends_run()) return o;
  }
  // With a record, whatever ends the run before its end takes back every
  // change, after the line that says why; a run-time error's report is
  // written after the run, and the caller writes the rollback's lines then.
  if (Outcome o = install<kRecorded>(console, host, game_directory, record); o.ends_run()) {
    if constexpr (kRecorded) record->roll_back(console, o);
    return o;
  }
  show_notes(console);
  return Outcome::go_on();
}

}  // namespace

Outcome run_installer(Console& console, platform::Host& host) { return run<false>(console, host, nullptr); }

Outcome run_installer(Console& console, platform::Host& host, InstallRecord& record) {
  return run<true>(console, host, &record);
}

}  // namespace installer
