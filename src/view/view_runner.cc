#include "view/view_runner.h"

#include <errno.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "console/console_device.h"
#include "display/display_renderer.h"
#include "host/background_output.h"
#include "host/break_signals.h"
#include "host/clock.h"
#include "host/full_write.h"
#include "host/host_file.h"
#include "host/terminal.h"
#include "program/runtime_failure.h"
#include "text/cp437.h"
#include "view/ansi_export.h"
#include "view/convert.h"
#include "view/display_checker.h"
#include "view/display_source.h"
#include "view/document.h"
#include "view/final_screen.h"
#include "view/utf8_display.h"
#include "view/view_exit.h"

namespace quillpod {
namespace {

struct OutputFailure {
  int error;
};

// The documents, exports and conversions on stdout, written by a thread of
// their own (RunView's, for its run).
host::BackgroundOutput* g_output = nullptr;

// For messages and the terminal: a stdout or stderr that cannot be written
// changes nothing.  What is queued for stdout goes first, so that the two
// come out in the order they were made (a message after the output it
// follows, on a terminal or in one file).
void WriteBestEffort(int fd, std::string_view bytes) {
  if (g_output != nullptr) g_output->Drain();
  WriteAll(fd, bytes);
}

void Complain(std::string_view message) {
  WriteBestEffort(2, "quillpod-view: " + std::string(message) + "\n");
}

// For a document or a stream: every byte must arrive.  RunView's output
// stands for the whole run, so every mode writes through it.
void WriteOutput(std::string_view piece) {
  if (const int error = g_output->Write(piece)) throw OutputFailure{error};
}

// For a plain document, whose pieces are its rows' characters: made into
// text on the output's thread.
void WritePlainTextOutput(std::string_view piece) {
  if (const int error = g_output->Write(piece, PlainTextOfRows)) {
    throw OutputFailure{error};
  }
}

// The output written to its last byte, before the run says how it ended.
void DrainOutput() {
  if (g_output == nullptr) return;
  if (const int error = g_output->Drain()) throw OutputFailure{error};
}

// --ice: blinking cells as bright backgrounds.
BlinkShown BlinkOf(const ViewCommand& command) {
  return command.ice ? BlinkShown::kBrightBackground : BlinkShown::kBlinking;
}

// What one mode puts between the lexer and the output, and how it ends.
struct ViewMode {
  DisplayEventSink* sink = nullptr;
  AfterDisplay after = AfterDisplay::kStop;
  // The mode's own end before the file's (the renderer's pause broken off).
  std::function<bool()> stopped = [] { return false; };
  // After each block: hands on what the block made.
  std::function<void()> after_block = [] {};
  // The display broken off or a read failed: what was made so far goes
  // out, without what would say the output is whole.
  std::function<void()> cut_short = [] {};
  // The display read whole: the exit code.  The lexer says where the
  // display ended.
  std::function<int(const StreamResult&, const DisplayLexer&)> finish;
  // A read that fails: the file as its message names it, and the exit code.
  std::string read_subject = "the file";
  int read_failed = kViewFailed;
  // The codes the file is read by.
  CodeDialect dialect = CodeDialect::kPelgar;
};

// How the file is read: its dialect and the width of the screen it is
// drawn on.
struct ReadAs {
  CodeDialect dialect = CodeDialect::kPelgar;
  int columns = kScreenColumns;
};

// The one path of every mode: lexer → sink → output, then its end.
int RunMode(DisplaySource& source, const ViewMode& mode) {
  try {
    DisplayLexer lexer(mode.dialect);
    const StreamResult stream = StreamDisplay(
        source, lexer, *mode.sink, mode.after,
        [&] { return mode.stopped() || BreakRequested(); }, mode.after_block);
    if (stream.end == StreamEnd::kStopped || mode.stopped()) {
      mode.cut_short();
      DrainOutput();
      return kViewBroken;
    }
    if (stream.end == StreamEnd::kReadError) {
      mode.cut_short();
      DrainOutput();
      Complain("cannot read " + mode.read_subject + ": " +
               std::strerror(stream.error));
      return mode.read_failed;
    }
    const int status = mode.finish(stream, lexer);
    DrainOutput();
    return status;
  } catch (const OutputFailure& failure) {
    Complain(std::string("cannot write standard output: ") +
             std::strerror(failure.error));
    return kViewFailed;
  }
}

// Reads up to Enter; false, at once, on a break.
bool WaitForEnter() {
  for (;;) {
    if (BreakRequested()) return false;
    char byte = 0;
    const long n = host::direct::ReadFile(0, &byte, 1);
    if (n == 1 && byte != '\n' && byte != '\r') continue;
    if (n == -EINTR) continue;
    // Enter; or the end of the input, which has no more to wait for.
    return true;
  }
}

std::unique_ptr<ConsoleDevice> TerminalOf(HostDisplay display,
                                          BlinkShown blink) {
  HostConsoleSettings settings;
  settings.display = display;
  settings.blink = blink;
  settings.write = [](std::string_view bytes) { WriteBestEffort(1, bytes); };
  settings.break_pending = BreakRequested;
  settings.terminal_size = StdoutTerminalSize;
  return MakeHostConsoleDevice(std::move(settings));
}

// --baud: after each block, the time a modem of that speed takes for the
// bytes so far (ten bits a byte).  Blocks are kept small for it.
class ModemPace {
 public:
  ModemPace(std::optional<int> baud, DisplaySource& source)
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

// The renderer draws on the terminal as the file is read (with --final,
// only at the end), at the modem's pace with --baud.
int ShowOnTerminal(DisplaySource& source, HostDisplay display,
                   const ViewCommand& command, ReadAs read_as) {
  const BlinkShown blink = BlinkOf(command);
  const bool final_only = command.final_screen;
  const std::unique_ptr<ConsoleDevice> device = TerminalOf(display, blink);
  ScreenModel screen(read_as.columns);
  DisplayHooks hooks;
  // --final: nothing is drawn until the end, and nothing waits.
  if (!final_only) {
    hooks.show = [&](const ScreenModel& shown) { device->Show(shown); };
  }
  hooks.break_pending = BreakRequested;
  if (host::IsTerminal(0) && !final_only) {
    hooks.wait_for_enter = [&](const ScreenModel& shown) {
      // Input without echo while a prompt waits: an echoed line end would
      // move the terminal's cursor, and scroll it on the last row, behind
      // the painter's back.  Set before the prompt is drawn, so that not
      // even an early Enter is echoed.
      const host::EchoOff quiet(0);
      device->Show(shown);
      device->Sleep(std::chrono::nanoseconds::zero());  // draws it now
      return WaitForEnter();
    };
  }
  DisplayRenderer renderer(screen, hooks, blink);
  ModemPace pace(command.baud, source);
  // The screen is left as far as it was drawn, however the run ends.
  const auto leave_screen = [&] {
    renderer.Finish();
    if (final_only) device->Show(screen);
    device->Finish(screen);
  };
  ViewMode mode;
  mode.dialect = read_as.dialect;
  mode.sink = &renderer;
  mode.stopped = [&] { return renderer.Stopped(); };
  // Drawn now, then the modem's time for it (a break ends the wait).
  mode.after_block = [&] {
    if (command.baud) device->Sleep(pace.NextWait());
  };
  mode.cut_short = leave_screen;
  mode.finish = [&](const StreamResult&, const DisplayLexer&) {
    leave_screen();
    return kViewFinished;
  };
  return RunMode(source, mode);
}

// The SAUCE fields worth showing, as (name, content).
std::vector<std::pair<std::string, std::string>> SauceMeta(
    const std::optional<SauceRecord>& sauce) {
  std::vector<std::pair<std::string, std::string>> meta;
  if (!sauce) return meta;
  if (!sauce->title.empty()) meta.emplace_back("title", sauce->title);
  if (!sauce->author.empty()) meta.emplace_back("author", sauce->author);
  if (!sauce->group.empty()) meta.emplace_back("group", sauce->group);
  if (!sauce->date.empty()) meta.emplace_back("date", sauce->date);
  return meta;
}

// The rendered rows as plain text or an HTML page on stdout; name is the
// page's title unless the SAUCE record gives one.
int WriteDocumentOf(DisplaySource& source, const ViewCommand& command,
                    std::string_view name, ReadAs read_as) {
  const DocumentFormat format =
      command.html ? DocumentFormat::kHtml : DocumentFormat::kPlainText;
  std::string title(name);
  std::vector<std::pair<std::string, std::string>> meta;
  if (command.html || command.sauce) meta = SauceMeta(source.sauce);
  if (command.html && source.sauce) {
    const std::string summary = SauceSummary(*source.sauce);
    if (!summary.empty()) title = summary;
  }
  // Plain text's rows are made into text on the output's thread.
  DocumentWriter writer(
      format, BlinkOf(command), title, meta,
      format == DocumentFormat::kPlainText ? WritePlainTextOutput : WriteOutput,
      read_as.columns);
  ScreenModel screen(read_as.columns);
  DisplayHooks hooks;
  // --final: only the rows the screen holds at the end.
  if (!command.final_screen) {
    hooks.row = [&](const ReportedRow& row) { writer.Row(row); };
  }
  hooks.break_pending = BreakRequested;
  if (format == DocumentFormat::kPlainText)
    hooks.colours = CellColours::kUnseen;
  DisplayRenderer renderer(screen, hooks, BlinkOf(command));
  ViewMode mode;
  mode.dialect = read_as.dialect;
  mode.sink = &renderer;
  mode.stopped = [&] { return renderer.Stopped(); };
  mode.after_block = [&] { writer.Flush(); };
  // What was rendered stays, but the page is left unfinished: no reader
  // may take it for the whole file.
  mode.cut_short = [&] { writer.Flush(); };
  mode.finish = [&](const StreamResult&, const DisplayLexer&) {
    renderer.Finish();
    if (command.final_screen) {
      for (int row = 1; row <= renderer.ReachedRows(); ++row) {
        writer.Row(screen.Row(row));
      }
    }
    writer.End();
    return kViewFinished;
  };
  return RunMode(source, mode);
}

// "CCYYMMDD" today, by the local clock, for the SAUCE record.
std::optional<std::string> Today() {
  try {
    const LocalTime now = ReadLocalTime(FailureAddress::kNone);
    char date[32];
    std::snprintf(date, sizeof date, "%04d%02d%02d", now.year, now.month,
                  now.day);
    return std::string(date);
  } catch (const RuntimeFailure&) {
    return std::nullopt;
  }
}

// The SAUCE fields of --ansi, as code page 437; false (after a message)
// when one cannot be stored.
bool SauceFields(const ViewCommand& command, NewSauce& sauce) {
  for (const auto& [given, field, option] :
       {std::tuple{&command.title, &sauce.title, "--title"},
        std::tuple{&command.author, &sauce.author, "--author"},
        std::tuple{&command.group, &sauce.group, "--group"}}) {
    if (!*given) continue;
    const std::optional<std::string> converted = SauceFieldFromUtf8(**given);
    if (!converted) {
      Complain(std::string(option) + " \"" + ShownName(**given) +
               "\" holds a control character or one code page 437 lacks");
      return false;
    }
    *field = *converted;
  }
  return true;
}

// The record written after the art's ^Z: the command's fields, else the
// file's own record's.
void WriteArtSauce(const ViewCommand& command,
                   const std::optional<SauceRecord>& own,
                   const AnsiExporter& exporter, int columns, NewSauce sauce) {
  if (own) {
    if (!command.title) sauce.title = own->title;
    if (!command.author) sauce.author = own->author;
    if (!command.group) sauce.group = own->group;
    sauce.comments = own->comments;
  }
  sauce.file_size = exporter.Bytes();
  sauce.lines = exporter.Lines();
  sauce.blink = BlinkOf(command);
  sauce.columns = columns;
  WriteOutput("\x1a" + SauceBytes(sauce));
}

// A conversion's losses, as lines on stderr.
LossReport LossesOnStderr(const ViewCommand& command, CodeDialect to) {
  return LossReport(ShownName(command.file), to,
                    [](std::string_view line) { WriteBestEffort(2, line); });
}

// The file as an ANSI stream on stdout; for --ansi, ^Z and a SAUCE record
// after it.  What the stream cannot hold goes to stderr; with --strict it
// fails the run.
int ExportFile(DisplaySource& source, const ViewCommand& command,
               const NewSauce& sauce, ReadAs read_as) {
  const bool art = command.export_as == ViewCommand::Export::kAnsi;
  const BlinkShown blink = BlinkOf(command);
  LossReport losses =
      LossesOnStderr(command, art ? CodeDialect::kAnsi : CodeDialect::kUtf8);
  AnsiExporter exporter(art ? AnsiForm::kCp437Art : AnsiForm::kUtf8Terminal,
                        blink, WriteOutput, read_as.columns,
                        [&](const ConversionLoss& loss) { losses.Add(loss); });
  // --final: the file drawn on a screen of its own first, and that screen
  // exported at the end.
  ScreenModel final_screen(read_as.columns);
  const DisplayHooks no_hooks;
  DisplayRenderer final_renderer(final_screen, no_hooks, blink);
  ViewMode mode;
  mode.dialect = read_as.dialect;
  mode.sink = command.final_screen
                  ? static_cast<DisplayEventSink*>(&final_renderer)
                  : &exporter;
  // A pipe's record comes after the display: it is read to its end.
  mode.after =
      art && !source.regular ? AfterDisplay::kReadAll : AfterDisplay::kStop;
  mode.after_block = [&] { exporter.Flush(); };
  // What was made stays, without the ^Z and record that would say the
  // file is whole.
  mode.cut_short = [&] {
    exporter.Abandon();
    losses.Finish();
  };
  mode.finish = [&](const StreamResult& stream, const DisplayLexer&) {
    if (command.final_screen) {
      DrawScreenRows(final_screen, final_renderer.ReachedRows(), exporter);
    }
    exporter.Finish();
    if (art) {
      WriteArtSauce(command,
                    source.regular ? source.sauce : stream.trailing_sauce,
                    exporter, read_as.columns, sauce);
    }
    losses.Finish();
    return command.strict && losses.Count() > 0 ? kViewFailed : kViewFinished;
  };
  return RunMode(source, mode);
}

// How the dialect a file is read in was chosen.
enum class DialectChoice { kNamed, kFromContent };

// Each finding as a line on stdout: exit 1 when there is any.
int CheckFile(DisplaySource& source, const std::string& name, ReadAs read_as,
              DialectChoice choice) {
  const CodeDialect dialect = read_as.dialect;
  const std::string shown = ShownName(name);
  // First the dialect it is read in: the findings are that dialect's, and
  // a file read in the wrong one shows it at once.
  WriteBestEffort(
      1, shown + ": read as " + std::string(DialectName(dialect)) +
             (choice == DialectChoice::kFromContent ? " (from its content)\n"
                                                    : "\n"));
  bool found = false;
  DisplayChecker checker(
      [&](const DisplayFinding& finding) {
        found = true;
        DisplayFinding safe = finding;
        safe.message = Cp437ToScreenUtf8(finding.message);
        WriteBestEffort(1, FindingLine(shown, safe));
      },
      DisplayNamed(name), read_as.columns);
  ViewMode mode;
  mode.dialect = read_as.dialect;
  mode.sink = &checker;
  mode.after = AfterDisplay::kReadAll;
  mode.read_subject = shown;
  mode.read_failed = kCheckTrouble;
  mode.finish = [&](const StreamResult& stream, const DisplayLexer& lexer) {
    checker.AfterDisplay(stream,
                         source.regular ? source.sauce : stream.trailing_sauce,
                         lexer.Line(), lexer.Column());
    return found ? kCheckFound : kViewFinished;
  };
  return RunMode(source, mode);
}

// The file in another dialect on stdout (--to), its losses on stderr;
// with --strict a loss fails the run.
int ConvertFile(DisplaySource& source, const ViewCommand& command,
                CodeDialect dialect) {
  LossReport losses = LossesOnStderr(command, *command.to);
  try {
    const StreamResult stream =
        ConvertDisplay(source, Conversion{dialect, *command.to}, WriteOutput,
                       losses, BreakRequested);
    DrainOutput();
    if (stream.end == StreamEnd::kStopped) return kViewBroken;
    if (stream.end == StreamEnd::kReadError) {
      Complain(std::string("cannot read the file: ") +
               std::strerror(stream.error));
      return kViewFailed;
    }
    return command.strict && losses.Count() > 0 ? kViewFailed : kViewFinished;
  } catch (const OutputFailure& failure) {
    Complain(std::string("cannot write standard output: ") +
             std::strerror(failure.error));
    return kViewFailed;
  }
}

std::string BaseName(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file as the command asks: checked, exported, or shown on the
// terminal or as a document.
int RunOn(DisplaySource& source, const ViewCommand& command,
          const NewSauce& sauce) {
  // A pipe's record comes after the display: too late for its width.
  const ReadAs read_as{ChooseDialect(source, command.from),
                       ScreenColumnsFor(command, source.sauce)};
  if (command.action == ViewCommand::Action::kCheck) {
    return CheckFile(
        source, command.file, read_as,
        command.from ? DialectChoice::kNamed : DialectChoice::kFromContent);
  }
  if (command.to) return ConvertFile(source, command, read_as.dialect);
  if (command.export_as != ViewCommand::Export::kNone) {
    return ExportFile(source, command, sauce, read_as);
  }
  const HostDisplay display = StdoutHostDisplay();
  if (!command.html && display != HostDisplay::kPlainText) {
    return ShowOnTerminal(source, display, command, read_as);
  }
  return WriteDocumentOf(
      source, command,
      Utf8ToCp437(command.file == "-" ? "standard input"
                                      : BaseName(command.file)),
      read_as);
}

// --from utf8, or a file that reads as UTF-8: its text converted on the
// way as quillpod converts CHARSET=UTF-8, the report on stderr.
int RunConverted(DisplaySource& source, const ViewCommand& command,
                 const NewSauce& sauce) {
  ConversionReport report(
      ShownName(command.file == "-" ? std::string("standard input")
                                    : command.file),
      [](std::string_view line) {
        WriteBestEffort(2, std::string(line) + "\n");
      });
  Utf8Display utf8(report);
  const bool from_utf8 =
      command.from ? *command.from == CodeDialect::kUtf8 : StartsAsUtf8(source);
  if (from_utf8) source.utf8 = &utf8;
  const int status = RunOn(source, command, sauce);
  if (from_utf8) report.Finish();
  source.utf8 = nullptr;
  return status;
}

// --ansi: the record's fields and date, known before the file is opened:
// kViewFinished, or (after a message) the exit code when they cannot be.
int PrepareArt(const ViewCommand& command, NewSauce& sauce) {
  // Code page 437 bytes 128-159 are C1 controls to some terminals: ANSI
  // art goes to a file or a pipe, --utf8 is for terminals.
  if (host::IsTerminal(1)) {
    Complain(
        "--ansi writes code page 437 for art tools and boards, not for "
        "this terminal: redirect it to a file, or use --utf8");
    return kViewFailed;
  }
  // A field that cannot be stored is a wrong command line.
  if (!SauceFields(command, sauce)) return kViewUsage;
  const std::optional<std::string> today = Today();
  if (!today) {
    Complain("cannot read the clock for the SAUCE record's date");
    return kViewFailed;
  }
  sauce.date = *today;
  return kViewFinished;
}

// The file opened and run as the command asks, then closed.
int RunOpened(const ViewCommand& command, NewSauce& sauce) {
  OpenedSource opened = OpenDisplaySource(command.file);
  if (opened.error) {
    if (BreakRequested()) return kViewBroken;
    Complain("cannot read " + ShownName(command.file) + ": " +
             std::strerror(*opened.error));
    return command.action == ViewCommand::Action::kCheck ? kCheckTrouble
                                                         : kViewFailed;
  }
  opened.source.before_waiting = [] {
    if (g_output != nullptr) g_output->Push();
  };
  const int status = RunConverted(opened.source, command, sauce);
  CloseDisplaySource(opened.source);
  return status;
}

}  // namespace

int RunView(const ViewCommand& command) {
  // Not restarted: a read from a pipe, a FIFO's open or a wait for Enter
  // must return at once on a break.
  InstallBreakHandlers(InterruptedCalls::kReturn);
  // The host calls give up an interrupted call once a break is pending.
  host::StopRetryingWhen(BreakRequested);
  NewSauce sauce;
  if (command.export_as == ViewCommand::Export::kAnsi) {
    if (const int status = PrepareArt(command, sauce);
        status != kViewFinished) {
      return status;
    }
  }
  host::BackgroundOutput output(STDOUT_FILENO);
  g_output = &output;
  const int status = RunOpened(command, sauce);
  g_output = nullptr;
  return status;
}

int AnswerView(const ViewCommand& command) {
  if (command.action == ViewCommand::Action::kHelp) {
    WriteBestEffort(1, ViewUsage());
    return kViewFinished;
  }
  if (command.action == ViewCommand::Action::kVersion) {
    WriteBestEffort(1, ViewVersion());
    return kViewFinished;
  }
  Complain(ShownName(command.error) + "\nTry 'quillpod-view --help'.");
  // As for quillpod; the checker's callers tell findings (1) from it.
  return kViewUsage;
}

}  // namespace quillpod
