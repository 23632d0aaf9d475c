// tool_cases: the cases of case_table.h for TILEFIX.EXE in DOSBox.
//
//   tool_cases write DIR
//     Writes each case's input files into DIR/NAME, an empty DIR/RES, and
//     DIR/RUN.BAT, which runs C:\TILEFIX.EXE in every case's directory with
//     DIR mounted as drive C: its output to RES\NAME.OUT, its exit status to
//     RES\NAME.ST (an `if errorlevel` chain: DOSBox does not expand
//     %ERRORLEVEL%).
//   tool_cases compare DIR TILEFIX
//     After that batch ran: runs the POSIX program TILEFIX on a fresh copy of
//     each case's inputs and compares what the DOS run did with it, line by
//     line, status and every file left behind, byte for byte.  DOS ends its
//     lines with CR LF where POSIX ends them with LF; DOSBox gives the files
//     that DOS programs make upper-case names, so names are compared without
//     letter case and contents exactly.  A DOS-only case is compared with
//     what the table states, or left out after --every-host (another host,
//     which has all the memory it asks for).  Prints a line per case and
//     exits with 1 when any differs.
//   tool_cases list
//     Prints the cases that every host runs, one a line: the name and the
//     arguments, between blanks (tests/windows/tilefix_cases.sh runs each
//     through TILEFIX.EXE under wine, into the directories and RES files
//     that `write` made and `compare` reads).
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "testdata/sample_data.h"
#include "tests/tool/case_table.h"
#include "testing/child_process.h"
#include "testing/files.h"
#include "testing/temp_dir.h"

namespace {

namespace fs = std::filesystem;

using test_support::Files;
using tool_cases::Case;

// The highest status the batch tells exactly; higher ones read as this + 1.
constexpr int kHighestStatus = 9;

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string label(size_t index, const std::string& which) { return "S" + std::to_string(index) + "_" + which; }

// The batch lines of one case.  Every redirection stands on a line without
// `if`: DOSBox opens the file of a line's redirection even when its `if` is
// false, which would empty a status already written.
std::vector<std::string> batch_lines(size_t index, const Case& c) {
  const std::string status_file = "C:\\RES\\" + c.name + ".ST";
  std::string command = "C:\\TILEFIX.EXE";
  for (const std::string& arg : c.args) command += " " + arg;
  std::vector<std::string> lines = {"cd \\" + c.name};
  if (c.dos_memory_taken_kb > 0) lines.push_back("LOADFIX -" + std::to_string(c.dos_memory_taken_kb) + " > NUL");
  lines.push_back(command + " > C:\\RES\\" + c.name + ".OUT");
  lines.push_back("if errorlevel " + std::to_string(kHighestStatus + 1) + " goto " + label(index, "X"));
  for (int n = kHighestStatus; n >= 1; --n) {
    lines.push_back("if errorlevel " + std::to_string(n) + " goto " + label(index, std::to_string(n)));
  }
  for (int n = 0; n <= kHighestStatus + 1; ++n) {
    const std::string which = n > kHighestStatus ? "X" : std::to_string(n);
    if (n > 0) lines.push_back(":" + label(index, which));
    lines.push_back("echo status " + std::to_string(n) + " > " + status_file);
    lines.push_back("goto " + label(index, "E"));
  }
  lines.push_back(":" + label(index, "E"));
  if (c.dos_memory_taken_kb > 0) lines.push_back("LOADFIX -f > NUL");
  lines.push_back("cd \\");
  return lines;
}

void write_cases(const fs::path& dir) {
  const std::vector<Case>& cases = tool_cases::all_cases();
  fs::create_directories(dir / "RES");
  std::string batch = "@echo off\r\n";
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    fs::create_directories(dir / c.name);
    test_support::write_files((dir / c.name).string(), c.inputs);
    for (const std::string& line : batch_lines(i, c)) batch += line + "\r\n";
  }
  test_support::write_file(dir / "RUN.BAT", batch);
  std::printf("%zu cases written to %s\n", cases.size(), dir.c_str());
}

// --- comparing ---------------------------------------------------------------

struct Outcome {
  std::string out;
  int status = -1;
  Files files;
};

// `files` with upper-case names; false when two names differ only in case.
bool by_upper_name(const Files& files, Files& result) {
  result.clear();
  for (const auto& [name, bytes] : files) {
    if (!result.emplace(upper(name), bytes).second) return false;
  }
  return true;
}

std::string crlf_lines(const std::string& text) {
  std::string result;
  for (char c : text) {
    if (c == '\n') result += '\r';
    result += c;
  }
  return result;
}

