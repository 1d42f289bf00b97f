// quillpod-view: shows a board display file such as BBSNEWS.BBS as callers
// see it, on the terminal or as an HTML page.
#include <errno.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "console/console_device.h"
#include "display/display_renderer.h"
#include "host/break_signals.h"
#include "host/clock.h"
#include "host/full_write.h"
#include "host/host_file.h"
#include "program/end_program.h"
#include "program/runtime_failure.h"
#include "text/cp437.h"
#include "view/ansi_export.h"
#include "view/display_checker.h"
#include "view/display_source.h"
#include "view/document.h"
#include "view/final_screen.h"
#include "view/view_command.h"

namespace {

using quillpod::ViewCommand;

struct OutputFailure {
  int error;
};

// For messages and the terminal: a stdout or stderr that cannot be written
// changes nothing.
void WriteBestEffort(int fd, std::string_view bytes) {
  quillpod::WriteAll(fd, bytes);
}

void Complain(std::string_view message) {
  WriteBestEffort(2, "quillpod-view: " + std::string(message) + "\n");
}

// --ice: blinking cells as bright backgrounds.
quillpod::BlinkShown BlinkOf(const ViewCommand& command) {
  return command.ice ? quillpod::BlinkShown::kBrightBackground
                     : quillpod::BlinkShown::kBlinking;
}

// For a document or a stream: every byte must arrive.
void WriteOutput(std::string_view piece) {
  if (const int error = quillpod::WriteAll(1, piece)) {
    throw OutputFailure{error};
  }
}

// Input without echo while a prompt waits: an echoed line end would move
// the terminal's cursor, and scroll it on the last row, behind the
// painter's back.  Set before the prompt is drawn, so that not even an
// early Enter is echoed.
class QuietInput {
 public:
  QuietInput() : quiet_(::tcgetattr(0, &saved_) == 0) {
    if (!quiet_) return;
    termios silent = saved_;
    silent.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
    ::tcsetattr(0, TCSANOW, &silent);
  }
  ~QuietInput() {
    if (quiet_) ::tcsetattr(0, TCSANOW, &saved_);
  }
  QuietInput(const QuietInput&) = delete;
  QuietInput& operator=(const QuietInput&) = delete;

 private:
  termios saved_{};
  bool quiet_;
};

// Reads up to Enter; false, at once, on a break.
bool WaitForEnter() {
  for (;;) {
    if (quillpod::BreakRequested()) return false;
    char byte = 0;
    const ssize_t n = ::read(0, &byte, 1);
    if (n == 1 && byte != '\n' && byte != '\r') continue;
    if (n < 0 && errno == EINTR) continue;
    // Enter; or the end of the input, which has no more to wait for.
    return true;
  }
}

// --baud: after each block, the time a modem of that speed takes for the
// bytes so far (ten bits a byte).  Blocks are kept small for it.
class ModemPace {
 public:
  ModemPace(std::optional<int> baud, quillpod::DisplaySource& source)
      : baud_(baud), start_(std::chrono::steady_clock::now()) {
    if (!baud_) return;
    // About a hundred steps a second.
    block_ = std::max<std::size_t>(1, static_cast<std::size_t>(*baud_) / 1000);
    source.most_per_read = block_;
  }
  // The wait before the next block, after one more block has gone.
  std::chrono::nanoseconds NextWait() {
    if (!baud_) return std::chrono::nanoseconds::zero();
    sent_ += block_;
    // Ten bits a byte; in seconds as a double, which no file overflows.
    const std::chrono::duration<double> due(static_cast<double>(sent_) * 10 /
                                            *baud_);
    const auto left = start_ - std::chrono::steady_clock::now() +
                      std::chrono::duration_cast<std::chrono::nanoseconds>(due);
    return std::max<std::chrono::nanoseconds>(
        std::chrono::nanoseconds::zero(),
        std::chrono::duration_cast<std::chrono::nanoseconds>(left));
  }

