// End to end: the real binary on a board in a temporary directory, its
// BBSNEWS.BBS compared byte for byte (only the date matched by pattern).
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "support/board.h"
#include "support/expected_newsletter.h"
#include "support/process.h"

namespace quillpod {
namespace {

using testing::Board;
using testing::MaskDateAndTime;
using testing::ProcessResult;
using testing::ReadFile;
using testing::ScreenRow;
using testing::WriteFile;

using testing::Body;
using testing::Header;
using testing::kRule;
using testing::kTrailer;

// Counts CR LF pairs and steps over both bytes of each one. A last piece without a line end adds
// nothing, nor does a lone CR or LF, so a file with the wrong line ends comes out short here.
int LineCount(const std::string& file) {
  int lines = 0;
  for (std::size_t at = 0; (at = file.find("\r\n", at)) != std::string::npos;
       at += 2) {
    ++lines;
  }
  return lines;
}

// The text mixes an empty line, a tab and a last line without a line end. In the newsletter the
// tab stays a tab, and the unfinished line is completed like the others.
TEST(NewsletterTest, AWholeFileByteForByte) {
  Board board("First line\r\n\r\nThird\tline\r\nno line end", "The Night Owl",
              "Jane Doe");
  const ProcessResult run = board.Run();
  ASSERT_EQ(run.exit_code, 0) << run.output;
  // The nine blanks bring the date to byte offset 38: one blank, four bytes of colour code and 24
  // of text make 29, and 29 + 9 = 38. After the date, 26 blanks and the eight letters of the name
  // fill a field of 34.
  const std::string board_line = " @X0EThe Night Owl Newsletter" +
                                 std::string(9, ' ') + "<date>" +
                                 std::string(26, ' ') + "Jane Doe";
  EXPECT_EQ(MaskDateAndTime(board.Newsletter()),
            Header(board_line) +
                Body({"First line", "", "Third\tline", "no line end"}) +
                kTrailer);
  // The run leaves its input as it was; in particular it adds no line end to the last line.
  EXPECT_EQ(ReadFile(board / "NEWS.TXT"),
            "First line\r\n\r\nThird\tline\r\nno line end");
}

// The date starts at offset 38 and the sysop's name is set flush right in the 34 bytes after it. A
// board name too long for the space before the date pushes the date and the name onto a second
// line, which starts with 38 blanks.
TEST(NewsletterTest, BoardLineColumns) {
  struct Case {
    std::string board_id;
    std::string sysop;
    std::string board_line;  // with the date masked
  };
  // 22 is the longest id that still fits: 1 blank + 4 bytes of colour code + 22 + 11 for "
  // Newsletter" = 38, so the date follows with no blank between. An id of 23 makes 39 and forces
  // the second line.
  const std::string id22(22, 'b'), id23(23, 'c'), id30(30, 'd');
  const std::string name30(30, 's');
  const std::vector<Case> cases = {
      {"Main", "Al",
       " @X0EMain Newsletter" + std::string(18, ' ') + "<date>" +
           std::string(32, ' ') + "Al"},
      {id22, "Al",
       " @X0E" + id22 + " Newsletter<date>" + std::string(32, ' ') + "Al"},
      {id23, "Al",
       " @X0E" + id23 + " Newsletter\r\n" + std::string(38, ' ') + "<date>" +
           std::string(32, ' ') + "Al"},
      {id30, name30,
       " @X0E" + id30 + " Newsletter\r\n" + std::string(38, ' ') + "<date>" +
           std::string(4, ' ') + name30},
      {"Main", name30,
       " @X0EMain Newsletter" + std::string(18, ' ') + "<date>" +
           std::string(4, ' ') + name30},
  };
  for (const Case& c : cases) {
    Board board("one\r\n", c.board_id, c.sysop);
    ASSERT_EQ(board.Run().exit_code, 0);
    // Kept unmasked because the columns are measured on it below: the real date takes ten bytes
    // (38 + 10 + 34 = 82), while the mask "<date>" has six.
    const std::string file = board.Newsletter();
    EXPECT_EQ(MaskDateAndTime(file),
              Header(c.board_line) + Body({"one"}) + kTrailer)
        << c.board_id;
    // The sysop's name ends in column 82 of its line.
    const std::size_t name_end = file.find(c.sysop + "\r\n") + c.sysop.size();
    // The search goes backwards from the last letter of the name, so it finds the line end before
    // this line and not the one right after the name. With the + 2 it gives the line's first byte,
    // whether or not the board line was broken in two.
    const std::size_t line_start = file.rfind("\r\n", name_end - 1) + 2;
    EXPECT_EQ(name_end - line_start, 82u) << c.board_id;
    // Four header lines, one body line and five trailer lines make 10; a board name over 22
    // characters adds the second board line.
    EXPECT_EQ(LineCount(file), c.board_id.size() > 22 ? 11 : 10);
  }
}

// CR LF, a lone LF and a lone CR each end one line. In "a\r\r\nb" the first CR ends "a" and the CR
// LF after it ends an empty line, which gives three body lines. Byte 26 ends the text wherever it
// stands, and nothing is added for what follows it.
TEST(NewsletterTest, OneBodyLinePerTextLine) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> body;
  };
  const std::vector<Case> cases = {
      {"Linux line ends", "a\nb\n\nc\n", {"a", "b", "", "c"}},
      {"old Mac line ends", "a\rb\r", {"a", "b"}},
      {"CR CR LF", "a\r\r\nb", {"a", "", "b"}},
      {"first byte 26: the two blocks only",
       "\x1A"
       "ignored\r\n",
       {}},
      {"text after byte 26 is ignored", "kept\r\n\x1Anot\r\n", {"kept"}},
      {"one empty line", "\r\n", {""}},
      {"code page 437 bytes pass unchanged",
       "\xCD\xBA\x01\x7F",
       {"\xCD\xBA\x01\x7F"}},
  };
  for (const Case& c : cases) {
    Board board(c.text);
    ASSERT_EQ(board.Run().exit_code, 0) << c.name;
    const std::string file = board.Newsletter();
    EXPECT_EQ(LineCount(file), 4 + static_cast<int>(c.body.size()) + 5)
        << c.name;
    EXPECT_EQ(file.substr(file.size() - kTrailer.size()), kTrailer) << c.name;
    // The search starts one rule's length into the file, so a rule at the very top is passed over
    // and the match is the one that the body follows.
    const std::size_t body_start =
        file.find(kRule, kRule.size()) + kRule.size();
    // What lies between that rule and the trailer must be the body exactly. For the text that
    // starts with byte 26 this is an empty stretch.
    EXPECT_EQ(
        file.substr(body_start, file.size() - kTrailer.size() - body_start),
        Body(c.body))
        << c.name;
  }
}

