// Any bytes as QUILLPOD.CFG.  The reader must give the settings a plain
// model of the file's rules gives, or fail with error 5 (a line without
// "=") or 15 (a line over 32750 bytes, before or after conversion) exactly
// where the model does; with CHARSET=CP437 every value is bytes of the
// file, with UTF-8 the names are the converter's output; the two names are
// at most 30 long, and an unknown CHARSET leaves a fault that quotes no
// control byte; of the unknown keys at most one per known key is kept for
// the missing key's message.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "config/config_reader.h"
#include "dos/text_channel.h"
#include "fuzz_support.h"
#include "host/diagnostics.h"
#include "program/runtime_failure.h"
#include "text/cp437.h"
#include "text/upper_case.h"
#include "text/utf8_text.h"

namespace {

using quillpod::BoardSettings;
using quillpod::TextCharset;

struct Expected {
  BoardSettings settings;
  int error = 0;
};

// The rules as the README gives them: lines end in CR LF, CR or LF; byte
// 26 ends the file; empty lines and lines starting with ";" are comments;
// the key is upper-cased, nothing trimmed; the last occurrence wins; a
// byte-order mark in front of the first line is skipped; the values follow
// the last CHARSET wherever it stands.
Expected Model(std::string_view file) {
  Expected expected;
  std::string_view text = file.substr(0, file.find('\x1A'));
  std::string directory, board_id, sysop;
  bool first = true;
  bool known_charset = true;
  while (!text.empty()) {
    const std::size_t stop = std::min(text.find_first_of("\r\n"), text.size());
    const std::string_view line = text.substr(0, stop);
    std::size_t next = stop;
    if (next < text.size()) {
      const bool cr_lf = text.substr(next, 2) == "\r\n";
      next += cr_lf ? 2 : 1;
    }
    text.remove_prefix(next);
    if (line.size() > quillpod::kMaxStringLength) {
      expected.error = quillpod::dos_error::kStringTooLong;
      return expected;
    }
    std::string_view content = line;
    if (first && content.starts_with(quillpod::kByteOrderMark)) {
      content.remove_prefix(quillpod::kByteOrderMark.size());
    }
    first = false;
    if (content.empty() || content.front() == ';') continue;
    const std::size_t equals = content.find('=');
    if (equals == std::string_view::npos) {
      expected.error = quillpod::dos_error::kIllegalFunctionCall;
      return expected;
    }
    const std::string key = quillpod::UpperCase(content.substr(0, equals));
    const std::string_view value = content.substr(equals + 1);
    if (key == "PELGAR") directory = value;
    if (key == "BBSID") board_id = value;
    if (key == "SYSOP") sysop = value;
    if (key == "WRAP") expected.settings.WrapWidth = std::string(value);
    if (key == "CHARSET") {
      const std::string name = quillpod::UpperCase(value);
      known_charset = name == "CP437" || name == "UTF-8" || name == "UTF8";
      expected.settings.Charset = name == "UTF-8" || name == "UTF8"
                                      ? TextCharset::kUtf8
                                      : TextCharset::kCp437;
    }
  }
  expected.settings.CharsetFault = known_charset ? "" : "?";
  if (expected.settings.Charset == TextCharset::kCp437) {
    expected.settings.BoardDirectory = directory;
    expected.settings.BoardId = board_id.substr(0, 30);
    expected.settings.SysopName = sysop.substr(0, 30);
    return expected;
  }
  expected.settings.BoardDirectory = quillpod::Utf8ToCp437(directory);
  quillpod::ConversionReport report("QUILLPOD.CFG", [](std::string_view) {});
  quillpod::Utf8Lines utf8(report);
  try {
    const auto at = quillpod::FailureAddress::kConfigReadLine;
    expected.settings.BoardId =
        std::string(utf8.Convert(board_id, {}, at).substr(0, 30));
    expected.settings.SysopName =
        std::string(utf8.Convert(sysop, {}, at).substr(0, 30));
  } catch (const quillpod::RuntimeFailure& failure) {
    expected.error = failure.ErrorNumber;
  }
  return expected;
}

// The reader's stderr lines (unknown keys, conversion reports) are held
// for the end of a run; here they go after each input, to /dev/null, so
// that they do not pile up.
void DropDiagnostics() {
  const int saved = ::dup(STDERR_FILENO);
  const int null = ::open("/dev/null", O_WRONLY);
  if (saved < 0 || null < 0) return;
  ::dup2(null, STDERR_FILENO);
  quillpod::WriteDiagnostics();
  ::dup2(saved, STDERR_FILENO);
  ::close(saved);
  ::close(null);
}

bool InFile(std::string_view file, const std::string& value) {
  return file.find(value) != std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  quillpod::fuzz::EnterScratchDirectory();
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  quillpod::fuzz::WriteScratchFile("QUILLPOD.CFG", file);
  const Expected expected = Model(file);

  quillpod::TextChannels channels{quillpod::DriveMap{}};
  try {
    const BoardSettings settings = quillpod::ConfigReader(channels);
    QUILLPOD_FUZZ_CHECK(expected.error == 0);
    QUILLPOD_FUZZ_CHECK(settings.BoardDirectory ==
                        expected.settings.BoardDirectory);
    QUILLPOD_FUZZ_CHECK(settings.BoardId == expected.settings.BoardId);
    QUILLPOD_FUZZ_CHECK(settings.SysopName == expected.settings.SysopName);
    QUILLPOD_FUZZ_CHECK(settings.WrapWidth == expected.settings.WrapWidth);
    QUILLPOD_FUZZ_CHECK(settings.Charset == expected.settings.Charset);
    QUILLPOD_FUZZ_CHECK(settings.CharsetFault.empty() ==
                        expected.settings.CharsetFault.empty());
    QUILLPOD_FUZZ_CHECK(std::none_of(
        settings.CharsetFault.begin(), settings.CharsetFault.end(),
        [](char c) { return static_cast<unsigned char>(c) < 0x20; }));
    if (settings.Charset == TextCharset::kCp437) {
      QUILLPOD_FUZZ_CHECK(InFile(file, settings.BoardDirectory));
      QUILLPOD_FUZZ_CHECK(InFile(file, settings.BoardId));
      QUILLPOD_FUZZ_CHECK(InFile(file, settings.SysopName));
    }
    QUILLPOD_FUZZ_CHECK(settings.BoardId.size() <= 30);
    QUILLPOD_FUZZ_CHECK(settings.SysopName.size() <= 30);
    QUILLPOD_FUZZ_CHECK(settings.CloseUnknownKeys.size() <= 5);
  } catch (const quillpod::RuntimeFailure& failure) {
    QUILLPOD_FUZZ_CHECK(failure.ErrorNumber == expected.error);
    QUILLPOD_FUZZ_CHECK(failure.ErrorNumber == 5 || failure.ErrorNumber == 15);
  }
  DropDiagnostics();
  return 0;
}
