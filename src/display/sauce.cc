#include "display/sauce.h"

#include <algorithm>

namespace quillpod {
namespace {

std::string Field(std::string_view record, std::size_t offset,
                  std::size_t size) {
  std::string_view field = record.substr(offset, size);
  while (!field.empty() && (field.back() == ' ' || field.back() == '\0')) {
    field.remove_suffix(1);
  }
  return std::string(field);
}

std::uint32_t Little(std::string_view record, std::size_t offset,
                     std::size_t size) {
  std::uint32_t value = 0;
  for (std::size_t i = size; i-- > 0;) {
    value = value << 8 | static_cast<unsigned char>(record[offset + i]);
  }
  return value;
}

bool IsDigits(std::string_view text) {
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

bool ValidDate(std::string_view date) {
  if (date.size() != 8 || !IsDigits(date)) return false;
  const int year = std::stoi(std::string(date.substr(0, 4)));
  const int month = std::stoi(std::string(date.substr(4, 2)));
  const int day = std::stoi(std::string(date.substr(6, 2)));
  constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12 || day < 1 || day > kDays[month - 1]) {
    return false;
  }
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return !(month == 2 && day == 29 && !leap);
}

constexpr char kDataTypeCharacter = 1;

// The data types a record may name: none, character, bitmap, vector,
// audio, binary text, XBin, archive, executable.
constexpr int kLastDataType = 8;

}  // namespace

std::optional<SauceRecord> FindSauce(std::string_view tail) {
  if (tail.size() < kSauceRecordSize) return std::nullopt;
  const std::string_view raw = tail.substr(tail.size() - kSauceRecordSize);
  if (!raw.starts_with("SAUCE")) return std::nullopt;
  SauceRecord record;
  record.version = std::string(raw.substr(5, 2));
  record.title = Field(raw, 7, 35);
  record.author = Field(raw, 42, 20);
  record.group = Field(raw, 62, 20);
  record.date = Field(raw, 82, 8);
  record.file_size = Little(raw, 90, 4);
  record.data_type = static_cast<unsigned char>(raw[94]);
  record.file_type = static_cast<unsigned char>(raw[95]);
  record.comment_lines = static_cast<unsigned char>(raw[104]);
  if (record.data_type == kDataTypeCharacter) {
    record.columns = static_cast<int>(Little(raw, 96, 2));
  }

  if (record.version != "00") {
    record.problems.push_back("SAUCE version is not 00");
  }
  if (!record.date.empty() && !ValidDate(record.date)) {
    record.problems.push_back("SAUCE date is not a date as CCYYMMDD");
  }
  if (record.data_type > kLastDataType) {
    record.problems.push_back("SAUCE data type " +
                              std::to_string(record.data_type) + " is unknown");
  }
  if (record.comment_lines > 0) {
    const std::size_t block =
        kSauceCommentId.size() +
        static_cast<std::size_t>(record.comment_lines) * kSauceCommentLineSize;
    const std::size_t before = tail.size() - kSauceRecordSize;
    if (before >= block &&
        tail.substr(before - block, kSauceCommentId.size()) ==
            kSauceCommentId) {
      const std::string_view lines =
          tail.substr(before - block + kSauceCommentId.size(),
                      block - kSauceCommentId.size());
      for (int i = 0; i < record.comment_lines; ++i) {
        record.comments.push_back(
            Field(lines, static_cast<std::size_t>(i) * kSauceCommentLineSize,
                  kSauceCommentLineSize));
      }
      record.size += block;
    } else {
      record.problems.push_back(
          "SAUCE names " + std::to_string(record.comment_lines) +
          " comment lines, but no COMNT block precedes it");
    }
  }
  return record;
}

void SauceTail::Add(std::string_view bytes) {
  total_ += bytes.size();
  if (bytes.size() >= kSauceMaxSize) {
    bytes_.assign(bytes.substr(bytes.size() - kSauceMaxSize));
    return;
  }
  bytes_.append(bytes);
  if (bytes_.size() > kSauceMaxSize) {
    bytes_.erase(0, bytes_.size() - kSauceMaxSize);
  }
}

std::string SauceSummary(const SauceRecord& record) {
  std::string summary = record.title;
  if (!record.author.empty()) {
    summary += (summary.empty() ? "by " : " by ") + record.author;
  }
  if (!record.group.empty()) {
    summary += (summary.empty() ? "of " : " of ") + record.group;
  }
  if (ValidDate(record.date)) {
    summary += (summary.empty() ? "" : ", ") + record.date.substr(0, 4) + "-" +
               record.date.substr(4, 2) + "-" + record.date.substr(6, 2);
  }
  return summary;
}

namespace {

// A text field: printable code page 437, cut to size and padded with pad.
void AppendField(std::string_view text, std::size_t size, char pad,
                 std::string& out) {
  text = text.substr(0, std::min(text.size(), size));
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    out += byte < 0x20 || byte == 0x7F ? '?' : c;
  }
  out.append(size - text.size(), pad);
}

void AppendLittle(std::uint64_t value, std::uint64_t largest, int size,
                  std::string& out) {
  value = std::min(value, largest);
  for (int i = 0; i < size; ++i) {
    out += static_cast<char>(value >> (8 * i) & 0xFF);
  }
}

constexpr char kFileTypeAnsi = 1;
constexpr unsigned char kIceFlag = 1;

}  // namespace

std::string SauceBytes(const NewSauce& sauce) {
  std::string out;
  const std::size_t comments =
      std::min(sauce.comments.size(), kSauceMaxCommentLines);
  if (comments > 0) {
    out += kSauceCommentId;
    for (std::size_t i = 0; i < comments; ++i) {
      AppendField(sauce.comments[i], kSauceCommentLineSize, ' ', out);
    }
  }
  out += "SAUCE00";
  AppendField(sauce.title, 35, ' ', out);
  AppendField(sauce.author, 20, ' ', out);
  AppendField(sauce.group, 20, ' ', out);
  AppendField(sauce.date, 8, ' ', out);
  AppendLittle(sauce.file_size, UINT32_MAX, 4, out);
  out += kDataTypeCharacter;
  out += kFileTypeAnsi;
  AppendLittle(static_cast<std::uint64_t>(sauce.columns), UINT16_MAX, 2,
               out);                              // TInfo1: the width
  AppendLittle(sauce.lines, UINT16_MAX, 2, out);  // TInfo2: the lines
  AppendLittle(0, 0, 4, out);                     // TInfo3, TInfo4
  out += static_cast<char>(comments);
  // Letter spacing and aspect ratio left at "no preference".
  out += static_cast<char>(
      sauce.blink == BlinkShown::kBrightBackground ? kIceFlag : 0);
  // TInfoS, the font, NUL-padded as the format's strings are.
  AppendField("IBM VGA", 22, '\0', out);
  return out;
}

}  // namespace quillpod
