// The command line of quillpod-view and the texts it answers with.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "display/code_dialect.h"
#include "display/sauce.h"

namespace quillpod {

struct ViewCommand {
  enum class Action { kShow, kCheck, kHelp, kVersion, kUsageError };
  // --ansi and --utf8: the file as an ANSI stream instead of shown.
  enum class Export { kNone, kAnsi, kUtf8 };
  Action action = Action::kShow;
  bool html = false;
  std::string file;
  std::string error;   // kUsageError: what is wrong, for the message
  bool ice = false;    // --ice: blinking backgrounds as bright ones
  bool sauce = false;  // --sauce: the SAUCE record atop the plain text
  Export export_as = Export::kNone;
  // --title, --author and --group for the SAUCE record of --ansi, as given
  // (UTF-8).
  std::optional<std::string> title;
  std::optional<std::string> author;
  std::optional<std::string> group;
  // --from: the dialect the file is read in (utf8: UTF-8 text, converted
  // to code page 437); without it, the one its content shows
  // (dialect_detect.h, and StartsAsUtf8 for UTF-8).
  std::optional<CodeDialect> from;
  // --to: the code dialect or text the file is converted into (--to ansi
  // and --to utf8 are --ansi and --utf8, in export_as).
  std::optional<CodeDialect> to;
  bool strict = false;         // --strict: a conversion's loss makes the exit 1
  std::optional<int> columns;  // --columns N: the screen's width, 1-255
  std::optional<int> baud;     // --baud N: the terminal paced at N/10 bytes/s
  bool final_screen = false;   // --final: the screen at the end only
};

inline constexpr int kMinBaud = 10;
inline constexpr int kMaxBaud = 10'000'000;

// args without the program name.  --help (-h) or --version (-V) anywhere
// answers that alone; "--" ends the options, so "-- --html" names a file.
// --title, --author and --group take the next argument, or the text after
// "=" ("--title=Winter News").
ViewCommand ParseViewCommand(std::span<const std::string_view> args);

// The width of the screen a file is shown on: --columns, else the width its
// SAUCE record gives a character file (1-255), else 80.
int ScreenColumnsFor(const ViewCommand& command,
                     const std::optional<SauceRecord>& sauce);

std::string_view ViewUsage();
std::string ViewVersion();

// A host file name (or any text from the command line) made safe to show
// on a terminal: characters code page 437 lacks become "?", control bytes
// their pictures, so no name can act on the terminal.
std::string ShownName(std::string_view host_name);

// A SAUCE field given on the command line (UTF-8) as code page 437, with
// the forms the newsletter's text conversion gives ("é" byte 130, "“" a
// plain quote); nothing when a character has no form, the text is not
// UTF-8 or it holds a control character.
std::optional<std::string> SauceFieldFromUtf8(std::string_view utf8);

}  // namespace quillpod
