#include "app/run_sequence.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <optional>
#include <string>

#include "app/console_screens.h"
#include "config/config_reader.h"
#include "dos/text_channel.h"
#include "failure/failure_paths.h"
#include "host/diagnostics.h"
#include "newsletter/line_wrap.h"
#include "newsletter/newsletter_file.h"
#include "program/end_program.h"
#include "program/runtime_failure.h"
#include "text/cp437.h"
#include "text/upper_case.h"
#include "text/utf8_guess.h"
#include "text/utf8_text.h"

namespace quillpod {
namespace {

using FA = FailureAddress;
constexpr int kIn = 1;
constexpr int kOut = kNewsletterChannel;

// The one argument: the command word, upper-cased.  Further words belong
// to the name.
std::string InputFileName(std::string_view command_tail) {
  const std::string_view word = CommandWord(command_tail);
  if (word.size() > kMaxStringLength) {
    RaiseFailure(dos_error::kStringTooLong, FA::kCommandTail);
  }
  return UpperCase(word);
}

bool EndsInSeparator(std::string_view directory) {
  // "/" separates as well as "\" on this host: PELGAR=/srv/bbs/ must not
  // become /srv/bbs/\DISPLAY.
  return directory.back() == '\\' || directory.back() == '/';
}

// The wrapping WRAP asks for.  A value that is not a width ends the run
// before the newsletter is touched.
LineWrap BodyLineWrap(const BoardSettings& settings, Console& console,
                      TextChannels& channels) {
  if (!settings.WrapWidth) return LineWrap(Wrapping::kNone, 0);
  const std::string& value = *settings.WrapWidth;
  if (const std::optional<int> width = WrapWidthFromSetting(value)) {
    return LineWrap(Wrapping::kToWidth, *width);
  }
  // Quoted, so that blanks in the value show; cut, so that the message
  // stays on its row of the screen.
  constexpr std::size_t kShownValue = 12;
  std::string shown = value.substr(0, kShownValue);
  if (value.size() > kShownValue) shown += "...";
  const std::string range = " is not a width from " +
                            std::to_string(kNarrowestWrap) + " to " +
                            std::to_string(kWidestWrap);
  ReportInvalidSetting(
      console, channels,
      "WRAP=\"" + shown + "\"" + range + " in " + std::string(kConfigFileName),
      SettingPlace(settings.WrapLine) + ": " + QuotedSetting("WRAP", value) +
          range);
}

// The text's lines, each with the body colour code (several when wrapped),
// counted on the screen.  Reports name the text as the sysop typed it.
void WriteBody(const std::string& shown_name, const BoardSettings& settings,
               LineWrap& wrap, Console& console, TextChannels& channels) {
  TextDecoder text(settings.Charset, shown_name, Diagnose);
  // Without CHARSET a text in UTF-8 goes out as "Caf├⌐": the sysop is told,
  // the bytes still pass as they are.  A text with the byte-order mark is
  // read as UTF-8 anyway.
  Utf8Guess guess;
  bool guessing = settings.CharsetLine == 0;
  // 64 bits: a long text must count on, not wrap at 32767.
  std::int64_t line_count = 0;
  while (!channels.AtEnd(FA::kBodyAtEnd, kIn)) {
    const std::string_view read =
        channels.ReadLine(FA::kBodyReadLine, kIn, text.ReadLimit());
    if (guessing) {
      if (line_count == 0 && read.starts_with(kByteOrderMark)) guessing = false;
      guess.Look(read);
    }
    std::string_view line;
    try {
      line = text.Decode(read, FA::kBodyReadLine);
    } catch (RuntimeFailure& too_long) {
      too_long.HostPath = channels.ShownHostPathOf(kIn);
      throw;
    }
    wrap.Start(line);
    while (const std::optional<std::string_view> piece = wrap.Next()) {
      channels.WriteItem(FA::kBodyColourCode, kOut, "@X0B");
      channels.WriteItem(FA::kBodyText, kOut, *piece);
      channels.EndLine(FA::kBodyLineEnd, kOut);
    }
    ++line_count;
    ProgressCounter(console, line_count);
  }
  text.Finish();
  if (guessing && guess.LooksLikeUtf8()) {
    Diagnose(shown_name +
             " looks like UTF-8; set CHARSET=UTF-8 in QUILLPOD.CFG, or "
             "CHARSET=CP437 to keep the bytes as they are");
  }
}

void RunSteps(std::string_view command_tail, Console& console,
              TextChannels& channels) {
  const std::string input_file_name = InputFileName(command_tail);
  TitleScreen(console);

  if (const Existence input =
          channels.ExistenceTest(FA::kInputExistenceTest, input_file_name);
      input.Absent()) {
    ReportMissingInputFile(console, input_file_name, input);
  }
  if (const Existence config =
          channels.ExistenceTest(FA::kConfigExistenceTest, kConfigFileName);
      config.Absent()) {
    ReportMissingConfigFile(console, config);
  }

  BoardSettings settings = ConfigReader(channels);
  if (!settings.CharsetFault.empty()) {
    ReportInvalidSetting(console, channels, settings.CharsetFault,
                         settings.CharsetFaultDiagnostic);
  }
  for (const auto& [key, value] :
       {std::pair<std::string_view, const std::string&>{
            "PELGAR", settings.BoardDirectory},
        {"BBSID", settings.BoardId},
        {"SYSOP", settings.SysopName}}) {
    if (value.empty()) {
      ReportMissingKey(console, channels, key, MeantKey(settings, key));
    }
  }
  LineWrap wrap = BodyLineWrap(settings, console, channels);
  if (!EndsInSeparator(settings.BoardDirectory)) {
    if (settings.BoardDirectory.size() + 1 > kMaxStringLength) {
      RaiseFailure(dos_error::kStringTooLong, FA::kBoardDirectoryBackslash);
    }
    settings.BoardDirectory += '\\';
  }

  channels.Open(FA::kOpenInputText, kIn, input_file_name, OpenMode::kInput);

  static constexpr std::string_view kDisplayFile = "DISPLAY\\BBSNEWS.BBS";
  if (settings.BoardDirectory.size() + kDisplayFile.size() > kMaxStringLength) {
    RaiseFailure(dos_error::kStringTooLong, FA::kFormOutputPath);
  }
  const std::string output_path =
      settings.BoardDirectory + std::string(kDisplayFile);
  const auto output_path_length = static_cast<int>(output_path.size());
  // A path too long to centre starts at column 1 and wraps, rather than
  // ending the run before the trailer is written.
  const int writing_column = std::max(1, (72 - output_path_length) / 2);

  channels.Open(FA::kOpenNewsletter, kOut, output_path, OpenMode::kOutput);
  WriteNewsletterHeader(channels, settings);

  WriteBody(std::string(CommandWord(command_tail)), settings, wrap, console,
            channels);

  OutputLine(console, output_path, writing_column);
  WriteNewsletterTrailer(channels);
  channels.CloseAll(FA::kCloseAll);
  ClosingBox(console);
  EndProgram(kExitFinished);
}

}  // namespace

std::string CommandTail(int argc, const char* const* argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  return Utf8ToCp437(tail);
}

std::string_view CommandWord(std::string_view command_tail) {
  const std::size_t first = command_tail.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return command_tail.substr(first);
}

int RunSequence(std::string_view command_tail, const DriveMap& drives,
                Console& console) {
  int exit_code = kExitFailed;
  try {
    TextChannels channels(drives);
    // Every failure from here on ends in the one handler; only the two
    // ways a run is meant to end pass by it.
    try {
      RunSteps(command_tail, console, channels);
    } catch (const ProgramEnd&) {
      throw;
    } catch (const BreakRequest&) {
      throw;
    } catch (const RuntimeFailure& failure) {
      FatalErrorHandler(console, channels, failure);
    } catch (const std::bad_alloc&) {
      FatalErrorHandler(console, channels,
                        {dos_error::kOutOfMemory, FA::kOutOfMemory});
    } catch (...) {
      // A fault of the program or its library: still logged, never a
      // silent std::terminate.
      FatalErrorHandler(console, channels,
                        {dos_error::kInternalError, FA::kUnexpectedFailure});
    }
  } catch (const ProgramEnd& end) {
    exit_code = end.exit_code;
  } catch (const BreakRequest&) {
    exit_code = kExitBroken;
  } catch (...) {
    exit_code = kExitFailed;  // a failure in the handler itself
  }
  console.Finish();
  return exit_code;
}

}  // namespace quillpod
