// Readers that take their bytes through mapped windows: the same bytes as
// through the buffer wherever the windows begin and end, the buffer where
// the host refuses to map, and the file's end where it shrank under a window.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>

#include "platform/posix_file_system.h"
#include "platform/stream.h"
#include "testing/forwarding_file_system.h"
#include "testing/memory_file_system.h"
#include "testing/temp_dir.h"

namespace {

using platform::Code;
using platform::Comparison;
using platform::FilePtr;
using platform::kMapWindowSize;
using platform::Op;
using platform::ReadMode;
using platform::Reader;
using platform::Status;
using platform::Writer;
using Bytes = std::vector<uint8_t>;

Bytes pattern(size_t n) {
  Bytes bytes(n);
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(i % 251);
  return bytes;
}

// How the double's host maps windows: from the nth window on (counted from
// 1, 0 for never) it refuses, or the file shrinks under the nth window as
// soon as it is mapped, so that its bytes read as zeros.
struct MapPlan {
  int refuse_from = 0;
  int lost = 0;
};

// A file whose windows are its bytes in memory; reads go to the file in
// memory, and are counted.
class WindowedFile : public platform::File {
 public:
  WindowedFile(FilePtr inner, Bytes bytes, const MapPlan& plan, int& reads)
      : inner_(std::move(inner)), bytes_(std::move(bytes)), plan_(plan), reads_(reads) {}

  Status read(void* buffer, size_t size, size_t& done) override {
    ++reads_;
    return inner_->read(buffer, size, done);
  }
  Status write(const void* data, size_t size) override { return inner_->write(data, size); }
  Status seek(int64_t position) override { return inner_->seek(position); }
  Status size(int64_t& size) override { return inner_->size(size); }
  Status get_stamp(platform::Stamp& stamp) override { return inner_->get_stamp(stamp); }
  Status set_stamp(const platform::Stamp& stamp) override { return inner_->set_stamp(stamp); }
  Status get_mode(unsigned& mode) override { return inner_->get_mode(mode); }
  Status set_mode(unsigned mode) override { return inner_->set_mode(mode); }
  Status close() override { return inner_->close(); }

  bool map_window(int64_t offset, size_t length, const uint8_t*& data, size_t& mapped) override {
    ++windows_;
    data = nullptr;
    mapped = 0;
    intact_ = true;
    if (plan_.refuse_from > 0 && windows_ >= plan_.refuse_from) return false;
    EXPECT_EQ(offset % platform::kWindowAlignment, 0);
    if (offset >= static_cast<int64_t>(bytes_.size())) return true;
    mapped = std::min(length, bytes_.size() - static_cast<size_t>(offset));
    window_.assign(bytes_.begin() + offset, bytes_.begin() + offset + static_cast<std::ptrdiff_t>(mapped));
    if (windows_ == plan_.lost) {
      std::fill(window_.begin(), window_.end(), 0);
      intact_ = false;
    }
    data = window_.data();
    return true;
  }
  bool window_intact() override { return intact_; }

 private:
  FilePtr inner_;
  Bytes bytes_;
  MapPlan plan_;
  int& reads_;
  int windows_ = 0;
  Bytes window_;
  bool intact_ = true;
};

class WindowedFileSystem : public test_support::ForwardingFileSystem {
 public:
  WindowedFileSystem(test_support::MemoryFileSystem& memory, MapPlan plan)
      : ForwardingFileSystem(memory), memory_(memory), plan_(plan) {}

  Status open_read(const std::string& name, FilePtr& file) override {
    FilePtr inner;
    if (Status s = inner_.open_read(name, inner); !s.ok()) return s;
    file = std::make_unique<WindowedFile>(std::move(inner), memory_.contents()[name], plan_, reads);
    return Status();
  }

  int reads = 0;

