// A file system held in memory for the fuzz targets: every run starts from a
// known set of files, needs no directory on disk, and can be compared whole
// afterwards.  Handles behave as POSIX descriptors do: they follow the file,
// not its name, through a rename or a remove.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "testdata/sample_data.h"
#include "tool/file_io.h"

namespace fuzzing {

class MemoryFiles : public tilefix::FileOps {
 public:
  void put(const std::string& name, sample::Bytes bytes);

  // Every file by name with its bytes.
  std::map<std::string, sample::Bytes> contents() const;
  size_t open_handles() const;

  platform::EntryLookup find_entry(const std::string& name) override;
  int open_read(const std::string& name) override;
  int create_new(const std::string& name) override;
  int open_update(const std::string& name) override;
  long read(int handle, void* buffer, size_t size) override;
  long write(int handle, const void* buffer, size_t size) override;
  int64_t seek(int handle, int64_t offset, tilefix::Whence whence) override;
  int64_t tell(int handle) override;
  int close(int handle) override;
  int rename(const std::string& from, const std::string& to) override;
  int remove(const std::string& name) override;
  int get_mode(const std::string& name, unsigned* mode) override;
  int set_mode(int handle, unsigned mode) override;

 private:
  struct Node {
    sample::Bytes bytes;
    unsigned mode = 0644;
  };
  struct Handle {
    std::shared_ptr<Node> node;
    int64_t position = 0;
    bool readable = false;
    bool writable = false;
  };

  int open_node(std::shared_ptr<Node> node, bool readable, bool writable);
  Handle* handle(int h);

  std::map<std::string, std::shared_ptr<Node>> nodes_;
  std::vector<std::optional<Handle>> handles_;
};

}  // namespace fuzzing
