// Two streams compared pair after pair of ranges: the answers of a
// comparison byte by byte, past the first batch that the host compares ahead
// too, with both streams where they stood; on a host that compares nothing
// ahead (the in-memory files) the same answers.
#include "platform/stream_comparison.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "platform/posix_file_system.h"
#include "testing/memory_file_system.h"
#include "testing/temp_dir.h"

namespace {

using platform::Comparison;
using Bytes = std::vector<uint8_t>;

// 2,500 pairs, more than two batches.  Every byte is the same, so that a pair
// that the host compared at the wrong offsets would come out the same too;
// the pairs that differ have one byte changed.  Every 97th pair is longer in
// the second file, and is not compared.
constexpr size_t kPairs = 2500;
bool differs(size_t k) { return k == 3 || k == 1030 || k == 2100 || k == kPairs - 1; }
bool compared(size_t k) { return k % 97 != 50; }

struct Lengths {
  void lengths(size_t k, int64_t& first, int64_t& second, bool& is_compared) const {
    first = static_cast<int64_t>(20 + k % 13);
    is_compared = compared(k);
    second = first + (is_compared ? 0 : 5);
  }
};

void lay_out(Bytes& a, Bytes& b) {
  Lengths lengths;
  for (size_t k = 0; k < kPairs; ++k) {
    int64_t in_a, in_b;
    bool is_compared;
    lengths.lengths(k, in_a, in_b, is_compared);
    a.insert(a.end(), static_cast<size_t>(in_a), 0x55);
    b.insert(b.end(), static_cast<size_t>(in_b), 0x55);
    if (differs(k)) b[b.size() - 2] = 0x56;
  }
}

enum class Host { kPosix, kMemory };

class StreamComparisonTest : public ::testing::TestWithParam<Host> {
 protected:
  void SetUp() override {
    Bytes a, b;
    lay_out(a, b);
    if (GetParam() == Host::kPosix) {
      files_ = std::make_unique<platform::PosixFileSystem>();
      write(dir_ / "a", a);
      write(dir_ / "b", b);
      a_name_ = dir_ / "a";
      b_name_ = dir_ / "b";
    } else {
      auto memory = std::make_unique<test_support::MemoryFileSystem>();
      memory->put("a", a);
      memory->put("b", b);
      files_ = std::move(memory);
      a_name_ = "a";
      b_name_ = "b";
    }
  }
  static void write(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }

  test_support::TempDir dir_;
  std::unique_ptr<platform::FileSystem> files_;
  std::string a_name_, b_name_;
};

TEST_P(StreamComparisonTest, AnswersAsBytesDoPastTheFirstBatchAndLeavesTheStreamsInPlace) {
  platform::Reader a, b;
  ASSERT_TRUE(a.open(*files_, a_name_).ok());
  ASSERT_TRUE(b.open(*files_, b_name_).ok());
  Lengths lengths;
  platform::StreamComparison<Lengths> comparison(a, b, lengths, kPairs);
  for (size_t k = 0; k < kPairs; ++k) {
    int64_t in_a, in_b;
    bool is_compared;
    lengths.lengths(k, in_a, in_b, is_compared);
    if (is_compared) {
      const int64_t a_at = a.tell(), b_at = b.tell();
      Comparison expected = differs(k) ? Comparison::kDifferent : Comparison::kSame;
      ASSERT_EQ(comparison.compare(k, in_a), expected) << "pair " << k;
      ASSERT_EQ(a.tell(), a_at) << "pair " << k;
      ASSERT_EQ(b.tell(), b_at) << "pair " << k;
    }
    ASSERT_TRUE(a.skip(in_a).ok());
    ASSERT_TRUE(b.skip(in_b).ok());
  }
}

INSTANTIATE_TEST_SUITE_P(Hosts, StreamComparisonTest, ::testing::Values(Host::kPosix, Host::kMemory));

}  // namespace