// The second line, 32751 characters long, stops the run with error 15. By then the header and
// "fine" are written; the long line and the one after it must leave no trace.
TEST(NewsletterTest, AFailureAfterTheHeaderKeepsHeaderAndBodySoFar) {
  Board board("fine\r\n" + std::string(32751, 'x') + "\r\nnever\r\n");
  const ProcessResult run = board.Run();
  EXPECT_EQ(run.exit_code, 1);
  const std::string file = board.Newsletter();
  const std::string board_line = " @X0EMain Newsletter" + std::string(18, ' ') +
                                 "<date>" + std::string(32, ' ') + "Al";
  // An exact comparison without kTrailer: it would fail on a trailer, or on a part of the long
  // line, just as on a missing "fine".
  EXPECT_EQ(MaskDateAndTime(file), Header(board_line) + Body({"fine"}));
  EXPECT_NE(board.ErrorLog().find("Error 15 at address "), std::string::npos);
}

TEST(NewsletterTest, TheBoardDirectoryAndItsBackslash) {
  // The same directory with and without a final separator, with slashes for backslashes, and with
  // no separator after the colon. On disk it is "bbs/Display", so the run also has to find "BBS"
  // and "DISPLAY" regardless of case.
  for (const std::string pelgar :
       {"C:\\BBS", "C:\\BBS\\", "c:/bbs", "C:BBS/"}) {
    Board board;
    testing::MakeDirectory(board / "drive_c/bbs/Display");
    board.WriteConfig("PELGAR=" + pelgar + "\r\nBBSID=Main\r\nSYSOP=Al\r\n");
    // The variable maps drive C: to a directory of the test's board. The second half of the test
    // leaves it out, and the same PELGAR then ends in error 68.
    const ProcessResult run =
        board.Run({"NEWS.TXT"}, {"QUILLPOD_DRIVE_C=" + (board / "drive_c")});
    EXPECT_EQ(run.exit_code, 0) << pelgar << run.output;
    EXPECT_NE(ReadFile(board / "drive_c/bbs/Display/BBSNEWS.BBS").find("Hello"),
              std::string::npos)
        << pelgar;
  }
  Board board;
  board.WriteConfig("PELGAR=C:\\BBS\r\nBBSID=Main\r\nSYSOP=Al\r\n");
  const ProcessResult run = board.Run();
  EXPECT_EQ(run.exit_code, 1);  // drive C: not mapped
  EXPECT_NE(board.ErrorLog().find("Error 68 at address "), std::string::npos);
}

