/*
 * Runs TextChannels against real files in a temporary directory and compares lines read, bytes
 * written and error numbers with expected values, mostly from tables of named cases. The fixture's
 * two helpers take a file through a whole open, use and close, input on channel 1 and output on
 * channel 2. Expected failures pass through ErrorOf, which turns the exception into a number. For
 * failing host calls and races with another run, a fault plan is alive just around the calls under
 * test, so that setting up and checking go undisturbed.
 */
#include "dos/text_channel.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "program/runtime_failure.h"
#include "support/fault_plan.h"
#include "support/temp_dir.h"

namespace quillpod {
namespace {

using testing::CurrentDirectory;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;
// The one failure address handed to the channel calls here, so that ErrorOf can tell whether a
// failure carries its caller's address back unchanged.
constexpr FailureAddress kAt = FailureAddress::kBodyReadLine;

// Runs `body` and returns the error number it raised, or 0.
template <typename Body>
int ErrorOf(Body body) {
  // An exception of another type is not caught and fails the test by itself, so 0 means that the
  // body ran to its end.
  try {
    body();
  } catch (const RuntimeFailure& failure) {
    // EXPECT and not ASSERT: Google Test's fatal assertions return without a value, which a
    // function returning int cannot do. The number is still returned when the address is wrong.
    EXPECT_EQ(failure.Address, kAt);
    return failure.ErrorNumber;
  }
  return 0;
}

// The order of the members matters: cwd_ is initialised from dir_, and destruction runs backwards,
// so channels_ closes its files while the directory objects still exist.
class TextChannelTest : public ::testing::Test {
 protected:
  TempDir dir_;
  CurrentDirectory cwd_{dir_.path()};
  TextChannels channels_{DriveMap{}};

  // Reads the bytes back through channel 1. The file is made as IN.TXT and opened as in.txt, so
  // each call depends on the upper-casing too. When a line raises a failure, Close is not reached
  // and channel 1 stays open; a second call would then meet error 55, so an expected failure has
  // to be the last use in its test.
  std::vector<std::string> ReadAllLines(const std::string& bytes) {
    WriteFile(dir_ / "IN.TXT", bytes);
    channels_.Open(kAt, 1, "in.txt", OpenMode::kInput);
    std::vector<std::string> lines;
    while (!channels_.AtEnd(kAt, 1)) {
      // emplace_back makes a string of its own from the view, which the next AtEnd on the channel
      // may invalidate.
      lines.emplace_back(channels_.ReadLine(kAt, 1));
    }
    channels_.Close(kAt, 1);
    return lines;
  }

