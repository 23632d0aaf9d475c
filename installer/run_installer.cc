#include "installer/run_installer.h"

#include <string>

#include "installer/copy_list.h"
#include "installer/copy_with_backups.h"
#include "installer/host_limits.h"
#include "installer/key_input.h"
#include "installer/run_command.h"
#include "installer/texts.h"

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

constexpr char kToolCommand[] = "TILEFIX 12 /APPLY";
// What the tool rebuilds, in the game directory.
constexpr char kRebuiltFile[] = "TILES012.ART";
// Every way the run stops on its own: a game directory not found or in use,
// one that cannot be entered, an add-on left incomplete.
constexpr int kStoppedStatus = 1;

std::string joined(std::string text) {
  if (text.size() > kTextLimit) text.resize(kTextLimit);
  return text;
}

void write_line(Console& console, const std::string& text) {
  console.write_text(text);
  console.write_line_end();
}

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

// Asks for the game directory: empty when the user wants out.
std::string ask_for_game_directory(Console& console) {
  draw_title_bar(console);
  console.write_line_end();
  for (const char* line : texts::kPrompt) write_line(console, line);
  console.write_line_end();
  console.write_text("   ");
  // Used exactly as typed: spaces, case and separators are the user's.
  return console.read_line();
}

Outcome copy_files(Console& console, platform::Host& host, const std::string& game_directory) {
  console.set_text_colour(kLightBlue);
  write_line(console, joined(texts::copying(game_directory)));
  console.set_text_colour(kLightGrey);
  console.write_line_end();
  for (const char* pattern : kCopyList) {
    if (Outcome o = copy_with_backups(host, console, pattern, game_directory); o.ends_run()) return o;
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
bool names_a_directory(platform::FileSystem& files, const std::string& answer) {
  if (answer.size() > keys::kLineLimit) return false;
  for (char c : answer) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  }
  platform::FileInfo info;
  return files.stat(answer, info).ok() && info.kind == platform::EntryKind::kDirectory;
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
// rebuilt TILES012.ART.
std::string rebuild(platform::Host& host) {
  const FileMark before = mark_of(host.files, kRebuiltFile);
  const CommandRun run = run_command(host.programs, kToolCommand);
  if (!run.started) return texts::no_interpreter();
  if (run.exit_status > 0) return texts::tool_failed(run.exit_status);
  if (!written_since(before, mark_of(host.files, kRebuiltFile))) return texts::not_rebuilt();
  return "";
}

}  // namespace

Outcome run_installer(Console& console, platform::Host& host) {
  const std::string game_directory = ask_for_game_directory(console);
  if (game_directory.empty()) return Outcome::go_on();
  // Held to the end of the run, so that a second installer into the same
  // directory cannot mix its files with these; and held before it is
  // checked, so that the checks, every file, the change of directory and
  // the command go to one directory, not to one put in its place.  A host
  // that cannot lock at all does not stop the run.
  platform::LockPtr lock;
  const bool in_use = host.files.hold_directory(game_directory, lock).code() == platform::Code::kLocked;
  if (!names_a_directory(host.files, game_directory)) return stop(console, texts::not_found(game_directory));
  if (in_use) return stop(console, texts::another_installation(game_directory));
  if (Outcome o = copy_files(console, host, game_directory); o.ends_run()) return o;

  // The tool would look for the group file in whatever directory is current
  // and could write TILES012.ART there, so it does not run outside the game
  // directory, and the notes do not claim an installation that did not happen.
  if (!host.files.change_directory(game_directory).ok()) return stop(console, texts::cannot_enter(game_directory));
  // The copies and their backups stay, whatever the tool does.
  if (std::string problem = rebuild(host); !problem.empty()) return stop(console, problem);
  show_notes(console);
  return Outcome::go_on();
}

}  // namespace installer
