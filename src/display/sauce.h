// The SAUCE record that art tools and board editors append to a display
// file after its ^Z: 128 bytes starting "SAUCE00", with title, author,
// group and date, optionally preceded by a comment block ("COMNT" and
// lines of 64 bytes).  Read from the file's last bytes only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "display/screen_model.h"

namespace quillpod {

inline constexpr std::size_t kSauceRecordSize = 128;
inline constexpr std::size_t kSauceCommentLineSize = 64;
inline constexpr std::size_t kSauceMaxCommentLines = 255;
inline constexpr std::string_view kSauceCommentId = "COMNT";
// The most a record and its comment block take at the end of a file.
inline constexpr std::size_t kSauceMaxSize =
    kSauceRecordSize + kSauceCommentId.size() +
    kSauceMaxCommentLines * kSauceCommentLineSize;

struct SauceRecord {
  // Code page 437 text, trailing blanks and NULs cut off.
  std::string version;
  std::string title;
  std::string author;
  std::string group;
  std::string date;  // "CCYYMMDD" when valid
  std::uint32_t file_size = 0;
  int data_type = 0;
  int file_type = 0;
  int comment_lines = 0;
  // TInfo1 of a character file (data type 1): its width in columns, 0
  // when the record gives none.
  int columns = 0;
  std::vector<std::string> comments;
  // The bytes the record and its comment block take at the end of the file.
  std::size_t size = kSauceRecordSize;
  // What is wrong with its fields, as messages for the checker.
  std::vector<std::string> problems;
};

// The record that tail (the file's last bytes, at most kSauceMaxSize of
// them) ends with, if it ends with one.
std::optional<SauceRecord> FindSauce(std::string_view tail);

// The last bytes of a stream of unknown length, at most kSauceMaxSize of
// them, in bounded memory.
class SauceTail {
 public:
  void Add(std::string_view bytes);
  std::string_view Bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

// "Title by Author of Group, CCYY-MM-DD" with the parts the record has.
std::string SauceSummary(const SauceRecord& record);

// The fields of a record written for ANSI art (data type 1, character;
// file type 1, ANSi; font "IBM VGA").
struct NewSauce {
  // Code page 437 text; longer fields are cut to 35, 20 and 20 bytes, and
  // control bytes become "?" so that no reader of the record gets them.
  std::string title;
  std::string author;
  std::string group;
  std::string date;  // "CCYYMMDD"
  // The bytes before the ^Z; more than the field holds is stored as its
  // largest value.
  std::uint64_t file_size = 0;
  std::uint64_t lines = 0;       // likewise, at most 65535
  int columns = kScreenColumns;  // the width, TInfo1
  // kBrightBackground sets the iCE flag: blink shows as bright backgrounds.
  BlinkShown blink = BlinkShown::kBlinking;
  // Lines of a comment block ("COMNT" before the record), at most 255;
  // each is cut to 64 bytes and padded with blanks.
  std::vector<std::string> comments;
};

// The comment block, if any, and the 128-byte record: what follows the ^Z.
std::string SauceBytes(const NewSauce& sauce);

}  // namespace quillpod
