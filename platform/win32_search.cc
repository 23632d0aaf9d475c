/*
 * Reads the whole directory in find_first, keeps the names that match the pattern and the mask,
 * and closes the Win32 search before returning. The matches are sorted and queued in the caller's
 * FindData, and find_next hands them out from there. No handle or position is held in Win32Search,
 * so a search goes on through the same FindData, and entries made later do not appear in it.
 */
#include "platform/win32_search.h"

#include <windows.h>

#include <algorithm>
#include <numeric>

#include "platform/win32_error.h"
#include "platform/win32_text.h"
#include "platform/wildcard.h"

namespace platform {

namespace {

uint8_t dos_attributes(DWORD a) {
  uint8_t attributes = static_cast<uint8_t>(a & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                                 FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DIRECTORY |
                                                 FILE_ATTRIBUTE_ARCHIVE));
  // A link or a device is neither file nor directory, as on the other hosts.
  if ((a & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) && !(a & FILE_ATTRIBUTE_DIRECTORY)) {
    attributes |= kSystem;
  }
  return attributes;
}

}  // namespace

Status Win32Search::find_first(const std::string& pattern, uint8_t mask, FindData& data) {
  data = FindData{};
  // A colon ends the directory part too: C:*.ART is listed as C:* and matched against *.ART.
  const size_t slash = pattern.find_last_of("\\/:");
  const std::string dir = slash == std::string::npos ? "" : pattern.substr(0, slash + 1);
  const std::string name_pattern = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
  WIN32_FIND_DATAW found;
  HANDLE search = ::FindFirstFileW(wide(dir + "*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    // An empty root has nothing to find; anything else is the directory's.
    if (error == ERROR_FILE_NOT_FOUND) return Status::failure(Op::kFindFirst, Code::kNoMoreFiles, pattern, error);
    return win32_failure(Op::kFindFirst, pattern, error);
  }
  std::vector<std::string> names;
  std::vector<uint8_t> attributes;
  const uint8_t hidden_kinds = kHidden | kSystem | kDirectory;
  do {
    std::string name = narrow(found.cFileName);
    const uint8_t a = dos_attributes(found.dwFileAttributes);
    // With mask 0 a directory is dropped; with kDirectory it passes, unless it is also hidden or
    // system. continue goes to the loop's condition, so the next entry is still fetched.
    if (!wildcard_matches(name_pattern, name) || (a & hidden_kinds & ~mask)) continue;
    names.push_back(std::move(name));
    attributes.push_back(a);
  } while (::FindNextFileW(search, &found));
  // Read before FindClose can change it: only ERROR_NO_MORE_FILES means the listing was complete.
  const DWORD error = ::GetLastError();
  ::FindClose(search);
  if (error != ERROR_NO_MORE_FILES) return win32_failure(Op::kFindFirst, pattern, error);
  // Nothing found is find_first's own failure, about the pattern it was given.
  if (names.empty()) return Status::failure(Op::kFindFirst, Code::kNoMoreFiles, pattern);
  std::vector<size_t> order(names.size());
  std::iota(order.begin(), order.end(), 0);
  // Indices are sorted, not names, so each name keeps its attributes.
  std::sort(order.begin(), order.end(), [&names](size_t a, size_t b) { return names[a] < names[b]; });
  for (size_t i : order) {
    data.pending_names.push_back(std::move(names[i]));
    data.pending_attributes.push_back(attributes[i]);
  }
  return find_next(data);
}

Status Win32Search::find_next(FindData& data) { return next_pending(data); }

}  // namespace platform
