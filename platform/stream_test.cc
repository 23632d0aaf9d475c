/*
 * Runs Reader, Writer and compare_streams over files in memory and checks the bytes, positions and
 * statuses that come back. A test puts its input into memory_, opens streams on it and compares
 * the outcome with slices of the same pattern. Where host calls must be counted or made to fail,
 * the stream is opened through faulty_, which passes calls on to memory_ as plan_ directs; a fault
 * has to be planned before the call it is to hit. Sizes lie around kStreamBlockSize, because
 * buffers fill and empty there.
 */
#include "platform/stream.h"

#include <gtest/gtest.h>

#include <cstring>

#include "testing/faulty_host.h"
#include "testing/memory_file_system.h"

namespace {

using platform::Code;
using platform::Comparison;
using platform::FilePtr;
using platform::kStreamBlockSize;
using platform::Op;
using platform::Reader;
using platform::Status;
using platform::Writer;
using Bytes = test_support::MemoryFileSystem::Bytes;

// Bytes whose pattern repeats every 251 bytes, so that a block read from the
// wrong offset shows.
Bytes pattern(size_t n, uint8_t salt = 0) {
  Bytes bytes(n);
  // The sum wraps to a byte: with salt 100, index 0 gives 100 and index 156 gives 0. As 251 is
  // prime, two offsets that are a power of two apart never hold the same byte.
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(i % 251 + salt);
  return bytes;
}

// The range must lie inside `bytes`, for nothing checks it; n may be 0, which gives an empty
// result.
Bytes slice(const Bytes& bytes, size_t from, size_t n) {
  return Bytes(bytes.begin() + static_cast<ptrdiff_t>(from), bytes.begin() + static_cast<ptrdiff_t>(from + n));
}

// The fixture is built anew for each test, so call counts start at zero and no file is left from
// another test.
class StreamTest : public ::testing::Test {
 protected:
  // A writer on a new file `name` of `files`.
  void attach(Writer& writer, platform::FileSystem& files, const std::string& name) {
    FilePtr file;
    // An ASSERT in a helper returns from the helper alone; the test that called it goes on, with a
    // writer that has no file.
    ASSERT_TRUE(files.create(name, 0644, file).ok());
    writer.attach(std::move(file), name);
  }
  // Gives what has reached the file. Bytes still in a writer's buffer are not there yet, so the
  // tests close or abandon the writer before they look.
  Bytes written(const std::string& name) { return memory_.contents()[name]; }

