#include "text/utf8_text.h"

#include <bit>
#include <cstdio>
#include <cstring>
#include <utility>

#include "program/runtime_failure.h"
#include "text/cp437_fallbacks.h"
#include "text/upper_case.h"
#include "text/utf8.h"
#include "text/wide_utf8_forms.h"

namespace quillpod {
namespace {

// The bytes of a packed form stored at `out`, all four of them: those
// after the form are overwritten by what follows.
void StoreForm(char* out, std::uint32_t packed) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(out, &packed, 4);
  } else {
    for (int k = 0; k < 4; ++k) out[k] = static_cast<char>(packed >> (8 * k));
  }
}

std::size_t FormLength(std::uint32_t packed) { return packed >> 24; }

// The next four bytes of the line at `in` (`left` to its end) in one word,
// the first in the low byte; 0 for those past the end, which no sequence
// takes as a continuation byte.
std::uint32_t NextFour(const unsigned char* in, std::size_t left) {
  if (left >= 4) {
    return in[0] | in[1] << 8 | in[2] << 16 | std::uint32_t{in[3]} << 24;
  }
  std::uint32_t bytes = 0;
  for (std::size_t k = 0; k < left; ++k) {
    bytes |= std::uint32_t{in[k]} << (8 * k);
  }
  return bytes;
}

// The packed form of the two- or three-byte sequence that starts `bytes`
// (NextFour's word), and its length; 0 for anything else (a four-byte
// sequence, one cut short, overlong or invalid, a character without a
// packed form), which the careful path takes.  C0 and C1 (overlong) fall
// on the page of ASCII, which packs nothing; surrogates pack nothing.
struct Sequence {
  std::uint32_t packed = 0;
  std::size_t length = 0;
};

inline Sequence ShortSequence(std::uint32_t bytes) {
  const ShortUtf8 sequence = ShortUtf8Sequence(bytes);
  if (sequence.length == 0) return {};
  return {PackedCp437Form(sequence.code_point), sequence.length};
}

// What the fast path converted: the bytes read from the line's start and
// the bytes written.
using FastPart = FormsTaken;

// The ASCII bytes at `in` (`left` bytes to the line end, at least one)
// copied to `out`: a whole word of eight when the line holds one, of which
// the count takes only the bytes before the first that is not ASCII.
std::size_t CopyAscii(const unsigned char* in, std::size_t left, char* out) {
  if (left >= 8) {
    std::uint64_t word;
    std::memcpy(&word, in, 8);
    std::memcpy(out, &word, 8);
    const std::uint64_t high = word & 0x8080808080808080u;
    return high == 0 ? 8 : BytesBeforeHigh(high);
  }
  std::size_t n = 0;
  for (; n < left && in[n] < 0x80; ++n) {
    out[n] = static_cast<char>(in[n]);
  }
  return n;
}

// The line's first `ascii` bytes, all ASCII, copied to `out` eight at a
// time (a call of memcpy costs more than these few words), writing up to
// seven bytes past them.
void CopyAsciiStart(const unsigned char* in, std::size_t size,
                    std::size_t ascii, char* out) {
  std::size_t k = 0;
  for (; k < ascii && k + 8 <= size; k += 8) std::memcpy(out + k, in + k, 8);
  for (; k < ascii; ++k) out[k] = static_cast<char>(in[k]);
}

// The fast path's part without its last character, which starts where
// the last byte that is not a continuation byte stands: that character may
// still take an accent, which only the careful path joins.
FastPart WithoutLast(const unsigned char* in, FastPart part) {
  if (part.read == 0) return part;
  std::size_t start = part.read - 1;
  while ((in[start] & 0xC0) == 0x80) --start;
  const std::size_t written =
      in[start] < 0x80
          ? 1
          : FormLength(
                ShortSequence(NextFour(in + start, part.read - start)).packed);
  return {start, part.written - written};
}

// The line's characters from byte `from` on (all before it are ASCII), as
// long as each is ASCII or has a packed form, written to `out`, which
// holds 2 * size + 8 bytes (no form is over twice its UTF-8 length; the
// copies write up to 8 bytes past the last).  Sixty-four bytes a step
// first with kWidest, while the forms are one byte each.  Short
// of the line's end it gives back the last character it took.
FastPart FastForms(std::string_view utf8, std::size_t from, ByteSteps steps,
                   char* out) {
  const auto* in = reinterpret_cast<const unsigned char*>(utf8.data());
  const std::size_t size = utf8.size();
  FastPart wide{from, from};
  CopyAsciiStart(in, size, from, out);
  if (steps == ByteSteps::kWidest) wide = TakeFormsWide(utf8, wide, out);
  std::size_t i = wide.read, o = wide.written;
  while (i < size) {
    if (const std::size_t ascii = CopyAscii(in + i, size - i, out + o)) {
      i += ascii, o += ascii;
      if (ascii == 8 || i == size) continue;
    }
    const Sequence sequence = ShortSequence(NextFour(in + i, size - i));
    if (sequence.packed == 0) return WithoutLast(in, {i, o});
    StoreForm(out + o, sequence.packed);
    i += sequence.length;
    o += FormLength(sequence.packed);
  }
  return {i, o};
}

// The characters in a piece of valid UTF-8: its bytes that are not
// continuation bytes.
std::int64_t Characters(std::string_view utf8) {
  std::int64_t count = 0;
  for (const char c : utf8) {
    count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }
  return count;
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

Utf8Lines::Utf8Lines(ConversionReport& report, ByteSteps steps)
    : report_(report),
      steps_(steps == ByteSteps::kWidest && MachineHasWideSteps()
                 ? ByteSteps::kWidest
                 : ByteSteps::kEightBytes) {}

std::string_view Utf8Lines::Convert(std::string_view utf8, TextPlace place,
                                    FailureAddress at) {
  // A line of nothing but ASCII is its own code page 437 form.
  const std::size_t ascii = AsciiRun(utf8, 0);
  if (ascii == utf8.size()) {
    CheckLineLength(utf8, at, report_.FileName());
    return utf8;
  }
  // Most lines hold only ASCII and characters with a short form: the fast
  // path converts them whole; the careful path takes over where it stops.
  const std::size_t room = 2 * utf8.size() + 8;
  if (fast_.size() < room) fast_.resize(room);
  const FastPart fast = FastForms(utf8, ascii, steps_, fast_.data());
  if (fast.read == utf8.size()) {
    const std::string_view line(fast_.data(), fast.written);
    CheckLineLength(line, at, report_.FileName());
    return line;
  }
  out_.assign(fast_.data(), fast.written);
  line_ = place.line;
  column_ = place.first_column + Characters(utf8.substr(0, fast.read));
  has_pending_ = false;
  std::size_t i = fast.read;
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
    i += character.length;
    if (character.valid) {
      Character(character.code_point);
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
