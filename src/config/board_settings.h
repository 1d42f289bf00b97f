// The settings the newsletter needs, as QUILLPOD.CFG gives them.
#pragma once

#include <optional>
#include <string>

namespace quillpod {

struct BoardSettings {
  std::string BoardDirectory;  // PELGAR: the board software's directory
  std::string BoardId;         // BBSID: the board's name, at most 30
  std::string SysopName;       // SYSOP: the operator's name, at most 30
  // WRAP: the width to wrap the text to, as written; none when the file
  // does not give it.  The run checks the value.
  std::optional<std::string> WrapWidth = std::nullopt;
};

}  // namespace quillpod