  test_support::MemoryFileSystem memory_;
  test_support::FaultPlan plan_;
  // Built from the two members above, so it has to be declared after them.
  test_support::FaultyFileSystem faulty_{memory_, plan_};
};

// The operation tells the cases apart: a read past the end reports kRead, a skip past it kSeek.
void expect_end_of_file(const Status& s, Op op, const std::string& name) {
  EXPECT_EQ(s.code(), Code::kEndOfFile);
  EXPECT_EQ(s.op(), op);
  EXPECT_EQ(s.name(), name);
}

TEST_F(StreamTest, ReadsExactlyToTheEndAndNoFurther) {
  // Five bytes more than a block, so that one read has to go on past a block's end.
  const size_t size = kStreamBlockSize + 5;
  const Bytes data = pattern(size);
  memory_.put("in", data);
  Reader reader;
  ASSERT_TRUE(reader.open(memory_, "in").ok());
  EXPECT_EQ(reader.size(), static_cast<int64_t>(size));
  Bytes out(size);
  ASSERT_TRUE(reader.read_exact(out.data(), size).ok());
  EXPECT_EQ(out, data);
  // Asking for nothing at the end of the file is no failure, and leaves the reader fit for the
  // next check.
  EXPECT_TRUE(reader.read_exact(out.data(), 0).ok());
  uint8_t byte;
  expect_end_of_file(reader.read_exact(&byte, 1), Op::kRead, "in");

  // One byte more than there is fails as well, having taken what there was.
  Reader again;
  ASSERT_TRUE(again.open(memory_, "in").ok());
  Bytes more(size + 1);
  expect_end_of_file(again.read_exact(more.data(), size + 1), Op::kRead, "in");
  // A read that fails at the end keeps its progress and stands at `size`; a skip that fails, in
  // the next test, does not move.
  EXPECT_EQ(again.tell(), static_cast<int64_t>(size));
}

TEST_F(StreamTest, SkipsToTheEndButNotPastIt) {
  const Bytes data = pattern(100000);
  memory_.put("in", data);
  Reader reader;
  ASSERT_TRUE(reader.open(faulty_, "in").ok());
  ASSERT_TRUE(reader.skip(70000).ok());
  Bytes out(10);
  ASSERT_TRUE(reader.read_exact(out.data(), out.size()).ok());
  EXPECT_EQ(out, slice(data, 70000, 10));
  // The reader stands at 70000 + 10, so this skip of 29990 bytes lands on the end exactly, which
  // is allowed.
  ASSERT_TRUE(reader.skip(100000 - 70010).ok());
  EXPECT_EQ(reader.tell(), 100000);
  EXPECT_TRUE(reader.skip(0).ok());
  expect_end_of_file(reader.skip(1), Op::kSeek, "in");

  Reader past;
  ASSERT_TRUE(past.open(faulty_, "in").ok());
  // One byte too far is refused as a whole: the position checked below is still 0, not 100000.
  expect_end_of_file(past.skip(100001), Op::kSeek, "in");
  EXPECT_EQ(past.tell(), 0);
  // Skips read nothing.
  EXPECT_EQ(plan_.calls(Op::kRead), 1);
}

TEST_F(StreamTest, SeeksBackInsideTheBufferWithoutACall) {
  const Bytes data = pattern(200000);
  memory_.put("in", data);
  Reader reader;
  ASSERT_TRUE(reader.open(faulty_, "in").ok());
  Bytes out(100);
  ASSERT_TRUE(reader.read_exact(out.data(), out.size()).ok());
  // Only 100 bytes were asked for, but offset 10 is still in the buffer that the first read
  // filled, so neither a read nor a seek may reach the file.
  ASSERT_TRUE(reader.seek_to(10).ok());
  Bytes back(5);
  ASSERT_TRUE(reader.read_exact(back.data(), back.size()).ok());
  EXPECT_EQ(back, slice(data, 10, 5));
  EXPECT_EQ(plan_.calls(Op::kRead), 1);
  EXPECT_EQ(plan_.calls(Op::kSeek), 0);

  // Outside the buffer the file moves, and the bytes are those of there.
  ASSERT_TRUE(reader.seek_to(150000).ok());
  ASSERT_TRUE(reader.read_exact(back.data(), back.size()).ok());
  EXPECT_EQ(back, slice(data, 150000, 5));
  EXPECT_EQ(plan_.calls(Op::kSeek), 1);
  // A negative position is a plain failure, not an end of file.
  EXPECT_EQ(reader.seek_to(-1).code(), Code::kFailure);
}

TEST_F(StreamTest, CopiesAcrossBlockBoundaries) {
  const size_t size = 3 * kStreamBlockSize + 123;
  const Bytes data = pattern(size);
  memory_.put("in", data);
  struct Case {
    size_t from;
    size_t count;
  };
  // The cases start and end inside a block, take one byte from either side of a boundary, take one
  // block that is aligned at both ends, take the file's last byte, and copy nothing.
  const Case cases[] = {
      {0, size},
      {10, 2 * kStreamBlockSize + 50},
      {kStreamBlockSize - 1, 2},
      {kStreamBlockSize, kStreamBlockSize},
      {size - 1, 1},
      {5, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + "+" + std::to_string(c.count));
    Reader reader;
    ASSERT_TRUE(reader.open(memory_, "in").ok());
    ASSERT_TRUE(reader.skip(static_cast<int64_t>(c.from)).ok());
    Writer writer;
    attach(writer, memory_, "out");
    ASSERT_TRUE(reader.copy_to(writer, static_cast<int64_t>(c.count)).ok());
    EXPECT_EQ(reader.tell(), static_cast<int64_t>(c.from + c.count));
    ASSERT_TRUE(writer.close().ok());
    EXPECT_EQ(written("out"), slice(data, c.from, c.count));
  }
  Reader reader;
  ASSERT_TRUE(reader.open(memory_, "in").ok());
  Writer writer;
  attach(writer, memory_, "out");
  // The input is one byte short, so the failure carries the reader's operation and file name
  // although a writer takes part.
  expect_end_of_file(reader.copy_to(writer, static_cast<int64_t>(size + 1)), Op::kRead, "in");
}

TEST_F(StreamTest, ComparesStreams) {
  const size_t size = 2 * kStreamBlockSize + 10;
  const Bytes data = pattern(size);
  Bytes changed = data;
  // Flipping every bit makes sure that the byte differs. It lies in the second block, so the first
  // one compares equal and the comparison has to go on.
  changed[kStreamBlockSize + 7] ^= 0xFF;
  memory_.put("a", data);
  memory_.put("same", data);
  memory_.put("changed", changed);
  memory_.put("short", slice(data, 0, size - 1));
  struct Case {
    const char* other;
    Comparison result;
  };
  // The short file agrees with the other up to its end, and running out of bytes counts as
  // kFailed, not as kDifferent.
  const Case cases[] = {{"same", Comparison::kSame}, {"changed", Comparison::kDifferent}, {"short", Comparison::kFailed}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.other);
    Reader a, b;
    ASSERT_TRUE(a.open(memory_, "a").ok());
    ASSERT_TRUE(b.open(memory_, c.other).ok());
    EXPECT_EQ(platform::compare_streams(a, b, static_cast<int64_t>(size)), c.result);
    if (c.result == Comparison::kFailed) {
      // The failure stays with the stream that ran out; the other one remains usable.
      EXPECT_TRUE(a.status().ok());
      expect_end_of_file(b.status(), Op::kRead, c.other);
    }
  }
  // Only the bytes asked for are compared.
  Reader a, b;
  ASSERT_TRUE(a.open(memory_, "a").ok());
  ASSERT_TRUE(b.open(memory_, "changed").ok());
  // The changed byte has index kStreamBlockSize + 7, the first one that a comparison of that many
  // bytes leaves out.
  EXPECT_EQ(platform::compare_streams(a, b, kStreamBlockSize + 7), Comparison::kSame);
  EXPECT_EQ(a.tell(), static_cast<int64_t>(kStreamBlockSize + 7));
  EXPECT_EQ(b.tell(), static_cast<int64_t>(kStreamBlockSize + 7));
}

