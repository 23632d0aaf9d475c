// How the host spells paths and lists: DOS's "\" and ";", or "/" and ":".
#pragma once

namespace platform {

#if defined(KIT_HOST_DOS)
inline constexpr char kDirectorySeparator = '\\';
inline constexpr char kPathListSeparator = ';';
#else
inline constexpr char kDirectorySeparator = '/';
inline constexpr char kPathListSeparator = ':';
#endif

}  // namespace platform
