#include "config/config_reader.h"

#include <string_view>

#include "io/upper_case.h"
#include "program/runtime_failure.h"

namespace quillpod {
namespace {

constexpr std::size_t kMaxNameLength = 30;

}  // namespace

BoardSettings ConfigReader(TextChannels& channels) {
  BoardSettings settings;
  channels.Open(FailureAddress::kOpenConfig, 1, kConfigFileName,
                OpenMode::kInput);
  while (!channels.AtEnd(FailureAddress::kConfigAtEnd, 1)) {
    const std::string_view line =
        channels.ReadLine(FailureAddress::kConfigReadLine, 1);
    if (line.empty() || line.front() == ';') continue;
    const std::size_t equals = line.find('=');
    // Taking the characters before a "=" that is not there asks for a
    // negative count.
    if (equals == std::string_view::npos) {
      RaiseFailure(dos_error::kIllegalFunctionCall, FailureAddress::kConfigKey);
    }
    const std::string key = UpperCase(line.substr(0, equals));
    const std::string_view value = line.substr(equals + 1);
    if (key == "PELGAR") {
      settings.BoardDirectory = value;
    } else if (key == "BBSID") {
      settings.BoardId = value.substr(0, kMaxNameLength);
    } else if (key == "SYSOP") {
      settings.SysopName = value.substr(0, kMaxNameLength);
    } else if (key == "WRAP") {
      settings.WrapWidth = std::string(value);
    }
  }
  channels.Close(FailureAddress::kCloseConfig, 1);
  return settings;
}

}  // namespace quillpod
