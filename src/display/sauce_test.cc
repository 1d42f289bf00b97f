/*
 * Exercises reading, tail-keeping and writing of the record at the end of a display file. The
 * reading tests build their input with helpers of their own, Record and CommentBlock, so that
 * FindSauce is mostly judged apart from SauceBytes. The writing tests compare bytes at fixed
 * offsets first, and some then pass the output back through FindSauce to show that both sides
 * agree. SauceTail is fed many small pieces and then one oversized piece, and compared with the
 * end of a full copy. The tests share no state, so their order does not matter.
 */
#include "display/sauce.h"

#include <gtest/gtest.h>

#include <string>

namespace quillpod {
namespace {

// A record with the given fields, padded as art tools pad them.
std::string Record(std::string_view title, std::string_view author,
                   std::string_view group, std::string_view date,
                   std::uint32_t file_size = 0, int comments = 0,
                   std::string_view version = "00", int data_type = 1) {
  // The version must be two characters: the id and version fill bytes 0 to 6, and a different
  // length would shift every later field.
  std::string record = "SAUCE" + std::string(version);
  // Appends to record, so the order of the calls sets the offsets: title at 7, author at 42, group
  // at 62, date at 82. Longer text is cut, since one byte too many would move the rest.
  const auto field = [&](std::string_view text, std::size_t size) {
    std::string padded(text.substr(0, size));
    padded.resize(size, ' ');
    record += padded;
  };
  field(title, 35);
  field(author, 20);
  field(group, 20);
  field(date, 8);
  // Lowest byte first: a file size of 4 becomes the bytes 04 00 00 00 at offset 90.
  for (int i = 0; i < 4; ++i) {
    record += static_cast<char>(file_size >> (8 * i) & 0xFF);
  }
  record += static_cast<char>(data_type);
  record += '\1';                  // file type
  record += std::string(8, '\0');  // TInfo1-4
  // Offset 104 is a single byte, so 255 is the largest count it can carry.
  record += static_cast<char>(comments);
  record += '\0';  // flags
  // The fields above end at byte 106; the last 22 bytes, the font, stay NUL.
  record.resize(kSauceRecordSize, '\0');
  return record;
}

TEST(Sauce, FieldsOfAWellMadeRecord) {
  const std::string tail = "text\x1A" + Record("Winter News", "Jane Doe",
                                               "Night Owl", "20261222", 4);
  const std::optional<SauceRecord> record = FindSauce(tail);
  // An ASSERT rather than an EXPECT, because the lines below dereference the optional and must not
  // run when it is empty.
  ASSERT_TRUE(record);
  EXPECT_EQ(record->title, "Winter News");
  EXPECT_EQ(record->author, "Jane Doe");
  EXPECT_EQ(record->group, "Night Owl");
  EXPECT_EQ(record->date, "20261222");
  EXPECT_EQ(record->file_size, 4u);
  EXPECT_EQ(record->size, kSauceRecordSize);
  EXPECT_TRUE(record->problems.empty());
  EXPECT_EQ(SauceSummary(*record),
            "Winter News by Jane Doe of Night Owl, 2026-12-22");
}

TEST(Sauce, CommentBlockBeforeTheRecord) {
  std::string comments = std::string(kSauceCommentId) + "First comment";
  // Pads the first line to its full 64 bytes after the 5-byte id, so that "Second" starts at byte
  // 69, where the second line belongs.
  comments.resize(5 + 64, ' ');
  comments += "Second";
  comments.resize(5 + 128, ' ');
  const std::string tail = "x\x1A" + comments + Record("T", "", "", "", 0, 2);
  const std::optional<SauceRecord> record = FindSauce(tail);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->comments,
            (std::vector<std::string>{"First comment", "Second"}));
  // 128 + 5 + 128 = 261 bytes; the "x" and the ^Z before the block are not counted.
  EXPECT_EQ(record->size, kSauceRecordSize + 5 + 128);
  EXPECT_TRUE(record->problems.empty());
}

// A comment block of n lines, "line 0" on.
std::string CommentBlock(int n) {
  std::string block(kSauceCommentId);
  for (int i = 0; i < n; ++i) {
    std::string line = "line " + std::to_string(i);
    line.resize(kSauceCommentLineSize, ' ');
    block += line;
  }
  return block;
}

// The block may start right at the first byte of the tail: with 255 lines
// the tail is exactly the largest a record takes, and a file may be
// nothing but its block and record.
TEST(Sauce, CommentBlockFromTheFirstByteOfTheTail) {
  for (const int lines : {1, 2, 255}) {
    const std::string tail =
        CommentBlock(lines) + Record("T", "", "", "", 0, lines);
    // 5 + 255 * 64 + 128 = 16453 bytes, which confirms that this case really sits on the limit.
    if (lines == 255) {
      ASSERT_EQ(tail.size(), kSauceMaxSize);
    }
    const std::optional<SauceRecord> record = FindSauce(tail);
    ASSERT_TRUE(record) << lines;
    // A reader that wanted some byte before the block would miss it here and report a missing
    // COMNT block as a problem.
    EXPECT_TRUE(record->problems.empty()) << lines;
    EXPECT_EQ(record->size, tail.size()) << lines;
    ASSERT_EQ(record->comments.size(), static_cast<std::size_t>(lines));
    EXPECT_EQ(record->comments.front(), "line 0");
    EXPECT_EQ(record->comments.back(), "line " + std::to_string(lines - 1));
  }
}

TEST(Sauce, NoRecord) {
  EXPECT_FALSE(FindSauce(""));
  // One byte short of a record; the 500 bytes below are long enough but hold no id.
  EXPECT_FALSE(FindSauce(std::string(127, 'x')));
  EXPECT_FALSE(FindSauce(std::string(500, 'x')));
  // The id must begin exactly 128 bytes before the end.
  EXPECT_FALSE(FindSauce(Record("T", "", "", "") + "x"));
}

// Each case spoils one field, and the record must still be returned, with the fault listed in
// problems. "2026-12-" is what an 8-byte field keeps of a dashed date, "20261332" has month 13,
// and "20250229" is a leap day in a common year.
TEST(Sauce, ProblemsWithItsFields) {
  const struct {
    std::string record;
    std::string problem;
  } cases[] = {
      {Record("T", "", "", "", 0, 0, "01"), "SAUCE version is not 00"},
      {Record("T", "", "", "2026-12-"), "SAUCE date is not a date as CCYYMMDD"},
      {Record("T", "", "", "20261332"), "SAUCE date is not a date as CCYYMMDD"},
      {Record("T", "", "", "20250229"), "SAUCE date is not a date as CCYYMMDD"},
      {Record("T", "", "", "", 0, 0, "00", 9), "SAUCE data type 9 is unknown"},
      {Record("T", "", "", "", 0, 3),
       "SAUCE names 3 comment lines, but no COMNT block precedes it"},
  };
  for (const auto& c : cases) {
    const std::optional<SauceRecord> record = FindSauce(c.record);
    ASSERT_TRUE(record) << c.problem;
    // Comparing the whole vector also proves that no second problem is reported.
    EXPECT_EQ(record->problems, std::vector<std::string>{c.problem});
    // This holds for the case naming 3 comment lines too: without a block, its 5 + 3 * 64 bytes
    // must not be added to the size.
    EXPECT_EQ(record->size, kSauceRecordSize);
  }
  // A leap day and an empty date are fine.
  EXPECT_TRUE(FindSauce(Record("T", "", "", "20240229"))->problems.empty());
  EXPECT_TRUE(FindSauce(Record("T", "", "", ""))->problems.empty());
}

// TInfo1 is a character file's width; other data types use it otherwise.
TEST(Sauce, WidthOfACharacterFile) {
  // A width of 300 is beyond kMaxScreenColumns, yet is expected back unchanged, so a caller that
  // sizes a screen from columns has to limit it itself.
  const struct {
    int data_type;
    int tinfo1;
    int columns;
  } cases[] = {{1, 132, 132}, {1, 80, 80}, {1, 0, 0},
               {1, 300, 300}, {5, 160, 0}, {2, 640, 0}};
  for (const auto& c : cases) {
    std::string record = Record("T", "", "", "", 0, 0, "00", c.data_type);
    // Overwrites the zeros Record left in TInfo1, low byte first: 300 is 0x012C, so byte 96 gets
    // 0x2C and byte 97 gets 0x01.
    record[96] = static_cast<char>(c.tinfo1 & 0xFF);
    record[97] = static_cast<char>(c.tinfo1 >> 8);
    const std::optional<SauceRecord> read = FindSauce(record);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->columns, c.columns) << c.data_type << " " << c.tinfo1;
  }
  NewSauce wide;
  wide.columns = 160;
  const std::string written = SauceBytes(wide);
  // The explicit length 2 keeps the NUL high byte, which would otherwise end the literal. Offset
  // 96 counts from the start because without comments the record comes first.
  EXPECT_EQ(written.substr(96, 2), std::string("\xA0\x00", 2));
  EXPECT_EQ(FindSauce(written)->columns, 160);
}