// The arguments are joined with a blank into a single name, so {"NEWS.TXT", "X"} asks for the one
// file "NEWS.TXT X". The name is matched against the disk regardless of case in both directions,
// and beyond ASCII too: the bytes C3 A4 (ä) find C3 84 (Ä).
TEST(NewsletterTest, TheCommandTailIsOneUpperCasedName) {
  struct Case {
    const char* file_on_disk;
    std::vector<std::string> args;
  };
  const std::vector<Case> cases = {
      {"NEWS.TXT", {"  news.txt"}},
      {"news.txt", {"NEWS.TXT"}},
      {"NEWS.TXT X", {"NEWS.TXT", "X"}},
      {"M\xC3\x84RZ.TXT", {"m\xC3\xA4rz.txt"}},
      // Only blanks (byte 32) are dropped in front: a tab is part of the
      // name, and with it stripped NEWS.TXT (not there) would be read.
      {"\tNEWS.TXT", {"\tnews.txt"}},
      {"\tNEWS.TXT", {"  \tnews.txt"}},
  };
  for (const Case& c : cases) {
    Board board;
    // The board's own NEWS.TXT has to go, or a run that got the name wrong could still find a text
    // to read. The file written next holds its own name, so the newsletter shows which one was
    // read.
    std::remove((board / "NEWS.TXT").c_str());
    WriteFile(board / c.file_on_disk, "from " + std::string(c.file_on_disk));
    const ProcessResult run = board.Run(c.args);
    EXPECT_EQ(run.exit_code, 0) << c.file_on_disk << run.output;
    EXPECT_NE(
        board.Newsletter().find("@X0Bfrom " + std::string(c.file_on_disk)),
        std::string::npos)
        << c.file_on_disk;
  }
}

