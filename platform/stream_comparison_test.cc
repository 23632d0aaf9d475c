// Two streams compared range after range, as /make compares slots: the
// answers of a comparison byte by byte, where the host compares ahead and
// after the distance between the two files' offsets moves, with both
// streams past the bytes found the same; on a host that compares nothing
// ahead (the in-memory files) the same answers.
#include <cstring>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <memory>

#include "platform/posix_file_system.h"
#include "platform/posix_range_compare.h"
#include "platform/stream.h"
#include "testing/memory_file_system.h"
#include "testing/temp_dir.h"

namespace {

using platform::Comparison;
using Bytes = std::vector<uint8_t>;

// Pairs of 30 to 42 KB, a few to each range that the host compares ahead.
// Every byte is the same, so that a pair that the host compared at the wrong
// offsets would come out the same too; the pairs that differ have one byte
// changed.  Every 17th pair is longer in the second file, and is not
// compared: the distance between the offsets moves there.
constexpr size_t kPairs = 120;
bool differs(size_t k) { return k == 3 || k == 40 || k == 90 || k == kPairs - 1; }
bool compared(size_t k) { return k % 17 != 10; }

struct Lengths {
  void lengths(size_t k, int64_t& first, int64_t& second, bool& is_compared) const {
    first = static_cast<int64_t>(30000 + 1000 * (k % 13));
    is_compared = compared(k);
    second = first + (is_compared ? 0 : 5000);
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
  // For the test without the fixture too.
 public:
  static void write(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }

 protected:

  test_support::TempDir dir_;
  std::unique_ptr<platform::FileSystem> files_;
  std::string a_name_, b_name_;
};

TEST_P(StreamComparisonTest, AnswersAsBytesDoAndMovesBothStreamsOn) {
  platform::Reader a, b;
  ASSERT_TRUE(a.open(*files_, a_name_).ok());
  ASSERT_TRUE(b.open(*files_, b_name_).ok());
  Lengths lengths;
  for (size_t k = 0; k < kPairs; ++k) {
    int64_t in_a, in_b;
    bool is_compared;
    lengths.lengths(k, in_a, in_b, is_compared);
    const int64_t a_at = a.tell(), b_at = b.tell();
    if (is_compared) {
      Comparison expected = differs(k) ? Comparison::kDifferent : Comparison::kSame;
      ASSERT_EQ(platform::compare_streams(a, b, in_a), expected) << "pair " << k;
      if (expected == Comparison::kSame) {
        ASSERT_EQ(a.tell(), a_at + in_a) << "pair " << k;
        ASSERT_EQ(b.tell(), b_at + in_a) << "pair " << k;
      }
    }
    ASSERT_TRUE(a.seek_to(a_at + in_a).ok());
    ASSERT_TRUE(b.seek_to(b_at + in_b).ok());
  }
}

// The host's comparison ahead answers only for the file it compared: a
// descriptor that another file took since is asked of that file.
TEST(ComparisonAhead, HoldsOnlyTheFileItCompared) {
  test_support::TempDir dir;
  const Bytes same(300 * 1024, 0x55);
  Bytes other = same;
  other[200 * 1024] ^= 1;
  auto put = [&](const char* name, const Bytes& bytes) {
    StreamComparisonTest::write(dir / name, bytes);
    return ::open((dir / name).c_str(), O_RDONLY | O_CLOEXEC);
  };
  const int a = put("a", same);
  int b = put("b", same);
  auto ahead = platform::ComparisonAhead::start(a, b, 0, 0);
  ASSERT_NE(ahead, nullptr);
  ASSERT_TRUE(ahead->covers(b, 150 * 1024, 150 * 1024, 100 * 1024));
  EXPECT_TRUE(ahead->same(150 * 1024, 100 * 1024));
  EXPECT_FALSE(ahead->covers(b, 150 * 1024, 150 * 1024 + 1, 100 * 1024));  // another distance
  EXPECT_FALSE(ahead->covers(b, 250 * 1024, 250 * 1024, 60 * 1024));       // past the end
  ::close(b);
  b = put("c", other);
  EXPECT_FALSE(ahead->covers(b, 150 * 1024, 150 * 1024, 100 * 1024));
  ahead.reset();
  ::close(a);
  ::close(b);
}

INSTANTIATE_TEST_SUITE_P(Hosts, StreamComparisonTest, ::testing::Values(Host::kPosix, Host::kMemory));

}  // namespace