 private:
  test_support::MemoryFileSystem& memory_;
  MapPlan plan_;
};

struct WindowCase {
  const char* what;
  MapPlan plan;
  bool reads_whole;  // else kEndOfFile where the lost window begins
  bool reads_file;   // whether the file is read rather than mapped
};

const WindowCase kWindowCases[] = {
    {"every window mapped", {0, 0}, true, false},
    {"no window at all", {1, 0}, true, true},
    {"the first window, then reads", {2, 0}, true, true},
    {"the file shrinks under the second window", {0, 2}, false, false},
};

const size_t kFileSize = 2 * kMapWindowSize + 12345;

TEST(MappedReading, ReadsTheBytesOfTheFileOrItsEnd) {
  for (const WindowCase& c : kWindowCases) {
    SCOPED_TRACE(c.what);
    test_support::MemoryFileSystem memory;
    const Bytes data = pattern(kFileSize);
    memory.put("in", data);
    WindowedFileSystem files(memory, c.plan);
    Reader reader;
    ASSERT_TRUE(reader.open(files, "in", ReadMode::kMapped).ok());
    // A seek back into the first window, then a read across the edges of
    // the others.
    Bytes head(kMapWindowSize - 10);
    ASSERT_TRUE(reader.read_exact(head.data(), head.size()).ok());
    EXPECT_TRUE(std::equal(head.begin(), head.end(), data.begin()));
    ASSERT_TRUE(reader.seek_to(5).ok());
    uint8_t byte = 0;
    ASSERT_TRUE(reader.read_exact(&byte, 1).ok());
    EXPECT_EQ(byte, data[5]);
    ASSERT_TRUE(reader.seek_to(static_cast<int64_t>(head.size())).ok());
    Bytes rest(kFileSize - head.size());
    Status s = reader.read_exact(rest.data(), rest.size());
    EXPECT_EQ(files.reads > 0, c.reads_file);
    if (c.reads_whole) {
      ASSERT_TRUE(s.ok());
      EXPECT_TRUE(std::equal(rest.begin(), rest.end(), data.begin() + static_cast<std::ptrdiff_t>(head.size())));
      EXPECT_EQ(reader.read_exact(&byte, 1).code(), Code::kEndOfFile);
    } else {
      EXPECT_EQ(s.code(), Code::kEndOfFile);
      EXPECT_EQ(s.op(), Op::kRead);
      EXPECT_EQ(s.name(), "in");
    }
  }
}

TEST(MappedReading, ComparesAndCopiesAsTheBufferedReaderDoes) {
  for (const WindowCase& c : kWindowCases) {
    SCOPED_TRACE(c.what);
    test_support::MemoryFileSystem memory;
    const Bytes data = pattern(kFileSize);
    Bytes changed = data;
    changed[kMapWindowSize + 100] ^= 0xFF;  // in the second window
    memory.put("in", data);
    memory.put("same", data);
    memory.put("changed", changed);
    WindowedFileSystem files(memory, c.plan);
    for (const char* other : {"same", "changed"}) {
      SCOPED_TRACE(other);
      Reader mapped, buffered;
      ASSERT_TRUE(mapped.open(files, "in", ReadMode::kMapped).ok());
      ASSERT_TRUE(buffered.open(memory, other).ok());
      Comparison expected = std::string(other) == "same" ? Comparison::kSame : Comparison::kDifferent;
      // Zeros in place of the bytes gone are neither the same nor different.
      if (!c.reads_whole) expected = Comparison::kFailed;
      EXPECT_EQ(platform::compare_streams(mapped, buffered, static_cast<int64_t>(kFileSize)), expected);
      if (expected == Comparison::kFailed) {
        EXPECT_EQ(mapped.status().code(), Code::kEndOfFile);
      }
    }
    // Copies take the file's bytes, not the windows'.
    Reader mapped;
    ASSERT_TRUE(mapped.open(files, "in", ReadMode::kMapped).ok());
    ASSERT_TRUE(mapped.skip(10).ok());
    FilePtr out;
    ASSERT_TRUE(memory.create("out", 0644, out).ok());
    Writer writer;
    writer.attach(std::move(out), "out");
    ASSERT_TRUE(mapped.copy_to(writer, static_cast<int64_t>(kFileSize - 10)).ok());
    ASSERT_TRUE(writer.close().ok());
    EXPECT_EQ(memory.contents()["out"], Bytes(data.begin() + 10, data.end()));
  }
}

// The host's own windows, over a file that another program cuts short.
class ShrinkingFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    data_ = pattern(3 * kMapWindowSize);
    std::ofstream(dir_ / "in", std::ios::binary).write(reinterpret_cast<const char*>(data_.data()),
                                                        static_cast<std::streamsize>(data_.size()));
  }
  void cut_to(size_t size) { ASSERT_EQ(::truncate((dir_ / "in").c_str(), static_cast<off_t>(size)), 0); }

  test_support::TempDir dir_;
  platform::PosixFileSystem files_{dir_.path()};
  Bytes data_;
};