TEST(NewsletterTest, TheFirstAndTheLastDriveLetters) {
  // A: and Z: each from its own variable, for the board and the text; the
  // other drive's variable does not stand in for it.
  for (const char drive : {'A', 'Z', 'a', 'z'}) {
    // Clearing bit 0x20 turns a lower-case ASCII letter into its capital ('a' 0x61 becomes 'A'
    // 0x41) and leaves a capital as it is. The variable's name takes the capital, while the
    // configuration and the command tail keep the letter as given.
    const char upper = static_cast<char>(drive & ~0x20);
    const std::string name(1, upper);
    Board board;
    testing::MakeDirectory(board / ("drive_" + name + "/BBS/DISPLAY"));
    WriteFile(board / ("drive_" + name + "/NEWS.TXT"), "From drive " + name);
    board.WriteConfig(std::string("PELGAR=") + drive +
                      ":\\BBS\r\nBBSID=Main\r\nSYSOP=Al\r\n");
    const std::string other = upper == 'A' ? "Z" : "A";
    // The other drive's variable points to a directory the test does not create, so a run that
    // mixed the two up would find neither the board nor the text.
    const ProcessResult run =
        board.Run({std::string(1, drive) + ":NEWS.TXT"},
                  {"QUILLPOD_DRIVE_" + name + "=" + (board / ("drive_" + name)),
                   "QUILLPOD_DRIVE_" + other + "=" + (board / "nowhere")});
    EXPECT_EQ(run.exit_code, 0) << drive << run.errors;
    EXPECT_NE(ReadFile(board / ("drive_" + name + "/BBS/DISPLAY/BBSNEWS.BBS"))
                  .find("@X0BFrom drive " + name),
              std::string::npos)
        << drive;
  }
}

TEST(NewsletterTest, ALongOutputPathStillGetsItsTrailer) {
  Board board;
  // Five parts of ten characters with their slashes and a last one of ten make 60;
  // "\DISPLAY\BBSNEWS.BBS" adds 20, which fills a row of 80 exactly.
  const std::string deep =
      "D23456789/D23456789/D23456789/D23456789/D23456789/D234567890";
  testing::MakeDirectory(board / (deep + "/DISPLAY"));
  board.WriteConfig("PELGAR=" + deep + "\r\nBBSID=Main\r\nSYSOP=Al\r\n");
  const ProcessResult run = board.Run();
  ASSERT_EQ(run.exit_code, 0) << run.output;
  const std::string file = ReadFile(board / (deep + "/DISPLAY/BBSNEWS.BBS"));
  EXPECT_EQ(file.substr(file.size() - kTrailer.size()), kTrailer);
  // 80 characters of path: "Writing " starts at column 1, and the path,
  // too long for the rest of the row, starts on the next.
  EXPECT_EQ(ScreenRow(run.output, 6), "Writing");
  // The slashes from the configuration are shown as they were written; the part the program
  // appends has backslashes.
  EXPECT_EQ(ScreenRow(run.output, 7), deep + "\\DISPLAY\\BBSNEWS.BBS");
}

// 32767 is the largest signed 16-bit number, and 40000 lines go well past it.
TEST(NewsletterTest, TheLineCounterDoesNotWrapAt32767) {
  std::string text;
  for (int i = 0; i < 40000; ++i) text += "x\n";
  Board board(text);
  const ProcessResult run = board.Run();
  ASSERT_EQ(run.exit_code, 0);
  EXPECT_EQ(LineCount(board.Newsletter()), 4 + 40000 + 5);
  // The counter's field is four digits wide. A larger number is printed in full with a "%" in
  // front, as BASIC's PRINT USING does, where a small one is padded with blanks ("   7").
  EXPECT_EQ(ScreenRow(run.output, 5),
            std::string(26, ' ') + "Reading Text Line No: %40000");
}

// n words of nine letters, one blank between: 8 of them make 79 columns.
std::string Words(int n) {
  std::string words;
  for (int i = 0; i < n; ++i)
    words += (i == 0 ? "" : " ") + std::string("abcdefghi");
  return words;
}

