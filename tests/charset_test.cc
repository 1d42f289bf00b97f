// End to end: CHARSET=UTF-8 and the byte-order mark.  The real binary on a
// board whose QUILLPOD.CFG and NEWS.TXT a Linux editor wrote; BBSNEWS.BBS
// compared byte for byte (the date masked), the warnings on stderr line by
// line.
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "support/board.h"
#include "support/expected_newsletter.h"

namespace quillpod {
namespace {

using testing::Board;
using testing::MaskDateAndTime;
using testing::ProcessResult;
using testing::ScreenRow;
using testing::WriteFile;

// The whole newsletter for names and body lines in code page 437.
std::string Newsletter(const std::string& board_id, const std::string& sysop,
                       const std::vector<std::string>& lines) {
  // The result is compared with output that has gone through MaskDateAndTime, so the expected text
  // must carry the masked date, not a real one.
  return testing::Header(testing::BoardLine(board_id, sysop)) +
         testing::Body(lines) + testing::kTrailer;
}

// The stderr lines of a run that start with "quillpod: ".
std::vector<std::string> Warnings(const std::string& output) {
  std::vector<std::string> found;
  std::size_t at = 0;
  while (at < output.size()) {
    // A last line without a newline still counts: end becomes the size of the output, and at then
    // steps past it, which ends the loop.
    std::size_t end = output.find('\n', at);
    if (end == std::string::npos) end = output.size();
    const std::string line = output.substr(at, end - at);
    // Other stderr lines are dropped, so an empty result means no line with this prefix, not an
    // empty stderr.
    if (line.starts_with("quillpod: ")) found.push_back(line);
    at = end + 1;
  }
  return found;
}

// CHARSET stands after the names it governs, so the expected names come out right only if
// conversion does not depend on the order of the lines.
const std::string kUtf8Config =
    "PELGAR=BOARD\nBBSID=Caf\xC3\xA9 \xE2\x80\x9CNo\xC3\xABl\xE2\x80\x9D\n"
    "SYSOP=J\xC3\xB6rg \xC5\x81ukasz\nCHARSET=UTF-8\n";

TEST(CharsetTest, AUtf8TextAndNamesByteForByte) {
  // The third and fourth lines hold what cannot be converted: an emoji, a Chinese character, a
  // lead byte followed by "(", and a three-byte sequence cut off by the end of the file.
  Board board(
      "Caf\xC3\xA9 \xE2\x80\x93 \xE2\x80\x9Cla cr\xC3\xA8me\xE2\x80\x9D\xE2\x80"
      "\xA6\n"
      "\tPrix: 5\xC2\xA0\xE2\x82\xAC \xE2\x80\xA2 Ende\r\n"
      "Smile \xF0\x9F\x98\x80 and \xE4\xB8\xAD\n"
      "bad \xC3( and cut \xE2\x82");
  board.WriteConfig(kUtf8Config);
  const ProcessResult run = board.Run();
  ASSERT_EQ(run.exit_code, 0) << run.output;
  // Characters without a code page form of their own may become a near one: the Polish L turns
  // into a plain L, the ellipsis into three dots, the euro sign into EUR, so a line can grow. The
  // literal is split after \xFF because the E of EUR is a hex digit and would be read as part of
  // the escape.
  EXPECT_EQ(MaskDateAndTime(board.Newsletter()),
            Newsletter("Caf\x82 \"No\x89l\"", "J\x94rg Lukasz",
                       {"Caf\x82 - \"la cr\x8Ame\"...",
                        "\tPrix: 5\xFF"
                        "EUR \xF9 Ende",
                        "Smile ? and ?", "bad ?( and cut ?"}));
  // Columns count characters, not bytes: the emoji is character 7 and takes four bytes, yet the
  // Chinese character five places on is reported at 13. Near forms such as EUR give no warning;
  // comparing the whole vector proves that, and the order too.
  EXPECT_EQ(Warnings(run.errors),
            (std::vector<std::string>{
                "quillpod: NEWS.TXT:3:7: U+1F600 has no code page 437 form, "
                "written as ?",
                "quillpod: NEWS.TXT:3:13: U+4E2D has no code page 437 form, "
                "written as ?",
                "quillpod: NEWS.TXT:4:5: invalid UTF-8 (byte 0xC3), written "
                "as ?",
                "quillpod: NEWS.TXT:4:16: invalid UTF-8 (byte 0xE2), written "
                "as ?"}));
  // The screen is as ever.
  EXPECT_EQ(ScreenRow(run.output, 5).substr(26), "Reading Text Line No:    4");
  // The preview shows the accents, quotes and dashes as they were written.
  const ProcessResult view = testing::RunProgram(
      {board.path(), {"BOARD/DISPLAY/BBSNEWS.BBS"}, {}, QUILLPOD_VIEW_BINARY});
  ASSERT_EQ(view.exit_code, 0) << view.output;
  // The preview turns the newsletter's code page bytes back into UTF-8, so replacements stay
  // visible: the euro is still EUR, and the bullet, stored as 0xF9, comes back as U+2219 rather
  // than the U+2022 of the text.
  for (const char* shown :
       {" Caf\u00e9 \"No\u00ebl\" Newsletter",
        "\nCaf\u00e9 - \"la cr\u00e8me\"...\n", "J\u00f6rg Lukasz\n",
        "Prix: 5\u00a0EUR \u2219 Ende\n"}) {
    EXPECT_NE(view.output.find(shown), std::string::npos) << shown << "\n"
                                                          << view.output;
  }
}

// Every UTF-8 input of both programs goes through the one decoder: a cut
// sequence is one "?" in PELGAR, BBSID, SYSOP, the text, quillpod's command
// line and the previewer's file name alike.
TEST(CharsetTest, EveryInputReadsACutSequenceAsOneQuestionMark) {
  struct Case {
    std::string utf8;
    std::string cp437;
    std::string upper;  // as a DOS path names it
  };
  // The sequences lack their last byte, one of three and one of four. The x behind them must
  // survive: a decoder that skipped the full length would swallow it, and one that replaced byte
  // by byte would give two or three question marks.
  const std::vector<Case> cases = {{"M\xE2\x80x", "M?x", "M?X"},
                                   {"\xF0\x9F\x98x", "?x", "?X"}};
  for (const Case& c : cases) {
    Board board(c.utf8 + "\r\n");
    board.WriteConfig("PELGAR=BOARD\r\nBBSID=" + c.utf8 +
                      "\r\nSYSOP=" + c.utf8 + "\r\nCHARSET=UTF-8\r\n");
    const ProcessResult names = board.Run();
    ASSERT_EQ(names.exit_code, 0) << c.cp437 << names.output;
    // One comparison covers BBSID, SYSOP and the text, since all three were given the same bytes.
    EXPECT_EQ(MaskDateAndTime(board.Newsletter()),
              Newsletter(c.cp437, c.cp437, {c.cp437}));

    // A name that holds "?" is refused; the message shows it as read.
    board.WriteConfig("PELGAR=" + c.utf8 +
                      "\r\nBBSID=B\r\nSYSOP=S\r\nCHARSET=UTF-8\r\n");
    const ProcessResult pelgar = board.Run();
    EXPECT_EQ(pelgar.exit_code, 1);
    EXPECT_EQ(Warnings(pelgar.errors),
              std::vector<std::string>{
                  "quillpod: " + c.upper +
                  "\\DISPLAY\\BBSNEWS.BBS: bad file name (error 64 at "
                  "address 107)"})
        << pelgar.errors;

    // The configuration still has the refused PELGAR, but the single warning names the text file
    // at address 102, so the run ends there before it gets to the newsletter's path.
    const ProcessResult command = board.Run({c.utf8});
    EXPECT_EQ(command.exit_code, 1);
    EXPECT_EQ(Warnings(command.errors),
              std::vector<std::string>{"quillpod: " + c.upper +
                                       ": bad file name (error 64 at "
                                       "address 102)"})
        << command.errors;

    // Stderr is captured apart so that the message can be compared whole. Unlike quillpod, the
    // previewer does not put the name in upper case.
    const ProcessResult view =
        testing::RunProgram({board.path(),
                             {c.utf8},
                             {},
                             QUILLPOD_VIEW_BINARY,
                             testing::StderrCapture::kApart});
    EXPECT_EQ(view.exit_code, 1);
    EXPECT_EQ(view.errors, "quillpod-view: cannot read " + c.cp437 +
                               ": No such file or directory\n");
  }
}

TEST(CharsetTest, TheReportNamesTheFileAsTypedAndCountsPastTen) {
  std::string text;
  // The emoji is the third character of its line, after x and a space, hence column 3 in the
  // warnings below.
  for (int i = 0; i < 14; ++i) text += "x \xF0\x9F\x98\x80\r\n";
  Board board(text);
  // The lower-case file gets the same text as the board's own, so what is checked is the spelling
  // of the name in the warnings.
  WriteFile(board / "news.txt", text);
  // The value is also accepted in lower case and without the hyphen.
  board.WriteConfig("PELGAR=BOARD\r\nBBSID=B\r\nSYSOP=S\r\nCHARSET=utf8\r\n");
  const ProcessResult run = board.Run({"news.txt"});
  ASSERT_EQ(run.exit_code, 0) << run.output;
  const std::vector<std::string> warnings = Warnings(run.errors);
  // Ten warnings in full and one summary line make 11. This must be an ASSERT, because the indexes
  // below would otherwise run past the end.
  ASSERT_EQ(warnings.size(), 11u) << run.output;
  EXPECT_EQ(warnings[0],
            "quillpod: news.txt:1:3: U+1F600 has no code page 437 form, "
            "written as ?");
  EXPECT_EQ(warnings[9],
            "quillpod: news.txt:10:3: U+1F600 has no code page 437 form, "
            "written as ?");
  // 14 replaced characters less the 10 reported singly leave 4.
  EXPECT_EQ(warnings[10], "quillpod: news.txt: 4 more characters written as ?");
}

TEST(CharsetTest, AByteOrderMarkMakesTheTextUtf8WithoutCharset) {
  Board board(
      "\xEF\xBB\xBF"
      "Gr\xC3\xBC\xC3\x9F"
      "e\r\n\xE2\x80\x94\r\n");
  const ProcessResult run = board.Run();
  ASSERT_EQ(run.exit_code, 0) << run.output;
  // The mark itself leaves no trace in the body, and the dash alone on its line becomes a hyphen.
  EXPECT_EQ(MaskDateAndTime(board.Newsletter()), Newsletter("Main", "Al",
                                                            {"Gr\x81\xE1"
                                                             "e",
                                                             "-"}));
  EXPECT_TRUE(Warnings(run.errors).empty()) << run.output;
}

TEST(CharsetTest, AByteOrderMarkInFrontOfTheConfiguration) {
  struct Case {
    const char* name;
    std::string config;
    std::string board_id;
    std::string body;
  };
  // A mark on the configuration does not switch the charset by itself; only the CHARSET line does.
  // The text has no mark of its own, so its body follows the same setting as BBSID.
  const std::vector<Case> cases = {
      {"values stay bytes without CHARSET",
       "\xEF\xBB\xBFPELGAR=BOARD\r\nBBSID=Caf\xC3\xA9\r\nSYSOP=Al\r\n",
       "Caf\xC3\xA9", "Caf\xC3\xA9"},
      {"values follow CHARSET",
       "\xEF\xBB\xBFPELGAR=BOARD\r\nBBSID=Caf\xC3\xA9\r\nSYSOP=Al\r\n"
       "CHARSET=UTF-8\r\n",
       "Caf\x82", "Caf\x82"},
  };
  for (const Case& c : cases) {
    Board board("Caf\xC3\xA9\r\n");
    board.WriteConfig(c.config);
    const ProcessResult run = board.Run();
    ASSERT_EQ(run.exit_code, 0) << c.name << run.output;
    // The newsletter is found under BOARD, so PELGAR was recognised although the mark stands
    // directly in front of it.
    EXPECT_EQ(MaskDateAndTime(board.Newsletter()),
              Newsletter(c.board_id, "Al", {c.body}))
        << c.name;
  }
}

TEST(CharsetTest, WithoutCharsetEveryByteStaysAsItWas) {
  // The text mixes valid UTF-8, a broken sequence and bytes that are plain code page characters;
  // without CHARSET none of them is decoded, so none is replaced or warned about.
  const std::string text =
      "Caf\xC3\xA9 \xE2\x80\x9Cq\xE2\x80\x9D \xF0\x9F\x98\x80 \xC3( \x82\xCD";
  Board board(text + "\r\n", "Caf\xC3\xA9", "J\xC3\xB6rg");
  const ProcessResult run = board.Run();
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(MaskDateAndTime(board.Newsletter()),
            Newsletter("Caf\xC3\xA9", "J\xC3\xB6rg", {text}));
  EXPECT_TRUE(Warnings(run.errors).empty()) << run.output;
}

TEST(CharsetTest, AnUnknownCharsetEndsTheRunBeforeTheNewsletter) {
  const std::string message =
      "CHARSET=LATIN1 is not known in QUILLPOD.CFG (CP437 or UTF-8)";
  Board board;
  board.WriteConfig("PELGAR=BOARD\r\nBBSID=B\r\nSYSOP=S\r\nCHARSET=LATIN1\r\n");
  const ProcessResult run = board.Run();
  EXPECT_EQ(run.exit_code, 1);
  // The screen and the log share one wording, while stderr has its own, with the line number and
  // the value in quotes.
  EXPECT_EQ(ScreenRow(run.output, 8), message);
  EXPECT_EQ(ScreenRow(run.output, 9), "Please correct and try again!");
  EXPECT_EQ(Warnings(run.errors),
            std::vector<std::string>{"quillpod: QUILLPOD.CFG:4: "
                                     "CHARSET=\"LATIN1\" is not known (CP437 "
                                     "or UTF-8)"});
  const std::string log = MaskDateAndTime(board.ErrorLog());
  EXPECT_TRUE(log.ends_with("<date>  <time>    " + message + "\r\n")) << log;
  EXPECT_FALSE(testing::Exists(board / "BOARD/DISPLAY/BBSNEWS.BBS"));
}

TEST(CharsetTest, FailuresOfConvertedValuesAndLines) {
  struct Case {
    const char* name;
    std::string config_extra;
    std::string text;
    std::string record;  // the log record's description, address masked
  };
  // The limit counts characters after conversion: 32750 two-byte characters pass, and one more,
  // 65,502 bytes in all, is too long.
  std::string longest, too_long;
  for (int i = 0; i < 32750; ++i) longest += "\xC3\xA9";
  too_long = longest + "\xC3\xA9";
  // The extra PELGAR line comes after the first one and takes effect over it. The dash that
  // becomes a hyphen in a text line is not replaced that way in a path: there it makes the name
  // bad.
  const std::vector<Case> cases = {
      {"PELGAR with a character the code page lacks is a bad name",
       "PELGAR=BOARD\xE2\x80\x94X\r\n", "x\r\n", "Error 64 at address 107"},
      {"PELGAR that is not UTF-8 is a bad name", "PELGAR=BOARD\xC3\r\n",
       "x\r\n", "Error 64 at address 107"},
      {"a line of 32751 characters once converted", "", too_long + "\r\n",
       "Error 15 at address 109"},
  };
  for (const Case& c : cases) {
    Board board(c.text);
    board.WriteConfig(
        "PELGAR=BOARD\r\nBBSID=B\r\nSYSOP=S\r\nCHARSET=UTF-8\r\n" +
        c.config_extra);
    const ProcessResult run = board.Run();
    EXPECT_EQ(run.exit_code, 1) << c.name;
    const std::string log = MaskDateAndTime(board.ErrorLog());
    // Records of numbered errors end in a space before the line end, unlike the CHARSET message in
    // the test above.
    EXPECT_TRUE(log.ends_with("<date>  <time>    " + c.record + " \r\n"))
        << c.name << ": " << log;
  }
  // 65,500 bytes that are 32750 characters make one line.
  Board board(longest + "\r\nend\r\n");
  board.WriteConfig("PELGAR=BOARD\r\nBBSID=B\r\nSYSOP=S\r\nCHARSET=UTF-8\r\n");
  const ProcessResult run = board.Run();
  ASSERT_EQ(run.exit_code, 0) << run.output.substr(0, 2000);
  // The short second line shows that reading goes on correctly after a line of the greatest
  // length.
  EXPECT_EQ(MaskDateAndTime(board.Newsletter()),
            Newsletter("B", "S", {std::string(32750, '\x82'), "end"}));
}

}  // namespace
}  // namespace quillpod