TEST(SauceTail, KeepsOnlyTheLastBytes) {
  SauceTail tail;
  std::string all;
  for (int i = 0; i < 5000; ++i) {
    const std::string piece(7, static_cast<char>('a' + i % 26));
    tail.Add(piece);
    all += piece;
  }
  // After 35000 bytes in small pieces, one piece larger than the limit must push out everything
  // kept so far and lose its own first 3 bytes.
  tail.Add(std::string(kSauceMaxSize + 3, 'z'));
  all += std::string(kSauceMaxSize + 3, 'z');
  EXPECT_EQ(tail.Bytes(), all.substr(all.size() - kSauceMaxSize));
}

// --- Writing ---------------------------------------------------------------

// The record of an 80-column ANSI file, written out field by field at the
// format's offsets, independent of the writer.
TEST(SauceWriting, RecordByteForByte) {
  NewSauce sauce;
  sauce.title = "Winter News";
  sauce.author = "Jane Doe";
  sauce.group = "Night Owl";
  sauce.date = "20261222";
  // Four different bytes, so that a wrong byte order shows; lines uses two different ones for the
  // same reason.
  sauce.file_size = 0x01020304;
  sauce.lines = 0x0506;
  sauce.blink = BlinkShown::kBrightBackground;
  constexpr char kExpected[] =
      "SAUCE00"                                 // 0: id and version
      "Winter News                        "     // 7: title, 35
      "Jane Doe            "                    // 42: author, 20
      "Night Owl           "                    // 62: group, 20
      "20261222"                                // 82: date
      "\x04\x03\x02\x01"                        // 90: file size, little-endian
      "\x01"                                    // 94: data type: character
      "\x01"                                    // 95: file type: ANSi
      "\x50\x00"                                // 96: TInfo1: 80 columns
      "\x06\x05"                                // 98: TInfo2: lines
      "\x00\x00\x00\x00"                        // 100: TInfo3, TInfo4
      "\x00"                                    // 104: no comments
      "\x01"                                    // 105: flags: iCE
      "IBM VGA\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0";  // 106: font, 22
  // The literal holds NULs, so its length is passed explicitly, less the terminating NUL that
  // sizeof counts.
  const std::string expected(kExpected, sizeof kExpected - 1);
  ASSERT_EQ(expected.size(), 128u);
  EXPECT_EQ(SauceBytes(sauce), expected);

  // Read back, it is a sound record of the same fields.
  const std::optional<SauceRecord> read = FindSauce(SauceBytes(sauce));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->title, "Winter News");
  EXPECT_EQ(read->file_size, 0x01020304u);
  EXPECT_TRUE(read->problems.empty());
}