TEST_F(ShrinkingFileTest, BytesGoneUnderAWindowAreTheFilesEnd) {
  Reader reader;
  ASSERT_TRUE(reader.open(files_, "in", ReadMode::kMapped).ok());
  Bytes head(100);
  ASSERT_TRUE(reader.read_exact(head.data(), head.size()).ok());
  EXPECT_TRUE(std::equal(head.begin(), head.end(), data_.begin()));
  // The window stays mapped over bytes that are no more: reading them
  // would end the program with SIGBUS.
  cut_to(200);
  Bytes rest(kMapWindowSize - 100);
  Status s = reader.read_exact(rest.data(), rest.size());
  EXPECT_EQ(s.code(), Code::kEndOfFile);
  EXPECT_EQ(s.op(), Op::kRead);
  EXPECT_EQ(reader.status().code(), Code::kEndOfFile);

}

// Zeros in place of bytes gone are no bytes: a comparison over them fails
// even where the other file holds zeros too.
TEST_F(ShrinkingFileTest, BytesGoneUnderAWindowCompareAsNothing) {
  for (const char* name : {"a", "b"}) std::ofstream(dir_ / name, std::ios::binary) << std::string(kMapWindowSize, '\0');
  Reader a, b;
  ASSERT_TRUE(a.open(files_, "a", ReadMode::kMapped).ok());
  ASSERT_TRUE(b.open(files_, "b", ReadMode::kMapped).ok());
  ASSERT_EQ(platform::compare_streams(a, b, 100), Comparison::kSame);
  ASSERT_EQ(::truncate((dir_ / "a").c_str(), 200), 0);
  EXPECT_EQ(platform::compare_streams(a, b, kMapWindowSize - 100), Comparison::kFailed);
  EXPECT_EQ(a.status().code(), Code::kEndOfFile);
  EXPECT_TRUE(b.status().ok());
}

TEST_F(ShrinkingFileTest, AWindowIsMappedOnlyOverWhatIsLeft) {
  Reader reader;
  ASSERT_TRUE(reader.open(files_, "in", ReadMode::kMapped).ok());
  Bytes first(kMapWindowSize);
  ASSERT_TRUE(reader.read_exact(first.data(), first.size()).ok());
  cut_to(kMapWindowSize + 10);
  Bytes rest(2 * kMapWindowSize);
  EXPECT_EQ(reader.read_exact(rest.data(), rest.size()).code(), Code::kEndOfFile);
  EXPECT_EQ(reader.tell(), static_cast<int64_t>(kMapWindowSize + 10));
  EXPECT_TRUE(std::equal(rest.begin(), rest.begin() + 10, data_.begin() + kMapWindowSize));
}

// The handler keeps to the windows: a fault anywhere else ends the program
// as it would have without it.
TEST_F(ShrinkingFileTest, AFaultOutsideTheWindowsStillEndsTheProgram) {
  Reader reader;
  ASSERT_TRUE(reader.open(files_, "in", ReadMode::kMapped).ok());
  uint8_t byte;
  ASSERT_TRUE(reader.read_exact(&byte, 1).ok());  // the handler is in place
  int fd = ::open((dir_ / "in").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  void* own = ::mmap(nullptr, kMapWindowSize, PROT_READ, MAP_SHARED, fd, 0);
  ASSERT_NE(own, MAP_FAILED);
  cut_to(0);
  auto died = [](int status) { return WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) != 0); };
  EXPECT_EXIT(
      {
        volatile uint8_t touched = static_cast<volatile uint8_t*>(own)[100];
        (void)touched;
        std::_Exit(0);
      },
      died, "");
  ::munmap(own, kMapWindowSize);
  ::close(fd);
}

}  // namespace