 private:
  std::optional<int> baud_;
  std::chrono::steady_clock::time_point start_;
  std::size_t block_ = 0;
  std::uint64_t sent_ = 0;
};

// Reads source into the renderer, drawing on the terminal as it goes
// (with --final, only at the end).
int ShowOnTerminal(quillpod::DisplaySource& source,
                   quillpod::HostDisplay display, const ViewCommand& command,
                   int columns) {
  const quillpod::BlinkShown blink = BlinkOf(command);
  const bool final_only = command.final_screen;
  quillpod::HostConsoleSettings settings;
  settings.display = display;
  settings.blink = blink;
  settings.write = [](std::string_view bytes) { WriteBestEffort(1, bytes); };
  settings.break_pending = quillpod::BreakRequested;
  settings.terminal_size = quillpod::StdoutTerminalSize;
  const std::unique_ptr<quillpod::ConsoleDevice> device =
      quillpod::MakeHostConsoleDevice(std::move(settings));

  quillpod::ScreenModel screen(columns);
  quillpod::DisplayHooks hooks;
  // --final: nothing is drawn until the end, and nothing waits.
  if (!final_only) {
    hooks.show = [&](const quillpod::ScreenModel& shown) {
      device->Show(shown);
    };
  }
  hooks.break_pending = quillpod::BreakRequested;
  if (::isatty(0) == 1 && !final_only) {
    hooks.wait_for_enter = [&](const quillpod::ScreenModel& shown) {
      const QuietInput quiet;
      device->Show(shown);
      device->Sleep(std::chrono::nanoseconds::zero());  // draws it now
      return WaitForEnter();
    };
  }
  quillpod::DisplayLexer lexer;
  quillpod::DisplayRenderer renderer(screen, hooks, blink);
  ModemPace pace(command.baud, source);
  const quillpod::StreamResult stream = quillpod::StreamDisplay(
      source, lexer, renderer, quillpod::AfterDisplay::kStop,
      [&] { return renderer.Stopped() || quillpod::BreakRequested(); },
      [&] {
        // Drawn now, then the modem's time for it (a break ends the wait).
        if (command.baud) device->Sleep(pace.NextWait());
      });
  renderer.Finish();
  if (final_only) device->Show(screen);
  device->Finish(screen);
  if (stream.end == quillpod::StreamEnd::kReadError) {
    Complain(std::string("cannot read the file: ") +
             std::strerror(stream.error));
    return quillpod::kExitFailed;
  }
  return renderer.Stopped() || stream.end == quillpod::StreamEnd::kStopped
             ? quillpod::kExitBroken
             : quillpod::kExitFinished;
}

// The SAUCE fields worth showing, as (name, content).
std::vector<std::pair<std::string, std::string>> SauceMeta(
    const std::optional<quillpod::SauceRecord>& sauce) {
  std::vector<std::pair<std::string, std::string>> meta;
  if (!sauce) return meta;
  if (!sauce->title.empty()) meta.emplace_back("title", sauce->title);
  if (!sauce->author.empty()) meta.emplace_back("author", sauce->author);
  if (!sauce->group.empty()) meta.emplace_back("group", sauce->group);
  if (!sauce->date.empty()) meta.emplace_back("date", sauce->date);
  return meta;
}

int WriteDocumentOf(quillpod::DisplaySource& source, const ViewCommand& command,
                    std::string_view name, int columns) {
  const quillpod::DocumentFormat format =
      command.html ? quillpod::DocumentFormat::kHtml
                   : quillpod::DocumentFormat::kPlainText;
  std::string title(name);
  std::vector<std::pair<std::string, std::string>> meta;
  if (command.html || command.sauce) meta = SauceMeta(source.sauce);
  if (command.html && source.sauce) {
    const std::string summary = quillpod::SauceSummary(*source.sauce);
    if (!summary.empty()) title = summary;
  }
  try {
    quillpod::DocumentWriter writer(format, BlinkOf(command), title, meta,
                                    WriteOutput, columns);
    quillpod::ScreenModel screen(columns);
    quillpod::DisplayHooks hooks;
    // --final: only the rows the screen holds at the end.
    if (!command.final_screen) {
      hooks.row = [&](const quillpod::ScreenRow& row) { writer.Row(row); };
    }
    hooks.break_pending = quillpod::BreakRequested;
    quillpod::DisplayLexer lexer;
    quillpod::DisplayRenderer renderer(screen, hooks, BlinkOf(command));
    const quillpod::StreamResult stream = quillpod::StreamDisplay(
        source, lexer, renderer, quillpod::AfterDisplay::kStop,
        [&] { return renderer.Stopped() || quillpod::BreakRequested(); },
        [&] { writer.Flush(); });
    if (renderer.Stopped() || stream.end == quillpod::StreamEnd::kStopped) {
      writer.Flush();
      return quillpod::kExitBroken;
    }
    if (stream.end == quillpod::StreamEnd::kReadError) {
      // What was rendered stays, but the page is left unfinished: no
      // reader may take it for the whole file.
      writer.Flush();
      Complain(std::string("cannot read the file: ") +
               std::strerror(stream.error));
      return quillpod::kExitFailed;
    }
    renderer.Finish();
    if (command.final_screen) {
      for (int row = 1; row <= renderer.ReachedRows(); ++row) {
        writer.Row(screen.Row(row));
      }
    }
    writer.End();
  } catch (const OutputFailure& failure) {
    Complain(std::string("cannot write standard output: ") +
             std::strerror(failure.error));
    return quillpod::kExitFailed;
  }
  return quillpod::kExitFinished;
}

// "CCYYMMDD" today, by the local clock, for the SAUCE record.
std::optional<std::string> Today() {
  try {
    const quillpod::LocalTime now =
        quillpod::ReadLocalTime(quillpod::FailureAddress::kNone);
    char date[32];
    std::snprintf(date, sizeof date, "%04d%02d%02d", now.year, now.month,
                  now.day);
    return std::string(date);
  } catch (const quillpod::RuntimeFailure&) {
    return std::nullopt;
  }
}

// The SAUCE fields of --ansi, as code page 437; false (after a message)
// when one cannot be stored.
bool SauceFields(const ViewCommand& command, quillpod::NewSauce& sauce) {
  for (const auto& [given, field, option] :
       {std::tuple{&command.title, &sauce.title, "--title"},
        std::tuple{&command.author, &sauce.author, "--author"},
        std::tuple{&command.group, &sauce.group, "--group"}}) {
    if (!*given) continue;
    const std::optional<std::string> converted =
        quillpod::SauceFieldFromUtf8(**given);
    if (!converted) {
      Complain(std::string(option) + " \"" + quillpod::ShownName(**given) +
               "\" holds a control character or one code page 437 lacks");
      return false;
    }
    *field = *converted;
  }
  return true;
}

// The file as an ANSI stream on stdout; for --ansi, ^Z and a SAUCE record
// after it.
int ExportFile(quillpod::DisplaySource& source, const ViewCommand& command,
               quillpod::NewSauce sauce, int columns) {
  const bool art = command.export_as == ViewCommand::Export::kAnsi;
  const quillpod::BlinkShown blink = BlinkOf(command);
  try {
    quillpod::AnsiExporter exporter(
        art ? quillpod::AnsiForm::kCp437Art : quillpod::AnsiForm::kUtf8Terminal,
        blink, WriteOutput, columns);
    // --final: the file drawn on a screen of its own first, and that
    // screen exported at the end.
    quillpod::ScreenModel final_screen(columns);
    const quillpod::DisplayHooks no_hooks;
    quillpod::DisplayRenderer final_renderer(final_screen, no_hooks, blink);
    quillpod::DisplayEventSink& sink =
        command.final_screen
            ? static_cast<quillpod::DisplayEventSink&>(final_renderer)
            : exporter;
    quillpod::DisplayLexer lexer;
    // A pipe's record comes after the display: it is read to its end.
    const quillpod::StreamResult stream = quillpod::StreamDisplay(
        source, lexer, sink,
        art && !source.regular ? quillpod::AfterDisplay::kReadAll
                               : quillpod::AfterDisplay::kStop,
        quillpod::BreakRequested, [&] { exporter.Flush(); });
    if (stream.end == quillpod::StreamEnd::kStopped) {
      exporter.Abandon();
      return quillpod::kExitBroken;
    }
    if (stream.end == quillpod::StreamEnd::kReadError) {
      // What was made stays, without the ^Z and record that would say the
      // file is whole.
      exporter.Abandon();
      Complain(std::string("cannot read the file: ") +
               std::strerror(stream.error));
      return quillpod::kExitFailed;
    }
    if (command.final_screen) {
      quillpod::DrawScreenRows(final_screen, final_renderer.ReachedRows(),
                               exporter);
    }
    exporter.Finish();
    if (art) {
      const std::optional<quillpod::SauceRecord>& own =
          source.regular ? source.sauce : stream.trailing_sauce;
      if (own) {
        if (!command.title) sauce.title = own->title;
        if (!command.author) sauce.author = own->author;
        if (!command.group) sauce.group = own->group;
        sauce.comments = own->comments;
      }
      sauce.file_size = exporter.Bytes();
      sauce.lines = exporter.Lines();
      sauce.blink = blink;
      sauce.columns = columns;
      WriteOutput("\x1a" + quillpod::SauceBytes(sauce));
    }
  } catch (const OutputFailure& failure) {
    Complain(std::string("cannot write standard output: ") +
             std::strerror(failure.error));
    return quillpod::kExitFailed;
  }
  return quillpod::kExitFinished;
}

constexpr int kCheckFound = 1;
constexpr int kCheckTrouble = 2;

int CheckFile(quillpod::DisplaySource& source, const std::string& name,
              int columns) {
  const std::string shown = quillpod::ShownName(name);
  bool found = false;
  quillpod::DisplayChecker checker(
      [&](const quillpod::DisplayFinding& finding) {
        found = true;
        quillpod::DisplayFinding safe = finding;
        safe.message = quillpod::Cp437ToScreenUtf8(finding.message);
        WriteBestEffort(1, quillpod::FindingLine(shown, safe));
      },
      columns);
  quillpod::DisplayLexer lexer;
  const quillpod::StreamResult stream = quillpod::StreamDisplay(
      source, lexer, checker, quillpod::AfterDisplay::kReadAll,
      quillpod::BreakRequested, [] {});
  if (stream.end == quillpod::StreamEnd::kStopped) {
    return quillpod::kExitBroken;
  }
  if (stream.end == quillpod::StreamEnd::kReadError) {
    Complain("cannot read " + shown + ": " + std::strerror(stream.error));
    return kCheckTrouble;
  }
  checker.AfterDisplay(stream,
                       source.regular ? source.sauce : stream.trailing_sauce,
                       lexer.Line(), lexer.Column());
  return found ? kCheckFound : quillpod::kExitFinished;
}

std::string BaseName(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + std::min(argc, 1),
                                           argv + argc);
  const ViewCommand command = quillpod::ParseViewCommand(args);
  switch (command.action) {
    case ViewCommand::Action::kHelp:
      WriteBestEffort(1, quillpod::ViewUsage());
      return quillpod::kExitFinished;
    case ViewCommand::Action::kVersion:
      WriteBestEffort(1, quillpod::ViewVersion());
      return quillpod::kExitFinished;
    case ViewCommand::Action::kUsageError:
      Complain(quillpod::ShownName(command.error) +
               "\nTry 'quillpod-view --help'.");
      // The checker's callers tell findings (1) from a wrong command (2).
      return std::find(args.begin(), args.end(), "--check") != args.end()
                 ? kCheckTrouble
                 : quillpod::kExitFailed;
    case ViewCommand::Action::kShow:
    case ViewCommand::Action::kCheck:
      break;
  }

