// How the host spells paths and lists: DOS's and Windows' "\" and ";", or
// "/" and ":"; whether its names are DOS's 8.3 (eight characters, a dot,
// three); and whether its file system tells names apart by letter case.
#pragma once

namespace platform {

#if defined(KIT_HOST_DOS)
inline constexpr char kDirectorySeparator = '\\';
inline constexpr char kPathListSeparator = ';';
inline constexpr bool kShortNames = true;
inline constexpr bool kNamesHaveCase = false;
#elif defined(KIT_HOST_WINDOWS)
// Windows spells paths as DOS does, but its names are long, and its file
// system ignores their letter case itself.
inline constexpr char kDirectorySeparator = '\\';
inline constexpr char kPathListSeparator = ';';
inline constexpr bool kShortNames = false;
inline constexpr bool kNamesHaveCase = false;
#else
inline constexpr char kDirectorySeparator = '/';
inline constexpr char kPathListSeparator = ':';
inline constexpr bool kShortNames = false;
inline constexpr bool kNamesHaveCase = true;
#endif

}  // namespace platform
