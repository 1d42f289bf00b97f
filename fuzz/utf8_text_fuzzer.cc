// Any bytes as one line of a UTF-8 text.  The converted line holds the
// input's control bytes (below 32, and 127) exactly, in order, and no
// other: every converted character is printable code page 437.  It is
// never longer than 32750 bytes; error 15 is the one failure, only for a
// line of more than 16375 bytes (no character's form is more than twice
// its UTF-8 length).  Every "?" reported stands in the line, and a line of
// ASCII comes back unchanged.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "program/runtime_failure.h"
#include "text/utf8_text.h"

namespace {

bool IsControl(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7F;
}

std::string Controls(std::string_view text) {
  std::string controls;
  std::copy_if(text.begin(), text.end(), std::back_inserter(controls),
               IsControl);
  return controls;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  quillpod::ConversionReport report("T", [](std::string_view) {});
  quillpod::Utf8Lines lines(report);
  try {
    const std::string_view out =
        lines.Convert(line, {1, 1}, quillpod::FailureAddress::kBodyReadLine);
    QUILLPOD_FUZZ_CHECK(out.size() <= quillpod::kMaxStringLength);
    QUILLPOD_FUZZ_CHECK(Controls(out) == Controls(line));
    const auto questions = [](std::string_view t) {
      return std::count(t.begin(), t.end(), '?');
    };
    QUILLPOD_FUZZ_CHECK(questions(out) >= questions(line) + report.Problems());
    if (std::all_of(line.begin(), line.end(), [](char c) {
          return static_cast<unsigned char>(c) < 0x80;
        })) {
      QUILLPOD_FUZZ_CHECK(out == line);
    }
  } catch (const quillpod::RuntimeFailure& failure) {
    QUILLPOD_FUZZ_CHECK(failure.ErrorNumber ==
                        quillpod::dos_error::kStringTooLong);
    QUILLPOD_FUZZ_CHECK(failure.Address ==
                        quillpod::FailureAddress::kBodyReadLine);
    QUILLPOD_FUZZ_CHECK(line.size() > quillpod::kMaxStringLength / 2);
  }
  return 0;
}
