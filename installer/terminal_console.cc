#include "installer/terminal_console.h"

TerminalConsole::TerminalConsole(int in_fd, int out_fd, const TerminalSetup& setup)
    : writer_(out_fd, setup, terminal_restore::colours),
      reader_(in_fd, setup.input_is_terminal, terminal_restore::raw_input,
              terminal_restore::take_continued) {
  terminal_restore::watch(in_fd, out_fd, reader_.normal_mode(), reader_.raw_mode());
}

TerminalConsole::~TerminalConsole() { restore(); }

void TerminalConsole::restore() {
  reader_.leave_raw();
  writer_.reset_colours();
}

void TerminalConsole::child_ended() {
  // The child may have left the terminal in colours of its own; what the
  // console writes next must be in the console's.
  writer_.resend_colours();
  if (!writer_.escapes() || !reader_.is_terminal()) return;
  // No answer: the child is taken to have ended its last line.
  if (std::optional<CursorPosition> at = reader_.ask_cursor(writer_)) {
    writer_.cursor_reported(at->row, at->column);
  }
}
