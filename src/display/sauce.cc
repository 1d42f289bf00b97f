/*
 * Reads the SAUCE record at the end of an art file and builds a new one for writing. One table of
 * field places serves both directions, so what SauceBytes lays down FindSauce finds again. Reading
 * works on the file's last bytes, which SauceTail gathers as chunks arrive in file order.
 * FindSauce rejects only a missing record: other oddities go into its list of problems, and the
 * record is still returned. SauceSummary turns a record into one line for people.
 */
#include "display/sauce.h"

#include <algorithm>

#include "text/printable.h"

namespace quillpod {
namespace {

// Where each field of the 128-byte record stands: the one layout that
// reading and writing both go by.  Numbers are little-endian.
struct SauceField {
  // Counted from the start of whatever view is passed along with it: the record, or the comment
  // lines in FindSauce.
  std::size_t offset;
  std::size_t size;
};

namespace sauce_field {
constexpr SauceField kId = {0, 5};  // "SAUCE"
constexpr SauceField kVersion = {5, 2};
constexpr SauceField kTitle = {7, 35};
constexpr SauceField kAuthor = {42, 20};
constexpr SauceField kGroup = {62, 20};
constexpr SauceField kDate = {82, 8};
constexpr SauceField kFileSize = {90, 4};
constexpr SauceField kDataType = {94, 1};
constexpr SauceField kFileType = {95, 1};
constexpr SauceField kTInfo1 = {96, 2};
constexpr SauceField kTInfo2 = {98, 2};
constexpr SauceField kTInfo3 = {100, 2};
constexpr SauceField kTInfo4 = {102, 2};
// One byte, so a record can name at most 255 comment lines.
constexpr SauceField kComments = {104, 1};
constexpr SauceField kTFlags = {105, 1};
constexpr SauceField kTInfoS = {106, 22};
}  // namespace sauce_field

// 106 + 22 = 128. This checks only where the last field ends, so a gap or overlap between earlier
// fields would still compile.
static_assert(sauce_field::kTInfoS.offset + sauce_field::kTInfoS.size ==
              kSauceRecordSize);

constexpr std::string_view kSauceId = "SAUCE";
// Two digit characters, not two zero bytes.
constexpr std::string_view kSauceVersion = "00";

// A text field, trailing blanks and NULs cut off.
std::string Field(std::string_view record, SauceField at) {
  std::string_view field = record.substr(at.offset, at.size);
  // Blanks and NULs may be mixed: "AB", NUL, blank gives "AB". A field of nothing else becomes
  // empty.
  while (!field.empty() && (field.back() == ' ' || field.back() == '\0')) {
    field.remove_suffix(1);
  }
  return std::string(field);
}

std::uint32_t Little(std::string_view record, SauceField at) {
  std::uint32_t value = 0;
  // Goes from the last byte, the highest, down to the first: 50 00 in hex gives 80. Fields may be
  // four bytes at most, or the high ones are shifted out.
  for (std::size_t i = at.size; i-- > 0;) {
    value = value << 8 | static_cast<unsigned char>(record[at.offset + i]);
  }
  return value;
}

// True for empty text too, so callers check the length themselves.
bool IsDigits(std::string_view text) {
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

bool ValidDate(std::string_view date) {
  // Must come first: with eight digits certain, neither substr nor stoi below can throw.
  if (date.size() != 8 || !IsDigits(date)) return false;
  const int year = std::stoi(std::string(date.substr(0, 4)));
  const int month = std::stoi(std::string(date.substr(4, 2)));
  const int day = std::stoi(std::string(date.substr(6, 2)));
  // February gets 29 here; the leap year test below then turns that day down in common years, so
  // 1900-02-29 fails and 2000-02-29 passes.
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

// The tail must reach to the very end of the file, since the record is looked for only in its last
// 128 bytes.
std::optional<SauceRecord> FindSauce(std::string_view tail) {
  if (tail.size() < kSauceRecordSize) return std::nullopt;
  const std::string_view raw = tail.substr(tail.size() - kSauceRecordSize);
  if (raw.substr(sauce_field::kId.offset, sauce_field::kId.size) != kSauceId) {
    return std::nullopt;
  }
  SauceRecord record;
  record.version = std::string(
      raw.substr(sauce_field::kVersion.offset, sauce_field::kVersion.size));
  record.title = Field(raw, sauce_field::kTitle);
  record.author = Field(raw, sauce_field::kAuthor);
  record.group = Field(raw, sauce_field::kGroup);
  record.date = Field(raw, sauce_field::kDate);
  record.file_size = Little(raw, sauce_field::kFileSize);
  record.data_type = static_cast<int>(Little(raw, sauce_field::kDataType));
  record.file_type = static_cast<int>(Little(raw, sauce_field::kFileType));
  record.comment_lines = static_cast<int>(Little(raw, sauce_field::kComments));
  // TInfo1 is taken as a width only for character data.
  if (record.data_type == kDataTypeCharacter) {
    record.columns = static_cast<int>(Little(raw, sauce_field::kTInfo1));
  }

  if (record.version != kSauceVersion) {
    record.problems.push_back("SAUCE version is not 00");
  }
  // A date left blank is no problem; only one filled in wrongly is.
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
    // The length test comes first because before - block is unsigned and would wrap in a short
    // tail.
    if (before >= block &&
        tail.substr(before - block, kSauceCommentId.size()) ==
            kSauceCommentId) {
      const std::string_view lines =
          tail.substr(before - block + kSauceCommentId.size(),
                      block - kSauceCommentId.size());
      for (int i = 0; i < record.comment_lines; ++i) {
        record.comments.push_back(
            Field(lines, {static_cast<std::size_t>(i) * kSauceCommentLineSize,
                          kSauceCommentLineSize}));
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
  // A chunk this long pushes out everything held, so only its own end is copied.
  if (bytes.size() >= kSauceMaxSize) {
    bytes_.assign(bytes.substr(bytes.size() - kSauceMaxSize));
    return;
  }
  bytes_.append(bytes);
  // Dropping from the front keeps the newest bytes, however the file was split into chunks.
  if (bytes_.size() > kSauceMaxSize) {
    bytes_.erase(0, bytes_.size() - kSauceMaxSize);
  }
}

// With all parts: "Title by Author of Group, 1996-05-01". Empty parts and a date that is not valid
// are left out, and the first part present gets no leading separator.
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
void AppendText(std::string_view text, std::size_t size, char pad,
                std::string& out) {
  // Cut first, so the padding count below cannot wrap. The total comes to size only if
  // ControlsAsQuestionMarks keeps the length.
  text = text.substr(0, std::min(text.size(), size));
  out += ControlsAsQuestionMarks(text);
  out.append(size - text.size(), pad);
}

// The record's text field at its place.
void PutText(std::string_view text, SauceField at, char pad,
             std::string& record) {
  std::string field;
  AppendText(text, at.size, pad, field);
  // The new text must be exactly at.size bytes, or every later field would shift.
  record.replace(at.offset, at.size, field);
}

// The record's number field at its place; more than largest is stored as
// largest.
void PutLittle(std::uint64_t value, std::uint64_t largest, SauceField at,
               std::string& record) {
  // Without this limit the high bytes would be dropped: 70000 in two bytes would read back as 4464
  // instead of 65535.
  value = std::min(value, largest);
  for (std::size_t i = 0; i < at.size; ++i) {
    record[at.offset + i] = static_cast<char>(value >> (8 * i) & 0xFF);
  }
}

constexpr char kFileTypeAnsi = 1;
constexpr unsigned char kIceFlag = 1;

}  // namespace

std::string SauceBytes(const NewSauce& sauce) {
  std::string out;
  // The same limited count governs the lines written and the count byte, which FindSauce uses to
  // work out where the block starts.
  const std::size_t comments =
      std::min(sauce.comments.size(), kSauceMaxCommentLines);
  if (comments > 0) {
    out += kSauceCommentId;
    for (std::size_t i = 0; i < comments; ++i) {
      AppendText(sauce.comments[i], kSauceCommentLineSize, ' ', out);
    }
  }
  std::string record(kSauceRecordSize, '\0');
  PutText(kSauceId, sauce_field::kId, ' ', record);
  PutText(kSauceVersion, sauce_field::kVersion, ' ', record);
  PutText(sauce.title, sauce_field::kTitle, ' ', record);
  PutText(sauce.author, sauce_field::kAuthor, ' ', record);
  PutText(sauce.group, sauce_field::kGroup, ' ', record);
  // An empty date becomes eight blanks, which read back as empty.
  PutText(sauce.date, sauce_field::kDate, ' ', record);
  PutLittle(sauce.file_size, UINT32_MAX, sauce_field::kFileSize, record);
  PutLittle(kDataTypeCharacter, UINT8_MAX, sauce_field::kDataType, record);
  PutLittle(kFileTypeAnsi, UINT8_MAX, sauce_field::kFileType, record);
  // TInfo1: the width; TInfo2: the lines.
  PutLittle(static_cast<std::uint64_t>(sauce.columns), UINT16_MAX,
            sauce_field::kTInfo1, record);
  PutLittle(sauce.lines, UINT16_MAX, sauce_field::kTInfo2, record);
  PutLittle(0, 0, sauce_field::kTInfo3, record);
  PutLittle(0, 0, sauce_field::kTInfo4, record);
  PutLittle(comments, UINT8_MAX, sauce_field::kComments, record);
  // Letter spacing and aspect ratio left at "no preference".
  PutLittle(sauce.blink == BlinkShown::kBrightBackground ? kIceFlag : 0,
            UINT8_MAX, sauce_field::kTFlags, record);
  // The font, NUL-padded as the format's strings are.
  PutText("IBM VGA", sauce_field::kTInfoS, '\0', record);
  // The record goes last, directly after its comments, as FindSauce expects.
  out += record;
  return out;
}

}  // namespace quillpod
