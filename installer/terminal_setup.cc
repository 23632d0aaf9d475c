/*
 * Fills a TerminalSetup from the descriptors, the environment, the locale and the window size,
 * where a check that fails leaves the plainer choice.
 */
#include "installer/terminal_setup.h"

#include <langinfo.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

TerminalSetup detect_terminal(int in_fd, int out_fd) {
  TerminalSetup setup;
  setup.input_is_terminal = ::isatty(in_fd) == 1;
  const char* term = std::getenv("TERM");
  setup.escapes = ::isatty(out_fd) == 1 && term && *term && std::strcmp(term, "dumb") != 0;
  const char* no_colour = std::getenv("NO_COLOR");
  setup.colour = setup.escapes && !(no_colour && *no_colour);
  const char* codeset = ::nl_langinfo(CODESET);
  setup.utf8 = codeset && std::strcmp(codeset, "UTF-8") == 0;
  winsize size{};
  // A pseudo-terminal whose size was never set reports 0 rows, so the default of 25 stays.
  if (::ioctl(out_fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0) setup.rows = size.ws_row;
  return setup;
}
