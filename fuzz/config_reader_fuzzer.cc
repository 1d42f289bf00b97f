// Any bytes as QUILLPOD.CFG.  The reader must give the settings a plain
// model of the file's rules gives, or fail with error 5 (a line without
// "=") or 15 (a line over 32750 bytes) exactly where the model does; every
// value is bytes of the file, and the two names are at most 30 long.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "config/config_reader.h"
#include "fuzz_support.h"
#include "io/text_channel.h"
#include "io/upper_case.h"
#include "program/runtime_failure.h"

namespace {

using quillpod::BoardSettings;

struct Expected {
  BoardSettings settings;
  int error = 0;
};

// The rules as the README gives them: lines end in CR LF, CR or LF; byte
// 26 ends the file; empty lines and lines starting with ";" are comments;
// the key is upper-cased, nothing trimmed; the last occurrence wins.
Expected Model(std::string_view file) {
  Expected expected;
  std::string_view text = file.substr(0, file.find('\x1A'));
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
    if (line.empty() || line.front() == ';') continue;
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
      expected.error = quillpod::dos_error::kIllegalFunctionCall;
      return expected;
    }
    const std::string key = quillpod::UpperCase(line.substr(0, equals));
    const std::string_view value = line.substr(equals + 1);
    if (key == "PELGAR") expected.settings.BoardDirectory = value;
    if (key == "BBSID") expected.settings.BoardId = value.substr(0, 30);
    if (key == "SYSOP") expected.settings.SysopName = value.substr(0, 30);
    if (key == "WRAP") expected.settings.WrapWidth = std::string(value);
  }
  return expected;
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
    QUILLPOD_FUZZ_CHECK(InFile(file, settings.BoardDirectory));
    QUILLPOD_FUZZ_CHECK(InFile(file, settings.BoardId));
    QUILLPOD_FUZZ_CHECK(InFile(file, settings.SysopName));
    QUILLPOD_FUZZ_CHECK(settings.BoardId.size() <= 30);
    QUILLPOD_FUZZ_CHECK(settings.SysopName.size() <= 30);
  } catch (const quillpod::RuntimeFailure& failure) {
    QUILLPOD_FUZZ_CHECK(failure.ErrorNumber == expected.error);
    QUILLPOD_FUZZ_CHECK(failure.ErrorNumber == 5 || failure.ErrorNumber == 15);
  }
  return 0;
}
