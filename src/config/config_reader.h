// Reads QUILLPOD.CFG from the current directory.
//
// Lines are key=value.  An empty line, or one starting with ";", is a
// comment.  The key is everything before the first "=", upper-cased and
// otherwise untouched (" SYSOP" is not SYSOP); the value is everything after
// it, byte for byte.  Unknown keys define nothing, the last occurrence of a
// key wins, BBSID and SYSOP keep their first 30 characters.  WRAP is kept as
// written, even when empty: the run decides what its value means.  A line
// without "=" is a run-time failure (error 5) named "QUILLPOD.CFG:N".  A
// UTF-8 byte-order mark in front of the first line is skipped.
//
// Each unknown key is told on stderr with its line, and the known key it
// is close to ("QUILLPOD.CFG:4: unknown key CHARSTE (did you mean
// CHARSET?)"); it still defines nothing.
//
// CHARSET is CP437 (the default: values byte for byte) or UTF-8 (also
// UTF8, any case).  With UTF-8 the values of BBSID and SYSOP are converted
// to code page 437 before they are cut to 30, with the report on stderr;
// PELGAR is converted as a name on the command line is, so a character
// without a code page 437 form makes it a bad name (error 64 when used).
// Another value leaves CharsetFault set, for the run to report.
#pragma once

#include "config/board_settings.h"
#include "dos/text_channel.h"

namespace quillpod {

inline constexpr std::string_view kConfigFileName = "QUILLPOD.CFG";

// Uses channel 1 and leaves it closed.
BoardSettings ConfigReader(TextChannels& channels);

// "QUILLPOD.CFG:4", the place stderr lines give for line 4.
std::string SettingPlace(std::int64_t line);

// A value as stderr lines quote it, the same for every key: KEY="value",
// a long value cut with "..." inside the quotes.
std::string QuotedSetting(std::string_view key, std::string_view value);

// For a key the file does not define: what stderr adds about the unknown
// key that was probably meant ("line 4 sets SYSOPP, an unknown key"), or
// nothing.
std::string MeantKey(const BoardSettings& settings, std::string_view key);

}  // namespace quillpod
