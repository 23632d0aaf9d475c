/*
 * Combines descriptor checks, environment variables, the locale and the window size into one
 * TerminalSetup, which TerminalWriter copies.
 */
#include "installer/terminal_setup.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/posix_locale.h"

TerminalSetup detect_terminal(int in_fd, int out_fd) {
  TerminalSetup setup;
  setup.input_is_terminal = ::isatty(in_fd) == 1;
  const char* term = std::getenv("TERM");
  setup.escapes = ::isatty(out_fd) == 1 && term && *term && std::strcmp(term, "dumb") != 0;
  const char* no_colour = std::getenv("NO_COLOR");
  setup.colour = setup.escapes && !(no_colour && *no_colour);
  setup.utf8 = platform::locale_is_utf8();
  winsize size{};
  // A pipe fails this call and some terminals report 0 rows; either way the default of 25 stays.
  if (::ioctl(out_fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0) setup.rows = size.ws_row;
  return setup;
}