TEST_F(StreamTest, AReadersFirstFailureSticks) {
  memory_.put("in", pattern(1000));
  plan_.fail(Op::kRead, 1, Code::kNotReady, 5);
  Reader reader;
  // Opening succeeds under the planned fault, because the file is first read when bytes are asked
  // for.
  ASSERT_TRUE(reader.open(faulty_, "in").ok());
  uint8_t byte;
  Status first = reader.read_exact(&byte, 1);
  EXPECT_EQ(first.code(), Code::kNotReady);
  EXPECT_EQ(first.op(), Op::kRead);
  EXPECT_EQ(first.name(), "in");
  EXPECT_EQ(first.host_code(), 5);
  // The file would read now; the reader tries no more.
  EXPECT_EQ(reader.read_exact(&byte, 1).code(), Code::kNotReady);
  EXPECT_EQ(reader.skip(1).code(), Code::kNotReady);
  EXPECT_EQ(reader.seek_to(0).code(), Code::kNotReady);
  EXPECT_EQ(reader.status().code(), Code::kNotReady);
  EXPECT_EQ(plan_.calls(Op::kRead), 1);
  // A failed open is the reader's status too.
  Reader missing;
  EXPECT_EQ(missing.open(faulty_, "none").code(), Code::kNotFound);
  EXPECT_EQ(missing.read_exact(&byte, 1).code(), Code::kNotFound);
}

TEST_F(StreamTest, AWritersFirstFailureSticks) {
  plan_.fail(Op::kWrite, 1, Code::kWriteProtected);
  Writer writer;
  attach(writer, faulty_, "out");
  // A whole block goes to the file at once. Fewer bytes would wait in the buffer, and the planned
  // fault would not show in write().
  const Bytes block = pattern(kStreamBlockSize);
  EXPECT_EQ(writer.write(block.data(), block.size()).code(), Code::kWriteProtected);
  EXPECT_TRUE(writer.failed());
  EXPECT_EQ(writer.write(block.data(), block.size()).code(), Code::kWriteProtected);
  EXPECT_EQ(writer.flush().code(), Code::kWriteProtected);
  EXPECT_EQ(writer.seek_to(0).code(), Code::kWriteProtected);
  Status closed = writer.close();
  // close() returns the first failure, with the operation and name of the write, rather than the
  // outcome of closing.
  EXPECT_EQ(closed.code(), Code::kWriteProtected);
  EXPECT_EQ(closed.op(), Op::kWrite);
  EXPECT_EQ(closed.name(), "out");
  // The second write, the flush, the seek and the close sent no further write to the file.
  EXPECT_EQ(plan_.calls(Op::kWrite), 1);
  EXPECT_EQ(plan_.calls(Op::kClose), 1);  // closed all the same
  EXPECT_EQ(memory_.open_files(), 0u);
  EXPECT_TRUE(written("out").empty());
}

