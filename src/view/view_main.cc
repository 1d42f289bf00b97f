// quillpod-view: shows a board display file such as BBSNEWS.BBS as callers
// see it, on the terminal or as an HTML page.
#include <algorithm>
#include <string_view>
#include <vector>

#include "host/out_of_memory.h"
#include "view/view_command.h"
#include "view/view_exit.h"
#include "view/view_runner.h"

int main(int argc, char** argv) {
  quillpod::host::EndOnOutOfMemory("quillpod-view: out of memory\n",
                                   quillpod::kViewFailed);
  const std::vector<std::string_view> args(argv + std::min(argc, 1),
                                           argv + argc);
  const quillpod::ViewCommand command = quillpod::ParseViewCommand(args);
  switch (command.action) {
    case quillpod::ViewCommand::Action::kShow:
    case quillpod::ViewCommand::Action::kCheck:
      return quillpod::RunView(command);
    case quillpod::ViewCommand::Action::kHelp:
    case quillpod::ViewCommand::Action::kVersion:
    case quillpod::ViewCommand::Action::kUsageError:
      break;
  }
  return quillpod::AnswerView(command);
}
