/*
 * Checks how a SAUCE record is found at the end of a file's bytes, how its fields, comments and
 * faults are read, and how SauceTail keeps the last bytes of a long stream. Record builds the
 * input byte by byte, so that a test can set one field wrong and leave the others as they should
 * be.
 */
#include "view/sauce.h"

#include <gtest/gtest.h>

#include <string>

namespace quillpod {
namespace {

// A record with the given fields, padded as art tools pad them.
std::string Record(std::string_view title, std::string_view author,
                   std::string_view group, std::string_view date,
                   std::uint32_t file_size = 0, int comments = 0,
                   std::string_view version = "00", int data_type = 1) {
  std::string record = "SAUCE" + std::string(version);
  const auto field = [&](std::string_view text, std::size_t size) {
    // Cut when too long, padded when too short: each field takes exactly its size, which keeps
    // those after it at their fixed places.
    std::string padded(text.substr(0, size));
    padded.resize(size, ' ');
    record += padded;
  };
  field(title, 35);
  field(author, 20);
  field(group, 20);
  field(date, 8);
  // Lowest byte first: a size of 4 becomes the bytes 4, 0, 0, 0.
  for (int i = 0; i < 4; ++i) {
    record += static_cast<char>(file_size >> (8 * i) & 0xFF);
  }
  record += static_cast<char>(data_type);
  record += '\1';                  // file type
  record += std::string(8, '\0');  // TInfo1-4
  record += static_cast<char>(comments);
  record += '\0';  // flags
  // The fields above come to 106 bytes; zeros fill the rest of the record.
  record.resize(kSauceRecordSize, '\0');
  return record;
}

TEST(Sauce, FieldsOfAWellMadeRecord) {
  // The file size given, 4, is the length of "text", without the ^Z.
  const std::string tail = "text\x1A" + Record("Winter News", "Jane Doe",
                                               "Night Owl", "20261222", 4);
  const std::optional<SauceRecord> record = FindSauce(tail);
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
  // Each comment line takes 64 bytes after the 5 of the id, so the block ends at 69 after the
  // first and at 133 after the second.
  std::string comments = std::string(kSauceCommentId) + "First comment";
  comments.resize(5 + 64, ' ');
  comments += "Second";
  comments.resize(5 + 128, ' ');
  const std::string tail = "x\x1A" + comments + Record("T", "", "", "", 0, 2);
  const std::optional<SauceRecord> record = FindSauce(tail);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->comments,
            (std::vector<std::string>{"First comment", "Second"}));
  // The size takes in the comment block, but not the "x" and ^Z before it.
  EXPECT_EQ(record->size, kSauceRecordSize + 5 + 128);
  EXPECT_TRUE(record->problems.empty());
}

TEST(Sauce, NoRecord) {
  EXPECT_FALSE(FindSauce(""));
  // 127 bytes are one too few for a record; 500 are enough but hold no id.
  EXPECT_FALSE(FindSauce(std::string(127, 'x')));
  EXPECT_FALSE(FindSauce(std::string(500, 'x')));
  // The id must begin exactly 128 bytes before the end.
  EXPECT_FALSE(FindSauce(Record("T", "", "", "") + "x"));
}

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
    // A fault does not hide the record: it is still found, with exactly one problem listed.
    EXPECT_EQ(record->problems, std::vector<std::string>{c.problem});
    EXPECT_EQ(record->size, kSauceRecordSize);
  }
  // A leap day and an empty date are fine.
  EXPECT_TRUE(FindSauce(Record("T", "", "", "20240229"))->problems.empty());
  EXPECT_TRUE(FindSauce(Record("T", "", "", ""))->problems.empty());
}

TEST(SauceTail, KeepsOnlyTheLastBytes) {
  SauceTail tail;
  std::string all;
  for (int i = 0; i < 5000; ++i) {
    const std::string piece(7, static_cast<char>('a' + i % 26));
    tail.Add(piece);
    all += piece;
  }
  // A single piece 3 bytes over the limit must push out all that was kept before and lose its own
  // first 3 bytes, while Total() goes on counting everything.
  tail.Add(std::string(kSauceMaxSize + 3, 'z'));
  all += std::string(kSauceMaxSize + 3, 'z');
  EXPECT_EQ(tail.Total(), all.size());
  EXPECT_EQ(tail.Bytes(), all.substr(all.size() - kSauceMaxSize));
}

}  // namespace
}  // namespace quillpod
