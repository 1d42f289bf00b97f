// A small board in a temporary directory, and the quillpod run on it: the
// way a sysop's setup looks on disk.
#pragma once

#include <string>
#include <vector>

#include "support/process.h"
#include "support/temp_dir.h"

namespace quillpod::testing {

class Board {
 public:
  // QUILLPOD.CFG with PELGAR=BOARD and the given names, an empty
  // BOARD/DISPLAY directory and NEWS.TXT holding `news`.
  explicit Board(const std::string& news = "Hello\r\n",
                 const std::string& board_id = "Main",
                 const std::string& sysop = "Al");

  std::string operator/(std::string_view name) const { return dir_ / name; }
  const std::string& path() const { return dir_.path(); }

  void WriteConfig(const std::string& text);
  // The screen in `output`, the stderr lines apart in `errors`.
  ProcessResult Run(std::vector<std::string> args = {"NEWS.TXT"},
                    std::vector<std::string> env = {});
  std::string Newsletter() const;  // BOARD/DISPLAY/BBSNEWS.BBS
  std::string ErrorLog() const;    // QUILLPOD.ERR
  // The text (a run's stderr) with the board's directory, as the run saw
  // it, written "<board>": host paths in messages compared whole.
  std::string MaskPath(const std::string& text) const;

 private:
  TempDir dir_;
};

// The plain-text screen a run printed (stdout not a terminal): row n,
// 1-based, or "" past the last row printed.
std::string ScreenRow(const std::string& output, int row);

// The text with every "MM-DD-YYYY" date replaced by "<date>" and every
// "HH:MM:SS" time by "<time>"; a test matches them by pattern only.
std::string MaskDateAndTime(const std::string& text);

}  // namespace quillpod::testing
