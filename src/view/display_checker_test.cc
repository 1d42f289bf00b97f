#include "view/display_checker.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "support/events_only.h"

namespace quillpod {
namespace {

// The findings in a display held in memory, as "LINE:COLUMN: message".
std::vector<std::string> Findings(
    std::string_view file,
    CheckedDisplay display = CheckedDisplay::kAnyDisplay) {
  std::vector<std::string> found;
  DisplayChecker checker(
      [&](const DisplayFinding& finding) {
        found.push_back(FindingLine("F", finding).substr(2));
      },
      display);
  DisplayLexer lexer;
  const std::size_t used = lexer.Feed(file, checker);
  DisplayExtent extent;
  if (lexer.Ended()) {
    extent.ended_by_eof_byte = true;
    extent.display_bytes = used - 1;
    extent.bytes_after_display = file.size() - used;
  } else {
    lexer.Finish(checker);
    extent.display_bytes = used;
  }
  checker.AfterDisplay(extent, std::nullopt, lexer.Line(), lexer.Column());
  for (std::string& line : found) line.pop_back();  // its "\n"
  return found;
}

struct CheckCase {
  const char* name;
  std::string file;
  std::vector<std::string> findings;
};

void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

class DisplayCheckerTest : public ::testing::TestWithParam<CheckCase> {};

TEST_P(DisplayCheckerTest, Findings) {
  EXPECT_EQ(Findings(GetParam().file), GetParam().findings);
}

const std::string kWide(81, '-');

INSTANTIATE_TEST_SUITE_P(
    Files, DisplayCheckerTest,
    ::testing::Values(
        CheckCase{"Clean",
                  "@X0EHello@CLS@\r\n\t@PAUSE@@MOREON@\x1b[1;31mX\x1b[2J\r\n" +
                      std::string(80, '=') + "\r\n",
                  {}},
        CheckCase{"LowerCaseDigits",
                  "ok\r\n  @X1f",
                  {"2:3: \"@X1f\" has lower-case hexadecimal digits: the board "
                   "expects \"@X1F\""}},
        CheckCase{"BadColourCodes",
                  "@XG1 @X0\r\n@X",
                  {"1:1: \"@X\" is not followed by two hexadecimal digits",
                   "1:6: \"@X\" is not followed by two hexadecimal digits",
                   "2:1: \"@X\" is not followed by two hexadecimal digits"}},
        CheckCase{"LowerCaseNamedCodes",
                  "a @cls@ b\r\n@Pause@@moreon@\r\n@cl\r\ns@ @CLS@ x@cls",
                  {"1:3: \"@cls@\" is shown as text: the board's code is "
                   "\"@CLS@\"",
                   "2:1: \"@Pause@\" is shown as text: the board's code is "
                   "\"@PAUSE@\"",
                   "2:8: \"@moreon@\" is shown as text: the board's code is "
                   "\"@MOREON@\""}},
        CheckCase{"UnknownCode",
                  "a@BEEP@ mail@example.org",
                  {"1:2: unknown display code \"@BEEP@\""}},
        CheckCase{"WideLine",
                  "ok\r\n" + kWide + kWide + "\r\n" + std::string(80, '-') +
                      "\r\n\t" + std::string(73, '-'),
                  {"2:81: line is wider than 80 columns: it wraps on the "
                   "caller's screen",
                   "4:74: line is wider than 80 columns: it wraps on the "
                   "caller's screen"}},
        // The column after a cursor move is the move's second number.
        CheckCase{"WideAfterCursorPosition",
                  "\x1b[1;75H0123456789\r\n\x1b[75;1H0123456789",
                  {"1:14: line is wider than 80 columns: it wraps on the "
                   "caller's screen"}},
        CheckCase{"NotSixteenColours",
                  "\x1b[1;38;5;196ma\x1b[48;2;1;2;3m\r\n\x1b[0;1;2;3t"
                  "\x1b[1;1;2;3t\x1b[2;1;2;3t\x1b[38;1m\x1b[?38;5;1m",
                  {"1:1: 256-colour or 24-bit colour sequence is not "
                   "16-colour: a caller's DOS terminal ignores it (the viewer "
                   "shows the nearest of the 16 colours)",
                   "1:15: 256-colour or 24-bit colour sequence is not "
                   "16-colour: a caller's DOS terminal ignores it (the viewer "
                   "shows the nearest of the 16 colours)",
                   "2:1: 256-colour or 24-bit colour sequence is not "
                   "16-colour: a caller's DOS terminal ignores it (the viewer "
                   "shows the nearest of the 16 colours)",
                   "2:11: 256-colour or 24-bit colour sequence is not "
                   "16-colour: a caller's DOS terminal ignores it (the viewer "
                   "shows the nearest of the 16 colours)"}},
        CheckCase{"CodesTakeNoColumns",
                  std::string(40, '-') + "@X0E@CLS@" + std::string(40, '-'),
                  {}},
        CheckCase{"BytesTheTerminalActsOn",
                  "a\x07"
                  "b\x08\r\n\x1b\x01",
                  {"1:2: BEL (^G) rings the caller's bell",
                   "1:4: BS (^H) moves the caller's cursor back",
                   "2:1: ESC (^[) that starts no recognised sequence"}},
        CheckCase{"LoneLineEnds",
                  "a\rb\nc\n\rd\r\n",
                  {"1:2: lone CR line end: the caller's cursor goes back to "
                   "the start of the same line (CR LF expected)",
                   "2:2: lone LF line end: the viewer starts a new line, as "
                   "most art readers do, but a strict terminal moves the "
                   "cursor down without going back to the start of the line "
                   "(CR LF expected)"}},
        CheckCase{"CutAndUnterminatedSequences",
                  "\x1b[3\r\n\x1b]0;title",
                  {"1:1: ESC (^[) sequence cut short by a byte that cannot "
                   "stand in it",
                   "2:1: ESC (^[) sequence not ended before the end of the "
                   "display"}},
        CheckCase{"TextAfterTheEnd",
                  "a\r\nb\x1a"
                  "left over",
                  {"2:3: 9 bytes after ^Z that are no SAUCE record: callers "
                   "never see them"}}),
    [](const auto& test) { return std::string(test.param.name); });

// Lines wider than the width in force, not always 80.
TEST(DisplayChecker, WideLinesAtTheScreensWidth) {
  for (const int columns : {40, 132, 255}) {
    std::vector<std::string> found;
    DisplayChecker checker(
        [&](const DisplayFinding& finding) {
          found.push_back(FindingLine("F", finding));
        },
        CheckedDisplay::kAnyDisplay, columns);
    DisplayLexer lexer;
    lexer.Feed(std::string(static_cast<std::size_t>(columns), '-') + "\r\n" +
                   std::string(static_cast<std::size_t>(columns) + 1, '-') +
                   "\r\n\x1b[1;" + std::to_string(columns - 5) + "H0123456789",
               checker);
    lexer.Finish(checker);
    const std::string wide = " columns: it wraps on the caller's screen\n";
    const std::string n = std::to_string(columns);
    EXPECT_EQ(
        found,
        (std::vector<std::string>{
            "F:2:" + std::to_string(columns + 1) + ": line is wider than " + n +
                wide,
            "F:3:" + std::to_string(std::to_string(columns - 5).size() + 12) +
                ": line is wider than " + n + wide}))
        << columns;
  }
}

TEST(DisplayChecker, SauceProblemsAndItsFileSize) {
  std::vector<std::string> found;
  DisplayChecker checker([&](const DisplayFinding& finding) {
    found.push_back(FindingLine("NEWS.BBS", finding));
  });
  SauceRecord sauce;
  sauce.file_size = 10;
  sauce.problems = {"SAUCE version is not 00"};
  DisplayExtent extent;
  extent.display_bytes = 4;
  extent.ended_by_eof_byte = false;
  checker.AfterDisplay(extent, sauce, 3, 5);
  EXPECT_EQ(found, (std::vector<std::string>{
                       "NEWS.BBS:3:5: no ^Z before the SAUCE record\n",
                       "NEWS.BBS:3:5: SAUCE version is not 00\n",
                       "NEWS.BBS:3:5: SAUCE file size 10 is not the display's "
                       "4 bytes\n"}));
}

TEST(DisplayCheckerNewsletter, AWideLineOfTheNewsletterNamesWrap) {
  const std::string wide(81, '-');
  EXPECT_EQ(
      Findings(wide, CheckedDisplay::kNewsletter),
      std::vector<std::string>{
          "1:81: line is wider than 80 columns: it wraps on the caller's "
          "screen (WRAP=79 in QUILLPOD.CFG wraps the text's long lines)"});
  for (const auto& [name, display] :
       std::vector<std::pair<std::string, CheckedDisplay>>{
           {"BBSNEWS.BBS", CheckedDisplay::kNewsletter},
           {"board/display/bbsnews.bbs", CheckedDisplay::kNewsletter},
           {"WELCOME.BBS", CheckedDisplay::kAnyDisplay},
           {"BBSNEWS.BBS.old", CheckedDisplay::kAnyDisplay},
           {"BBSNEWS.BBS/x", CheckedDisplay::kAnyDisplay},
           {"-", CheckedDisplay::kAnyDisplay}}) {
    EXPECT_EQ(DisplayNamed(name), display) << name;
  }
}

// The checker's fast path for text and colour codes (TakeGroundText) must
// find what the events would, at the same places: whatever stands at each
// offset 0 to 17 of a block and of an eight-byte word, wherever the
// blocks split, and wherever a line grows too wide.
using CheckPath = testing::FeedPath;

std::vector<std::string> FindingsBy(std::string_view file, CodeDialect dialect,
                                    int columns, CheckPath path,
                                    std::size_t block) {
  std::vector<std::string> found;
  DisplayChecker checker(
      [&](const DisplayFinding& finding) {
        found.push_back(FindingLine("F", finding));
      },
      CheckedDisplay::kAnyDisplay, columns);
  testing::EventsOnly events(checker);
  DisplayEventSink& sink = testing::SinkOn(path, checker, events);
  DisplayLexer lexer(dialect);
  DisplayExtent extent;
  for (std::size_t at = 0; at < file.size() && !lexer.Ended(); at += block) {
    const std::size_t used = lexer.Feed(file.substr(at, block), sink);
    extent.bytes_after_display = file.size() - at - used;
  }
  if (!lexer.Ended()) lexer.Finish(sink);
  // A record of the wrong size: a finding where the display ends, which
  // the fast path must know as the lexer's events do.
  SauceRecord sauce;
  sauce.file_size = 1;
  checker.AfterDisplay(extent, sauce, lexer.Line(), lexer.Column());
  return found;
}

// The fast path's findings are the events' in every dialect, screen width
// and block size given; thing names the case in a failure.
void ExpectFastAsEvents(const std::string& file, std::string_view thing,
                        std::initializer_list<CodeDialect> dialects,
                        std::initializer_list<int> widths,
                        std::initializer_list<std::size_t> blocks) {
  for (const CodeDialect dialect : dialects) {
    for (const int columns : widths) {
      for (const std::size_t block : blocks) {
        EXPECT_EQ(FindingsBy(file, dialect, columns, CheckPath::kFast, block),
                  FindingsBy(file, dialect, columns, CheckPath::kEvents, block))
            << "dialect " << static_cast<int>(dialect) << " columns " << columns
            << " blocks of " << block << ": "
            << ::testing::PrintToString(std::string(thing));
      }
    }
  }
}

TEST(DisplayCheckerGroundText, SameFindingsAtEveryEdgeAndSplit) {
  const std::string things[] = {
      "@X1F", "@x1F", "@X1f",  "@X",  "@X1",  "@cls@", "@CLS@",      "@Pause@",
      "@",    "\r\n", "\r",    "\n",  "\t",   "\x07",  "\x1b[1;31m", "\x1b[5C",
      "|04",  "|cl",  "\x01H", "`1F", "\x1a", "\xc0@"};
  for (const std::string& thing : things) {
    std::string file;
    for (std::size_t offset = 0; offset < 18; ++offset) {
      file += std::string(offset, static_cast<char>('a' + offset)) + thing +
              "@X0Eword@X0B@mOrEoN" + thing + "@x0e" +
              std::string(60 + offset, 'w') + "\r\n";
    }
    // Blocks of 1 to 17 bytes, and the whole file: a block edge at every
    // offset of a word (a block's edge cuts a text event too, so both
    // paths get the same blocks).
    ExpectFastAsEvents(
        file, thing,
        {CodeDialect::kPelgar, CodeDialect::kPipe, CodeDialect::kCtrlA},
        {80, 7, 1},
        {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17,
         file.size()});
  }
}

// The take goes on across CR LF line ends and measures a line's width at
// its end: every finding must still come at its place, the line's width
// and the display's end after many lines taken, a CR LF cut by a block's
// end, and a line of exactly the screen's width.
TEST(DisplayCheckerGroundText, SamePlacesAfterLineEndsTaken) {
  // 80 cells, 81 (the last after a code), 79; a line of codes alone.
  const std::string full =
      "@X0E" + std::string(38, '-') + "@X1F" + std::string(42, '=');
  const std::string lines[] = {full, full + "@X07!", full.substr(0, 83),
                               "@X0B@X1F@X4E"};
  const std::string things[] = {"@x0e",
                                "@X0",
                                "@X1G",
                                "@",
                                "\r",
                                "\n",
                                "\n\r",
                                "\t",
                                "\x07",
                                "\x1b[5C",
                                "\x1b[m",
                                "@cls@",
                                "@CLS@",
                                "@X1F",
                                "\r\n",
                                "\x1a!",
                                "|07",
                                "|CL",
                                "`0F",
                                "\x01H",
                                "\x01\x01",
                                "\x03"
                                "4",
                                "@0F@"};
  for (const std::string& thing : things) {
    std::string file;
    // Whatever stands at each offset of the sixteen bytes the take looks
    // at together, in lines after lines taken whole.
    for (std::size_t offset = 0; offset < 34; ++offset) {
      file += std::string(offset, 'a') + thing + "@X0B" +
              std::string(33 - offset, 'z') + "\r\n";
      for (const std::string& line : lines) file += line + "\r\n";
    }
    file += full;
    ExpectFastAsEvents(
        file, thing,
        {CodeDialect::kPelgar, CodeDialect::kWildcat, CodeDialect::kTelegard,
         CodeDialect::kPipe, CodeDialect::kCtrlA, CodeDialect::kWwiv},
        {80, 79, 81, 40},
        {1, 2, 3, 5, 7, 8, 9, 11, 13, 16, 17, 64, 95, 96, 97, 4096,
         file.size()});
  }
}

// The places themselves, not only the same as the events': a finding after
// lines the take went past, one after a sequence (whose length no event
// gives, so the take stops at its line's end), and the display's end.
TEST(DisplayCheckerGroundText, PlacesAfterLinesTaken) {
  const std::string full =
      "@X0E" + std::string(40, '-') + "@X1F" + std::string(40, '=');
  EXPECT_EQ(Findings("ok\r\n@X0Eok\r\n" + full + "\r\n  @X0e\r\n" + full +
                     "@X07!\r\n\x1b[5Cab\r\ncd@X1F\r\n  @\x1a"
                     "left"),
            (std::vector<std::string>{
                "4:3: \"@X0e\" has lower-case hexadecimal digits: the board "
                "expects \"@X0E\"",
                "5:93: line is wider than 80 columns: it wraps on the "
                "caller's screen",
                "8:5: 4 bytes after ^Z that are no SAUCE record: callers "
                "never see them"}));
}

}  // namespace
}  // namespace quillpod
