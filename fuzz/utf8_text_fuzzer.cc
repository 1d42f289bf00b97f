// Any bytes as one line of a UTF-8 text.  The converted line holds the
// input's control bytes (below 32, and 127) exactly, in order, and no
// other: every converted character is printable code page 437.  It is
// never longer than 32750 bytes; error 15 is the one failure, only for a
// line of more than 16375 bytes (no character's form is more than twice
// its UTF-8 length).  Every "?" reported stands in the line, and a line of
// ASCII comes back unchanged.  The steps of sixty-four bytes give the
// eight-byte steps' line and report.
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

namespace {

// A line converted in the steps given, and its report.
struct Converted {
  std::string line;
  std::string report;
  std::int64_t problems = 0;
  int error = 0;  // the failure's number, or 0
};

Converted ConvertIn(std::string_view line, quillpod::ByteSteps steps) {
  Converted converted;
  quillpod::ConversionReport report("T", [&](std::string_view report_line) {
    converted.report += report_line;
    converted.report += '\n';
  });
  quillpod::Utf8Lines lines(report, steps);
  try {
    converted.line = std::string(
        lines.Convert(line, {1, 1}, quillpod::FailureAddress::kBodyReadLine));
  } catch (const quillpod::RuntimeFailure& failure) {
    QUILLPOD_FUZZ_CHECK(failure.Address ==
                        quillpod::FailureAddress::kBodyReadLine);
    converted.error = failure.ErrorNumber;
  }
  converted.problems = report.Problems();
  return converted;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  const Converted wide = ConvertIn(line, quillpod::ByteSteps::kWidest);
  const Converted eight = ConvertIn(line, quillpod::ByteSteps::kEightBytes);
  QUILLPOD_FUZZ_CHECK(wide.line == eight.line);
  QUILLPOD_FUZZ_CHECK(wide.report == eight.report);
  QUILLPOD_FUZZ_CHECK(wide.error == eight.error);
  if (wide.error != 0) {
    QUILLPOD_FUZZ_CHECK(wide.error == quillpod::dos_error::kStringTooLong);
    QUILLPOD_FUZZ_CHECK(line.size() > quillpod::kMaxStringLength / 2);
    return 0;
  }
  const std::string_view out = wide.line;
  QUILLPOD_FUZZ_CHECK(out.size() <= quillpod::kMaxStringLength);
  QUILLPOD_FUZZ_CHECK(Controls(out) == Controls(line));
  const auto questions = [](std::string_view t) {
    return std::count(t.begin(), t.end(), '?');
  };
  QUILLPOD_FUZZ_CHECK(questions(out) >= questions(line) + wide.problems);
  if (std::all_of(line.begin(), line.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x80;
      })) {
    QUILLPOD_FUZZ_CHECK(out == line);
  }
  return 0;
}
