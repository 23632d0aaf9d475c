// kitnames: what the kit's programs make of a name, for mkkit and an
// add-on's author: the tile file the installer rebuilds, the pattern of its
// copy list that takes a file, whether a name is a DOS name, the entry a
// name means in any letter case, and whether a game directory holds what an
// installation of a kit copies.  Each answer comes from the code the
// installer and TILEFIX run, so a kit is checked by the rules it is
// installed by.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/file_names.h"
#include "installer/copy_list.h"
#include "installer/texts.h"
#include "installer/tile_file.h"
#include "platform/case_folding.h"
#include "platform/posix_file_system.h"
#include "platform/program_flags.h"
#include "platform/text.h"
#include "platform/wildcard.h"

namespace {

const char kHelp[] =
    "Usage: kitnames tile\n"
    "       kitnames tile-of NAME\n"
    "       kitnames copy-list\n"
    "       kitnames copied-by NAME...\n"
    "       kitnames dos-name NAME\n"
    "       kitnames find DIR NAME...\n"
    "       kitnames add-on DIR GROUP_FILE OWN...\n"
    "       kitnames compare FILE1 FILE2 NAME1 NAME2\n"
    "       kitnames copied KIT GAME NAME...\n"
    "       kitnames why < OUTPUT\n"
    "       kitnames inputs GROUP_FILE ART_FILE...\n"
    "       kitnames kit-folder KIT\n"
    "       kitnames free DIR NAME...\n"
    "       kitnames mkkit-help\n"
    "Says what the installer and TILEFIX make of names, as mkkit asks:\n"
    "\n"
    "  tile          the tile file the installer rebuilds: its number, its ART\n"
    "                file and its patch as the kit holds it, on one line\n"
    "  tile-of       the number of the tile file whose ART file NAME is, in any\n"
    "                letter case (TILESnnn.ART); status 1 when it is none\n"
    "  copy-list     the patterns of the installer's copy list, in its order\n"
    "  copied-by     for each NAME a line: the first pattern of the copy list\n"
    "                that takes it, empty when none does\n"
    "  dos-name      NAME in upper case when it is a DOS name (up to 8\n"
    "                characters, a dot and up to 3); status 1 when not\n"
    "  find          for each NAME a line DIR/ENTRY: the entry of DIR that NAME\n"
    "                means, its own spelling first, else in any letter case;\n"
    "                status 1 at the first that has none\n"
    "  add-on        for each file of the add-on folder DIR (byte order) a line:\n"
    "                its name and its name in the kit, in upper case; status 1 and\n"
    "                why, for the first that the kit cannot hold (a folder, a long\n"
    "                name, GROUP_FILE, one of the OWN names the kit holds itself),\n"
    "                or for DIR itself when it cannot be read\n"
    "  compare       status 0 when the files are equal; else 1 and where they\n"
    "                differ (\"at byte N\", or their sizes, named NAME1 and NAME2)\n"
    "  copied        the number of the files of the folder KIT that the copy list\n"
    "                takes, when the game directory GAME holds each of them, equal,\n"
    "                and nothing else but the NAMEs; else status 1 and what is wrong\n"
    "  why           the line of an installer's OUTPUT that tells why it failed\n"
    "  inputs        the tile line, when GROUP_FILE can be read and the ART_FILEs\n"
    "                are one readable ART file of the tile file the installer\n"
    "                rebuilds; else status 1 and why not\n"
    "  kit-folder    the name of the kit folder KIT in upper case, when it is a DOS\n"
    "                name without a dot in a writable folder that holds neither it\n"
    "                nor its .ZIP; else status 1 and why not\n"
    "  free          status 0 when DIR holds none of the NAMEs; else 1 and which\n"
    "  mkkit-help    mkkit's usage text\n"
    "  inputs        the tile line, when GROUP_FILE can be read and the ART_FILEs\n"
    "                are one readable ART file of the tile file the installer\n"
    "                rebuilds; else status 1 and why not\n"
    "  kit-folder    the name of the kit folder KIT in upper case, when it is a DOS\n"
    "                name without a dot in a writable folder that holds neither it\n"
    "                nor its .ZIP; else status 1 and why not\n"
    "  free          status 0 when DIR holds none of the NAMEs; else 1 and which\n"
    "  mkkit-help    mkkit's usage text\n"
    "  --help        show this text and exit\n"
    "  --version     show the version and exit\n"
    "\n"
    "A wrong command line ends with status 2.\n";

void print_line(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
}

std::string upper_case(std::string_view name) {
  std::string upper(name);
  for (char& c : upper) c = platform::ascii_upper(c);
  return upper;
}

// The characters a DOS file name may hold besides letters and digits.
bool is_dos_name_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         (c != '\0' && std::strchr("_!#$%&'()@^{}~-", c) != nullptr);
}

