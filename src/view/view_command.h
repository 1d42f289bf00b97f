// The command line of quillpod-view and the texts it answers with.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quillpod {

struct ViewCommand {
  enum class Action { kShow, kHelp, kVersion, kUsageError };
  Action action = Action::kShow;
  bool html = false;
  std::string file;
  std::string error;  // kUsageError: what is wrong, for the message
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

struct FileRead {
  std::string bytes;
  std::optional<int> error;  // the errno when the file could not be read
};

// The whole file; a directory, a missing or an unreadable file is an errno.
FileRead ReadWholeFile(const std::string& path);

}  // namespace quillpod
