// A test fixture whose scratch directory is the current one while the test
// runs, for code that works on names relative to where it stands.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#include "testing/temp_dir.h"

namespace test_support {

class InTempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = temp_.path();
    old_cwd_ = std::filesystem::current_path();
    std::filesystem::current_path(root_);
  }
  void TearDown() override { std::filesystem::current_path(old_cwd_); }

  TempDir temp_;
  std::filesystem::path root_;
  std::filesystem::path old_cwd_;
};

}  // namespace test_support