  // Not restarted: a read from a pipe, a FIFO's open or a wait for Enter
  // must return at once on a break.
  quillpod::InstallBreakHandlers(quillpod::InterruptedCalls::kReturn);
  // The host calls give up an interrupted call once a break is pending.
  quillpod::host::StopRetryingWhen(quillpod::BreakRequested);
  const bool checking = command.action == ViewCommand::Action::kCheck;
  quillpod::NewSauce sauce;
  if (command.export_as == ViewCommand::Export::kAnsi) {
    // Code page 437 bytes 128-159 are C1 controls to some terminals: ANSI
    // art goes to a file or a pipe, --utf8 is for terminals.
    if (::isatty(1) == 1) {
      Complain(
          "--ansi writes code page 437 for art tools and boards, not for "
          "this terminal: redirect it to a file, or use --utf8");
      return quillpod::kExitFailed;
    }
    if (!SauceFields(command, sauce)) return quillpod::kExitFailed;
    const std::optional<std::string> today = Today();
    if (!today) {
      Complain("cannot read the clock for the SAUCE record's date");
      return quillpod::kExitFailed;
    }
    sauce.date = *today;
  }
  quillpod::OpenedSource opened = quillpod::OpenDisplaySource(command.file);
  if (opened.error) {
    if (quillpod::BreakRequested()) return quillpod::kExitBroken;
    Complain("cannot read " + quillpod::ShownName(command.file) + ": " +
             std::strerror(*opened.error));
    return checking ? kCheckTrouble : quillpod::kExitFailed;
  }
  quillpod::DisplaySource& source = opened.source;
  // --from utf8, or a file that reads as UTF-8: converted on the way as
  // quillpod converts CHARSET=UTF-8, its report on stderr.
  const std::string shown_name = quillpod::ShownName(
      command.file == "-" ? std::string("standard input") : command.file);
  quillpod::ConversionReport report(shown_name, [](std::string_view line) {
    WriteBestEffort(2, std::string(line) + "\n");
  });
  quillpod::Utf8Display utf8(report);
  if (command.from ? *command.from == quillpod::TextCharset::kUtf8
                   : quillpod::StartsAsUtf8(source)) {
    source.utf8 = &utf8;
  }
  // A pipe's record comes after the display: too late for its width.
  const int columns = quillpod::ScreenColumnsFor(command, source.sauce);
  int status = 0;
  if (checking) {
    status = CheckFile(source, command.file, columns);
  } else if (command.export_as != ViewCommand::Export::kNone) {
    status = ExportFile(source, command, sauce, columns);
  } else {
    const quillpod::HostDisplay display = quillpod::StdoutHostDisplay();
    if (!command.html && display != quillpod::HostDisplay::kPlainText) {
      status = ShowOnTerminal(source, display, command, columns);
    } else {
      status = WriteDocumentOf(
          source, command,
          quillpod::Utf8ToCp437(command.file == "-" ? "standard input"
                                                    : BaseName(command.file)),
          columns);
    }
  }
  if (source.utf8 != nullptr) report.Finish();
  quillpod::CloseDisplaySource(source);
  return status;
}