  // The callback must write to channel 2 and leave it open. As the mode is output, OUT.TXT starts
  // from nothing at each call and the cases of a table do not see each other's bytes.
  std::string Written(const std::function<void()>& writes) {
    channels_.Open(kAt, 2, "OUT.TXT", OpenMode::kOutput);
    writes();
    channels_.Close(kAt, 2);
    return ReadFile(dir_ / "OUT.TXT");
  }
};

struct ReadCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> lines;
};

TEST_F(TextChannelTest, ReadingRules) {
  // The length 3 is needed: without it the string would end at the NUL and hold just "a".
  const std::string nul("a\0b", 3);
  // Some literals are split after \x1A because a hex escape takes in all hex digits that follow,
  // and "c", "a" and "b" are such digits. In "a\r\r\nb" the first CR ends "a", the CR LF after it
  // ends an empty line and "b" is the unfinished last one: three lines.
  const std::vector<ReadCase> cases = {
      {"CR LF ends a line", "one\r\ntwo\r\n", {"one", "two"}},
      {"a lone CR ends a line", "one\rtwo\r", {"one", "two"}},
      {"a lone LF ends a line", "one\ntwo\n", {"one", "two"}},
      {"the last line needs no line end", "one\r\ntwo", {"one", "two"}},
      {"CR CR LF is a line and an empty line", "a\r\r\nb", {"a", "", "b"}},
      {"LF CR is two line ends", "a\n\rb", {"a", "", "b"}},
      {"empty lines are lines", "\r\n\r\n", {"", ""}},
      {"byte 26 ends the text",
       "a\r\nb\x1A"
       "c\r\nd\r\n",
       {"a", "b"}},
      {"byte 26 first: no line",
       "\x1A"
       "abc",
       {}},
      {"an empty file: no line", "", {}},
      {"tabs, NULs and blanks stay",
       " \t" + nul + " \r\n",
       {" \t" + nul + " "}},
      {"only CRs", "\r\r\r", {"", "", ""}},
      {"only LFs", "\n\n", {"", ""}},
  };
  for (const ReadCase& c : cases) {
    EXPECT_EQ(ReadAllLines(c.bytes), c.lines) << c.name;
  }
}

// A reader that forgot the CR at the change of blocks would take the LF for a line end of its own
// and return an empty line before "next".
TEST_F(TextChannelTest, CrLfSplitAcrossBlocksIsOneLineEnd) {
  // The input is read in 64 KiB blocks; the CR ends the first of them.
  std::string text;
  std::vector<std::string> lines;
  while (text.size() + 100 < 64 * 1024) {
    text += std::string(99, 'x') + "\n";
    lines.push_back(std::string(99, 'x'));
  }
  // The loop stops at 655 lines of 100 bytes, 65500 in all. 65536 - 1 - 65500 leaves 35 bytes of
  // "y", so the CR is at offset 65535, the last of the first block, and the LF at 65536.
  const std::string last(64 * 1024 - 1 - text.size(), 'y');
  text += last + "\r\nnext";
  lines.push_back(last);
  lines.push_back("next");
  EXPECT_EQ(ReadAllLines(text), lines);
}

// Lines whose ends, or whose bytes, stand on both sides of the boundary
// between the first 64 KiB block and the next.  `first` ends the first
// block exactly, `second` starts the next; whole lines of filler come
// before them, and a full block of lines after them, so that a line still
// pointing into the first block would show the next block's bytes.
TEST_F(TextChannelTest, LinesAcrossTheBlockBoundary) {
  // Has to equal the block size of the reader; with another size the cases would still pass but no
  // longer test the boundary.
  constexpr std::size_t kBlock = 64 * 1024;
  // What follows the second part: a block of lines that must be read, the same block hidden behind
  // a byte 26, or nothing, so that the file ends there.
  enum class After { kLinesRead, kLinesNotRead, kNothing };
  struct Case {
    const char* name;
    std::string first;
    std::string second;
    std::vector<std::string> lines;  // between the filler and what follows
    After after;
  };
  // 20000 and 12750 bytes make 32750 together, the longest line allowed, with its parts in
  // different blocks.
  const std::string half(20000, 'h');
  const std::string rest(12750, 'r');
  // After a CR in the last byte of a block, only the next block tells whether an LF belongs to it.
  // The cases give that CR each kind of successor: an LF, a letter, another CR and the end of the
  // file.
  const std::vector<Case> cases = {
      {"a line ends with the block",
       "end\r\n",
       "next\r\n",
       {"end", "next"},
       After::kLinesRead},
      {"a line runs into the next block",
       "sta",
       "rt\r\nnext\r\n",
       {"start", "next"},
       After::kLinesRead},
      {"CR ends the block, LF starts the next",
       "cr\r",
       "\nnext\n",
       {"cr", "next"},
       After::kLinesRead},
      {"CR ends the block, another line starts the next",
       "cr\r",
       "next\r\n",
       {"cr", "next"},
       After::kLinesRead},
      {"CR ends the block and the file", "cr\r", "", {"cr"}, After::kNothing},
      {"CR ends the block, CR starts the next",
       "cr\r",
       "\rnext\r",
       {"cr", "", "next"},
       After::kLinesRead},
      {"LF ends the block, CR LF follows",
       "lf\n",
       "\r\nnext\n",
       {"lf", "", "next"},
       After::kLinesRead},
      {"a line runs into the next block, CR ends it there",
       "sta",
       "rt\r",
       {"start"},
       After::kLinesRead},
      {"byte 26 starts the next block after a line end",
       "end\r\n",
       "\x1A",
       {"end"},
       After::kLinesNotRead},
      {"byte 26 starts the next block within a line",
       "cut",
       "\x1A",
       {"cut"},
       After::kLinesNotRead},
      {"byte 26 ends the block",
       "last\r\n\x1A",
       "",
       {"last"},
       After::kLinesNotRead},
      {"byte 26 ends the block within a line",
       "cut\x1A",
       "",
       {"cut"},
       After::kLinesNotRead},
      {"the longest line across the boundary",
       half,
       rest + "\r\n",
       {half + rest},
       After::kLinesRead},
  };
  // Each line takes 999 + 2 = 1001 bytes, so the loop ends after 66 lines with 66066 bytes, more
  // than a block. The letter changes from line to line, which makes bytes of a wrong line visible.
  std::string block_of_lines;
  std::vector<std::string> lines_of_block;
  while (block_of_lines.size() < kBlock) {
    lines_of_block.push_back(
        std::string(999, static_cast<char>('a' + lines_of_block.size() % 26)));
    block_of_lines += lines_of_block.back() + "\r\n";
  }
  for (const Case& c : cases) {
    std::string text;
    std::vector<std::string> lines;
    while (text.size() + c.first.size() < kBlock) {
      // Each filler line takes min(room, 1000) bytes with its LF, so the last one fills the gap
      // exactly. For "end\r\n" 65531 bytes are wanted: 65 lines of 1000, then 530 "f" and an LF.
      // The loop condition keeps room at 1 or more, so the subtraction of 1 cannot wrap; a room of
      // 1 gives an empty line.
      const std::size_t room = kBlock - c.first.size() - text.size();
      const std::string filler(std::min<std::size_t>(room, 1000) - 1, 'f');
      text += filler + "\n";
      lines.push_back(filler);
    }
    // Fatal, because the comparison below says nothing about the boundary unless the first part
    // ends right on it.
    ASSERT_EQ(text.size() + c.first.size(), kBlock) << c.name;
    text += c.first + c.second;
    lines.insert(lines.end(), c.lines.begin(), c.lines.end());
    if (c.after != After::kNothing) text += block_of_lines;
    if (c.after == After::kLinesRead) {
      lines.insert(lines.end(), lines_of_block.begin(), lines_of_block.end());
    }
    EXPECT_EQ(ReadAllLines(text), lines) << c.name;
  }
  // One byte more than the longest line, across the boundary.
  const std::string filler(kBlock - half.size() - 1, 'f');
  EXPECT_EQ(ErrorOf([&] { ReadAllLines(filler + "\n" + half + rest + "a"); }),
            dos_error::kStringTooLong);
}

// The lines of bytes by the reading rules, byte by byte: CR LF, CR or LF
// ends a line, and the first byte 26 ends the text.
std::vector<std::string> LinesByTheRules(const std::string& bytes) {
  // find returns npos, the largest size, when there is no byte 26; the smaller of the two is then
  // the size of the text.
  const std::size_t end = std::min(bytes.find('\x1A'), bytes.size());
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < end;) {
    const char b = bytes[i++];
    if (b != '\r' && b != '\n') {
      line += b;
      continue;
    }
    lines.push_back(line);
    line.clear();
    // An LF right after a CR is part of the same line end. The test against end keeps the look
    // ahead within the text when the CR is its last byte.
    if (b == '\r' && i < end && bytes[i] == '\n') ++i;
  }
  // Text without a line end still counts as a line, but nothing is added after a final line end:
  // "a\r" gives one line, not two.
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// Each line end and byte 26 at every place about the end of the first
// 64 KiB block, and in the block's last bytes that the scan takes a vector
// or a word at a time.
TEST_F(TextChannelTest, StopsAtEveryPlaceAboutTheBlocksEnd) {
  constexpr std::size_t kBlock = 64 * 1024;
  for (const std::string stop : {"\r\n", "\r", "\n", "\x1A", "\r\x1A"}) {
    // 61 places from 65496 to 65556, with five stops each, make 305 files. The stop thus falls
    // before, on and after the last byte of the first block, and a two-byte stop is also split by
    // it.
    for (std::size_t place = kBlock - 40; place <= kBlock + 20; ++place) {
      std::string text(place, 'x');
      for (std::size_t i = 0; i < place; ++i) {
        // Lines of 60 letters, each ended by an LF. The letters repeat after 23 bytes and the
        // lines after 61, so neighbouring lines start with different letters and a view that is
        // off by some bytes does not match by chance.
        text[i] = i % 61 == 60 ? '\n' : static_cast<char>('a' + i % 23);
      }
      text += stop + "after\rlast";
      EXPECT_EQ(ReadAllLines(text), LinesByTheRules(text))
          << "stop " << static_cast<int>(stop[0]) << " at " << place;
    }
  }
}

// A line read on one channel is left alone while the other channel reads
// on, block after block.
TEST_F(TextChannelTest, ALineStaysValidWhileAnotherChannelReads) {
  const std::string long_line(30000, 'x');
  WriteFile(dir_ / "ONE.TXT", "first line\r\n");
  // 3 * 30000 + 2 = 90002 bytes, more than one block of 65536, so channel 2 has to fill its block
  // again. The third line begins at offset 60002 and runs across the boundary.
  WriteFile(dir_ / "TWO.TXT", long_line + "\n" + long_line + "\n" + long_line);
  channels_.Open(kAt, 1, "ONE.TXT", OpenMode::kInput);
  channels_.Open(kAt, 2, "TWO.TXT", OpenMode::kInput);
  // Kept as a view on purpose: a copy would compare equal even if the reads on channel 2 had
  // overwritten the bytes it points to.
  const std::string_view line = channels_.ReadLine(kAt, 1);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(channels_.ReadLine(kAt, 2), long_line);
  EXPECT_EQ(line, "first line");
}

TEST_F(TextChannelTest, LineLimitIs32750Bytes) {
  const std::string longest(32750, 'a');
  EXPECT_EQ(ReadAllLines(longest + "\r\nb"),
            (std::vector<std::string>{longest, "b"}));
  // One byte over the limit, although a proper line end follows. This read comes last because it
  // leaves channel 1 open.
  EXPECT_EQ(ErrorOf([&] { ReadAllLines(longest + "a\r\n"); }),
            dos_error::kStringTooLong);
}

TEST_F(TextChannelTest, ReadingPastTheEndIsError62) {
  // The file has a byte but no line, so the end is set by the mark and not by the size. ReadLine
  // is called without asking AtEnd first, which is what raises the error.
  WriteFile(dir_ / "IN.TXT", "\x1A");
  channels_.Open(kAt, 1, "IN.TXT", OpenMode::kInput);
  EXPECT_EQ(ErrorOf([&] { channels_.ReadLine(kAt, 1); }),
            dos_error::kInputPastEnd);
}

TEST_F(TextChannelTest, TabAndNumberItems) {
  struct Case {
    const char* name;
    std::function<void(TextChannels&)> writes;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"TAB pads to its column",
       [](TextChannels& c) {
         c.WriteItem(kAt, 2, "ab");
         // Two bytes are written, so the next column is 3; three blanks bring it to 6, where the
         // "x" goes.
         c.WriteTab(kAt, 2, 6);
         c.WriteItem(kAt, 2, "x");
       },
       "ab   x"},
      {"TAB at its column writes nothing",
       [](TextChannels& c) {
         c.WriteItem(kAt, 2, "abcde");
         c.WriteTab(kAt, 2, 6);
       },
       "abcde"},
      {"TAB(39) at column 45 breaks the line, then 38 blanks",
       [](TextChannels& c) {
         c.WriteItem(kAt, 2, std::string(45, 'x'));
         c.WriteTab(kAt, 2, 39);
       },
       std::string(45, 'x') + "\r\n" + std::string(38, ' ')},
      {"TAB below 1 or above 256 means column 1",
       [](TextChannels& c) {
         // At the start of a line column 1 is already reached, so TAB(0) and TAB(257) write
         // nothing. After "a" column 1 is passed, and TAB(-3) writes CR LF and 1 - 1 = 0 blanks.
         c.WriteTab(kAt, 2, 0);
         c.WriteTab(kAt, 2, 257);
         c.WriteItem(kAt, 2, "a");
         c.WriteTab(kAt, 2, -3);
       },
       "a\r\n"},
      {"TAB counts every byte of an item, CR and LF included",
       [](TextChannels& c) {
         // Four bytes count as four columns although a line end is among them, so the next column
         // is 5 and TAB(6) adds one blank.
         c.WriteItem(kAt, 2, "a\r\nb");
         c.WriteTab(kAt, 2, 6);
       },
       "a\r\nb "},
      {"EndLine resets the column",
       [](TextChannels& c) {
         c.WriteItem(kAt, 2, "abc");
         c.EndLine(kAt, 2);
         // Counted from the new line, TAB(3) gives two blanks. Had the column still been 4, after
         // "abc", it would lie past 3 and a second CR LF would come out.
         c.WriteTab(kAt, 2, 3);
         c.WriteItem(kAt, 2, "z");
       },
       "abc\r\n  z"},
      {"numbers carry a sign place and a trailing blank",
       [](TextChannels& c) {
         // The four items are " 5 ", "-12 ", " 0 " and " 65535 ". Two blanks meet where a trailing
         // blank is followed by the blank sign place of a number that is not negative.
         c.WriteNumber(kAt, 2, 5);
         c.WriteNumber(kAt, 2, -12);
         c.WriteNumber(kAt, 2, 0);
         c.WriteNumber(kAt, 2, 65535);
       },
       " 5 -12  0  65535 "},
      {"numbers count toward the column",
       [](TextChannels& c) {
         // " 76 " is four bytes, so the next column is 5, TAB(6) adds one blank and the bar stands
         // in column 6.
         c.WriteNumber(kAt, 2, 76);
         c.WriteTab(kAt, 2, 6);
         c.WriteItem(kAt, 2, "|");
       },
       " 76  |"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Written([&] { c.writes(channels_); }), c.bytes) << c.name;
  }
}

