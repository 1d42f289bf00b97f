// The command line of quillpod-view and the texts it answers with.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quillpod {

struct ViewCommand {
  enum class Action { kShow, kCheck, kHelp, kVersion, kUsageError };
  Action action = Action::kShow;
  bool html = false;
  std::string file;
  std::string error;   // kUsageError: what is wrong, for the message
  bool ice = false;    // --ice: blinking backgrounds as bright ones
  bool sauce = false;  // --sauce: the SAUCE record atop the plain text
};

// args without the program name.  --help or --version anywhere answers
// that alone; "--" ends the options, so "-- --html" names a file.
ViewCommand ParseViewCommand(std::span<const std::string_view> args);

std::string_view ViewUsage();
std::string ViewVersion();

// A host file name (or any text from the command line) made safe to show
// on a terminal: characters code page 437 lacks become "?", control bytes
// their pictures, so no name can act on the terminal.
std::string ShownName(std::string_view host_name);

}  // namespace quillpod