std::string first_difference(const std::string& expected, const std::string& actual) {
  size_t at = 0;
  while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) ++at;
  size_t line_start = expected.rfind('\n', at == 0 ? 0 : at - 1);
  line_start = line_start == std::string::npos ? 0 : line_start + 1;
  auto line_at = [line_start](const std::string& text) {
    size_t end = text.find('\n', line_start);
    return line_start >= text.size() ? std::string("(the end)") : text.substr(line_start, end - line_start);
  };
  return "at byte " + std::to_string(at) + ": expected \"" + line_at(expected) + "\", got \"" + line_at(actual) + "\"";
}

// The status in RES\NAME.ST, "status N " and CR LF; -1 when there is none.
int read_status(const fs::path& file) {
  if (!fs::exists(file)) return -1;
  std::string text = test_support::read_file(file);
  int status = -1;
  if (std::sscanf(text.c_str(), "status %d", &status) != 1) return -1;
  return status;
}

Outcome dos_outcome(const fs::path& dir, const Case& c) {
  Outcome o;
  const fs::path out = dir / "RES" / (c.name + ".OUT");
  if (fs::exists(out)) o.out = test_support::read_file(out);
  o.status = read_status(dir / "RES" / (c.name + ".ST"));
  o.files = test_support::snapshot((dir / c.name).string());
  return o;
}

Outcome posix_outcome(const std::string& tilefix, const Case& c) {
  if (!tool_cases::runs_on_posix(c)) return {c.out, c.status, c.files};
  test_support::TempDir scratch;
  test_support::write_files(scratch.path(), c.inputs);
  const test_support::Ended r = test_support::run(tilefix, c.args, {.cwd = scratch.path()});
  Outcome o;
  o.out = r.out;
  o.status = r.signal ? -1000 - r.signal : r.status;
  o.files = test_support::snapshot(scratch.path());
  return o;
}

// What differs, one item each; nothing when the runs agree.
std::vector<std::string> differences(const Outcome& posix, const Outcome& dos) {
  std::vector<std::string> found;
  const std::string expected_out = crlf_lines(posix.out);
  if (dos.out != expected_out) found.push_back("output " + first_difference(expected_out, dos.out));
  if (dos.status != posix.status) {
    found.push_back("status " + std::to_string(dos.status) + ", expected " + std::to_string(posix.status));
  }
  Files expected, actual;
  if (!by_upper_name(posix.files, expected)) found.push_back("the POSIX run left two names that differ in case only");
  if (!by_upper_name(dos.files, actual)) found.push_back("the DOS run left two names that differ in case only");
  for (const auto& [name, bytes] : expected) {
    auto it = actual.find(name);
    if (it == actual.end()) {
      found.push_back(name + " is missing");
    } else if (it->second != bytes) {
      found.push_back(name + " differs: " + std::to_string(it->second.size()) + " bytes, expected " +
                      std::to_string(bytes.size()));
    }
  }
  for (const auto& entry : actual) {
    if (!expected.count(entry.first)) found.push_back(entry.first + " was left behind");
  }
  return found;
}

int compare_cases(const fs::path& dir, const std::string& tilefix, bool every_host_only) {
  int failed = 0;
  size_t compared = 0;
  const std::vector<Case>& cases = tool_cases::all_cases();
  for (const Case& c : cases) {
    if (every_host_only && !tool_cases::runs_on_posix(c)) continue;
    ++compared;
    std::vector<std::string> found = differences(posix_outcome(tilefix, c), dos_outcome(dir, c));
    if (found.empty()) {
      std::printf("ok %s (%s)\n", c.name.c_str(), c.what.c_str());
      continue;
    }
    ++failed;
    std::printf("FAIL %s (%s)\n", c.name.c_str(), c.what.c_str());
    for (const std::string& f : found) std::printf("    %s\n", f.c_str());
  }
  std::printf("%zu cases: %zu alike, %d differ\n", compared, compared - failed, failed);
  return failed == 0 ? 0 : 1;
}

void list_cases() {
  for (const Case& c : tool_cases::all_cases()) {
    if (!tool_cases::runs_on_posix(c)) continue;
    std::string line = c.name;
    for (const std::string& arg : c.args) line += " " + arg;
    std::printf("%s\n", line.c_str());
  }
}

int usage() {
  std::fprintf(stderr, "usage: tool_cases write DIR\n       tool_cases compare DIR TILEFIX [--every-host]\n"
                       "       tool_cases list\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  try {
    if (args.size() == 2 && args[0] == "write") {
      write_cases(args[1]);
      return 0;
    }
    if ((args.size() == 3 || (args.size() == 4 && args[3] == "--every-host")) && args[0] == "compare") {
      return compare_cases(args[1], fs::absolute(args[2]).string(), args.size() == 4);
    }
    if (args.size() == 1 && args[0] == "list") {
      list_cases();
      return 0;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tool_cases: %s\n", e.what());
    return 2;
  }
  return usage();
}