TEST(SauceWriting, FieldsCutClampedAndMadePrintable) {
  NewSauce sauce;
  sauce.title = std::string(40, 'T');
  // The escape sequence and bell make 7 bytes with the "A", leaving room for 13 of the 30 letters
  // in the 20-byte field. Only ESC and BEL turn into "?"; the printable "[31m" stays.
  sauce.author = "A\x1b[31m\x07" + std::string(30, 'a');
  sauce.group = "";
  sauce.date = "20261222";
  // Keeping just the low 32 bits would store 5, a believable but false size; the largest value is
  // expected instead. Likewise 70000 lines would wrap to 4464 in 16 bits.
  sauce.file_size = 0x1'0000'0005;  // past 4 GB
  sauce.lines = 70000;
  const std::string record = SauceBytes(sauce);
  ASSERT_EQ(record.size(), kSauceRecordSize);
  EXPECT_EQ(record.substr(7, 35), std::string(35, 'T'));
  EXPECT_EQ(record.substr(42, 20), "A?[31m?" + std::string(13, 'a'));
  EXPECT_EQ(record.substr(62, 20), std::string(20, ' '));
  EXPECT_EQ(record.substr(90, 4), "\xFF\xFF\xFF\xFF");
  EXPECT_EQ(record.substr(98, 2), "\xFF\xFF");
  EXPECT_EQ(record[105], '\0');  // blinking: no iCE flag
}

TEST(SauceWriting, CommentBlockBeforeTheRecord) {
  NewSauce sauce;
  sauce.date = "20261222";
  sauce.comments = {"First comment", std::string(70, 'c')};
  const std::string bytes = SauceBytes(sauce);
  ASSERT_EQ(bytes.size(), 5 + 2 * 64 + kSauceRecordSize);
  EXPECT_EQ(bytes.substr(0, 5 + 64),
            "COMNTFirst comment" + std::string(64 - 13, ' '));
  EXPECT_EQ(bytes.substr(5 + 64, 64), std::string(64, 'c'));
  // The count is at offset 104 of the record, which itself starts after the 133 bytes of the
  // block.
  EXPECT_EQ(bytes[5 + 128 + 104], '\2');
  const std::optional<SauceRecord> read = FindSauce("x\x1a" + bytes);
  ASSERT_TRUE(read);
  // The padding blanks are gone again after reading, while the 70-byte comment comes back as the
  // 64 bytes that were stored.
  EXPECT_EQ(read->comments,
            (std::vector<std::string>{"First comment", std::string(64, 'c')}));
  EXPECT_EQ(read->size, bytes.size());
}

}  // namespace
}  // namespace quillpod
