// Answers, for each line "PATTERN<TAB>NAME" of standard input, 1 when the
// installer's wildcard match takes NAME for PATTERN and 0 when not: the
// test holds mkkit's own match against it.
#include <iostream>
#include <string>

#include "platform/wildcard.h"

int main() {
  std::string line;
  while (std::getline(std::cin, line)) {
    const size_t tab = line.find('\t');
    if (tab == std::string::npos) return 2;
    std::cout << (platform::wildcard_matches(line.substr(0, tab), line.substr(tab + 1)) ? '1' : '0') << '\n';
  }
  return 0;
}
