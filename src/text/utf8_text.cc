#include "text/utf8_text.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "program/runtime_failure.h"
#include "text/cp437_fallbacks.h"
#include "text/upper_case.h"
#include "text/utf8.h"

namespace quillpod {
namespace {

// How many bytes from `from` on are below 128 (most of a sysop's text):
// counted eight at a time while a whole word of eight is ASCII, then byte
// by byte up to the first byte of 128 or more.
std::size_t AsciiRun(std::string_view text, std::size_t from) {
  std::size_t i = from;
  while (i + 8 <= text.size()) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, 8);
    if (word & 0x8080808080808080u) break;
    i += 8;
  }
  while (i < text.size() && static_cast<unsigned char>(text[i]) < 0x80) ++i;
  return i - from;
}

bool IsCombiningAccent(char32_t code_point) {
  return code_point >= 0x0300 && code_point <= 0x036F;
}

// A line of code page 437 longer than a BASIC string holds: error 15, named
// as the channels name the file.
void CheckLineLength(std::string_view line, FailureAddress at,
                     const std::string& file_name) {
  if (line.size() > kMaxStringLength) {
    RaiseFailure(dos_error::kStringTooLong, at, UpperCase(file_name));
  }
}

std::string Place(const std::string& file, std::int64_t line,
                  std::int64_t column) {
  return file + ":" + std::to_string(line) + ":" + std::to_string(column) +
         ": ";
}

}  // namespace

ConversionReport::ConversionReport(std::string file_name,
                                   ReportLine report_line)
    : file_name_(std::move(file_name)), report_line_(std::move(report_line)) {}

void ConversionReport::Count(std::string_view message) {
  if (count_ < kShown) report_line_(message);
  ++count_;
}

void ConversionReport::NoForm(std::int64_t line, std::int64_t column,
                              char32_t code_point) {
  if (count_ >= kShown) return Count({});
  char number[16];
  std::snprintf(number, sizeof number, "U+%04X",
                static_cast<unsigned>(code_point));
  Count(Place(file_name_, line, column) + number +
        " has no code page 437 form, written as ?");
}

void ConversionReport::InvalidByte(std::int64_t line, std::int64_t column,
                                   unsigned char byte) {
  if (count_ >= kShown) return Count({});
  char number[8];
  std::snprintf(number, sizeof number, "0x%02X", byte);
  Count(Place(file_name_, line, column) + "invalid UTF-8 (byte " + number +
        "), written as ?");
}

void ConversionReport::Finish() {
  const std::int64_t rest = count_ - kShown;
  if (rest > 0) {
    report_line_(file_name_ + ": " + std::to_string(rest) +
                 (rest == 1 ? " more character" : " more characters") +
                 " written as ?");
  }
}

Utf8Lines::Utf8Lines(ConversionReport& report) : report_(report) {}

std::string_view Utf8Lines::Convert(std::string_view utf8, TextPlace place,
                                    FailureAddress at) {
  // A line of nothing but ASCII is its own code page 437 form.
  if (AsciiRun(utf8, 0) == utf8.size()) {
    CheckLineLength(utf8, at, report_.FileName());
    return utf8;
  }
  out_.clear();
  line_ = place.Line;
  column_ = place.FirstColumn;
  has_pending_ = false;
  std::size_t i = 0;
  while (i < utf8.size()) {
    const auto byte = static_cast<unsigned char>(utf8[i]);
    if (byte < 0x80) {
      const std::size_t run = AsciiRun(utf8, i);
      Flush();
      out_.append(utf8.data() + i, run - 1);
      column_ += static_cast<std::int64_t>(run - 1);
      // The run's last letter may still take an accent.
      Character(static_cast<unsigned char>(utf8[i + run - 1]));
      i += run;
      continue;
    }
    const Utf8Character character = Utf8Step(utf8, i);
    i += character.Length;
    if (character.Valid) {
      Character(character.CodePoint);
    } else {
      Invalid(byte);
    }
  }
  Flush();
  CheckLineLength(out_, at, report_.FileName());
  return out_;
}

void Utf8Lines::Character(char32_t code_point) {
  if (IsCombiningAccent(code_point)) {
    // An accent that cannot join the letter before it is dropped: the
    // letter stands without it, as accented letters without a form do.
    if (has_pending_) {
      const char32_t composed = ComposedLetter(pending_, code_point);
      if (composed != 0) pending_ = composed;
    }
  } else {
    Flush();
    pending_ = code_point;
    pending_column_ = column_;
    has_pending_ = true;
  }
  ++column_;
}

void Utf8Lines::Invalid(unsigned char first_byte) {
  Flush();
  out_ += '?';
  report_.InvalidByte(line_, column_, first_byte);
  ++column_;
}

void Utf8Lines::Flush() {
  if (!has_pending_) return;
  has_pending_ = false;
  if (pending_ < 0x80) {
    out_ += static_cast<char>(pending_);
    return;
  }
  if (const auto form = Cp437Form(pending_)) {
    out_ += *form;
    return;
  }
  out_ += '?';
  report_.NoForm(line_, pending_column_, pending_);
}

TextDecoder::TextDecoder(TextCharset charset, std::string file_name,
                         ReportLine report_line)
    : charset_(charset),
      report_(std::move(file_name), std::move(report_line)),
      utf8_(report_) {}

std::size_t TextDecoder::ReadLimit() const {
  // The first line is read at UTF-8's length too: it may start with the
  // byte-order mark.
  return charset_ == TextCharset::kUtf8 || line_number_ == 0 ? kMaxUtf8LineBytes
                                                             : kMaxStringLength;
}

std::string_view TextDecoder::Decode(std::string_view line, FailureAddress at) {
  ++line_number_;
  if (line_number_ == 1 && line.starts_with(kByteOrderMark)) {
    charset_ = TextCharset::kUtf8;
    line.remove_prefix(kByteOrderMark.size());
  }
  if (charset_ == TextCharset::kCp437) {
    CheckLineLength(line, at, report_.FileName());
    return line;
  }
  return utf8_.Convert(line, {line_number_, 1}, at);
}

void TextDecoder::Finish() { report_.Finish(); }

}  // namespace quillpod
