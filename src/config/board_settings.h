// The three settings the newsletter needs, as QUILLPOD.CFG gives them.
#pragma once

#include <string>

namespace quillpod {

struct BoardSettings {
  std::string BoardDirectory;  // PELGAR: the board software's directory
  std::string BoardId;         // BBSID: the board's name, at most 30
  std::string SysopName;       // SYSOP: the operator's name, at most 30
};

}  // namespace quillpod
