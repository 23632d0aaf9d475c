// Why a step of a run stopped it.  A step says what went wrong with which of
// the run's files; the one line the run ends with is made from that in one
// place, messages.cc.
#pragma once

#include <cstdint>

#include "formats/format_status.h"
#include "platform/status.h"

namespace tilefix {

// The files of a run: the group file, TILESnnn.ART (the modified input of
// /make, the output of /apply) and tilesnnn.dff (the output of /make, the
// input of /apply).
enum class File : uint8_t { kGroup, kArt, kPatch };

enum class OutputFailure : uint8_t { kNone, kNotMade, kNotWritten };

struct Failure {
  enum class Kind : uint8_t {
    kNone,
    kMissing,       // an input that cannot be opened
    kNotInGroup,    // no directory entry names the ART file
    kOutOfMemory,
    kTooDifferent,  // the modified file's tiles are not the copy's
    kRead,          // an input that ended early or could not be read
    kFormat,        // a record of an input that is cut off or fails its check
    kNotMade,       // an output that cannot be made
    kNotWritten,    // an output that cannot be written
  };

  Kind kind = Kind::kNone;
  File file = File::kGroup;
  platform::Status read;  // kRead, kFormat: how the read of the file ended
  FormatStatus format;    // kFormat

  bool ok() const { return kind == Kind::kNone; }

  static Failure of(Kind kind, File file = File::kGroup) {
    Failure f;
    f.kind = kind;
    f.file = file;
    return f;
  }
  static Failure read_failed(File file, const platform::Status& read) {
    Failure f = of(Kind::kRead, file);
    f.read = read;
    return f;
  }
  static Failure bad_record(File file, const FormatStatus& format, const platform::Status& read) {
    Failure f = of(Kind::kFormat, file);
    f.format = format;
    f.read = read;
    return f;
  }
  static Failure output(File file, OutputFailure failure) {
    return of(failure == OutputFailure::kNotWritten ? Kind::kNotWritten : Kind::kNotMade, file);
  }
};

// Whether a decode's verdict rests on bytes that a failed read did not give
// (rather than on the file's end or on the bytes themselves): then the read
// failure is what went wrong.
inline bool read_failed_behind(const FormatStatus& format, const platform::Status& read) {
  return format.past_end() && read.code() != platform::Code::kEndOfFile;
}

}  // namespace tilefix
