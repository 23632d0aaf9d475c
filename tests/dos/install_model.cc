// dos_install_model: what INSTALL.EXE's run in DOSBox must leave on the
// screen, worked out without DOS: the same installer core, given DOS's
// rules ("\" and ";", 8.3 names, no letter case, the cut of names) and its
// host built as DOS's is, runs on the in-memory screen that the
// POSIX tests hold the console to, over the kit and game directories loaded
// into memory as DOS drives.  What the real run takes from DOS and DOSBox
// comes in from outside: the bytes of its standard input, PATH, the programs
// EXEC finds, and the lines that the tool writes (the POSIX TILEFIX's output
// on the same files); those lines and the run-time error report are drawn
// as the BIOS teletype of DOSBox 0.74 draws a program's output: in the
// attributes the cells already have, scrolling with light grey on black.
//
//   dos_install_model --drive X=DIR... --cd PATH (--input FILE | --typed KEYS)
//                     --path VALUE --program-directory DIR [--program NAME...]
//                     [--tool-output FILE] [--tool-makes NAME=FILE]
//                     [--screen OUT] [--compare DUMP] [--shots PREFIX] [--undo 1]
//
// --undo 1 is INSTALL /U's run instead of the installation; --write-limit
// makes a copy whose file grows past that many bytes fail as on a full drive.
// --program-directory is where INSTALL.EXE was loaded from; --tool-makes the
// file that the tool leaves in the current directory when it runs (the
// POSIX TILEFIX's TILES012.ART on the same files).
// --input is the redirected standard input; --typed the keys typed on the
// keyboard, one a character, "~" for Enter and "#" for Backspace (as
// KEYSTUFF takes them), which the in-memory screen's own keyboard takes.
//
// Prints "status N", and "report TEXT" after a run-time error.  --screen
// writes the screen as SCRDUMP does (a character and its attribute per
// cell); --compare holds it cell by cell against SCRDUMP's dump and exits
// with 1, naming the cells, when they differ.  --shots holds the screens
// that INSTSHOT took during the run (PREFIX1.BIN, ...: after each program
// started, before each key press taken) against the model's at the same
// moments.  DOS lists a directory in its
// own order, this model in byte order: a kit must not have two matches of a
// pattern that both draw a line.
#include <sys/stat.h>

#include <cstdint>
#include <ctime>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "installer/console.h"
#include "installer/journal_keeper.h"
#include "installer/journal_run.h"
#include "installer/name_limit.h"
#include "installer/outcome.h"
#include "installer/run_installer.h"
#include "platform/directory_search.h"
#include "platform/forwarding_file_system.h"
#include "platform/text.h"
#include "tests/dos/dos_drives.h"
#include "testing/memory_file_system.h"
#include "testing/screen_model.h"

namespace {

namespace fs = std::filesystem;
using dos_model::DosDrives;

constexpr int kGrey = 7;
constexpr int kBlack = 0;
constexpr size_t kScreenBytes = ScreenModel::kColumns * ScreenModel::kRows * 2;

struct Options {
  std::vector<std::pair<char, std::string>> drives;
  std::string start_directory;
  std::string input;
  bool typed = false;
  std::string keys;
  std::string path;
  std::string program_directory;
  std::vector<std::string> programs;
  std::vector<std::string> tool_lines;
  std::string tool_makes;
  std::string tool_made_bytes;
  std::string screen_out;
  std::string compare_with;
  std::string shots;
  bool undo = false;
  int64_t write_limit = -1;
};

std::string read_bytes(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + name);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

Options parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string flag = argv[i];
    if (i + 1 >= argc) throw std::runtime_error("no value after " + flag);
    std::string value = argv[++i];
    if (flag == "--drive" && value.size() > 2 && value[1] == '=') {
      o.drives.emplace_back(platform::ascii_upper(value[0]), value.substr(2));
    } else if (flag == "--cd") {
      o.start_directory = value;
    } else if (flag == "--input") {
      o.input = read_bytes(value);
    } else if (flag == "--typed") {
      o.typed = true;
      o.keys = value;
    } else if (flag == "--path") {
      o.path = value;
    } else if (flag == "--program-directory") {
      o.program_directory = value;
    } else if (flag == "--program") {
      o.programs.push_back(value);
    } else if (flag == "--tool-makes" && value.find('=') != std::string::npos) {
      o.tool_makes = value.substr(0, value.find('='));
      o.tool_made_bytes = read_bytes(value.substr(value.find('=') + 1));
    } else if (flag == "--tool-output") {
      o.tool_lines = lines_of(read_bytes(value));
    } else if (flag == "--screen") {
      o.screen_out = value;
    } else if (flag == "--compare") {
      o.compare_with = value;
    } else if (flag == "--shots") {
      o.shots = value;
    } else if (flag == "--write-limit") {
      o.write_limit = std::stoll(value);
    } else if (flag == "--undo") {
      o.undo = value == "1";
    } else {
      throw std::runtime_error("unknown option " + flag);
    }
  }
  if (o.drives.empty()) throw std::runtime_error("no --drive given");
  return o;
}