TEST_F(TextChannelTest, OutputReplacesAnExistingFile) {
  // The old text is longer than the new, so bytes left over from a file not cut to nothing would
  // show behind "new".
  WriteFile(dir_ / "OUT.TXT", "old contents that are longer");
  EXPECT_EQ(Written([&] { channels_.WriteItem(kAt, 2, "new"); }), "new");
}

TEST_F(TextChannelTest, AppendWritesFromTheFirstEndMarkNearTheEnd) {
  struct Case {
    const char* name;
    std::string before;
    std::string after;
  };
  // With 300 bytes after it, a mark at offset 0 of 301 lies before the last 256, which begin at
  // offset 45.
  const std::string old_part(300, 'o');
  // Writing from the mark replaces bytes and does not insert them: in "ab", mark, "cdefgh" the
  // three bytes of "NEW" cover the mark, "c" and "d", and "efgh" stays. In the last case 44 + 1 +
  // 255 = 300 bytes put the mark at offset 44, the first of the last 256; "NEW" covers it and two
  // "y", leaving 253.
  const std::vector<Case> cases = {
      {"no mark: at the end", "abc", "abcNEW"},
      {"a mark: from the mark, later bytes kept",
       "ab\x1A"
       "cdefgh",
       "abNEWefgh"},
      {"two marks: from the first",
       "a\x1A\x1A"
       "bcd",
       "aNEWcd"},
      {"a mark beyond the last 256 bytes is left alone", "\x1A" + old_part,
       "\x1A" + old_part + "NEW"},
      {"a mark just inside the last 256 bytes counts",
       std::string(44, 'x') + "\x1A" + std::string(255, 'y'),
       std::string(44, 'x') + "NEW" + std::string(253, 'y')},
  };
  for (const Case& c : cases) {
    WriteFile(dir_ / "LOG", c.before);
    channels_.Open(kAt, 1, "LOG", OpenMode::kAppend);
    channels_.WriteItem(kAt, 1, "NEW");
    channels_.Close(kAt, 1);
    EXPECT_EQ(ReadFile(dir_ / "LOG"), c.after) << c.name;
  }
}

