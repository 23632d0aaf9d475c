#include "platform/forwarding_file_system.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/case_folding.h"
#include "testing/faulty_host.h"
#include "testing/forwarding_contract.h"

namespace {

using test_support::calls_not_forwarded;
using test_support::RecordingFileSystem;

std::string as_given(const std::string& name) { return name; }

// Each wrapper, set to change nothing, passes every call on as it came.
TEST(ForwardingFileSystem, EveryWrapperPassesEveryCallOn) {
  using Empty = std::vector<std::string>;
  {
    RecordingFileSystem inner;
    platform::ForwardingFileSystem files(inner);
    EXPECT_EQ(calls_not_forwarded(files, inner, as_given), Empty()) << "ForwardingFileSystem";
  }
  {
    // Every name exists as spelled, so none is looked up in a listing.
    RecordingFileSystem inner;
    platform::CaseFoldingFileSystem files(inner);
    EXPECT_EQ(calls_not_forwarded(files, inner, as_given), Empty()) << "CaseFoldingFileSystem";
  }
  {
    RecordingFileSystem inner;
    test_support::FaultPlan plan;
    test_support::FaultyFileSystem files(inner, plan);
    EXPECT_EQ(calls_not_forwarded(files, inner, as_given), Empty()) << "FaultyFileSystem";
  }
}

// A wrapper that only rewrites names rewrites them in every call.
TEST(ForwardingFileSystem, ANameRewriteReachesEveryCall) {
  class Prefixed : public platform::ForwardingFileSystem {
   public:
    using ForwardingFileSystem::ForwardingFileSystem;

   private:
    std::string inner_name(const std::string& name) override { return "/up/" + name; }
  };
  RecordingFileSystem inner;
  Prefixed files(inner);
  EXPECT_EQ(calls_not_forwarded(files, inner, [](const std::string& name) { return "/up/" + name; }),
            std::vector<std::string>());
}

}  // namespace
