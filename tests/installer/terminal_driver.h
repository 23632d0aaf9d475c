// What the end-to-end tests of the installer drive it with: programs run with
// a given input, and a real terminal (a tmux pane of 80x25 in a server of its
// own) whose every cell can be read back with its colours.
#pragma once

#include <string>
#include <vector>

#include "testing/child_process.h"

namespace e2e {

// Runs `argv` in `cwd` as from a shell with `input` piped in, its standard
// output and error together in `out`; `env` entries ("NAME=value") are added
// to this process's environment.
test_support::Ended run(const std::vector<std::string>& argv, const std::string& cwd,
                        const std::string& input = "", const std::vector<std::string>& env = {});

// Whether `name` is a program along PATH.
bool on_path(const std::string& name);

std::string read_text(const std::string& path);

// One cell as the terminal shows it: the character (UTF-8) and the colours as
// indexes of the 256-colour palette, -1 for the terminal's default colour.
struct ShownCell {
  std::string ch = " ";
  int fg = -1;
  int bg = -1;
};

struct ShownScreen {
  std::vector<std::vector<ShownCell>> cells;  // 25 rows of 80
  const ShownCell& at(int column, int row) const { return cells[row - 1][column - 1]; }
  // The row's characters, blanks at its end taken off.
  std::string row_text(int row) const;
};

class TmuxPane {
 public:
  // Starts `argv` in an 80x25 pane of a new tmux server of its own; `work`
  // holds what the viewer needs (a compiled terminfo entry).
  TmuxPane(const std::vector<std::string>& argv, const std::string& work);
  ~TmuxPane();  // ends the server
  TmuxPane(const TmuxPane&) = delete;
  TmuxPane& operator=(const TmuxPane&) = delete;

  // The visible rows, blanks at their ends taken off, joined with "\n".
  std::string text();
  // Every row since the pane started, with the colours of written cells as
  // SGR sequences when `colours`.
  std::string history(bool colours = false);
  // Polls the visible rows for `wanted`; false after about 20 seconds.
  bool wait_for(const std::string& wanted);
  void type(const std::string& literal);
  void press(const std::string& key_name);
  // Column and row of the cursor, from 1.
  std::pair<int, int> cursor();
  // Every cell with its colours, as a read-only client attached on a
  // terminal of 80x25 is drawn by the server.
  ShownScreen shown();

 private:
  std::vector<std::string> tmux(const std::vector<std::string>& args);
  std::string server_;
  std::string socket_dir_;  // the TMUX_TMPDIR setting for every tmux call
  std::string terminfo_;
};

}  // namespace e2e
