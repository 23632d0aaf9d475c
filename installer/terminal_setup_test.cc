/*
 * Runs detect_terminal against a pseudo-terminal and a pipe under different TERM and NO_COLOR
 * values, which ScopedEnv puts back after each case.
 */
#include "installer/terminal_setup.h"

#include <pty.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

// Sets an environment variable for one scope (unset with nullptr).
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // Copied, because setenv may change the string that getenv points to; a variable that was
    // unset leaves old_ empty, which tells the destructor to unset it again.
    if (const char* old = std::getenv(name)) old_ = old;
    value ? ::setenv(name, value, 1) : ::unsetenv(name);
  }
  ~ScopedEnv() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }

 private:
  // Only the pointer is kept, so the name must outlive this object, as a string literal does.
  const char* name_;
  std::optional<std::string> old_;
};

TEST(DetectTerminal, EscapesOnlyForATerminalOutputAndColourUnlessNoColor) {
  int master = -1, slave = -1;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  int piped[2];
  ASSERT_EQ(::pipe(piped), 0);
  struct Case {
    const char* term;
    const char* no_colour;
    int out;
    bool escapes, colour;
  };
  const Case cases[] = {
      {"screen", nullptr, slave, true, true},
      {"xterm", "", slave, true, true},      // empty NO_COLOR does not count
      {"xterm", "1", slave, true, false},
      {"dumb", nullptr, slave, false, false},
      {nullptr, nullptr, slave, false, false},
      {"", nullptr, slave, false, false},
      {"xterm", nullptr, piped[1], false, false},  // not a terminal: plain text
  };
  for (const Case& c : cases) {
    ScopedEnv term("TERM", c.term);
    ScopedEnv no_colour("NO_COLOR", c.no_colour);
    // The input is the pipe even when the output is the terminal, so input_is_terminal must come
    // from in_fd alone; the check after the loop swaps the two.
    TerminalSetup setup = detect_terminal(piped[0], c.out);
    EXPECT_EQ(setup.escapes, c.escapes) << (c.term ? c.term : "(unset)") << " " << c.out;
    EXPECT_EQ(setup.colour, c.colour) << (c.term ? c.term : "(unset)") << " " << c.out;
    EXPECT_FALSE(setup.input_is_terminal);
  }
  EXPECT_TRUE(detect_terminal(slave, piped[1]).input_is_terminal);
  for (int fd : {master, slave, piped[0], piped[1]}) ::close(fd);
}

}  // namespace