TEST_F(TextChannelTest, AppendCreatesAMissingFile) {
  channels_.Open(kAt, 1, "NEW.LOG", OpenMode::kAppend);
  channels_.WriteItem(kAt, 1, "x");
  channels_.Close(kAt, 1);
  EXPECT_EQ(ReadFile(dir_ / "NEW.LOG"), "x");
}

TEST_F(TextChannelTest, ExistenceTestNeverCreatesOrDeletes) {
  WriteFile(dir_ / "EMPTY.TXT", "");
  WriteFile(dir_ / "FULL.TXT", "x");
  // Nothing has the other end of the FIFO open, so a plain blocking open of it would hang the test
  // instead of failing it.
  ASSERT_EQ(::mkfifo((dir_ / "PIPE").c_str(), 0600), 0);
  // The target does not exist. An open that creates would follow the link and make GONE.TXT, which
  // is checked for below.
  ASSERT_EQ(::symlink("GONE.TXT", (dir_ / "LINK.TXT").c_str()), 0);
  EXPECT_EQ(channels_.ExistenceTest(kAt, "MISSING.TXT").absence,
            Absence::kMissing);
  EXPECT_FALSE(testing::Exists(dir_ / "MISSING.TXT"));
  EXPECT_EQ(channels_.ExistenceTest(kAt, "EMPTY.TXT").absence, Absence::kEmpty);
  EXPECT_TRUE(testing::Exists(dir_ / "EMPTY.TXT"));
  EXPECT_EQ(channels_.ExistenceTest(kAt, "PIPE").absence,
            Absence::kNotPlainFile);
  EXPECT_EQ(channels_.ExistenceTest(kAt, "/dev/null").absence,
            Absence::kNotPlainFile);
  EXPECT_EQ(channels_.ExistenceTest(kAt, "LINK.TXT").absence,
            Absence::kBrokenLink);
  EXPECT_FALSE(testing::Exists(dir_ / "GONE.TXT"));
  const Existence full = channels_.ExistenceTest(kAt, "full.txt");
  EXPECT_EQ(full.absence, Absence::kNone);
  // The path looked at, as messages show it: absolute, the name as found.
  char* real = ::realpath(dir_.path().c_str(), nullptr);
  // realpath returns null on failure, and a string must not be built from that. The buffer it
  // allocates belongs to the caller, hence the free at the end.
  ASSERT_NE(real, nullptr);
  EXPECT_EQ(full.shown_path, std::string(real) + "/FULL.TXT");
  std::free(real);
}

