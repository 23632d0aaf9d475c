// Whole files written and read back through a FileSystem, for the tests of
// the file systems themselves.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/file_system.h"

namespace test_support {

// `content` as the whole of a new (or emptied) file `name`.
inline void put(platform::FileSystem& files, const std::string& name, const std::string& content) {
  platform::FilePtr file;
  ASSERT_TRUE(files.create(name, 0644, file).ok()) << name;
  ASSERT_TRUE(file->write(content.data(), content.size()).ok());
  ASSERT_TRUE(file->close().ok());
}

// What `name` holds, or "<none>" when it does not open.
inline std::string content_of(platform::FileSystem& files, const std::string& name) {
  platform::FilePtr file;
  if (!files.open_read(name, file).ok()) return "<none>";
  std::string content;
  char buffer[256];
  for (size_t got = 0; file->read(buffer, sizeof buffer, got).ok() && got > 0;) content.append(buffer, got);
  return content;
}

}  // namespace test_support
