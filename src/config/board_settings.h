// The settings the newsletter needs, as QUILLPOD.CFG gives them.
#pragma once

#include <optional>
#include <string>

#include "text/utf8_text.h"

namespace quillpod {

struct BoardSettings {
  std::string BoardDirectory;  // PELGAR: the board software's directory
  std::string BoardId;         // BBSID: the board's name, at most 30
  std::string SysopName;       // SYSOP: the operator's name, at most 30
  // CHARSET: how the text and the values are written.
  TextCharset Charset = TextCharset::kCp437;
  // Why the CHARSET value cannot be used; empty when it can.
  std::string CharsetFault = {};
  // WRAP: the width to wrap the text to, as written; none when the file
  // does not give it.  The run checks the value.
  std::optional<std::string> WrapWidth = std::nullopt;
};

}  // namespace quillpod
