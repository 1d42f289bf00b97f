// The error log QUILLPOD.ERR in the current directory: one record line per
// run that failed on an undefined key or a run-time failure, below a
// four-line heading written when the log is new (or empty).
#pragma once

#include <cstdint>
#include <string_view>

#include "dos/text_channel.h"
#include "program/runtime_failure.h"

namespace quillpod {

inline constexpr std::string_view kErrorLogName = "QUILLPOD.ERR";

enum class LogRecordKind { kUndefinedKey, kRuntimeFailure };

// Appends one record: date, time and the description from column 25.  An
// undefined key is described by `message`; a run-time failure by "Error",
// its number, "at address" and its address.  Uses channel 1 and leaves it
// closed; a failure while writing is raised like any other.  A last line
// cut short (a disk that filled) is ended first, so that every record
// starts a line of its own.
void WriteErrorLogRecord(TextChannels& channels, LogRecordKind kind,
                         std::string_view message, int error_number,
                         std::int32_t failure_address);

}  // namespace quillpod