// DOS sees a host file under its 8.3 name in upper case; a longer name would
// be one that DOSBox makes up, which this model does not.
std::string dos_name(const std::string& host_name) {
  std::string name = host_name;
  for (char& c : name) c = platform::ascii_upper(c);
  size_t dot = name.find('.');
  bool fits = dot == std::string::npos ? name.size() <= 8
                                       : dot >= 1 && dot <= 8 && name.size() - dot - 1 <= 3 &&
                                             name.find('.', dot + 1) == std::string::npos;
  if (!fits) throw std::runtime_error("not an 8.3 name: " + host_name);
  return name;
}

// The stamp that DOSBox gives a host file: its local date and time in DOS's
// form (the date in bits 16-31, the time, to two seconds, in bits 0-15), as
// the DOS host keeps it, so that a journal that DOS wrote holds here too.
void set_dos_stamp(test_support::MemoryFileSystem& memory, const std::string& key, const fs::path& host) {
  struct stat info {};
  if (::stat(host.c_str(), &info) != 0) throw std::runtime_error("cannot stat " + host.string());
  struct tm local {};
  localtime_r(&info.st_mtime, &local);
  const int64_t date = ((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday;
  const int64_t time = (local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2);
  platform::FilePtr file;
  platform::Stamp stamp;
  stamp.seconds = (date << 16) | time;
  if (!memory.open_update(key, file).ok() || !file->set_stamp(stamp).ok() || !file->close().ok()) {
    throw std::runtime_error("cannot stamp " + key);
  }
}

void load(test_support::MemoryFileSystem& memory, const fs::path& dir, const std::string& key) {
  for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
    std::string child = key + "/" + dos_name(entry.path().filename().string());
    if (entry.is_directory()) {
      memory.make_directory(child);
      load(memory, entry.path(), child);
    } else {
      std::string bytes = read_bytes(entry.path().string());
      // A host file without write permission is read-only to DOS under
      // DOSBox run as a user who may not write it.
      const bool writable = (entry.status().permissions() & fs::perms::owner_write) != fs::perms::none;
      memory.put(child, test_support::MemoryFileSystem::Bytes(bytes.begin(), bytes.end()), writable ? 0644 : 0444);
      if (writable) set_dos_stamp(memory, child, entry.path());
    }
  }
}

std::string dump_of(const ScreenModel& screen) {
  std::string bytes;
  for (int row = 1; row <= ScreenModel::kRows; ++row) {
    for (int column = 1; column <= ScreenModel::kColumns; ++column) {
      const Cell& c = screen.cell(column, row);
      bytes.push_back(static_cast<char>(c.ch));
      bytes.push_back(static_cast<char>((c.bg << 4) | c.fg));
    }
  }
  return bytes;
}

// A program's output as DOSBox's CON device hands it to the BIOS teletype:
// a character takes the cell's attribute as it stands, a line feed scrolls
// the bottom row up with light grey on black.  The console's own colours
// are its business and stay.
void teletype(ScreenModel& screen, const std::string& text) {
  const int fg = screen.text_colour(), bg = screen.background();
  for (char c : text) {
    if (c == '\r') {
      screen.move_cursor(1, screen.cursor_row());
    } else if (c == '\n') {
      const int column = screen.cursor_column();
      screen.set_text_colour(kGrey);
      screen.set_background(kBlack);
      screen.write_line_end();
      screen.move_cursor(column, screen.cursor_row());
    } else {
      // How the teletype wraps past column 80 is left out of this model.
      if (screen.cursor_column() == ScreenModel::kColumns) throw std::runtime_error("a line reaches column 80");
      const Cell& here = screen.cell(screen.cursor_column(), screen.cursor_row());
      screen.set_text_colour(here.fg);
      screen.set_background(here.bg);
      screen.write_text(std::string(1, c));
    }
  }
  screen.set_text_colour(fg);
  screen.set_background(bg);
}

// A drive that runs full: a write that takes a file past `limit` bytes
// fails as DOS's short write does.  The run's other files stay far below it.
class FullFile : public platform::File {
 public:
  FullFile(platform::FilePtr inner, int64_t limit, std::string name)
      : inner_(std::move(inner)), limit_(limit), name_(std::move(name)) {}
  platform::Status read(void* buffer, size_t size, size_t& done) override { return inner_->read(buffer, size, done); }
  platform::Status write(const void* data, size_t size) override {
    if (written_ + static_cast<int64_t>(size) > limit_) {
      return platform::Status::failure(platform::Op::kWrite, platform::Code::kNoSpace, name_);
    }
    written_ += static_cast<int64_t>(size);
    return inner_->write(data, size);
  }
  platform::Status seek(int64_t position) override { return inner_->seek(position); }
  platform::Status size(int64_t& size) override { return inner_->size(size); }
  platform::Status get_stamp(platform::Stamp& stamp) override { return inner_->get_stamp(stamp); }
  platform::Status set_stamp(const platform::Stamp& stamp) override { return inner_->set_stamp(stamp); }
  platform::Status get_mode(unsigned& mode) override { return inner_->get_mode(mode); }
  platform::Status set_mode(unsigned mode) override { return inner_->set_mode(mode); }
  platform::Status close() override { return inner_->close(); }

 private:
  platform::FilePtr inner_;
  int64_t limit_;
  int64_t written_ = 0;
  std::string name_;
};

class FullDrive : public platform::ForwardingFileSystem {
 public:
  FullDrive(platform::FileSystem& inner, int64_t limit) : ForwardingFileSystem(inner), limit_(limit) {}
  platform::Status create_temporary(const std::string& beside, unsigned mode, platform::FilePtr& file,
                                    std::string& name) override {
    platform::Status s = ForwardingFileSystem::create_temporary(beside, mode, file, name);
    if (s.ok() && limit_ >= 0) file = std::make_unique<FullFile>(std::move(file), limit_, name);
    return s;
  }

 private:
  int64_t limit_;
};

// The console over a redirected standard input, as INSTALL.EXE has it: the
// line up to its line feed, shown as if typed; then one key press a byte;
// at the end of the input every pause passes.
class RedirectedConsole : public installer::Console {
 public:
  RedirectedConsole(ScreenModel& screen, const std::string& input) : screen_(screen), input_(input.begin(), input.end()) {}

  void set_text_colour(int colour) override { screen_.set_text_colour(colour); }
  void set_background(int colour) override { screen_.set_background(colour); }
  void clear_screen() override { screen_.clear_screen(); }
  void insert_line() override { screen_.insert_line(); }
  int cursor_row() override { return screen_.cursor_row(); }
  void move_cursor(int column, int row) override { screen_.move_cursor(column, row); }
  void write_text(std::string_view text) override { screen_.write_text(text); }
  void write_line_end() override { screen_.write_line_end(); }
  bool key_waiting() override { return true; }
  void take_key() override {
    if (!input_.empty()) input_.pop_front();
  }
  std::string read_line() override {
    std::string line;
    while (!input_.empty()) {
      char c = input_.front();
      input_.pop_front();
      if (c == '\n') break;
      if (c != '\r' && line.size() < 126) line.push_back(c);
    }
    screen_.write_text(line);
    screen_.write_line_end();
    return line;
  }

 private:
  ScreenModel& screen_;
  std::deque<char> input_;
};

// The screens at the moments INSTSHOT takes them.
struct Shots {
  const ScreenModel& screen;
  std::vector<std::string> taken;
  void shoot() { taken.push_back(dump_of(screen)); }
};

// A console that takes a shot before each key press is taken.
class ShotConsole : public installer::Console {
 public:
  ShotConsole(installer::Console& inner, Shots& shots) : inner_(inner), shots_(shots) {}
  void set_text_colour(int colour) override { inner_.set_text_colour(colour); }
  void set_background(int colour) override { inner_.set_background(colour); }
  void clear_screen() override { inner_.clear_screen(); }
  void insert_line() override { inner_.insert_line(); }
  int cursor_row() override { return inner_.cursor_row(); }
  void move_cursor(int column, int row) override { inner_.move_cursor(column, row); }
  void write_text(std::string_view text) override { inner_.write_text(text); }
  void write_line_end() override { inner_.write_line_end(); }
  bool key_waiting() override { return inner_.key_waiting(); }
  void take_key() override {
    shots_.shoot();
    inner_.take_key();
  }
  std::string read_line() override { return inner_.read_line(); }

 private:
  installer::Console& inner_;
  Shots& shots_;
};

// The shell's EXEC: a program runs when it is one of those given or a file
// on the drives; each run writes the tool's lines.  A shot follows every
// call.
class ModelPrograms : public platform::Programs {
 public:
  ModelPrograms(const Options& options, DosDrives& drives, ScreenModel& screen, Shots& shots)
      : options_(options), drives_(drives), screen_(screen), shots_(shots) {}

  platform::Status run(const std::string& program, const std::string& command_tail, int& exit_status) override {
    exit_status = -1;
    const bool there = found(program);
    std::cout << "exec " << program << " " << command_tail << (there ? "" : " (not found)") << "\n";
    if (there) {
      for (const std::string& line : options_.tool_lines) teletype(screen_, line + "\r\n");
      if (!options_.tool_makes.empty()) make_tool_output();
      exit_status = 0;
    }
    shots_.shoot();
    if (!there) return platform::Status::failure(platform::Op::kStartProgram, platform::Code::kNotFound, program, 2);
    return platform::Status();
  }
  std::string path_variable() override { return options_.path; }
  std::string program_directory() override { return options_.program_directory; }

 private:
  void make_tool_output() {
    platform::FilePtr file;
    const std::string& bytes = options_.tool_made_bytes;
    if (!drives_.create(options_.tool_makes, 0644, file).ok() || !file->write(bytes.data(), bytes.size()).ok() ||
        !file->close().ok()) {
      throw std::runtime_error("the tool's stand-in could not write " + options_.tool_makes);
    }
  }

  bool found(const std::string& program) {
    for (const std::string& p : options_.programs) {
      if (platform::equal_ignoring_case(p, program)) return true;
    }
    platform::FileInfo info;
    return drives_.stat(program, info).ok() && info.kind == platform::EntryKind::kFile;
  }

  const Options& options_;
  DosDrives& drives_;
  ScreenModel& screen_;
  Shots& shots_;
};

std::string printable(const std::string& dump, int row) {
  std::string text;
  for (int column = 0; column < ScreenModel::kColumns; ++column) {
    unsigned char c = static_cast<unsigned char>(dump[static_cast<size_t>((row * ScreenModel::kColumns + column) * 2)]);
    text.push_back(c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '#');
  }
  return text;
}

std::string describe(const std::string& dump, size_t cell) {
  unsigned char c = static_cast<unsigned char>(dump[cell * 2]);
  unsigned char a = static_cast<unsigned char>(dump[cell * 2 + 1]);
  return "char " + platform::hexadecimal(c, 2) + (c >= 0x20 && c < 0x7F ? " '" + std::string(1, static_cast<char>(c)) + "'" : "") +
         " fg " + platform::decimal(a & 0x0F) + " bg " + platform::decimal(a >> 4);
}

// 0 when every cell agrees; otherwise the differing cells and both screens.
int compare(const std::string& expected, const std::string& actual) {
  if (actual.size() != kScreenBytes) {
    std::cout << "FAIL: the dump has " << actual.size() << " bytes, not " << kScreenBytes << "\n";
    return 1;
  }
  int differing = 0;
  for (size_t cell = 0; cell < kScreenBytes / 2; ++cell) {
    if (expected.compare(cell * 2, 2, actual, cell * 2, 2) == 0) continue;
    if (++differing <= 20) {
      std::cout << "row " << cell / 80 + 1 << " column " << cell % 80 + 1 << ": model " << describe(expected, cell)
                << ", DOS " << describe(actual, cell) << "\n";
    }
  }
  if (differing == 0) return 0;
  std::cout << "FAIL: " << differing << " cells differ\n-- model --\n";
  for (int row = 0; row < ScreenModel::kRows; ++row) std::cout << printable(expected, row) << "\n";
  std::cout << "-- DOS --\n";
  for (int row = 0; row < ScreenModel::kRows; ++row) std::cout << printable(actual, row) << "\n";
  return 1;
}

int run(const Options& options) {
  test_support::MemoryFileSystem memory;
  DosDrives drives(memory);
  for (const auto& [letter, dir] : options.drives) {
    drives.add_drive(letter);
    load(memory, dir, std::string(1, letter));
  }
  if (!options.start_directory.empty() && !drives.change_directory(options.start_directory).ok()) {
    throw std::runtime_error("no directory " + options.start_directory);
  }
  platform::ListingSearch search(drives, platform::kDosRules);
  ScreenModel screen;
  RedirectedConsole redirected(screen, options.input);
  for (char c : options.keys) screen.script_key(c == '~' ? "\r" : c == '#' ? "\x08" : std::string(1, c));
  Shots shots{screen, {}};
  ShotConsole console(options.typed ? static_cast<installer::Console&>(screen) : redirected, shots);
  ModelPrograms programs(options, drives, screen, shots);
  // Built as installer/dos_host.h builds DOS's host.
  FullDrive full(drives, options.write_limit);
  installer::NameLimitHost limited(platform::Host{full, search, programs, platform::kDosRules},
                                   installer::kDosNameLimit);
  platform::Host host = limited.host();

  // The journal as INSTALL.EXE and INSTUNDO.EXE keep it between them:
  // the undo's lines of a run-time error go to DOS's standard output after
  // the report, the others to the screen.
  installer::JournalKeeper journal(host);
  journal.set_undo_command("INSTALL /U");
  installer::Outcome outcome;
  try {
    if (options.undo) journal.undo_only();
    outcome = installer::run_installer(console, host, journal);
  } catch (const ScriptEnded&) {
    throw std::runtime_error("the run waits for a key press that was not typed");
  }
  std::cout << "status " << outcome.status << "\n";
  if (outcome.kind == installer::Outcome::Kind::kRuntimeError) {
    std::cout << "report " << installer::runtime_error_report(outcome) << "\n";
  }
  for (const std::string& line : installer::lines_after_run(outcome, journal)) teletype(screen, line + "\r\n");

  const std::string dump = dump_of(screen);
  if (!options.screen_out.empty()) std::ofstream(options.screen_out, std::ios::binary) << dump;
  int differing = 0;
  if (!options.shots.empty()) {
    for (size_t i = 0; i < shots.taken.size(); ++i) {
      const std::string name = options.shots + std::to_string(i + 1) + ".BIN";
      std::cout << "shot " << i + 1 << "\n";
      if (!fs::exists(name)) throw std::runtime_error("the run in DOS took no screen " + name);
      differing |= compare(shots.taken[i], read_bytes(name));
    }
    const std::string extra = options.shots + std::to_string(shots.taken.size() + 1) + ".BIN";
    if (fs::exists(extra)) throw std::runtime_error("the run in DOS took more screens than the model: " + extra);
  }
  if (!options.compare_with.empty()) differing |= compare(dump, read_bytes(options.compare_with));
  return differing;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(parse(argc, argv));
  } catch (const std::exception& e) {
    std::cout << "FAIL: dos_install_model: " << e.what() << "\n";
    return 2;
  }
}