TEST(NewsletterTest, WrapBreaksParagraphsAtTheWidth) {
  // 40 + 1 + 39 = 80 columns, one more than WRAP allows. It breaks at its blank, which is dropped,
  // into pieces of 40 and 39.
  const std::string exactly80 =
      std::string(40, 'a') + " " + std::string(39, 'b');
  const std::vector<std::string> text = {
      "Welcome to the board!",
      "",
      Words(20),
      "  - " + Words(12),
      "abcdefghi abcdefghi @X0E" + Words(18),
      exactly80,
      std::string(79, 'x'),
  };
  std::string news;
  for (const std::string& line : text) news += line + "\r\n";
  Board board(news);
  board.WriteConfig("PELGAR=BOARD\r\nBBSID=Main\r\nSYSOP=Al\r\nWRAP=79\r\n");
  const ProcessResult run = board.Run();
  ASSERT_EQ(run.exit_code, 0) << run.output;
  const std::string board_line = " @X0EMain Newsletter" + std::string(18, ' ') +
                                 "<date>" + std::string(32, ' ') + "Al";
  // Words(n) is 10n - 1 columns wide. After "  - " seven words fit (4 + 69 = 73; eight would make
  // 83), and the rest is indented by four blanks to stand under the item's text. The colour code
  // takes no columns: 20 + 59 = 79 lets six words follow it. It is repeated at the start of each
  // later piece, so the colour carries on.
  EXPECT_EQ(MaskDateAndTime(board.Newsletter()),
            Header(board_line) +
                Body({"Welcome to the board!", "", Words(8), Words(8), Words(4),
                      "  - " + Words(7), "    " + Words(5),
                      "abcdefghi abcdefghi @X0E" + Words(6), "@X0E" + Words(8),
                      "@X0E" + Words(4), std::string(40, 'a'),
                      std::string(39, 'b'), std::string(79, 'x')}) +
                kTrailer);

  // The counter counts the lines of the text, as without the key.
  Board unwrapped(news);
  const ProcessResult plain = unwrapped.Run();
  ASSERT_EQ(plain.exit_code, 0);
  EXPECT_EQ(ScreenRow(run.output, 5), ScreenRow(plain.output, 5));
  // Seven lines of text, although wrapping made thirteen body lines of them.
  EXPECT_EQ(ScreenRow(run.output, 5),
            std::string(26, ' ') + "Reading Text Line No:    7");
  EXPECT_EQ(MaskDateAndTime(unwrapped.Newsletter()),
            Header(board_line) + Body(text) + kTrailer);

  // Callers see every piece on a row of its own, with no empty row between.
  const ProcessResult view = testing::RunProgram(
      {board.path(), {"BOARD/DISPLAY/BBSNEWS.BBS"}, {}, QUILLPOD_VIEW_BINARY});
  ASSERT_EQ(view.exit_code, 0) << view.output;
  // The colour codes are gone from the viewer's output, so the pieces that start with "@X0E" in
  // the file show as bare words here.
  EXPECT_NE(
      view.output.find("\n" + Words(8) + "\n" + Words(8) + "\n" + Words(4) +
                       "\n  - " + Words(7) + "\n    " + Words(5) +
                       "\nabcdefghi abcdefghi " + Words(6) + "\n"),
      std::string::npos)
      << view.output;
  // The three bytes are "═" in UTF-8: the row after the 79 x's starts with it, so a full-width
  // line is not followed by an empty row.
  EXPECT_NE(view.output.find("\n" + std::string(79, 'x') + "\n\xE2\x95\x90"),
            std::string::npos)
      << view.output;

  // The checker finds no line that wraps on a caller's screen; without the
  // key it finds the long ones.
  const auto check = [](const Board& b) {
    return testing::RunProgram({b.path(),
                                {"--check", "BOARD/DISPLAY/BBSNEWS.BBS"},
                                {},
                                QUILLPOD_VIEW_BINARY});
  };
  const ProcessResult wrapped_check = check(board);
  EXPECT_EQ(wrapped_check.exit_code, 0) << wrapped_check.output;
  EXPECT_EQ(wrapped_check.output,
            "BOARD/DISPLAY/BBSNEWS.BBS: read as pelgar (from its content)\n");
  const ProcessResult unwrapped_check = check(unwrapped);
  EXPECT_EQ(unwrapped_check.exit_code, 1);
  EXPECT_NE(unwrapped_check.output.find("BOARD/DISPLAY/BBSNEWS.BBS:7:"),
            std::string::npos)
      << unwrapped_check.output;
}

