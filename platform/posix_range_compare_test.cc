// The host's comparison of many ranges at once: the same answers as a
// comparison byte by byte, whatever the number of threads, the order in which
// the answers are asked for, or where the ranges begin and end; "not the
// same" for whatever cannot be read whole; and no hang when it is dropped
// half done.
#include "platform/posix_range_compare.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>

#include "platform/posix_file_system.h"
#include "testing/temp_dir.h"

namespace {

using platform::FilePtr;
using platform::RangePair;
using Bytes = std::vector<uint8_t>;

constexpr int64_t kPiece = 64 * 1024;  // what the host compares at a time

Bytes pattern(size_t n, unsigned seed) {
  Bytes bytes(n);
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>((i * 131 + seed) % 251);
  return bytes;
}

void write_bytes(const std::string& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// What a comparison byte by byte says of a pair.
bool same_bytes(const Bytes& a, const Bytes& b, const RangePair& p) {
  if (p.length < 0 || p.offset + p.length > static_cast<int64_t>(a.size()) ||
      p.other_offset + p.length > static_cast<int64_t>(b.size())) {
    return false;
  }
  return std::memcmp(a.data() + p.offset, b.data() + p.other_offset, static_cast<size_t>(p.length)) == 0;
}

class RangeCompareTest : public ::testing::Test {
 protected:
  // `b` is `a` with its bytes from 1000 on moved on by `shift`, and bytes
  // changed at the offsets (of `a`) in `changes`.
  void SetUp() override {
    a_ = pattern(4 * kPiece + 5000, 7);
    b_.assign(1000, 0xEE);
    b_.insert(b_.end(), a_.begin() + 1000, a_.end());
    b_.insert(b_.begin() + 1000, kShift, 0xEE);
    for (int64_t at : kChanges) b_[static_cast<size_t>(at + kShift)] ^= 0x5A;
    write_bytes(dir_ / "a", a_);
    write_bytes(dir_ / "b", b_);
  }

  static constexpr int64_t kShift = 3;
  static constexpr int64_t kChanges[] = {2 * kPiece, 3 * kPiece - 1, 4 * kPiece + 4999};

  test_support::TempDir dir_;
  Bytes a_, b_;
};

TEST_F(RangeCompareTest, AnswersAsAComparisonByteByByte) {
  const int64_t end = static_cast<int64_t>(a_.size());
  const std::vector<RangePair> pairs = {
      {1000, 1000 + kShift, 2 * kPiece - 1000},           // the same bytes, at other offsets
      {1000, 1000 + kShift, 2 * kPiece - 1000 + 1},       // up to the first changed byte
      {2 * kPiece, 2 * kPiece + kShift, 1},               // that byte alone
      {2 * kPiece + 1, 2 * kPiece + 1 + kShift, kPiece - 2},  // between two changes, across no boundary
      {2 * kPiece + 1, 2 * kPiece + 1 + kShift, kPiece - 1},  // the last byte of a piece changed
      {3 * kPiece, 3 * kPiece + kShift, kPiece + 4999},   // to the last byte but one
      {3 * kPiece, 3 * kPiece + kShift, kPiece + 5000},   // and the last, changed
      {1000, 1000, 0},                                    // nothing
      {0, 0, 1000},                                       // bytes that differ from the first
      {end - 10, end - 10 + kShift, 20},                  // past the end of both
      {100, end - 5, 10},                                 // past the end of the other only
      {100, 100, -1},                                     // no range at all
  };
  for (unsigned threads : {1u, 2u, 6u, 0u}) {
    SCOPED_TRACE("threads " + std::to_string(threads));
    platform::PosixFileSystem host(dir_.path());
    FilePtr a, b;
    ASSERT_TRUE(host.open_read("a", a).ok());
    ASSERT_TRUE(host.open_read("b", b).ok());
    auto comparison = platform::compare_in_parallel(a->host_handle(), b->host_handle(), pairs.data(), pairs.size(),
                                                    threads);
    ASSERT_NE(comparison, nullptr);
    for (size_t i = 0; i < pairs.size(); ++i) {
      EXPECT_EQ(comparison->same(i), same_bytes(a_, b_, pairs[i])) << "pair " << i;
    }
    EXPECT_FALSE(comparison->same(pairs.size()));
  }
}

TEST_F(RangeCompareTest, ManySmallPairsAskedForInAnyOrder) {
  std::vector<RangePair> pairs;
  const auto end = static_cast<int64_t>(a_.size());
  for (int64_t at = 1000; at < end; at += 97) pairs.push_back({at, at + kShift, std::min<int64_t>(97, end - at)});
  platform::PosixFileSystem host(dir_.path());
  FilePtr a, b;
  ASSERT_TRUE(host.open_read("a", a).ok());
  ASSERT_TRUE(host.open_read("b", b).ok());
  // On the descriptors of the file objects, as the programs' files do.
  auto forwards = platform::compare_in_parallel(a->host_handle(), b->host_handle(), pairs.data(), pairs.size());
  auto backwards = platform::compare_in_parallel(a->host_handle(), b->host_handle(), pairs.data(), pairs.size());
  ASSERT_NE(forwards, nullptr);
  ASSERT_NE(backwards, nullptr);
  int differing = 0;
  for (size_t i = 0; i < pairs.size(); ++i) {
    const size_t j = pairs.size() - 1 - i;
    EXPECT_EQ(forwards->same(i), same_bytes(a_, b_, pairs[i])) << "pair " << i;
    EXPECT_EQ(backwards->same(j), same_bytes(a_, b_, pairs[j])) << "pair " << j;
    differing += !same_bytes(a_, b_, pairs[i]);
  }
  EXPECT_EQ(differing, 3);
}

// The caller's own comparison of other bytes than the pairs', over more
// than a piece: the bytes' answer.
TEST_F(RangeCompareTest, ComparesOtherBytesAtOnce) {
  platform::PosixFileSystem host(dir_.path());
  FilePtr a, b;
  ASSERT_TRUE(host.open_read("a", a).ok());
  ASSERT_TRUE(host.open_read("b", b).ok());
  const RangePair pair{0, 0, 1};
  auto comparison = platform::compare_in_parallel(a->host_handle(), b->host_handle(), &pair, 1, 2);
  ASSERT_NE(comparison, nullptr);
  EXPECT_TRUE(comparison->same_now(1000, 1000 + kShift, 2 * kPiece - 1000));
  EXPECT_FALSE(comparison->same_now(1000, 1000 + kShift, 2 * kPiece - 1000 + 1));  // the first changed byte
  EXPECT_FALSE(comparison->same_now(static_cast<int64_t>(a_.size()) - 10, 0, 20));  // past the end
}

TEST_F(RangeCompareTest, WhatCannotBeReadIsNotTheSame) {
  const int directory = ::open(dir_.path().c_str(), O_RDONLY | O_DIRECTORY);
  const int file = ::open((dir_ / "a").c_str(), O_RDONLY);
  ASSERT_GE(directory, 0);
  ASSERT_GE(file, 0);
  const RangePair pairs[] = {{0, 0, 10}, {0, 0, 0}};
  auto comparison = platform::compare_in_parallel(file, directory, pairs, 2, 2);
  ASSERT_NE(comparison, nullptr);
  EXPECT_FALSE(comparison->same(0));
  EXPECT_TRUE(comparison->same(1));
  comparison.reset();
  ::close(directory);
  ::close(file);
}

TEST_F(RangeCompareTest, ADroppedComparisonStops) {
  std::vector<RangePair> pairs(5000, RangePair{0, 0, static_cast<int64_t>(a_.size())});
  platform::PosixFileSystem host(dir_.path());
  FilePtr a;
  ASSERT_TRUE(host.open_read("a", a).ok());
  for (int round = 0; round < 20; ++round) {
    auto comparison = platform::compare_in_parallel(a->host_handle(), a->host_handle(), pairs.data(), pairs.size());
    ASSERT_NE(comparison, nullptr);
    if (round % 2) {
      EXPECT_TRUE(comparison->same(0));
    }
  }
}

}  // namespace