bool is_dos_part(std::string_view part, size_t longest) {
  if (part.empty() || part.size() > longest) return false;
  for (char c : part) {
    if (!is_dos_name_char(c)) return false;
  }
  return true;
}

// One to eight characters, then optionally a dot and one to three.
bool is_dos_name(std::string_view name) {
  size_t dot = name.find('.');
  if (dot == std::string_view::npos) return is_dos_part(name, 8);
  return is_dos_part(name.substr(0, dot), 8) && is_dos_part(name.substr(dot + 1), 3);
}

// The first pattern of the copy list that takes `name`: the one the
// installer copies it by.
const char* copying_pattern(std::string_view name) {
  for (const char* pattern : installer::kCopyList) {
    if (platform::wildcard_matches(pattern, name)) return pattern;
  }
  return nullptr;
}

int tile() {
  constexpr int16_t number = installer::kTileFileNumber;
  std::printf("%d %s %s\n", number, installer::kTileFile.art, upper_case(tilefix::patch_file_name(number)).c_str());
  return 0;
}

// The number of the tile file whose ART file `name` is: three digits, as
// TILEFIX names the ART file of each number from 0 to 999.
std::optional<int16_t> tile_number(std::string_view name) {
  if (name.size() != 12) return std::nullopt;
  const std::string_view digits = name.substr(5, 3);
  if (digits.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  const int16_t number = static_cast<int16_t>(std::stoi(std::string(digits)));
  if (!platform::equal_ignoring_case(tilefix::art_file_name(number), name)) return std::nullopt;
  return number;
}

int tile_of(std::string_view name) {
  std::optional<int16_t> number = tile_number(name);
  if (!number) return 1;
  std::printf("%d\n", *number);
  return 0;
}

// Prints `why` when there is something to say: status 1 then, else 0.
int answer(const std::string& why) {
  if (why.empty()) return 0;
  print_line(why);
  return 1;
}

// Why file `name`, the WHAT the kit is made of, cannot be read; empty when
// it can.
std::string unreadable(platform::FileSystem& files, const std::string& name, const char* what) {
  platform::FileInfo info;
  if (!files.stat(name, info).ok()) return name + ": no such " + what;
  if (info.kind != platform::EntryKind::kFile || access(name.c_str(), R_OK) != 0) return name + ": not a readable file";
  return "";
}

// The group file and the modified ART files: one, of the tile file the
// installer rebuilds, since a patch of any other would never be applied.
int inputs(const std::string& group, const std::vector<std::string>& arts) {
  platform::PosixFileSystem files;
  const int tile_file = installer::kTileFileNumber;
  std::string why = unreadable(files, group, "group file");
  bool found = false;
  for (size_t i = 0; why.empty() && i < arts.size(); ++i) {
    const std::string& art = arts[i];
    why = unreadable(files, art, "ART file");
    if (!why.empty()) break;
    std::optional<int16_t> number = tile_number(std::string_view(art).substr(art.rfind('/') + 1));
    if (!number) {
      why = art + ": not named TILESnnn.ART, so TILEFIX cannot tell its tile file number";
    } else if (*number != tile_file) {
      why = art + ": the installer rebuilds only " + installer::kTileFile.art + " (it runs TILEFIX " +
            std::to_string(tile_file) + " /APPLY), so a patch of tile file " + std::to_string(*number) +
            " would never be applied";
    } else if (found) {
      why = art + ": a second ART file for tile file " + std::to_string(*number);
    }
    found = true;
  }
  return why.empty() ? tile() : answer(why);
}

// Why `dir` holds one of `names` (an entry of any kind, a dangling link
// too); empty when it holds none.
std::string taken(platform::FileSystem& files, const std::string& dir, const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    platform::FileInfo info;
    const std::string entry = dir + "/" + name;
    if (files.stat_entry(entry, info).ok()) return entry + " exists: remove it or choose another kit folder";
  }
  return "";
}

