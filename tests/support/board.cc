/*
 * Sets up a board's files in a temporary directory, runs the program there and reads back what it
 * wrote. The constructor writes the config and the news, so a Run straight after it finds both.
 * The free functions work on text alone: they pick out one row, or mask dates and times.
 */
#include "support/board.h"

#include <cstdlib>
#include <regex>
#include <sstream>

namespace quillpod::testing {

Board::Board(const std::string& news, const std::string& board_id,
             const std::string& sysop) {
  MakeDirectory(dir_ / "BOARD/DISPLAY");
  WriteConfig("PELGAR=BOARD\r\nBBSID=" + board_id + "\r\nSYSOP=" + sysop +
              "\r\n");
  WriteFile(dir_ / "NEWS.TXT", news);
}

void Board::WriteConfig(const std::string& text) {
  WriteFile(dir_ / "QUILLPOD.CFG", text);
}

ProcessResult Board::Run(std::vector<std::string> args,
                         std::vector<std::string> env) {
  return RunProgram({dir_.path(), std::move(args), std::move(env), "",
                     StderrCapture::kApart});
}

std::string Board::Newsletter() const {
  return ReadFile(dir_ / "BOARD/DISPLAY/BBSNEWS.BBS");
}

std::string Board::ErrorLog() const { return ReadFile(dir_ / "QUILLPOD.ERR"); }

std::string Board::MaskPath(const std::string& text) const {
  // The run names its current directory as the host gives it: links in
  // TMPDIR resolved.
  char* resolved = ::realpath(path().c_str(), nullptr);
  // realpath gives null when it fails; the path as stored is then the one to look for. The string
  // is a copy, so the buffer can be freed next.
  const std::string real = resolved != nullptr ? resolved : path();
  std::free(resolved);
  std::string masked;
  for (std::size_t at = 0; at < text.size();) {
    if (text.compare(at, real.size(), real) == 0) {
      masked += "<board>";
      at += real.size();
    } else {
      masked += text[at++];
    }
  }
  return masked;
}

std::string ScreenRow(const std::string& output, int row) {
  std::istringstream lines(output);
  std::string line;
  // getline drops only the LF, so a row that ended in CR LF keeps its CR.
  for (int i = 1; std::getline(lines, line); ++i) {
    if (i == row) return line;
  }
  return "";
}

std::string MaskDateAndTime(const std::string& text) {
  // Only the shape is checked: 19-39-2026 is masked too.
  static const std::regex date(R"([01][0-9]-[0-3][0-9]-[0-9]{4})");
  static const std::regex time(R"([0-2][0-9]:[0-5][0-9]:[0-5][0-9])");
  return std::regex_replace(std::regex_replace(text, date, "<date>"), time,
                            "<time>");
}

}  // namespace quillpod::testing
