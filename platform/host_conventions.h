// How the host spells paths and lists: DOS's "\" and ";", or "/" and ":";
// whether its names are DOS's 8.3 (eight characters, a dot, three); and
// whether its file system tells names apart by letter case.
#pragma once

namespace platform {

#if defined(KIT_HOST_DOS)
inline constexpr char kDirectorySeparator = '\\';
inline constexpr char kPathListSeparator = ';';
inline constexpr bool kShortNames = true;
inline constexpr bool kNamesHaveCase = false;
#else
inline constexpr char kDirectorySeparator = '/';
inline constexpr char kPathListSeparator = ':';
inline constexpr bool kShortNames = false;
inline constexpr bool kNamesHaveCase = true;
#endif

}  // namespace platform