// The kit folder `given`: its last part a DOS name without a dot (written
// in upper case), in a folder that can take it and its zip.
int kit_folder(const std::string& given) {
  std::string out = given;
  if (!out.empty() && out.back() == '/') out.pop_back();
  if (out.empty()) return answer(given + ": not a kit folder name");
  const size_t slash = out.rfind('/');
  const std::string name = out.substr(slash + 1);
  const std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : out.substr(0, slash);
  if (name.find('.') != std::string::npos || !is_dos_name(name)) {
    return answer(given + ": the kit folder's name must be a DOS name of up to 8 characters without a dot");
  }
  platform::PosixFileSystem files;
  platform::FileInfo info;
  if (!files.stat(parent, info).ok() || info.kind != platform::EntryKind::kDirectory) {
    return answer(parent + ": no such folder for the kit");
  }
  if (access(parent.c_str(), W_OK) != 0) return answer(parent + ": cannot write there");
  const std::string upper = upper_case(name);
  if (answer(taken(files, parent, {upper, upper + ".ZIP"}))) return 1;
  print_line(upper);
  return 0;
}

int copy_list() {
  std::string line;
  for (const char* pattern : installer::kCopyList) line += (line.empty() ? "" : " ") + std::string(pattern);
  print_line(line);
  return 0;
}

// Each name's entry of `dir` that exists (a link leading somewhere), in
// lines; status 1, after the ones before it, at the first without one.
int find(const std::string& dir, const std::vector<std::string>& names) {
  platform::PosixFileSystem files;
  for (const std::string& name : names) {
    platform::EntryLookup found = platform::look_up_entry(files, dir, name);
    platform::FileInfo info;
    if (!found.name || !files.stat(platform::join_path(dir, *found.name, '/'), info).ok()) return 1;
    print_line(platform::join_path(dir, *found.name, '/'));
  }
  return 0;
}

