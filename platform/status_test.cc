/*
 * Walks the whole name table by number and checks what failure() keeps of its arguments, including
 * the one code it replaces.
 */
#include "platform/status.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::Code;
using platform::Op;
using platform::Status;

TEST(OpName, EveryOpHasItsOwnName) {
  std::vector<std::string> names;
  for (int i = 0; i < platform::kOpCount; ++i) {
    const char* name = platform::op_name(static_cast<Op>(i));
    // A table with fewer names than kOpCount ends in null pointers, so this has to stop the test
    // before the string comparisons use one.
    ASSERT_NE(name, nullptr) << i;
    EXPECT_STRNE(name, "?") << i;
    for (const std::string& earlier : names) EXPECT_NE(earlier, name);
    names.push_back(name);
  }
  // The first and last names show a table that has slipped against the enum.
  EXPECT_STREQ(platform::op_name(Op::kOpenRead), "open_read");
  EXPECT_STREQ(platform::op_name(Op::kStartProgram), "start_program");
}

TEST(Status, AFailureIsNeverOk) {
  EXPECT_TRUE(Status().ok());
  Status s = Status::failure(Op::kRead, Code::kOk, "x", 5);
  EXPECT_FALSE(s.ok());
  EXPECT_EQ(s.code(), Code::kFailure);
  EXPECT_EQ(s.op(), Op::kRead);
  EXPECT_EQ(s.name(), "x");
  EXPECT_EQ(s.host_code(), 5);
  EXPECT_TRUE(Status::failure(Op::kStat, Code::kNotFound, "x").is_missing());
  EXPECT_TRUE(Status::failure(Op::kStat, Code::kPathNotFound, "x").is_missing());
  EXPECT_FALSE(Status::failure(Op::kStat, Code::kAccessDenied, "x").is_missing());
}

}  // namespace
