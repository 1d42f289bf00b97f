// The settings the newsletter needs, as QUILLPOD.CFG gives them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/utf8_text.h"

namespace quillpod {

// A key QUILLPOD.CFG gives that the program does not know, close to the
// known key it was probably meant to be.
struct UnknownKey {
  std::string key;
  std::string_view meant;
  std::int64_t line = 0;
};

struct BoardSettings {
  std::string BoardDirectory;  // PELGAR: the board software's directory
  std::string BoardId;         // BBSID: the board's name, at most 30
  std::string SysopName;       // SYSOP: the operator's name, at most 30
  // CHARSET: how the text and the values are written.
  TextCharset Charset = TextCharset::kCp437;
  // The line CHARSET stands on (the last one); 0 when the file does not
  // give it.
  std::int64_t CharsetLine = 0;
  // Why the CHARSET value cannot be used, for the screen and the log, and
  // the same for stderr; empty when it can.
  std::string CharsetFault = {};
  std::string CharsetFaultDiagnostic = {};
  // WRAP: the width to wrap the text to, as written; none when the file
  // does not give it.  The run checks the value.
  std::optional<std::string> WrapWidth = std::nullopt;
  std::int64_t WrapLine = 0;
  // The first unknown key close to each known key, for a missing key's
  // message.
  std::vector<UnknownKey> CloseUnknownKeys = {};
};

}  // namespace quillpod
