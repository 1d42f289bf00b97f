// Any bytes as a text file, read line by line as the run reads NEWS.TXT.
// The lines and the line ends the reader consumed between them must give
// back the bytes up to the first byte 26, no line may be longer than 32750
// bytes, and the one failure allowed is error 15, for a line that is.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "dos/text_channel.h"
#include "fuzz_support.h"
#include "program/runtime_failure.h"

namespace {

using quillpod::FailureAddress;
using quillpod::kMaxStringLength;
constexpr FailureAddress kAt = FailureAddress::kBodyReadLine;

// Just past the line end at `pos` (CR LF, CR or LF); `pos` itself when
// none stands there.
std::size_t SkipLineEnd(std::string_view text, std::size_t pos) {
  if (pos < text.size() && text[pos] == '\r') {
    ++pos;
    if (pos < text.size() && text[pos] == '\n') ++pos;
  } else if (pos < text.size() && text[pos] == '\n') {
    ++pos;
  }
  return pos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  quillpod::fuzz::EnterScratchDirectory();
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  quillpod::fuzz::WriteScratchFile("TEXT", file);
  // Nothing after the first byte 26 is ever read.
  const std::string_view text = file.substr(0, file.find('\x1A'));

  quillpod::TextChannels channels{quillpod::DriveMap{}};
  std::size_t pos = 0;  // how far the lines account for the text
  try {
    channels.Open(kAt, 1, "TEXT", quillpod::OpenMode::kInput);
    while (!channels.AtEnd(kAt, 1)) {
      QUILLPOD_FUZZ_CHECK(pos < text.size());
      const std::string_view line = channels.ReadLine(kAt, 1);
      QUILLPOD_FUZZ_CHECK(line.size() <= kMaxStringLength);
      QUILLPOD_FUZZ_CHECK(text.substr(pos, line.size()) == line);
      QUILLPOD_FUZZ_CHECK(line.find_first_of("\r\n") == std::string_view::npos);
      pos += line.size();
      const std::size_t next = SkipLineEnd(text, pos);
      // Only the end of the text ends a line without a line end.
      QUILLPOD_FUZZ_CHECK(next > pos || pos == text.size());
      pos = next;
    }
    QUILLPOD_FUZZ_CHECK(pos == text.size());
    channels.Close(kAt, 1);
  } catch (const quillpod::RuntimeFailure& failure) {
    QUILLPOD_FUZZ_CHECK(failure.ErrorNumber ==
                        quillpod::dos_error::kStringTooLong);
    QUILLPOD_FUZZ_CHECK(failure.Address == kAt);
    // The line the reader was on runs on past the limit.
    const std::size_t stop =
        std::min(text.find_first_of("\r\n", pos), text.size());
    QUILLPOD_FUZZ_CHECK(stop - pos > kMaxStringLength);
  }
  return 0;
}
