// What the terminal the installer runs in can take, found out once at start.
#pragma once

struct TerminalSetup {
  bool input_is_terminal = false;  // raw key presses; otherwise a stream of lines
  bool escapes = false;            // cursor and colour sequences; otherwise plain text
  bool colour = false;             // colour sequences (off with NO_COLOR)
  bool utf8 = false;               // the block characters as UTF-8, otherwise ASCII
  int rows = 25;                   // the terminal's height, for tracking the cursor's row
};

// What the terminals on `in_fd` and `out_fd` can take: escapes when the output
// is a terminal whose TERM is set and not "dumb", colour unless NO_COLOR is set
// and not empty, UTF-8 after the locale's character set (setlocale first).
TerminalSetup detect_terminal(int in_fd, int out_fd);
