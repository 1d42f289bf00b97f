// Texts written in UTF-8, as code page 437.
//
// The sysop's Linux editor writes UTF-8; the newsletter is code page 437.
// Utf8Lines converts one line at a time with the one decoder (utf8.h), so
// that a sequence cut by the line end is one bad character, never a part
// of the next line, and each maximal invalid piece is one "?".  Every byte
// below 128 passes unchanged (a tab stays a tab); a letter followed by
// combining accents becomes the precomposed letter; other characters get their
// form from Cp437Form. What has no form (😀, Chinese, bytes that are not UTF-8)
// is written as
// "?" and reported.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "program/failure_address.h"
#include "text/wide_steps.h"

namespace quillpod {

enum class TextCharset { kCp437, kUtf8 };

// The UTF-8 byte-order mark some editors put in front of a file.
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Where the lines of a report go: the program hands each to stderr in its
// own name; a test keeps them.
using ReportLine = std::function<void(std::string_view line)>;

// The warnings of one file's conversion, one line each to the caller's
// sink: the first ten as
// "NEWS.TXT:12:5: U+1F600 has no code page 437 form, written as ?" (line,
// then the column counted in characters of that line, both from 1), the
// rest only counted.
class ConversionReport {
 public:
  static constexpr int kShown = 10;

  ConversionReport(std::string file_name, ReportLine report_line);

  void NoForm(std::int64_t line, std::int64_t column, char32_t code_point);
  void InvalidByte(std::int64_t line, std::int64_t column, unsigned char byte);
  // The count line of those not shown, if any; once, at the end.
  void Finish();
  // How many characters were written as "?" so far.
  std::int64_t Problems() const { return count_; }
  // The file as the sysop named it.
  const std::string& FileName() const { return file_name_; }

 private:
  void Count(std::string_view place_and_message);

  std::string file_name_;
  ReportLine report_line_;
  std::int64_t count_ = 0;
};

// Where a piece of UTF-8 stands in its file, for the report.
struct TextPlace {
  std::int64_t line = 1;
  std::int64_t first_column = 1;  // of the piece's first character
};

class Utf8Lines {
 public:
  explicit Utf8Lines(ConversionReport& report,
                     ByteSteps steps = ByteSteps::kWidest);

  // The line (without its line end) as code page 437, valid until the next
  // call.  Longer than 32750 bytes once converted: error 15 at `at`.
  std::string_view Convert(std::string_view utf8, TextPlace place,
                           FailureAddress at);

 private:
  void Character(char32_t code_point);
  // One "?" for an invalid piece (utf8.h), reported by its first byte.
  void Invalid(unsigned char first_byte);
  void Flush();

  ConversionReport& report_;
  ByteSteps steps_;   // kWidest only where the machine has the wide steps
  std::string fast_;  // the fast path's output; only grows
  std::string out_;
  std::int64_t line_ = 0;
  std::int64_t column_ = 0;  // of the character being decoded
  char32_t pending_ = 0;     // the letter accents may still follow
  std::int64_t pending_column_ = 0;
  bool has_pending_ = false;
};

// The body of the text, line by line, as code page 437.  With kCp437 the
// lines pass unchanged, unless the text starts with the byte-order mark:
// then it is UTF-8 whatever the setting.  The mark itself is dropped.
class TextDecoder {
 public:
  // The longest UTF-8 form of a line of 32750 characters.
  static constexpr std::size_t kMaxUtf8LineBytes = 4 * 32750;

  TextDecoder(TextCharset charset, std::string file_name,
              ReportLine report_line);

  // How many bytes the next line may hold as read.
  std::size_t ReadLimit() const;
  // The next line, as read (without its line end), in code page 437.
  // Over 32750 bytes (after conversion) is error 15 at `at`.
  std::string_view Decode(std::string_view line, FailureAddress at);
  // The report's count line; once, after the last line.
  void Finish();

 private:
  TextCharset charset_;
  ConversionReport report_;
  Utf8Lines utf8_;
  std::int64_t line_number_ = 0;
};

}  // namespace quillpod
