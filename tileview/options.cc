/*
 * Turns the command line into an Options, or into one line of error text. The first argument picks
 * the command; the rest are walked in order, files and options mixed freely, with take_option
 * moving the shared index past each value it uses. Rules that concern several options at once wait
 * for check at the end, so the order of the arguments does not matter to them. A count of 0 stands
 * for an option that was not given.
 */
#include "tileview/options.h"

namespace tileview {

const char kHelp[] =
    "Usage: tileview list [--group GRP] [--art NAME] FILE...\n"
    "       tileview png [--group GRP] [--art NAME] [--columns N] [--scale N]\n"
    "                    -o OUT.png FILE...\n"
    "Shows the tiles of ART files and of the ART files inside group files, and\n"
    "what patches made by TILEFIX change.  Each FILE is an ART file (TILESnnn.ART),\n"
    "a group file (duke3d.grp) or a patch (tilesnnn.dff), told by its contents.\n"
    "\n"
    "  list         one line per slot: tile number, size, the attribute word taken\n"
    "               apart; for a patch also whether the slot is the same as the\n"
    "               group file's copy, or changed and how\n"
    "  png          a contact sheet of the tiles, numbered, in the colours of the\n"
    "               group file's PALETTE.DAT (a grey ramp without one); of a\n"
    "               patch, the changed slots only, before and after, the pixels\n"
    "               that changed outlined\n"
    "  --group GRP  the group file a patch is read against (default: duke3d.grp in\n"
    "               the patch's directory) and whose palette the sheet takes\n"
    "  --art NAME   of a group file, only the entry NAME (default: every .ART entry)\n"
    "  --columns N  cells a row of the sheet (default 16; 8 when every FILE is a patch)\n"
    "  --scale N    each tile pixel as N by N pixels, 1 to 64 (default: up to 8, so\n"
    "               that the largest tile is at most 256 pixels)\n"
    "  -o OUT.png   the sheet's file, written whole or not at all\n"
    "  --help       show this text and exit\n"
    "  --version    show the version and exit\n"
    "\n"
    "See tileview(1).";

// The two literals are joined when compiling, so KIT_VERSION has to be a macro that expands to a
// string literal.
const char kVersionLine[] = "tileview (tile kit) " KIT_VERSION;

namespace {

// A whole number from 1 to `most` (at most 4 digits), in decimal digits only.
bool parse_count(const std::string& text, int most, int& count) {
  // Four digits keep n at 9999 or less, so the sum cannot overflow. Leading zeros count as digits:
  // "0064" is 64, but "00064" is refused.
  if (text.empty() || text.size() > 4) return false;
  int n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  // Refusing 0 keeps it free to mean "not given"; `count` is written only on success.
  if (n < 1 || n > most) return false;
  count = n;
  return true;
}

// Takes the option args[i] (and its value); false with `error` when it is no option of tileview.
bool take_option(const std::vector<std::string>& args, size_t& i, Options& o, std::string& error) {
  const std::string& flag = args[i];
  // Names are compared whole, so "--scale=2" is an unknown option. This test precedes the one for
  // a missing value, so an unknown last argument is reported as unknown.
  if (flag != "--group" && flag != "--art" && flag != "--columns" && flag != "--scale" && flag != "-o") {
    error = "unknown option " + flag;
    return false;
  }
  if (i + 1 >= args.size()) {
    error = flag + " needs a value";
    return false;
  }
  // Steps the caller's index, so its loop does not see the value again. The value is taken even if
  // it starts with a dash, and a repeated option overwrites the earlier one.
  const std::string& value = args[++i];
  if (flag == "--group") o.group = value;
  if (flag == "--art") o.art = value;
  if (flag == "-o") o.output = value;
  if (flag == "--columns" && !parse_count(value, kMaxColumns, o.columns)) {
    error = "--columns takes a number from 1 to 1000, not " + value;
    return false;
  }
  if (flag == "--scale" && !parse_count(value, kMaxScale, o.scale)) {
    error = "--scale takes a whole number from 1 to 64, not " + value;
    return false;
  }
  return true;
}

// Reports the first rule broken, missing files before all else.
bool check(const Options& o, std::string& error) {
  if (o.files.empty()) {
    error = "no FILE given";
  } else if (o.command == Command::kPng && !o.output) {
    error = "png needs -o OUT.png";
  } else if (o.command == Command::kList && (o.output || o.columns != 0 || o.scale != 0)) {
    // When several of these were given, only the first in this order is named.
    error = std::string(o.output ? "-o" : o.columns != 0 ? "--columns" : "--scale") + " is an option of png only";
  } else {
    return true;
  }
  return false;
}

}  // namespace

bool parse_options(const std::vector<std::string>& args, Options& options, std::string& error) {
  options = Options();
  if (args.empty()) {
    error = "no command given (list or png)";
    return false;
  }
  const std::string& command = args[0];
  // Accepted only as the first argument. It returns before check, so no FILE is needed, and
  // whatever follows is ignored.
  if (command == "--help" || command == "--version") {
    options.command = command == "--help" ? Command::kHelp : Command::kVersion;
    return true;
  }
  if (command != "list" && command != "png") {
    error = "unknown command " + command + " (list or png)";
    return false;
  }
  options.command = command == "list" ? Command::kList : Command::kPng;
  bool only_files = false;
  for (size_t i = 1; i < args.size(); ++i) {
    // An empty argument and a lone "-" count as files. After a "--" everything does, including a
    // second "--".
    if (only_files || args[i].empty() || args[i][0] != '-' || args[i] == "-") {
      options.files.push_back(args[i]);
    } else if (args[i] == "--") {
      only_files = true;
    } else if (!take_option(args, i, options, error)) {
      return false;
    }
  }
  return check(options, error);
}

}  // namespace tileview
