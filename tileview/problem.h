// What stops a run of tileview: the file it is about and what is wrong with
// it, said in one line on the error stream.  Nothing is drawn or listed once
// there is a problem, so an author never takes a half-read file for a whole one.
#pragma once

#include <cstdint>
#include <string>

#include "platform/status.h"

namespace tileview {

struct Problem {
  std::string file;  // as the user named it, or an entry of a group file in it
  std::string what;
};

// "1 slot", "4 slots": `n` and the noun, in the plural unless n is 1.
std::string counted(int64_t n, const std::string& noun, const std::string& plural = "");

// "tileview: FILE: WHAT".
std::string problem_line(const Problem& problem);

// The category of a host failure in words: "no such file", "access denied", ...
std::string describe(const platform::Status& status);

// A read that fell short: kEndOfFile means the file ends `inside`
// ("truncated inside the ART header"), anything else is a read error.
Problem read_problem(const std::string& file, const platform::Status& read, const std::string& inside);

}  // namespace tileview