TEST_F(TextChannelTest, Errors) {
  testing::MakeDirectory(dir_ / "SUB");
  WriteFile(dir_ / "A.TXT", "a");
  WriteFile(dir_ / "FILE", "x");
  ASSERT_EQ(::mkfifo((dir_ / "PIPE").c_str(), 0600), 0);
  struct Case {
    const char* name;
    std::function<void(TextChannels&)> body;
    int error;
  };
  const std::vector<Case> cases = {
      {"empty name",
       [](TextChannels& c) { c.Open(kAt, 1, "", OpenMode::kInput); }, 64},
      {"wildcard *",
       [](TextChannels& c) { c.Open(kAt, 1, "*.TXT", OpenMode::kInput); }, 64},
      {"wildcard ? even when a file matches",
       [](TextChannels& c) { c.Open(kAt, 1, "?.TXT", OpenMode::kInput); }, 64},
      {"a NUL in the name",
       [](TextChannels& c) {
         // The length 7 keeps the NUL and the "X" in the name. A.TXT exists, so a name cut at the
         // NUL would open without any error.
         c.Open(kAt, 1, std::string("A.TXT\0X", 7), OpenMode::kInput);
       },
       64},
      {"existence test of a bad name",
       [](TextChannels& c) { c.ExistenceTest(kAt, "A?"); }, 64},
      {"missing file",
       [](TextChannels& c) { c.Open(kAt, 1, "NONE.TXT", OpenMode::kInput); },
       53},
      {"missing directory",
       [](TextChannels& c) { c.Open(kAt, 2, "NODIR\\X", OpenMode::kOutput); },
       76},
      {"a file used as a directory",
       [](TextChannels& c) { c.Open(kAt, 2, "FILE\\X", OpenMode::kOutput); },
       76},
      {"a directory as input",
       [](TextChannels& c) { c.Open(kAt, 1, "SUB", OpenMode::kInput); }, 75},
      {"a directory as output",
       [](TextChannels& c) { c.Open(kAt, 2, "SUB", OpenMode::kOutput); }, 75},
      {"existence test of a directory",
       [](TextChannels& c) { c.ExistenceTest(kAt, "SUB"); }, 75},
      {"channel already open",
       [](TextChannels& c) {
         c.Open(kAt, 1, "A.TXT", OpenMode::kInput);
         c.Open(kAt, 1, "A.TXT", OpenMode::kInput);
       },
       55},
      {"channel not open", [](TextChannels& c) { c.WriteItem(kAt, 2, "x"); },
       52},
      {"reading an output channel",
       [](TextChannels& c) {
         c.Open(kAt, 2, "O.TXT", OpenMode::kOutput);
         c.AtEnd(kAt, 2);
       },
       54},
      {"writing an input channel",
       [](TextChannels& c) {
         c.Open(kAt, 1, "A.TXT", OpenMode::kInput);
         c.WriteItem(kAt, 1, "x");
       },
       54},
      {"a device as output",
       [](TextChannels& c) { c.Open(kAt, 2, "/dev/full", OpenMode::kOutput); },
       75},
      {"a device to append to",
       [](TextChannels& c) { c.Open(kAt, 1, "/dev/null", OpenMode::kAppend); },
       75},
      {"a FIFO without a reader as output, not waited for",
       [](TextChannels& c) { c.Open(kAt, 2, "PIPE", OpenMode::kOutput); }, 75},
      {"a FIFO as input, not waited for",
       [](TextChannels& c) { c.Open(kAt, 1, "PIPE", OpenMode::kInput); }, 75},
      {"a FIFO to append to",
       [](TextChannels& c) { c.Open(kAt, 1, "PIPE", OpenMode::kAppend); }, 75},
      {"a component longer than the host takes",
       [](TextChannels& c) {
         // Linux takes at most 255 bytes in one path component; this is one more.
         c.Open(kAt, 2, std::string(256, 'N'), OpenMode::kOutput);
       },
       64},
      {"a path longer than the host takes",
       [](TextChannels& c) {
         std::string deep;
         // 2100 times two bytes make 4200, beyond the 4096 of a Linux path, while each component
         // is a single dot. So it is the whole length that is refused here, not a component.
         for (int i = 0; i < 2100; ++i) deep += ".\\";
         c.Open(kAt, 2, deep + "X", OpenMode::kOutput);
       },
       64},
  };
  for (const Case& c : cases) {
    // New channels for each case, since several bodies fail with a channel still open and would
    // give the next case error 55.
    TextChannels channels{DriveMap{}};
    EXPECT_EQ(ErrorOf([&] { c.body(channels); }), c.error) << c.name;
  }
}