// The bytes of file `name`, or nothing when it cannot be read.
std::optional<std::string> contents(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Empty when files `a` and `b` are equal; else where they differ: the first
// differing byte, counted from 1, or their sizes when one is a prefix of the
// other (`a_name` and `b_name` name them there).
std::string difference(const std::string& a, const std::string& b, const std::string& a_name,
                       const std::string& b_name) {
  std::optional<std::string> first = contents(a), second = contents(b);
  if (!first || !second) return "(" + (first ? b : a) + " cannot be read)";
  if (*first == *second) return "";
  auto [at, other] = std::mismatch(first->begin(), first->end(), second->begin(), second->end());
  if (at != first->end() && other != second->end()) return "at byte " + std::to_string(at - first->begin() + 1);
  return "(one is a prefix of the other: " + a_name + " has " + std::to_string(first->size()) + " bytes, " + b_name +
         " has " + std::to_string(second->size()) + ")";
}

int compare(const std::string& a, const std::string& b, const std::string& a_name, const std::string& b_name) {
  std::string where = difference(a, b, a_name, b_name);
  if (where.empty()) return 0;
  print_line(where);
  return 1;
}

// The names of directory `dir` in byte order, entries whose names begin with
// a dot left out; nothing when it cannot be listed.
std::vector<std::string> listing(platform::FileSystem& files, const std::string& dir) {
  std::vector<std::string> names;
  if (!files.list(dir, names).ok()) return {};
  std::erase_if(names, [](const std::string& name) { return name[0] == '.'; });
  std::sort(names.begin(), names.end());
  return names;
}

// What an installation of the kit in folder `kit` left in `game`: each file
// of the kit that the copy list takes, equal to the kit's, and beside them
// only the names `kept` (in any letter case).
int copied(const std::string& kit, const std::string& game, std::vector<std::string> kept) {
  platform::PosixFileSystem files;
  int count = 0;
  for (const std::string& name : listing(files, kit)) {
    platform::FileInfo info;
    const std::string path = kit + "/" + name;
    if (!files.stat(path, info).ok() || info.kind != platform::EntryKind::kFile || !copying_pattern(name)) continue;
    kept.push_back(name);
    platform::EntryLookup found = platform::look_up_entry(files, game, name);
    if (!found.name) {
      print_line(name + " was not copied into the game directory");
      return 1;
    }
    if (!difference(game + "/" + *found.name, path, "", "").empty()) {
      print_line("the copy of " + name + " differs from the kit's");
      return 1;
    }
    ++count;
  }
  for (const std::string& name : listing(files, game)) {
    auto same = [&name](const std::string& k) { return platform::equal_ignoring_case(k, name); };
    if (std::none_of(kept.begin(), kept.end(), same)) {
      print_line(name + " in the game directory, which mkkit did not expect there");
      return 1;
    }
  }
  print_line(std::to_string(count));
  return 0;
}

// Why the kit cannot hold the add-on file `name` (in upper case) beside the
// names `own` of its own and its tile file's; empty when it can.
std::string conflict(const std::string& name, const std::vector<std::string>& own) {
  const std::string patch = upper_case(tilefix::patch_file_name(installer::kTileFileNumber));
  if (std::find(own.begin(), own.end(), name) != own.end()) return "the kit holds its own " + name;
  if (name == patch) return "the kit makes " + name + " itself";
  if (name == installer::kTileFile.art) {
    return "that is the file the patch " + patch + " rebuilds: give it as a modified ART file, the kit never ships it whole";
  }
  return "";
}

// Why the kit cannot hold the entry `name` of the add-on folder `dir`;
// empty when it can.
std::string unfit(platform::FileSystem& files, const std::string& dir, const std::string& name,
                  const platform::FileInfo& group, const std::vector<std::string>& own) {
  const std::string entry = dir + "/" + name;
  platform::FileInfo info;
  const bool there = files.stat(entry, info).ok();
  if (there && info.kind == platform::EntryKind::kDirectory) {
    return entry + ": a folder; the installer copies only the files of the kit folder";
  }
  if (!there || info.kind != platform::EntryKind::kFile) return entry + ": not a regular file";
  if (access(entry.c_str(), R_OK) != 0) return entry + ": cannot read it";
  if (info.same_file(group)) return entry + ": that is the group file, which the kit never ships";
  if (!is_dos_name(name)) return entry + ": not a DOS file name (up to 8 characters, a dot and up to 3)";
  std::string why = conflict(upper_case(name), own);
  return why.empty() ? why : entry + ": " + why;
}

// The files of the add-on folder `dir`, as the kit holds them.
int add_on(const std::string& dir, const std::string& group_file, const std::vector<std::string>& own) {
  platform::PosixFileSystem files;
  std::vector<std::string> names;
  platform::FileInfo group;
  if (!files.stat(dir, group).ok()) return answer(dir + ": no such folder of add-on files");
  if (group.kind != platform::EntryKind::kDirectory || access(dir.c_str(), R_OK | X_OK) != 0) {
    return answer(dir + ": not a readable folder");
  }
  if (!files.list(dir, names).ok() || !files.stat(group_file, group).ok()) return answer(dir + ": cannot list it");
  std::sort(names.begin(), names.end());
  std::vector<std::string> lines;
  for (size_t i = 0; i < names.size(); ++i) {
    std::string why = unfit(files, dir, names[i], group, own);
    for (size_t j = 0; why.empty() && j < i; ++j) {
      if (platform::equal_ignoring_case(names[i], names[j])) {
        why = dir + "/" + names[i] + ": a second file named " + upper_case(names[i]) + " in another letter case";
      }
    }
    if (answer(why)) return 1;
    lines.push_back(names[i] + " " + upper_case(names[i]));
  }
  for (const std::string& line : lines) print_line(line);
  return 0;
}

// The line of the installer's output on standard input that TILEFIX,
// command.com or the installer failed with, else its last line that tells
// why: the line of a rollback, which follows it, says only that the game
// directory is as it was.
int why() {
  static const char* const kFailures[] = {"Error", "Unable", "Warning", "Bad command", "Runtime error"};
  const std::string put_back = installer::texts::put_back();
  std::string line, last;
  while (std::getline(std::cin, line)) {
    std::erase(line, '\r');
    for (const char* failure : kFailures) {
      if (line.starts_with(failure)) {
        print_line("it said: " + line);
        return 0;
      }
    }
    if (line.find_first_not_of(" \t\f\v") != std::string::npos && line != put_back) last = line;
  }
  print_line("its last line: " + (last.empty() ? std::string("(none)") : last));
  return 0;
}

const char kMkkitHelp[] =
    "Usage: mkkit --group GROUP_FILE --out KIT [--files DIR] [--dos DIR | --no-dos]\n"
    "             [--windows DIR | --no-windows] [--no-dosbox] [--no-wine] ART_FILE\n"
    "Makes the folder KIT and KIT.ZIP beside it: the DOS INSTALL.EXE and\n"
    "TILEFIX.EXE, the patch TILES012.DFF of the modified ART_FILE (TILES012.ART,\n"
    "the one tile file the installer rebuilds) against GROUP_FILE, the\n"
    "add-on's files from DIR, and the POSIX installer, TILEFIX and command.com\n"
    "in KIT/POSIX; and the Windows kit KIT-WIN and KIT-WIN.ZIP: the same with the\n"
    "Windows INSTALL.EXE and TILEFIX.EXE, without POSIX.  Then it installs each\n"
    "kit into a scratch game directory (the POSIX installer, DOSBox when dosbox\n"
    "is there, wine when wine is there) and checks that the rebuilt ART file\n"
    "equals ART_FILE byte for byte.\n"
    "\n"
    "  --group FILE   the game's group file (DUKE3D.GRP)\n"
    "  --out KIT      the kit folder to make; its last part is a DOS name\n"
    "                 (up to 8 characters), written in upper case\n"
    "  --files DIR    the add-on's other files, each checked against the\n"
    "                 installer's copy list\n"
    "  --dos DIR      the folder holding the DOS INSTALL.EXE and TILEFIX.EXE\n"
    "  --no-dos       a kit without DOS programs\n"
    "  --windows DIR  the folder holding the Windows INSTALL.EXE and TILEFIX.EXE\n"
    "  --no-windows   no Windows kit\n"
    "  --no-dosbox    do not install the kit in DOSBox\n"
    "  --no-wine      do not install the Windows kit under wine\n"
    "  --help         show this text and exit\n"
    "  --version      show the version and exit\n"
    "\n"
    "See mkkit(1).\n";

int usage_error() {
  std::fputs("kitnames: wrong command line (kitnames --help shows the usage)\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (platform::answer_standard_flag(argc, argv, "kitnames", kHelp)) return 0;
  if (argc < 2) return usage_error();
  const std::string_view command = argv[1];
  if (command == "tile" && argc == 2) return tile();
  if (command == "tile-of" && argc == 3) return tile_of(argv[2]);
  if (command == "copy-list" && argc == 2) return copy_list();
  if (command == "copied-by" && argc >= 3) {
    for (int i = 2; i < argc; ++i) {
      const char* pattern = copying_pattern(argv[i]);
      print_line(pattern ? pattern : "");
    }
    return 0;
  }
  if (command == "dos-name" && argc == 3) {
    if (!is_dos_name(argv[2])) return 1;
    print_line(upper_case(argv[2]));
    return 0;
  }
  if (command == "find" && argc >= 4) return find(argv[2], std::vector<std::string>(argv + 3, argv + argc));
  if (command == "add-on" && argc >= 4) {
    return add_on(argv[2], argv[3], std::vector<std::string>(argv + 4, argv + argc));
  }
  if (command == "why" && argc == 2) return why();
  if (command == "inputs" && argc >= 4) return inputs(argv[2], std::vector<std::string>(argv + 3, argv + argc));
  if (command == "kit-folder" && argc == 3) return kit_folder(argv[2]);
  if (command == "free" && argc >= 4) {
    platform::PosixFileSystem files;
    return answer(taken(files, argv[2], std::vector<std::string>(argv + 3, argv + argc)));
  }
  if (command == "mkkit-help" && argc == 2) return std::fputs(kMkkitHelp, stdout) < 0;
  if (command == "compare" && argc == 6) return compare(argv[2], argv[3], argv[4], argv[5]);
  if (command == "copied" && argc >= 4) return copied(argv[2], argv[3], std::vector<std::string>(argv + 4, argv + argc));
  return usage_error();
}
