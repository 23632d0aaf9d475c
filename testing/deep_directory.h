// A directory whose full path is longer than PATH_MAX, made under a scratch
// directory a step at a time and made the current one, as a program may
// stand in one: no call takes its path whole, only names relative to it.
// Destroying it removes the files in it (not directories) and the chain,
// and goes back to the directory it was made from.
#pragma once

#include <string>

namespace test_support {

class DeepDirectory {
 public:
  explicit DeepDirectory(const std::string& under);
  ~DeepDirectory();
  DeepDirectory(const DeepDirectory&) = delete;
  DeepDirectory& operator=(const DeepDirectory&) = delete;

  // Whether the chain was made and entered.
  bool entered() const { return entered_; }
  // The name of each step, for a way down from `under`.
  const std::string& step() const { return step_; }
  int depth() const { return depth_; }

 private:
  int back_ = -1;  // a descriptor of the directory it was made from
  std::string step_;
  int depth_ = 0;
  bool entered_ = false;
};

}  // namespace test_support
