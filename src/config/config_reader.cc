#include "config/config_reader.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "config/setting_keys.h"
#include "host/diagnostics.h"
#include "program/runtime_failure.h"
#include "text/cp437.h"
#include "text/printable.h"
#include "text/upper_case.h"

namespace quillpod {
namespace {

using FA = FailureAddress;

constexpr std::size_t kMaxBoardOrSysopNameLength = 30;
// The longest CHARSET value a message quotes: the message stands on one
// screen row of 80.
constexpr std::size_t kMaxQuotedValue = 20;

// A value as QUILLPOD.CFG holds it, and where, for the conversion's report.
struct RawValue {
  std::string text;
  TextPlace place;
};

std::string CharsetFault(std::string_view value) {
  // The message goes to the error log too: no control byte in it.
  std::string shown = ControlsAsQuestionMarks(value.substr(0, kMaxQuotedValue));
  if (value.size() > kMaxQuotedValue) shown += "...";
  return "CHARSET=" + shown + " is not known in " +
         std::string(kConfigFileName) + " (CP437 or UTF-8)";
}

// The longest value or key a stderr line quotes.
constexpr std::size_t kMaxDiagnosticValue = 40;

std::string CutForDiagnostic(std::string_view text) {
  std::string shown(text.substr(0, kMaxDiagnosticValue));
  if (text.size() > kMaxDiagnosticValue) shown += "...";
  return shown;
}

// An unknown key as stderr shows it: quoted when a blank at either end
// (or no key at all) would not show.
std::string ShownKey(std::string_view key) {
  std::string shown = CutForDiagnostic(key);
  if (key.empty() || key.front() == ' ' || key.back() == ' ') {
    shown = '"' + shown + '"';
  }
  return shown;
}

void DiagnoseUnknownKey(std::string_view key, std::int64_t line,
                        std::optional<std::string_view> meant) {
  std::string message = SettingPlace(line) + ": unknown key " + ShownKey(key);
  if (meant) message += " (did you mean " + std::string(*meant) + "?)";
  Diagnose(message);
}

void NoteUnknownKey(BoardSettings& settings, std::string_view key,
                    std::int64_t line) {
  const std::optional<std::string_view> meant = CloseKey(key);
  DiagnoseUnknownKey(key, line, meant);
  if (!meant) return;
  for (const UnknownKey& known : settings.CloseUnknownKeys) {
    if (known.meant == *meant) return;
  }
  settings.CloseUnknownKeys.push_back({std::string(key), *meant, line});
}

std::string Name(const RawValue& value, TextCharset charset, Utf8Lines& utf8) {
  std::string_view text = value.text;
  if (charset == TextCharset::kUtf8) {
    text = utf8.Convert(text, value.place, FA::kConfigReadLine);
  }
  return std::string(text.substr(0, kMaxBoardOrSysopNameLength));
}

}  // namespace

BoardSettings ConfigReader(TextChannels& channels) {
  BoardSettings settings;
  RawValue board_directory, board_id, sysop_name;
  channels.Open(FA::kOpenConfig, 1, kConfigFileName, OpenMode::kInput);
  std::int64_t line_number = 0;
  while (!channels.AtEnd(FA::kConfigAtEnd, 1)) {
    std::string_view line = channels.ReadLine(FA::kConfigReadLine, 1);
    ++line_number;
    if (line_number == 1 && line.starts_with(kByteOrderMark)) {
      line.remove_prefix(kByteOrderMark.size());
    }
    if (line.empty() || line.front() == ';') continue;
    const std::size_t equals = line.find('=');
    // Taking the characters before a "=" that is not there asks for a
    // negative count.
    if (equals == std::string_view::npos) {
      RaiseFailure(dos_error::kIllegalFunctionCall, FA::kConfigKey,
                   SettingPlace(line_number));
    }
    const std::string key = UpperCase(line.substr(0, equals));
    const std::string_view value = line.substr(equals + 1);
    // The key is ASCII when it is one of ours: a byte is a character.
    const RawValue raw{std::string(value),
                       {line_number, static_cast<std::int64_t>(equals) + 2}};
    if (key == "PELGAR") {
      board_directory = raw;
    } else if (key == "BBSID") {
      board_id = raw;
    } else if (key == "SYSOP") {
      sysop_name = raw;
    } else if (key == "CHARSET") {
      const std::string name = UpperCase(value);
      settings.CharsetLine = line_number;
      settings.CharsetFault.clear();
      settings.CharsetFaultDiagnostic.clear();
      if (name == "CP437") {
        settings.Charset = TextCharset::kCp437;
      } else if (name == "UTF-8" || name == "UTF8") {
        settings.Charset = TextCharset::kUtf8;
      } else {
        settings.Charset = TextCharset::kCp437;
        settings.CharsetFault = CharsetFault(value);
        settings.CharsetFaultDiagnostic = SettingPlace(line_number) + ": " +
                                          QuotedSetting("CHARSET", value) +
                                          " is not known (CP437 or UTF-8)";
      }
    } else if (key == "WRAP") {
      settings.WrapWidth = std::string(value);
      settings.WrapLine = line_number;
    } else {
      NoteUnknownKey(settings, key, line_number);
    }
  }
  channels.Close(FA::kCloseConfig, 1);

  // The values follow CHARSET wherever it stands in the file.
  if (settings.Charset == TextCharset::kUtf8) {
    settings.BoardDirectory = Utf8ToCp437(board_directory.text);
  } else {
    settings.BoardDirectory = board_directory.text;
  }
  ConversionReport report{std::string(kConfigFileName), Diagnose};
  Utf8Lines utf8(report);
  settings.BoardId = Name(board_id, settings.Charset, utf8);
  settings.SysopName = Name(sysop_name, settings.Charset, utf8);
  report.Finish();
  return settings;
}

std::string SettingPlace(std::int64_t line) {
  return std::string(kConfigFileName) + ":" + std::to_string(line);
}

std::string QuotedSetting(std::string_view key, std::string_view value) {
  return std::string(key) + "=\"" + CutForDiagnostic(value) + "\"";
}

std::string MeantKey(const BoardSettings& settings, std::string_view key) {
  for (const UnknownKey& unknown : settings.CloseUnknownKeys) {
    if (unknown.meant == key) {
      return "line " + std::to_string(unknown.line) + " sets " +
             ShownKey(unknown.key) + ", an unknown key";
    }
  }
  return {};
}

}  // namespace quillpod