TEST(NewsletterTest, HelpAndVersionTouchNothing) {
  Board board;
  ProcessResult run = board.Run({"--version"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.output, "quillpod 1.00\n");
  // The leading blanks are dropped before the tail is compared with the options, as they are in
  // front of a file name.
  run = board.Run({"  --help"});
  EXPECT_EQ(run.exit_code, 0);
  // With a start position of 0, rfind can match only at the very beginning, so this checks how the
  // output starts.
  EXPECT_EQ(run.output.rfind("Usage: quillpod [-q] TEXTFILE\n", 0), 0u);
  EXPECT_FALSE(testing::Exists(board / "BOARD/DISPLAY/BBSNEWS.BBS"));
  // Any other tail is a file name, even one that starts like a switch.
  WriteFile(board / "--HELP.TXT", "switch-like name\r\n");
  run = board.Run({"--help.txt"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_NE(board.Newsletter().find("@X0Bswitch-like name"), std::string::npos);
}

// The case of an option's letter counts: -V prints the version and -v is unknown. An unknown
// option exits with 2, not the 1 of a failed run, and writes no QUILLPOD.ERR. The message quotes
// the whole tail, so "-x NEWS.TXT" is refused as one option even with a file name in it.
TEST(NewsletterTest, ShortOptionsAnswerAndUnknownOnesTouchNothing) {
  struct Case {
    std::string tail;
    int exit_code;
    std::string output;  // its start
    std::string errors;
  };
  const std::string try_help = "Try 'quillpod --help'.\n";
  const std::vector<Case> cases = {
      {"-h", 0, "Usage: quillpod [-q] TEXTFILE\n", ""},
      {"-?", 0, "Usage: quillpod [-q] TEXTFILE\n", ""},
      {"/?", 0, "Usage: quillpod [-q] TEXTFILE\n", ""},
      {"-V", 0, "quillpod 1.00\n", ""},
      {"--foo", 2, "", "quillpod: unknown option --foo\n" + try_help},
      {"-x NEWS.TXT", 2, "",
       "quillpod: unknown option -x NEWS.TXT\n" + try_help},
      {"-v", 2, "", "quillpod: unknown option -v\n" + try_help},
      // Nothing in an unknown option acts on a terminal.
      {"-\x1b]0;x\x07", 2, "",
       "quillpod: unknown option -\u2190]0;x\u2022\n" + try_help},
  };
  for (const Case& c : cases) {
    Board board;
    const ProcessResult run = board.Run({c.tail});
    EXPECT_EQ(run.exit_code, c.exit_code) << c.tail;
    EXPECT_TRUE(run.output.starts_with(c.output)) << c.tail << run.output;
    // Any output starts with an empty string, so the check above proves nothing for the unknown
    // options; their stdout has to be compared as empty.
    if (c.output.empty()) {
      EXPECT_EQ(run.output, "") << c.tail;
    }
    EXPECT_EQ(run.errors, c.errors) << c.tail;
    EXPECT_FALSE(testing::Exists(board / "BOARD/DISPLAY/BBSNEWS.BBS"))
        << c.tail;
    EXPECT_FALSE(testing::Exists(board / "QUILLPOD.ERR")) << c.tail;
  }
  // A file whose name starts with "-" is read when it is there, found
  // regardless of case as any name is.
  Board board;
  WriteFile(board / "-notes.txt", "dash name\r\n");
  const ProcessResult run = board.Run({"-NOTES.TXT"});
  EXPECT_EQ(run.exit_code, 0) << run.errors;
  EXPECT_EQ(run.errors, "");
  EXPECT_NE(board.Newsletter().find("@X0Bdash name"), std::string::npos);
}

}  // namespace
}  // namespace quillpod