TEST_F(StreamTest, AReadersWriteFailureSticksInTheWriter) {
  memory_.put("in", pattern(3 * kStreamBlockSize));
  plan_.short_write(2);
  Reader reader;
  ASSERT_TRUE(reader.open(memory_, "in").ok());
  Writer writer;
  attach(writer, faulty_, "out");
  // copy_to returns the failure of either side. Here it is the writer's, and the reader's own
  // status stays ok, so a caller has to look at the result or at the writer.
  Status s = reader.copy_to(writer, 3 * kStreamBlockSize);
  EXPECT_EQ(s.code(), Code::kNoSpace);
  EXPECT_EQ(s.op(), Op::kWrite);
  EXPECT_TRUE(reader.status().ok());
  EXPECT_EQ(writer.status().code(), Code::kNoSpace);
  EXPECT_EQ(writer.close().code(), Code::kNoSpace);
}

TEST_F(StreamTest, CloseReportsAFailedClose) {
  plan_.fail(Op::kClose, 1, Code::kNoSpace, 28);
  Writer writer;
  attach(writer, faulty_, "out");
  // Six bytes stay in the buffer, so this succeeds; close() writes them out first and then meets
  // the planned fault, which is why they are in the file below.
  ASSERT_TRUE(writer.write("header", 6).ok());
  Status closed = writer.close();
  EXPECT_EQ(closed.code(), Code::kNoSpace);
  EXPECT_EQ(closed.op(), Op::kClose);
  EXPECT_EQ(closed.host_code(), 28);
  EXPECT_EQ(written("out"), (Bytes{'h', 'e', 'a', 'd', 'e', 'r'}));
  EXPECT_EQ(memory_.open_files(), 0u);
  // Closing again reports what the first close found.
  EXPECT_EQ(writer.close().code(), Code::kNoSpace);
}

TEST_F(StreamTest, WritesWholeBlocksAndTheRestAtClose) {
  struct Case {
    size_t header;
    size_t body;
    int writes;  // calls the file sees
  };
  // With a block of B bytes, 10 and B + 1 make B + 11: one write of B, and 11 at close. In the
  // fifth case B - 10 bytes of the body fill the buffer, and the 2B left go out in a single call.
  // The last case has 12 bytes, written at close.
  const Case cases[] = {
      {10, kStreamBlockSize + 1, 2},          // a block, then 11 bytes at close
      {0, 2 * kStreamBlockSize, 1},           // straight through, in one call
      {0, 2 * kStreamBlockSize + 3, 2},
      {10, kStreamBlockSize - 10, 1},         // fills the buffer exactly
      {10, 3 * kStreamBlockSize - 10, 2},     // fills it, then two blocks at once
      {5, 7, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.header) + "+" + std::to_string(c.body));
    // A plan for each case, so that its count of writes starts at zero.
    test_support::FaultPlan plan;
    test_support::FaultyFileSystem faulty(memory_, plan);
    // The salt makes the header start at 100 and the body at 0, so swapped or overlapping parts
    // would show.
    const Bytes header = pattern(c.header, 100);
    const Bytes body = pattern(c.body);
    Writer writer;
    attach(writer, faulty, "out");
    ASSERT_TRUE(writer.write(header.data(), header.size()).ok());
    ASSERT_TRUE(writer.write(body.data(), body.size()).ok());
    ASSERT_TRUE(writer.close().ok());
    Bytes expected = header;
    expected.insert(expected.end(), body.begin(), body.end());
    EXPECT_EQ(written("out"), expected);
    EXPECT_EQ(plan.calls(Op::kWrite), c.writes);
  }
}