// Whichever host call of the open fails, the file it was about to create
// is not left behind, and a file that was there keeps its bytes.
TEST_F(TextChannelTest, AFailedOpenLeavesNoFileItCreated) {
  WriteFile(dir_ / "OLD.LOG", "old record\r\n");
  for (const OpenMode mode : {OpenMode::kOutput, OpenMode::kAppend}) {
    // Lets the first host call fail, then the second, and so on. Once the number lies beyond the
    // calls of the first open, that open succeeds and the fault falls into the second one, on
    // OLD.LOG.
    for (std::uint64_t call = 1;; ++call) {
      SCOPED_TRACE("call " + std::to_string(call));
      TextChannels channels{DriveMap{}};
      int error = 0;
      {
        // The plan lives in its own block so that the closes and file checks after it meet no
        // injected fault.
        const testing::FaultPlan plan({{call, EIO}});
        error = ErrorOf([&] { channels.Open(kAt, 1, "NEW.TXT", mode); });
        // The error number is dropped: this open may fail or succeed, depending on where the fault
        // falls. What counts is that OLD.LOG keeps its bytes.
        ErrorOf([&] { channels.Open(kAt, 2, "OLD.LOG", OpenMode::kAppend); });
      }
      channels.CloseAll(kAt);
      EXPECT_EQ(ReadFile(dir_ / "OLD.LOG"), "old record\r\n");
      if (error == 0) {
        ASSERT_TRUE(testing::Exists(dir_ / "NEW.TXT"));
        // Removed so that the next round again has a file to create; otherwise the open would find
        // it there and have nothing to take back.
        std::remove((dir_ / "NEW.TXT").c_str());
        // Success alone does not end the loop, as later calls belong to the second open. Should
        // the two opens ever need more than 40 host calls together, the ones beyond would go
        // untried.
        if (call > 40) break;  // past every call of both opens
        continue;
      }
      EXPECT_EQ(error, 57);
      EXPECT_FALSE(testing::Exists(dir_ / "NEW.TXT"));
    }
  }
}

// The other run in these races is this test, acting at the very moment the
// channel is about to take its lock (the seam of the fault plan).
// It holds the file's lock, as a run writing it would.
class OtherRun {
 public:
  explicit OtherRun(const std::string& path) : path_(path) {}
  ~OtherRun() {
    if (fd_ >= 0) ::close(fd_);
  }
  // Opens the file and locks it, or ends the test.
  void Lock() {
    // A separate open has its own open file description, and flock locks belong to that, so this
    // lock conflicts with the channel's even within one process. Without O_CREAT the file must
    // already exist, which shows that the channel made it before asking for the lock.
    fd_ = ::open(path_.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd_, 0);
    // LOCK_NB makes a lock held by someone else a failure at once instead of an endless wait.
    ASSERT_EQ(::flock(fd_, LOCK_EX | LOCK_NB), 0);
  }
  // Adds bytes at the end, under the lock.
  void Append(const std::string& bytes) {
    ASSERT_EQ(::lseek(fd_, 0, SEEK_END) >= 0, true);
    ASSERT_EQ(::write(fd_, bytes.data(), bytes.size()),
              static_cast<ssize_t>(bytes.size()));
  }
  // Closing the only descriptor also releases the flock lock. The -1 keeps the destructor from
  // closing the number again, which may belong to another file by then.
  void Finish() {
    ::close(fd_);
    fd_ = -1;
  }

 private:
  std::string path_;
  int fd_ = -1;
};

// A run that made the file but lost the lock to another run that opened it
// meanwhile must not take the file away: it is the other run's newsletter
// (or log) now.
TEST_F(TextChannelTest, ARunRefusedTheLockLeavesTheFileItMadeToTheOther) {
  for (const OpenMode mode : {OpenMode::kOutput, OpenMode::kAppend}) {
    SCOPED_TRACE(mode == OpenMode::kOutput ? "output" : "append");
    // The second mode would otherwise find the file of the first round, and the run would not be
    // the one that made it.
    std::remove((dir_ / "NEW.TXT").c_str());
    OtherRun other(dir_ / "NEW.TXT");
    TextChannels channels{DriveMap{}};
    {
      testing::FaultPlan plan;
      // Called when the channel has created NEW.TXT but does not yet hold its lock. The other run
      // takes the lock and keeps it, so the channel's own attempt is refused with error 70.
      plan.BeforeEachLock([&](int) {
        other.Lock();
        other.Append("the other run's newsletter\r\n");
      });
      EXPECT_EQ(ErrorOf([&] { channels.Open(kAt, 2, "NEW.TXT", mode); }), 70);
    }
    // The run goes on to fail as a whole, and the other finishes.
    channels.CloseAfterFailure(kAt);
    // Only now is the lock given up: the failed run closes while the other still holds the file.
    other.Finish();
    EXPECT_EQ(ReadFile(dir_ / "NEW.TXT"), "the other run's newsletter\r\n");
  }
}

