/*
 * Builds the expected newsletter text piece by piece, so that a test can join header, body and
 * trailer. kTrailer copies kRule while it is initialised, so kRule has to stay defined above it.
 */
#include "support/expected_newsletter.h"

namespace quillpod::testing {

const std::string kRule = "@X0F" + std::string(79, '\xCD') + "\r\n";

const std::string kTrailer =
    kRule + std::string(15, ' ') +
    "@X0AQuillpod - The Pelgar Newsletter Generator v1.00\r\n" +
    std::string(10, ' ') +
    "@X0ECopyright (C) 2026 The Quillpod Authors. Freely shareable.\r\n" +
    kRule + "@PAUSE@\r\n";

std::string Header(const std::string& board_line) {
  return "@CLS@@MOREON@\r\n" + kRule + board_line + "\r\n" + kRule;
}

std::string Body(const std::vector<std::string>& lines) {
  std::string body;
  for (const std::string& line : lines) body += "@X0B" + line + "\r\n";
  return body;
}

std::string BoardLine(const std::string& board_id, const std::string& sysop) {
  std::string line = " @X0E" + board_id + " Newsletter";
  // With "Main" the line has 20 characters and gets 18 spaces, to reach 38. A board_id over 22
  // characters or a sysop over 34 would wrap the unsigned subtraction.
  line += std::string(38 - line.size(), ' ');
  return line + "<date>" + std::string(34 - sysop.size(), ' ') + sysop;
}

}  // namespace quillpod::testing