// A file that asks for bigger writes gets whole blocks of its own size, at
// offsets that are multiples of it, whether the bytes come through write()
// or straight from a reader's file.
TEST_F(StreamTest, WritesWholeBlocksOfTheSizeItsFileAsksFor) {
  // Larger than the stream's own block, so that writes cut to kStreamBlockSize do not pass for it.
  static const size_t kBlock = 3 * kStreamBlockSize;
  // Passes calls on to the file it owns, notes the offset and size of each write, and asks for
  // blocks of kBlock bytes. The list belongs to the test and has to outlive the file.
  class BigBlocks : public platform::File {
   public:
    BigBlocks(FilePtr inner, std::vector<std::pair<int64_t, size_t>>& writes) : inner_(std::move(inner)), writes_(writes) {}
    Status read(void* buffer, size_t size, size_t& done) override { return inner_->read(buffer, size, done); }
    Status write(const void* data, size_t size) override {
      writes_.push_back({at_, size});
      at_ += static_cast<int64_t>(size);
      return inner_->write(data, size);
    }
    // The comma sets at_ first and then returns the inner file's status, so later writes are noted
    // at the new offset.
    Status seek(int64_t position) override { return at_ = position, inner_->seek(position); }
    Status size(int64_t& size) override { return inner_->size(size); }
    Status get_stamp(platform::Stamp& stamp) override { return inner_->get_stamp(stamp); }
    Status set_stamp(const platform::Stamp& stamp) override { return inner_->set_stamp(stamp); }
    Status get_mode(unsigned& mode) override { return inner_->get_mode(mode); }
    Status set_mode(unsigned mode) override { return inner_->set_mode(mode); }
    Status close() override { return inner_->close(); }
    size_t write_block_size() const override { return kBlock; }

   private:
    FilePtr inner_;
    std::vector<std::pair<int64_t, size_t>>& writes_;
    int64_t at_ = 0;
  };
  const Bytes data = pattern(4 * kBlock + 777);
  memory_.put("in", data);
  // The copy begins with the buffer empty, partly filled, and one byte short of full.
  for (size_t header : {size_t{0}, size_t{100}, kBlock - 1}) {
    SCOPED_TRACE(header);
    std::vector<std::pair<int64_t, size_t>> writes;
    FilePtr out;
    ASSERT_TRUE(memory_.create("out", 0644, out).ok());
    Writer writer;
    writer.attach(std::make_unique<BigBlocks>(std::move(out), writes), "out");
    const Bytes head = pattern(header, 7);
    ASSERT_TRUE(writer.write(head.data(), head.size()).ok());
    Reader reader;
    ASSERT_TRUE(reader.open(memory_, "in").ok());
    // Five bytes skipped keep the offsets in the input from lining up with those in the output.
    ASSERT_TRUE(reader.skip(5).ok());
    ASSERT_TRUE(reader.copy_to(writer, static_cast<int64_t>(data.size() - 5)).ok());
    ASSERT_TRUE(writer.close().ok());
    Bytes expected = head;
    expected.insert(expected.end(), data.begin() + 5, data.end());
    EXPECT_EQ(written("out"), expected);
    // The last write is left out, since it carries the rest at close and need not be a whole
    // block. Adding 1 to i, rather than taking 1 from the size, keeps an empty list from wrapping
    // round.
    for (size_t i = 0; i + 1 < writes.size(); ++i) {
      EXPECT_EQ(writes[i].first % static_cast<int64_t>(kBlock), 0) << i;
      EXPECT_EQ(writes[i].second % kBlock, 0u) << i;
    }
  }
}

TEST_F(StreamTest, SeeksToRewriteAndAbandonsWhatIsBuffered) {
  Writer writer;
  attach(writer, memory_, "out");
  ASSERT_TRUE(writer.write("0000body", 8).ok());
  // The four bytes written next replace "0000" alone; "body" has to survive the move back.
  ASSERT_TRUE(writer.seek_to(0).ok());
  ASSERT_TRUE(writer.write("size", 4).ok());
  ASSERT_TRUE(writer.close().ok());
  EXPECT_EQ(written("out"), (Bytes{'s', 'i', 'z', 'e', 'b', 'o', 'd', 'y'}));

  Writer dropped;
  attach(dropped, memory_, "dropped");
  ASSERT_TRUE(dropped.write("never", 5).ok());
  // Abandoning drops the five buffered bytes and still closes the file, as the count of open files
  // shows.
  dropped.abandon();
  EXPECT_TRUE(written("dropped").empty());
  EXPECT_EQ(memory_.open_files(), 0u);
}

// A stream without a file reports the slip instead of following a null file.
TEST_F(StreamTest, StreamsWithoutAFileFail) {
  Writer unattached;
  EXPECT_EQ(unattached.write("x", 1).op(), Op::kWrite);
  EXPECT_TRUE(unattached.failed());

  Writer closed;
  attach(closed, memory_, "out");
  ASSERT_TRUE(closed.close().ok());
  // The close went well, so this failure comes from the write itself, not from an earlier status.
  EXPECT_EQ(closed.write("x", 1).code(), Code::kFailure);

  Reader unopened;
  uint8_t byte;
  EXPECT_EQ(unopened.read_exact(&byte, 1).op(), Op::kRead);
}

}  // namespace
