// The newsletter as the end-to-end tests expect it, the date masked as
// MaskDateAndTime masks it.
#pragma once

#include <string>
#include <vector>

namespace quillpod::testing {

// A rule line: bright white, 79 double lines.
extern const std::string kRule;
// The trailer: rule, title, rights line, rule, the pause.
extern const std::string kTrailer;

// The header around a board line (the line without its CR LF).
std::string Header(const std::string& board_line);
// The body: each line behind the body colour code, with CR LF.
std::string Body(const std::vector<std::string>& lines);
// The board line for a board name and a sysop, the date masked.
std::string BoardLine(const std::string& board_id, const std::string& sysop);

}  // namespace quillpod::testing