// A run that waited behind another's lock writes after that run's record,
// never over it: the end of the log is found under the lock.
TEST_F(TextChannelTest, AppendFindsTheEndOnceTheLockIsHeld) {
  struct Case {
    const char* name;
    std::optional<std::string> before;  // none: no log yet
    std::string other;                  // what the other run appends
    std::string after;
  };
  // In the first case the log is 5 bytes long when opened and 13 once the lock is held. Had the
  // end been taken before the lock, "mine" would land at offset 5 and turn "second" into "minend".
  const std::vector<Case> cases = {
      {"an existing log", "old\r\n", "second\r\n", "old\r\nsecond\r\nmine"},
      {"a log made by this run, written first by the other", std::nullopt,
       "heading\r\n", "heading\r\nmine"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove((dir_ / "LOG").c_str());
    if (c.before) WriteFile(dir_ / "LOG", *c.before);
    // Nothing is opened until Lock is called, so the log need not exist yet.
    OtherRun other(dir_ / "LOG");
    {
      testing::FaultPlan plan;
      plan.BeforeEachLock([&](int) {
        other.Lock();
        other.Append(c.other);
        other.Finish();
        // The other run acts once; a further lock attempt by the channel goes through undisturbed.
        plan.BeforeEachLock({});
      });
      channels_.Open(kAt, 1, "LOG", OpenMode::kAppend);
    }
    channels_.WriteItem(kAt, 1, "mine");
    // In the second case this run made the log, yet the close after a failure must leave it,
    // because something was written to it.
    channels_.CloseAfterFailure(kAt);
    EXPECT_EQ(ReadFile(dir_ / "LOG"), c.after);
  }
}

// A run that made the file, failed and took it away: the run that had
// opened it meanwhile finds it gone once it holds the lock, and makes its
// own, rather than writing to a file no name leads to.
TEST_F(TextChannelTest, AFileTakenAwayBeforeTheLockIsOpenedAgain) {
  for (const OpenMode mode : {OpenMode::kOutput, OpenMode::kAppend}) {
    WriteFile(dir_ / "NEW.TXT", "");
    {
      testing::FaultPlan plan;
      plan.BeforeEachLock([&](int) {
        // The channel already has the file open, so its descriptor stays valid but no name leads
        // to it. Bytes written there would be lost, and the ReadFile by name below would not find
        // them.
        ASSERT_EQ(::unlink((dir_ / "NEW.TXT").c_str()), 0);
        // Without this, the file made by the second attempt would be taken away as well.
        plan.BeforeEachLock({});
      });
      channels_.Open(kAt, 2, "NEW.TXT", mode);
    }
    channels_.WriteItem(kAt, 2, "mine");
    channels_.Close(kAt, 2);
    EXPECT_EQ(ReadFile(dir_ / "NEW.TXT"), "mine");
  }
}

TEST_F(TextChannelTest, PlaceOfWritingTellsWhereTheLastLineEnds) {
  struct Case {
    const char* name;
    // No value means that there is no log, an empty string that there is one without bytes; both
    // have to give the start of the file.
    std::optional<std::string> before;
    WritePlace place;
  };
  // The byte before the place of writing decides, not the last byte of the file. A lone mark is
  // overwritten at offset 0, so nothing stands before it. In the case with 255 "y" the file has
  // 268 bytes and the last 256 begin at offset 12, on the mark; the LF that decides is at offset
  // 11, just before them.
  const std::vector<Case> cases = {
      {"no file", std::nullopt, WritePlace::kFileStart},
      {"an empty file", "", WritePlace::kFileStart},
      {"only a mark", "\x1A", WritePlace::kFileStart},
      {"after CR LF", "a record\r\n", WritePlace::kLineStart},
      {"after a lone CR", "a record\r", WritePlace::kLineStart},
      {"after a lone LF", "a record\n", WritePlace::kLineStart},
      {"a record cut short", "12-24-2026  16:58:5", WritePlace::kMidLine},
      {"a mark after a line end", "a record\r\n\x1A", WritePlace::kLineStart},
      {"a mark after a cut record", "12-24\x1A", WritePlace::kMidLine},
      {"a mark as the first of the last 256 bytes",
       std::string(10, 'x') + "\r\n" + "\x1A" + std::string(255, 'y'),
       WritePlace::kLineStart},
      {"a long cut line", std::string(300, 'x'), WritePlace::kMidLine},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove((dir_ / "LOG").c_str());
    if (c.before) WriteFile(dir_ / "LOG", *c.before);
    channels_.Open(kAt, 1, "LOG", OpenMode::kAppend);
    EXPECT_EQ(channels_.PlaceOfWriting(kAt, 1), c.place);
    channels_.Close(kAt, 1);
  }
}

// A file the run made and never wrote to goes when the run fails; anything
// written, or a file that was there before, stays.
TEST_F(TextChannelTest, AFailedRunTakesAwayAnEmptyFileItMade) {
  struct Case {
    const char* name;
    std::optional<std::string> before;
    std::string written;
    bool stays;
  };
  const std::vector<Case> cases = {
      {"made, nothing written", std::nullopt, "", false},
      {"made, written", std::nullopt, "x", true},
      {"there before, empty", "", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both ways of closing after a failure must agree: the explicit call, and the destructor at
    // the end of the inner block, which is why the check stands after that block.
    for (const bool by_destructor : {false, true}) {
      std::remove((dir_ / "NEW.TXT").c_str());
      if (c.before) WriteFile(dir_ / "NEW.TXT", *c.before);
      {
        TextChannels channels{DriveMap{}};
        channels.Open(kAt, 1, "NEW.TXT", OpenMode::kAppend);
        if (!c.written.empty()) channels.WriteItem(kAt, 1, c.written);
        if (!by_destructor) channels.CloseAfterFailure(kAt);
      }
      EXPECT_EQ(testing::Exists(dir_ / "NEW.TXT"), c.stays);
    }
  }
  // A run that finishes keeps what it made.
  channels_.Open(kAt, 2, "EMPTY.TXT", OpenMode::kOutput);
  // The same empty, newly made file as in the first case, but closed normally.
  channels_.CloseAll(kAt);
  EXPECT_TRUE(testing::Exists(dir_ / "EMPTY.TXT"));
}

TEST_F(TextChannelTest, AFileBeingReadIsNeverCutForOutput) {
  WriteFile(dir_ / "TEXT", "the sysop's text");
  // A hard link is the same file under a name that has nothing in common with the first, so
  // comparing names would miss it; device and inode show it.
  ASSERT_EQ(::link((dir_ / "TEXT").c_str(), (dir_ / "ALIAS").c_str()), 0);
  for (const char* output : {"TEXT", "text", "ALIAS"}) {
    TextChannels channels{DriveMap{}};
    channels.Open(kAt, 1, "TEXT", OpenMode::kInput);
    EXPECT_EQ(
        ErrorOf([&] { channels.Open(kAt, 2, output, OpenMode::kOutput); }),
        dos_error::kPermissionDenied)
        << output;
    // The file itself is looked at because the first block is read when the input is opened:
    // ReadLine could still return the text from memory after the file had been cut.
    EXPECT_EQ(ReadFile(dir_ / "TEXT"), "the sysop's text") << output;
    EXPECT_EQ(channels.ReadLine(kAt, 1), "the sysop's text") << output;
  }
}

TEST_F(TextChannelTest, ReadOnlyOutputIsAccessDenied) {
  // Permission bits do not hold root back, so the open would succeed.
  if (::geteuid() == 0) GTEST_SKIP() << "root may write read-only files";
  WriteFile(dir_ / "RO.TXT", "x");
  ::chmod((dir_ / "RO.TXT").c_str(), 0444);
  EXPECT_EQ(
      ErrorOf([&] { channels_.Open(kAt, 2, "RO.TXT", OpenMode::kOutput); }),
      dos_error::kPathFileAccessError);
}

TEST_F(TextChannelTest, CloseAllClosesEveryChannelAndKeepsTheBytes) {
  WriteFile(dir_ / "A.TXT", "a");
  channels_.Open(kAt, 1, "A.TXT", OpenMode::kInput);
  channels_.Open(kAt, 2, "B.TXT", OpenMode::kOutput);
  channels_.WriteItem(kAt, 2, "kept");
  channels_.CloseAll(kAt);
  EXPECT_EQ(ReadFile(dir_ / "B.TXT"), "kept");
  // Both numbers are free again.
  channels_.Open(kAt, 1, "A.TXT", OpenMode::kInput);
  // No ErrorOf here: a channel still open would raise error 55, and the uncaught exception would
  // fail the test.
  channels_.Open(kAt, 2, "B.TXT", OpenMode::kOutput);
}

// The closes of channel 1 and channel 2 are the first two host calls after
// the plan is set; every channel is closed whatever fails, and the first
// failure is the one raised.
TEST_F(TextChannelTest, CloseAllRaisesTheFirstFailingClose) {
  struct Case {
    const char* name;
    std::vector<testing::InjectedFault> faults;
    int error;
  };
  // Channel 1 is closed first, so swapping the two faults swaps the error raised. With a fault on
  // the second call alone, the good close of channel 1 must not hide it.
  const std::vector<Case> cases = {
      {"both fail", {{1, EIO}, {2, ENOSPC}}, dos_error::kDeviceIoError},
      {"both fail, the other way round",
       {{1, ENOSPC}, {2, EIO}},
       dos_error::kDiskFull},
      {"only the second fails", {{2, EIO}}, dos_error::kDeviceIoError},
      {"none fails", {}, 0},
  };
  WriteFile(dir_ / "A.TXT", "a");
  for (const Case& c : cases) {
    channels_.Open(kAt, 1, "A.TXT", OpenMode::kInput);
    channels_.Open(kAt, 2, "B.TXT", OpenMode::kOutput);
    channels_.WriteItem(kAt, 2, "kept");
    {
      const testing::FaultPlan plan(c.faults);
      EXPECT_EQ(ErrorOf([&] { channels_.CloseAll(kAt); }), c.error) << c.name;
      // Two calls, whatever fails: a failed close is not tried again and does not keep the other
      // channel from being closed.
      EXPECT_EQ(plan.CallCount(), 2u) << c.name;
    }
    EXPECT_EQ(ReadFile(dir_ / "B.TXT"), "kept") << c.name;
    for (const int channel : {1, 2}) {
      // Close ignores a channel that is not open, hence 0, while AtEnd refuses it with error 52.
      // On a channel left open, AtEnd would give no error for the input and 54 for the output.
      EXPECT_EQ(ErrorOf([&] { channels_.Close(kAt, channel); }), 0) << c.name;
      EXPECT_EQ(ErrorOf([&] { channels_.AtEnd(kAt, channel); }),
                dos_error::kBadFileNumber)
          << c.name << ": channel " << channel << " is still open";
    }
  }
}

}  // namespace
}  // namespace quillpod
