/*
 * Renders short byte strings on a model screen and checks the cells, the colours, the cursor, the
 * rows reported and the waits asked for. Bytes go through a DisplayLexer to a DisplayRenderer,
 * which draws on a ScreenModel and calls back through DisplayHooks; RenderDisplayFile does this in
 * one call. Tests that need another width, blink mode or block split drive the two objects
 * themselves, in the order Feed, the lexer's Finish, the renderer's Finish. The first half is
 * tables of cases with fixed results. The second half has no fixed results: it renders each file
 * by plain events and by the fast path and requires both renderings to be equal.
 */
#include "display/display_renderer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/events_only.h"
#include "support/screen_text.h"

namespace quillpod {
namespace {

using testing::EventsOnly;

using testing::RowBytes;

// The foreground runs from 0 to 15 but the background only from 0 to 7; the bit worth 8 of a
// background digit is held in blink. So the colours of @X9F are Colours(15, 1, true), as 9 is 8 +
// 1.
Attribute Colours(int foreground, int background = 0, bool blink = false) {
  Attribute colours;
  colours.foreground = static_cast<std::uint8_t>(foreground);
  colours.background = static_cast<std::uint8_t>(background);
  colours.blink = blink;
  return colours;
}

// The colours text has before any code, and those of cells on a fresh screen. A case can therefore
// check that a cell was left alone by expecting a space in kGrey.
const Attribute kGrey = Colours(7);
const Attribute kYellow = Colours(14);

// text stands from (row, column) on, every byte in colours.
struct Expected {
  // Rows and columns count from 1, as ScreenModel::At takes them.
  int row;
  int column;
  // Compared byte by byte on one row, with no wrapping, so it has to end by the last column: ten
  // blanks from column 71 just reach column 80. A space at its end checks that nothing was drawn
  // after the text.
  std::string text;
  Attribute colours;
};

// One file drawn on a screen of the default width with no hooks set.
struct ScreenCase {
  const char* name;
  std::string file;
  // Cells that aren't listed here aren't compared, so a case has to name each cell it cares about,
  // blank ones too.
  std::vector<Expected> cells;
  // Where the next character would go, not where the last one went: after "Hello" it is row 1,
  // column 6.
  int cursor_row;
  int cursor_column;
};

// GoogleTest finds this by argument-dependent lookup and uses it to show the parameter. Without it
// a failure would dump the bytes of the struct.
void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.name; }

class ViewRenderScreenTest : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(ViewRenderScreenTest, CellsAndCursor) {
  const ScreenCase& c = GetParam();
  ScreenModel screen;
  // With empty hooks nobody can answer a break, so the rendering has to run to its end. ASSERT
  // stops here if it doesn't, as the cells of a rendering cut short would only add noise.
  ASSERT_TRUE(RenderDisplayFile(c.file, screen, {}));
  for (const Expected& expected : c.cells) {
    for (std::size_t i = 0; i < expected.text.size(); ++i) {
      const int column = expected.column + static_cast<int>(i);
      const Cell& cell = screen.At(expected.row, column);
      // The cast matters for bytes from 0x80 up: where char is signed, '\xC9' is -55 and would not
      // equal the cell's 0xC9.
      EXPECT_EQ(cell.character, static_cast<unsigned char>(expected.text[i]))
          << "row " << expected.row << ", column " << column;
      // The int{} in the message makes the stream write numbers; a std::uint8_t would come out as
      // a character, and colour 7 as a bell.
      EXPECT_EQ(cell.colours, expected.colours)
          << "row " << expected.row << ", column " << column << ": "
          << int{cell.colours.foreground} << "/" << int{cell.colours.background}
          << (cell.colours.blink ? " blinking" : "");
    }
  }
  EXPECT_EQ(screen.CursorRow(), c.cursor_row);
  EXPECT_EQ(screen.CursorColumn(), c.cursor_column);
}

// Stands for a blank stretch at the start or the end of a row. Ten cells are enough to show that a
// clear or an empty line left nothing there, without listing all 80.
const std::string kBlanks(10, ' ');

// In a colour code the first hex digit is the background and the second the foreground: @XF0 has
// 15 = 8 + 7, so background 7 with blink, and foreground 0. The control byte case gives its string
// a length of 11, since the NUL in it would otherwise end the literal. There the clear homes the
// cursor, \x08 takes column 1, the tab goes from column 2 to 9, and NUL, \x7f and x fill 9 to 11,
// which leaves the cursor at 12.
INSTANTIATE_TEST_SUITE_P(
    Codes, ViewRenderScreenTest,
    ::testing::Values(
        ScreenCase{
            "PlainTextInLightGrey", "Hello", {{1, 1, "Hello ", kGrey}}, 1, 6},
        ScreenCase{
            "ColourCode", "@X0EYellow", {{1, 1, "Yellow", kYellow}}, 1, 7},
        ScreenCase{"BackgroundDigitBelow8",
                   "@X1FWhite on blue",
                   {{1, 1, "White on blue", Colours(15, 1)}},
                   1,
                   14},
        ScreenCase{"BackgroundDigit8UpBlinks",
                   "@X9Fa@XF0b@X8Ec",
                   {{1, 1, "a", Colours(15, 1, true)},
                    {1, 2, "b", Colours(0, 7, true)},
                    {1, 3, "c", Colours(14, 0, true)}},
                   1,
                   4},
        ScreenCase{"LowerCaseHexDigits",
                   "@X1fa@X0eb",
                   {{1, 1, "a", Colours(15, 1)}, {1, 2, "b", kYellow}},
                   1,
                   3},
        ScreenCase{
            "LaterCodeWins", "@X0E@X1C@X0Ax", {{1, 1, "x", Colours(10)}}, 1, 2},
        ScreenCase{"ColourGoesOnOverLineEnds",
                   "@X0EA\r\nB",
                   {{1, 1, "A", kYellow}, {2, 1, "B", kYellow}},
                   2,
                   2},
        ScreenCase{"CodeBetweenLettersTakesNoCell",
                   "A@X0EB",
                   {{1, 1, "A", kGrey}, {1, 2, "B", kYellow}},
                   1,
                   3},
        ScreenCase{"InvalidHexDigitIsText",
                   "@XG1@X0Z@X-1",
                   {{1, 1, "@XG1@X0Z@X-1", kGrey}},
                   1,
                   13},
        ScreenCase{"UnterminatedColourCodeIsText",
                   "@X0",
                   {{1, 1, "@X0 ", kGrey}},
                   1,
                   4},
        ScreenCase{
            "ColourCodeCutByLineEnd",
            "@X\r\n@X0\nB",
            {{1, 1, "@X ", kGrey}, {2, 1, "@X0 ", kGrey}, {3, 1, "B", kGrey}},
            3,
            2},
        ScreenCase{"LowerCaseXIsText", "@x0Ea", {{1, 1, "@x0Ea", kGrey}}, 1, 6},
        ScreenCase{"OtherAtTextIsText",
                   "@FOO@ mail@example.org @cls@ @CLS",
                   {{1, 1, "@FOO@ mail@example.org @cls@ @CLS ", kGrey}},
                   1,
                   34},
        ScreenCase{"AtBeforeCode",
                   "@@X0EA@",
                   {{1, 1, "@", kGrey}, {1, 2, "A@", kYellow}},
                   1,
                   4},
        // A lone CR is no line end: C is drawn over B.
        ScreenCase{"LineEnds",
                   "A\r\nB\rC\nD\n\rE\r\r\nF",
                   {{1, 1, "A ", kGrey},
                    {2, 1, "C ", kGrey},
                    {3, 1, "D ", kGrey},
                    {4, 1, "E ", kGrey},
                    {5, 1, "F ", kGrey},
                    {6, 1, kBlanks, kGrey}},
                   5,
                   2},
        ScreenCase{"WrapsAtColumn80",
                   std::string(79, '-') + "ab",
                   {{1, 80, "a", kGrey}, {2, 1, "b ", kGrey}},
                   2,
                   2},
        // As on a DOS screen, the 80th character already moves the cursor
        // on, so the line end after it leaves an empty row.
        ScreenCase{
            "LineOf80ThenLineEnd",
            std::string(80, '-') + "\r\nB",
            {{1, 80, "-", kGrey}, {2, 1, kBlanks, kGrey}, {3, 1, "B", kGrey}},
            3,
            2},
        ScreenCase{"ClearScreenInCurrentColours",
                   "Old\r\nOld\r\n@X1F@CLS@New",
                   {{1, 1, "New" + kBlanks, Colours(15, 1)},
                    {2, 1, kBlanks, Colours(15, 1)},
                    {25, 71, kBlanks, Colours(15, 1)}},
                   1,
                   4},
        // ESC [ 2 J clears, BEL shows nothing, TAB goes to column 9; the
        // other control bytes are their pictures.
        ScreenCase{"ControlBytesAsOnACallersTerminal",
                   std::string("ab\x1b[2J\x07\x08\t\x00\x7f", 11) + "x",
                   {{1, 1, "\x08       ", kGrey},
                    {1, 9, std::string("\x00\x7fx ", 4), kGrey}},
                   1,
                   12},
        ScreenCase{"Cp437BytesAsTheyStand",
                   "\xC9\xCD\xBB\xFF",
                   {{1, 1, "\xC9\xCD\xBB\xFF", kGrey}},
                   1,
                   5},
        // Without an interactive terminal the pauses do nothing.
        ScreenCase{"PausesIgnored",
                   "A@PAUSE@B@MOREON@C",
                   {{1, 1, "ABC ", kGrey}},
                   1,
                   4}),
    [](const auto& test) { return std::string(test.param.name); });

// Each line ends in CR LF, the last one too, so the cursor stands on the row below it. Thirty
// lines on the 25 rows of a screen thus leave L30 on row 24 and an empty row 25. With first above
// last the text is empty.
std::string NumberedLines(int first, int last) {
  std::string text;
  for (int n = first; n <= last; ++n) {
    text += "L" + std::to_string(n) + "\r\n";
  }
  return text;
}

// A SAUCE record as an art tool appends it, after the ^Z.
std::string SauceRecord() {
  // The parts make 7 + 5 + 30 = 42 bytes, which resize fills with spaces to the 128 bytes of a
  // SAUCE record. The ^Z isn't in it; the case puts that in front.
  std::string record = "SAUCE00" + std::string("Title") + std::string(30, ' ');
  record.resize(128, ' ');
  return record;
}

// The text may run on after the sequence's last letter: Esc("3;5Hab") moves to row 3, column 5 and
// then draws "ab". The result is a std::string, so that + can join several of them with literals.
std::string Esc(std::string_view sequence) {
  return "\x1b[" + std::string(sequence);
}

// A CR alone returns the cursor to column 1 of its row, as on a caller's
// terminal; art draws a row in several passes with it.
INSTANTIATE_TEST_SUITE_P(
    CarriageReturn, ViewRenderScreenTest,
    ::testing::Values(
        ScreenCase{"Overprint", "Hello\rJ", {{1, 1, "Jello ", kGrey}}, 1, 2},
        ScreenCase{"OverprintInColour",
                   "abcd\r@X0Exy",
                   {{1, 1, "xy", kYellow}, {1, 3, "cd", kGrey}},
                   1,
                   3},
        ScreenCase{"OnTheRowBelowACursorMove",
                   "top" + Esc("3;5Hab") + "\rZ",
                   {{1, 1, "top", kGrey}, {3, 1, "Z   ab", kGrey}},
                   3,
                   2},
        // After column 80 the cursor is on the next row already.
        ScreenCase{"AfterColumn80",
                   std::string(80, '-') + "\ry",
                   {{1, 1, std::string(80, '-'), kGrey}, {2, 1, "y ", kGrey}},
                   2,
                   2},
        ScreenCase{"ThenEraseTheRow",
                   "abcdef\r" + Esc("K") + "g",
                   {{1, 1, "g      ", kGrey}},
                   1,
                   2},
        ScreenCase{"CrCrLfEndsOneLine",
                   "ab\r\r\ncd",
                   {{1, 1, "ab", kGrey}, {2, 1, "cd", kGrey}},
                   2,
                   3},
        ScreenCase{"LfCrCrIsALineEndThenAReturn",
                   "ab\n\r\rcd",
                   {{1, 1, "ab", kGrey}, {2, 1, "cd", kGrey}},
                   2,
                   3},
        ScreenCase{"CrAtTheEnd", "abc\r", {{1, 1, "abc", kGrey}}, 1, 1}),
    [](const auto& test) { return std::string(test.param.name); });

// 256-colour and 24-bit colours as the nearest VGA colour, backgrounds
// 0-7 (vga_palette_test.cc has the palette's own cases).
INSTANTIATE_TEST_SUITE_P(
    ModernColours, ViewRenderScreenTest,
    ::testing::Values(
        ScreenCase{
            "XtermCubeRed", Esc("38;5;196mx"), {{1, 1, "x", Colours(4)}}, 1, 2},
        ScreenCase{"XtermCubeYellow",
                   Esc("38;5;226mx"),
                   {{1, 1, "x", Colours(14)}},
                   1,
                   2},
        ScreenCase{"XtermAnsiColourKeepsBold",
                   Esc("1;38;5;2mx"),
                   {{1, 1, "x", Colours(10)}},
                   1,
                   2},
        ScreenCase{"XtermBrightColour",
                   Esc("38;5;9mx"),
                   {{1, 1, "x", Colours(12)}},
                   1,
                   2},
        ScreenCase{"XtermGreyRamp",
                   Esc("38;5;236ma") + Esc("38;5;244mb") + Esc("38;5;255mc"),
                   {{1, 1, "a", Colours(8)},
                    {1, 2, "b", Colours(7)},
                    {1, 3, "c", Colours(15)}},
                   1,
                   4},
        ScreenCase{"XtermBackgroundIsDark",
                   Esc("48;5;231mx") + Esc("48;5;21my"),
                   {{1, 1, "x", Colours(7, 7)}, {1, 2, "y", Colours(7, 1)}},
                   1,
                   3},
        ScreenCase{"TrueColourForeground",
                   Esc("38;2;255;128;0mx"),
                   {{1, 1, "x", Colours(6)}},
                   1,
                   2},
        ScreenCase{"TrueColourThenMoreParameters",
                   Esc("38;2;0;0;255;47mx") + Esc("38:2:255:255:255mz"),
                   {{1, 1, "x", Colours(1, 7)}, {1, 2, "z", Colours(15, 7)}},
                   1,
                   3},
        ScreenCase{"TrueColourBackground",
                   Esc("48;2;250;250;210mx"),
                   {{1, 1, "x", Colours(7, 7)}},
                   1,
                   2},
        ScreenCase{"EditorForegroundAndBackground",
                   Esc("1;255;255;85t") + Esc("0;0;0;170tx"),
                   {{1, 1, "x", Colours(14, 1)}},
                   1,
                   2},
        ScreenCase{"EditorSequenceOfOtherShapesDropped",
                   Esc("2;255;0;0t") + Esc("1;255;0tx"),
                   {{1, 1, "x", kGrey}},
                   1,
                   2},
        ScreenCase{"OutOfRangeDropped",
                   Esc("38;5;256mx") + Esc("38;9;31my"),
                   {{1, 1, "x", kGrey}, {1, 2, "y", Colours(4)}},
                   1,
                   3}),
    [](const auto& test) { return std::string(test.param.name); });

// Under iCE colours a bright background is the blink bit.
TEST(ViewRenderModernColours, BrightBackgroundsUnderIce) {
  // Both modes get the same bytes, with a new screen, lexer and renderer in each round, so that no
  // colour of the first round is left for the second.
  for (const BlinkShown blink :
       {BlinkShown::kBlinking, BlinkShown::kBrightBackground}) {
    ScreenModel screen;
    DisplayLexer lexer;
    const DisplayHooks hooks;
    // Built by hand because the blink mode is an argument of the renderer's constructor and no
    // member of the hooks the other tests pass.
    DisplayRenderer renderer(screen, hooks, blink);
    // Three ways to ask for a bright background: 24-bit white, entry 12 of the 256 colours, and
    // the editor's form, whose leading 0 means background. None of them sets a foreground, so that
    // stays 7.
    lexer.Feed(
        Esc("48;2;255;255;255ma") + Esc("48;5;12mb") + Esc("0;85;85;255tc"),
        renderer);
    // White is 15 = 7 + 8 and bright blue is 9 = 1 + 8. Under iCE colours the 8 is kept as the
    // blink bit; where that bit means blinking it has to stay off, which leaves backgrounds 7, 1
    // and 1.
    const bool ice = blink == BlinkShown::kBrightBackground;
    EXPECT_EQ(screen.At(1, 1).colours, Colours(7, 7, ice));
    EXPECT_EQ(screen.At(1, 2).colours, Colours(7, 1, ice));
    EXPECT_EQ(screen.At(1, 3).colours, Colours(7, 1, ice));
  }
}

// Each rule of a caller's ANSI-BBS terminal, on the model screen.
INSTANTIATE_TEST_SUITE_P(
    CallersTerminal, ViewRenderScreenTest,
    ::testing::Values(
        ScreenCase{"TabFromColumn1", "\ta", {{1, 9, "a", kGrey}}, 1, 10},
        ScreenCase{"TabFromColumn8", "1234567\ta", {{1, 9, "a", kGrey}}, 1, 10},
        ScreenCase{"TabFromColumn9",
                   "12345678\ta",
                   {{1, 9, "        a", kGrey}},
                   1,
                   18},
        ScreenCase{"TabNeverPastColumn80",
                   std::string(75, '-') + "\t\ta",
                   {{1, 80, "a", kGrey}, {2, 1, " ", kGrey}},
                   2,
                   1},
        ScreenCase{"BellShowsNothing",
                   "a\x07"
                   "b",
                   {{1, 1, "ab ", kGrey}},
                   1,
                   3},
        ScreenCase{
            "BackspaceIsItsPicture", "a\x08", {{1, 1, "a\x08", kGrey}}, 1, 3},
        ScreenCase{"LfCrIsOneLineEnd",
                   "a\n\rb\n\n\rc",
                   {{1, 1, "a", kGrey},
                    {2, 1, "b", kGrey},
                    {3, 1, " ", kGrey},
                    {4, 1, "c", kGrey}},
                   4,
                   2},
        ScreenCase{"EndOfFileByteEndsTheDisplay",
                   "ab\x1a"
                   "cd\r\nef",
                   {{1, 1, "ab  ", kGrey}, {2, 1, "  ", kGrey}},
                   1,
                   3},
        ScreenCase{"SauceAfterTheEndIsNeverShown",
                   "ab\x1a" + SauceRecord(),
                   {{1, 1, "ab  ", kGrey}, {2, 1, "    ", kGrey}},
                   1,
                   3},
        ScreenCase{"SgrColours",
                   Esc("31ma") + Esc("44;32mb") + Esc("mc"),
                   {{1, 1, "a", Colours(4)},
                    {1, 2, "b", Colours(2, 1)},
                    {1, 3, "c", kGrey}},
                   1,
                   4},
        ScreenCase{"SgrBoldIsBright",
                   Esc("1;34ma") + Esc("22mb"),
                   {{1, 1, "a", Colours(9)}, {1, 2, "b", Colours(1)}},
                   1,
                   3},
        ScreenCase{
            "SgrBlinkIsTheHighBackground",
            Esc("5;41ma") + Esc("25mb"),
            {{1, 1, "a", Colours(7, 4, true)}, {1, 2, "b", Colours(7, 4)}},
            1,
            3},
        ScreenCase{"SgrReverse",
                   Esc("1;33;44;7ma") + Esc("27mb"),
                   {{1, 1, "a", Colours(9, 6)}, {1, 2, "b", Colours(14, 1)}},
                   1,
                   3},
        ScreenCase{"SgrDefaults",
                   Esc("33;45ma") + Esc("39mb") + Esc("49mc"),
                   {{1, 1, "a", Colours(6, 5)},
                    {1, 2, "b", Colours(7, 5)},
                    {1, 3, "c", Colours(7)}},
                   1,
                   4},
        ScreenCase{"SgrOthersChangeNothing",
                   Esc("32m") + Esc("3;4;23;24;26;38;99ma"),
                   {{1, 1, "a", Colours(2)}},
                   1,
                   2},
        ScreenCase{"SgrAfterAColourCode",
                   "@X1E" + Esc("31ma"),
                   {{1, 1, "a", Colours(12, 1)}},
                   1,
                   2},
        ScreenCase{
            "CursorPosition",
            Esc("5;10Ha") + Esc("3fb") + Esc("Hc"),
            {{5, 10, "a", kGrey}, {3, 1, "b", kGrey}, {1, 1, "c", kGrey}},
            1,
            2},
        ScreenCase{
            "CursorMoves",
            Esc("10;10H") + Esc("2Aa") + Esc("3Bb") + Esc("Cc") + Esc("5Dd"),
            {{8, 10, "a", kGrey},
             {11, 11, "b", kGrey},
             {11, 13, "c", kGrey},
             {11, 9, "d", kGrey}},
            11,
            10},
        ScreenCase{"CursorMovesStayOnTheScreen",
                   // The last cell of row 25 scrolls, as any text there.
                   Esc("99;999Ha") + Esc("9999A") + Esc("9999Cb") +
                       Esc("9999D") + Esc("0;0Hd"),
                   {{25, 80, " ", kGrey},
                    {24, 80, "a", kGrey},
                    {1, 80, "b", kGrey},
                    {1, 1, "d", kGrey}},
                   1,
                   2},
        // A parameter of 0 means 1 for every cursor move.
        ScreenCase{"ZeroMovesOne",
                   Esc("5;5H") + Esc("0D") + "a" + Esc("0C") + "b" + Esc("0A") +
                       "c" + Esc("0B") + "d",
                   {{5, 4, "a", kGrey},
                    {5, 6, "b", kGrey},
                    {4, 7, "c", kGrey},
                    {5, 8, "d", kGrey}},
                   5,
                   9},
        ScreenCase{"CursorDownNeverScrolls",
                   "top" + Esc("99B") + Esc("99Bx"),
                   {{1, 1, "top", kGrey}, {25, 4, "x", kGrey}},
                   25,
                   5},
        ScreenCase{"SaveAndRestore",
                   "ab" + Esc("s") + Esc("5;5Hx") + Esc("u") + "c",
                   {{1, 1, "abc", kGrey}, {5, 5, "x", kGrey}},
                   1,
                   4},
        ScreenCase{"EraseLine",
                   "abcdef" + Esc("3D") + Esc("K") + "\r\nabcdef" + Esc("3D") +
                       Esc("1K") + "\r\nabcdef" + Esc("2K"),
                   {{1, 1, "abc   ", kGrey},
                    {2, 1, "    ef", kGrey},
                    {3, 1, "      ", kGrey}},
                   3,
                   7},
        ScreenCase{"EraseInCurrentColours",
                   "abc" + Esc("D") + Esc("44m") + Esc("K"),
                   {{1, 1, "ab", kGrey}, {1, 3, "   ", Colours(7, 1)}},
                   1,
                   3},
        ScreenCase{
            "EraseDisplayDown",
            "a\r\nbcd\r\ne" + Esc("2;2H") + Esc("J"),
            {{1, 1, "a", kGrey}, {2, 1, "b  ", kGrey}, {3, 1, " ", kGrey}},
            2,
            2},
        ScreenCase{
            "EraseDisplayUp",
            "a\r\nbcd\r\ne" + Esc("2;2H") + Esc("1J"),
            {{1, 1, " ", kGrey}, {2, 1, "  d", kGrey}, {3, 1, "e", kGrey}},
            2,
            2},
        ScreenCase{"EraseDisplayAllHomes",
                   "abc" + Esc("41m") + Esc("2J") + "x",
                   {{1, 1, "x  ", Colours(7, 4)}, {25, 80, " ", Colours(7, 4)}},
                   1,
                   2},
        ScreenCase{"OtherSequencesDropped",
                   "a" + Esc("?25l") + Esc("1 q") + "\x1b]0;title\x07" +
                       "\x1bP1;2|data\x1b\\" +
                       "\x1b"
                       "7\x1b(Bb" +
                       Esc("5n"),
                   {{1, 1, "ab ", kGrey}},
                   1,
                   3},
        ScreenCase{"C1BytesAreTheirGlyphs",
                   "\x9b"
                   "31m\x9d",
                   {{1, 1,
                     "\x9b"
                     "31m\x9d",
                     kGrey}},
                   1,
                   6},
        ScreenCase{"LoneEscIsItsPicture",
                   "\x1b\x01",
                   {{1, 1, "\x1b\x01", kGrey}},
                   1,
                   3},
        ScreenCase{"ScrolledInRowsBlankOnBlack",
                   "@X1F" + NumberedLines(1, 30),
                   {{24, 1, "L30", Colours(15, 1)},
                    {24, 4, "  ", kGrey},
                    {25, 1, "    ", kGrey}},
                   25,
                   1}),
    [](const auto& test) { return std::string(test.param.name); });

// --- The whole document through the row hook ---------------------------

std::vector<std::string> DocumentRows(std::string_view file,
                                      DisplayHooks hooks = {}) {
  // Gathers what the row hook reports, in the order of the calls. That covers rows that scrolled
  // off or were cleared as well as those on the screen at the end.
  std::vector<std::string> rows;
  // Replaces a row hook the caller may have set, but keeps the others, so a test can pass its wait
  // hook and still get the rows.
  hooks.row = [&](const ScreenRow& row) {
    std::string text = RowBytes(row);
    // Trims the blanks at the row's end. For a row of blanks only, find_last_not_of gives npos,
    // and npos + 1 wraps round to 0, so erase empties the string: a blank row is reported as "".
    text.erase(text.find_last_not_of(' ') + 1);
    rows.push_back(text);
  };
  ScreenModel screen;
  // The result isn't looked at: if a hook ended the rendering early, the rows reported up to then
  // are what the caller gets.
  RenderDisplayFile(file, screen, hooks);
  return rows;
}

// The rows that NumberedLines(first, last) should come out as, without their line ends, so the two
// are used in pairs.
std::vector<std::string> Labels(int first, int last) {
  std::vector<std::string> labels;
  for (int n = first; n <= last; ++n) labels.push_back("L" + std::to_string(n));
  return labels;
}

// Joins lists of rows in the order of the arguments; the fold over the comma operator runs the
// inserts from left to right. A single row has to be wrapped in a vector of its own.
template <typename... Parts>
std::vector<std::string> Concat(Parts... parts) {
  std::vector<std::string> all;
  (all.insert(all.end(), parts.begin(), parts.end()), ...);
  return all;
}

// A file and the document it makes: each row once, from top to bottom, however often the screen
// scrolled or was cleared on the way.
struct DocumentCase {
  const char* name;
  std::string file;
  // Without the blanks at their ends, as DocumentRows trims them; an empty line is "" and still
  // counts as a row.
  std::vector<std::string> rows;
};

void PrintTo(const DocumentCase& c, std::ostream* os) { *os << c.name; }

class ViewRenderDocumentTest : public ::testing::TestWithParam<DocumentCase> {};

// Compares the whole list at once, so a row that is lost, doubled or out of place fails just as
// wrong text does.
TEST_P(ViewRenderDocumentTest, EveryRowOnceInOrder) {
  EXPECT_EQ(DocumentRows(GetParam().file), GetParam().rows);
}

// Fills a row to its last cell, which moves the cursor on to the next row before any line end is
// read.
const std::string k80(80, '=');

// In LastCellOfTheScreen the 80th '=' on row 25 scrolls at once and leaves the cursor on a new,
// empty row. The CR LF after it ends that empty row, hence the "" between k80 and L25. The clear
// cases show that @CLS@ reports the rows it wipes, but adds none where the screen is blank.
INSTANTIATE_TEST_SUITE_P(
    Documents, ViewRenderDocumentTest,
    ::testing::Values(
        DocumentCase{"Empty", "", {}},
        DocumentCase{"NoFinalLineEnd", "A\r\nB", {"A", "B"}},
        DocumentCase{"EmptyLinesKept", "\r\n\r\nA\r\n\r\n", {"", "", "A", ""}},
        DocumentCase{"ScrolledOffRowsKept", NumberedLines(1, 60),
                     Labels(1, 60)},
        DocumentCase{
            "ClearKeepsWhatWasShown",
            NumberedLines(1, 3) + "@CLS@" + NumberedLines(4, 5) + "x@CLS@",
            Concat(Labels(1, 5), std::vector<std::string>{"x"})},
        DocumentCase{"ClearOfABlankScreenAddsNothing", "@CLS@@CLS@A", {"A"}},
        DocumentCase{"OverprintedRowsOnce",
                     "Hello\rJ\r\nworld\r\rW\rX\r",
                     {"Jello", "Xorld"}},
        DocumentCase{
            "WrappedRows",
            std::string(170, 'w'),
            {std::string(80, 'w'), std::string(80, 'w'), std::string(10, 'w')}},
        // The last cell of row 25 scrolls the screen at once: the row
        // that leaves must be the one above, and nothing may be lost.
        DocumentCase{
            "LastCellOfTheScreen",
            NumberedLines(1, 24) + k80 + "\r\n" + NumberedLines(25, 27),
            Concat(Labels(1, 24), std::vector<std::string>{k80, ""},
                   Labels(25, 27))},
        DocumentCase{"LongLineOverManyScreens",
                     "a" + std::string(80 * 40, 'x') + "b\r\nz",
                     [] {
                       // The line has 1 + 3200 + 1 = 3202 bytes, which is 40 full rows of 80 and 2
                       // bytes more. The first row holds the "a" and 79 of the x.
                       std::vector<std::string> rows{"a" +
                                                     std::string(79, 'x')};
                       // These 39 rows take 3120 more of the x, 3199 with those of the first row.
                       for (int i = 0; i < 39; ++i) {
                         rows.push_back(std::string(80, 'x'));
                       }
                       // The one x that is left and the "b" after it.
                       rows.push_back("xb");
                       rows.push_back("z");
                       return rows;
                     }()}),
    [](const auto& test) { return std::string(test.param.name); });

// --- Screens of other widths ------------------------------------------

struct WidthCase {
  const char* name;
  // Also the column after which text wraps; the cases go from 1 to 255.
  int columns;
  std::string file;
  std::vector<std::string> rows;  // the document, trailing blanks trimmed
  // The cursor once the lexer is done, but before the renderer's own Finish.
  int cursor_row;
  int cursor_column;
};

void PrintTo(const WidthCase& c, std::ostream* os) { *os << c.name; }

class ViewRenderWidthTest : public ::testing::TestWithParam<WidthCase> {};

TEST_P(ViewRenderWidthTest, WrapsAfterItsLastColumn) {
  const WidthCase& c = GetParam();
  // The model is made with the case's width, which RenderDisplayFile reads from nowhere else. The
  // ASSERT makes sure that the width was taken as given, since the checks below count columns by
  // it.
  ScreenModel screen(c.columns);
  ASSERT_EQ(screen.Columns(), c.columns);
  std::vector<std::string> rows;
  DisplayHooks hooks;
  // Here RowBytes takes the first and the last column, both counted in. The row handed over is as
  // wide as the widest screen, so the part beyond c.columns can be checked for stray cells; for a
  // width of 132 that part starts at column 133.
  hooks.row = [&](const ScreenRow& row) {
    std::string text = RowBytes(row, 1, c.columns);
    text.erase(text.find_last_not_of(' ') + 1);
    // Nothing is ever drawn beyond the width.
    EXPECT_EQ(
        RowBytes(row, c.columns + 1, kMaxScreenColumns),
        std::string(static_cast<std::size_t>(kMaxScreenColumns - c.columns),
                    ' '));
    rows.push_back(text);
  };
  // Done by hand so that the cursor can be read between the two Finish calls.
  DisplayLexer lexer;
  DisplayRenderer renderer(screen, hooks);
  lexer.Feed(c.file, renderer);
  // Has to come after the last Feed: a code cut off by the end of the file, such as "@X0", can be
  // known to be text only now.
  lexer.Finish(renderer);
  EXPECT_EQ(screen.CursorRow(), c.cursor_row);
  EXPECT_EQ(screen.CursorColumn(), c.cursor_column);
  renderer.Finish();
  // The rows are complete only after both Finish calls, as those still on the screen are reported
  // at the end.
  EXPECT_EQ(rows, c.rows);
}

// Widths where a fixed 80 anywhere would show. With 20 columns the tab after 17 dashes starts at
// column 18; the next stop, 25, is past the edge, so it goes to column 20. The "a" drawn there
// wraps, and the CR LF after it leaves an empty row. In the erase case the cursor goes from column
// 151 back by 100 to 51, so 50 of the x stay.
INSTANTIATE_TEST_SUITE_P(
    Widths, ViewRenderWidthTest,
    ::testing::Values(
        WidthCase{"Wide132",
                  132,
                  std::string(140, 'x') + "\r\ny",
                  {std::string(132, 'x'), std::string(8, 'x'), "y"},
                  3,
                  2},
        WidthCase{"LineOf160ThenLineEnd",
                  160,
                  std::string(160, '=') + "\r\ny",
                  {std::string(160, '='), "", "y"},
                  3,
                  2},
        WidthCase{"CursorMovesStayWithin",
                  132,
                  Esc("1;999Ha") + Esc("2;1H") + Esc("200Cb"),
                  {std::string(131, ' ') + "a", std::string(131, ' ') + "b"},
                  3,
                  1},
        WidthCase{"TabNeverPastTheLastColumn",
                  20,
                  std::string(17, '-') + "\ta\r\nb",
                  {std::string(17, '-') + "  a", "", "b"},
                  3,
                  2},
        WidthCase{"EraseToTheEndOfAWideRow",
                  200,
                  "@X1F" + std::string(150, 'x') + Esc("100D") + Esc("K"),
                  {std::string(50, 'x')},
                  1,
                  51},
        WidthCase{"OneColumn", 1, "abc", {"a", "b", "c"}, 4, 1},
        WidthCase{"Widest255",
                  255,
                  std::string(256, 'w'),
                  {std::string(255, 'w'), "w"},
                  2,
                  2},
        WidthCase{"Narrow40",
                  40,
                  std::string(50, 'n') + "\rA",
                  {std::string(40, 'n'), "A" + std::string(9, 'n')},
                  2,
                  2}),
    [](const auto& test) { return std::string(test.param.name); });

// A display that ends with the last cell of row 25 ends there: the blank
// row the wrap's scroll brings in is not drawn on.
INSTANTIATE_TEST_SUITE_P(
    EndsOnAFullRow, ViewRenderDocumentTest,
    ::testing::Values(
        DocumentCase{"LastCellOfTheScreen", NumberedLines(1, 24) + k80,
                     Concat(Labels(1, 24), std::vector<std::string>{k80})},
        DocumentCase{"AfterAScroll", NumberedLines(1, 30) + k80,
                     Concat(Labels(1, 30), std::vector<std::string>{k80})},
        DocumentCase{"FullScreensOfText", std::string(80 * 50, 'x'),
                     std::vector<std::string>(50, std::string(80, 'x'))}),
    [](const auto& test) { return std::string(test.param.name); });

// --- Pauses on an interactive terminal ---------------------------------

// What each wait saw, as the screen's rows.
struct Waits {
  // Copies, taken while the prompt is showing. They are needed because the prompt is gone from the
  // live screen when the rendering returns.
  std::vector<ScreenModel> screens;
  // With -1 no wait is the one to break, as their numbers start at 0.
  int answer_false_at = -1;  // the wait (from 0) that answers a break

  // The hook points back at this object, so it has to outlive the rendering and must not be moved
  // or copied elsewhere in between.
  DisplayHooks Hooks() {
    DisplayHooks hooks;
    // The screen is stored first, so size() - 1 is the number of the wait being answered. True
    // goes on with the display, false ends it.
    hooks.wait_for_enter = [this](const ScreenModel& screen) {
      screens.push_back(screen);
      return static_cast<int>(screens.size()) - 1 != answer_false_at;
    };
    return hooks;
  }
};

// Bright white on blue, expected for both the pause prompt and the more prompt, whatever colours
// the display has set.
const Attribute kPromptColours = Colours(15, 1);

TEST(ViewRenderPause, PromptAtTheCursorThenPutBack) {
  Waits waits;
  ScreenModel screen;
  // "AB" fills columns 1 and 2, so the prompt starts at column 3 and ends at column 2 + its
  // length.
  ASSERT_TRUE(RenderDisplayFile("@X0EAB@PAUSE@CD\r\n", screen, waits.Hooks()));
  ASSERT_EQ(waits.screens.size(), 1u);
  const ScreenModel& shown = waits.screens[0];
  EXPECT_EQ(RowBytes(shown, 1, 1, 2), "AB");
  EXPECT_EQ(RowBytes(shown, 1, 3, 2 + kPausePrompt.size()), kPausePrompt);
  EXPECT_EQ(shown.At(1, 3).colours, kPromptColours);
  // The whole row is compared, so a prompt character left behind after "ABCD" would show. The
  // prompt is longer than the "CD" that is drawn over its start.
  EXPECT_EQ(RowBytes(screen, 1), "ABCD" + std::string(76, ' '));
  for (int column = 1; column <= 4; ++column) {
    EXPECT_EQ(screen.At(1, column).colours, kYellow) << column;
  }
  // Column 5 was under the prompt and has to get back its old grey. A blank in yellow or in the
  // prompt's colours would look alike as text, so the colour is checked by itself.
  EXPECT_EQ(screen.At(1, 5).colours, kGrey);
  // The current colours have to survive the prompt too, or the text after a pause would go on in
  // white on blue.
  EXPECT_EQ(screen.Colours(), kYellow);
}

TEST(ViewRenderPause, PromptNeverWrapsPastColumn79) {
  Waits waits;
  ScreenModel screen;
  // The 69 dashes leave the cursor at column 70. From there to column 79 is room for ten
  // characters of the prompt, and the rest of it is cut.
  ASSERT_TRUE(RenderDisplayFile(std::string(69, '-') + "@PAUSE@", screen,
                                waits.Hooks()));
  ASSERT_EQ(waits.screens.size(), 1u);
  const ScreenModel& shown = waits.screens[0];
  EXPECT_EQ(RowBytes(shown, 1, 70),
            std::string(kPausePrompt.substr(0, 10)) + " ");
  // A character in column 80 would have moved the cursor on and, on row 25, scrolled the screen.
  // That is why the prompt stops one column short; row 2 and the cursor's row show that nothing
  // wrapped.
  EXPECT_EQ(RowBytes(shown, 2), std::string(80, ' '));
  EXPECT_EQ(shown.CursorRow(), 1);
  EXPECT_EQ(RowBytes(screen, 1), std::string(69, '-') + std::string(11, ' '));
  EXPECT_EQ(screen.CursorColumn(), 70);
}

TEST(ViewRenderPause, BreakDuringAWaitEndsTheRendering) {
  Waits waits;
  // The first and only wait answers a break.
  waits.answer_false_at = 0;
  ScreenModel screen;
  // False tells the caller that the display was broken off. The "B" after the pause must not be
  // drawn, and the row must be free of the prompt.
  EXPECT_FALSE(RenderDisplayFile("A@PAUSE@B", screen, waits.Hooks()));
  EXPECT_EQ(RowBytes(screen, 1, 1, 2), "A ");
}

TEST(ViewRenderPause, BreakPendingEndsTheRendering) {
  DisplayHooks hooks;
  int polls = 0;
  // The first two polls say no, and each one from the third on says yes. That third answer falls
  // after "A" is drawn and before "B" is, which shows that the break is also polled inside a file
  // and not just at its start.
  hooks.break_pending = [&] { return ++polls > 2; };
  ScreenModel screen;
  EXPECT_FALSE(RenderDisplayFile("A\r\nB\r\nC\r\n", screen, hooks));
  EXPECT_EQ(RowBytes(screen, 1, 1, 1), "A");
  EXPECT_EQ(RowBytes(screen, 2, 1, 1), " ");
}

TEST(ViewRenderMore, PausesAfterEvery24Rows) {
  Waits waits;
  // Sixty lines make two full pages of 24 and a rest of 12, which asks for no wait.
  const std::vector<std::string> rows =
      DocumentRows("@MOREON@" + NumberedLines(1, 60), waits.Hooks());
  EXPECT_EQ(rows, Labels(1, 60));  // no prompt is left in the document
  ASSERT_EQ(waits.screens.size(), 2u);
  // The first wait sees L1 to L24 and the second L25 to L48, both on rows 1 to 24. By the second
  // wait the older lines have scrolled off.
  for (int wait = 0; wait < 2; ++wait) {
    const ScreenModel& shown = waits.screens[wait];
    for (int row = 1; row <= 24; ++row) {
      // Four columns are compared, so the label is padded to four: "L9" takes two spaces and "L10"
      // one.
      EXPECT_EQ(RowBytes(shown, row, 1, 4),
                "L" + std::to_string(24 * wait + row) +
                    std::string(row + 24 * wait < 10 ? 2 : 1, ' '))
          << "wait " << wait << ", row " << row;
    }
    // After 24 line ends the cursor is on row 25, and the prompt goes there, below the page it
    // belongs to.
    EXPECT_EQ(RowBytes(shown, 25, 1, kMorePrompt.size()), kMorePrompt);
    EXPECT_EQ(shown.At(25, 1).colours, kPromptColours);
  }
}

// Counts the waits of a file and doesn't look at what they showed.
struct MoreCase {
  const char* name;
  std::string file;
  // Waits of both kinds count alike: the 1 of PauseStartsAFreshPage is the @PAUSE@ itself.
  int waits;
};

void PrintTo(const MoreCase& c, std::ostream* os) { *os << c.name; }

class ViewRenderMoreTest : public ::testing::TestWithParam<MoreCase> {};

TEST_P(ViewRenderMoreTest, Waits) {
  Waits waits;
  ScreenModel screen;
  // Each wait answers true here, as answer_false_at keeps its -1, so the rendering has to reach
  // the end of the file.
  ASSERT_TRUE(RenderDisplayFile(GetParam().file, screen, waits.Hooks()));
  EXPECT_EQ(static_cast<int>(waits.screens.size()), GetParam().waits);
}

// A prompt comes only once more text follows a full page: 48 lines wait after the 24th but not
// after the 48th. Rows are counted from @MOREON@ on, and a clear or a pause starts again at 0, so
// 20 + 20 lines ask for nothing. Rows made by wrapping count as well: 80 * 24 characters fill a
// page, and the one after them brings the wait.
INSTANTIATE_TEST_SUITE_P(
    Cases, ViewRenderMoreTest,
    ::testing::Values(
        MoreCase{"OffByDefault", NumberedLines(1, 60), 0},
        MoreCase{"NoPromptAtTheEnd", "@MOREON@" + NumberedLines(1, 48), 1},
        MoreCase{
            "OnlyFrom@MOREON@On",
            NumberedLines(1, 20) + "@MOREON@" + NumberedLines(21, 44) + "x", 1},
        MoreCase{
            "ClearStartsAFreshPage",
            "@MOREON@" + NumberedLines(1, 20) + "@CLS@" + NumberedLines(21, 40),
            0},
        MoreCase{"PauseStartsAFreshPage",
                 "@MOREON@" + NumberedLines(1, 20) + "@PAUSE@" +
                     NumberedLines(21, 40),
                 1},
        MoreCase{"WrappedRowsCount", "@MOREON@" + std::string(80 * 24 + 1, 'x'),
                 1}),
    [](const auto& test) {
      // GoogleTest takes only letters, digits and underscores in the names of parameter cases, so
      // the '@' of OnlyFrom@MOREON@On has to go. A new name must still differ from the others
      // without its '@'.
      std::string name = test.param.name;
      std::erase(name, '@');
      return name;
    });

// The renderer's fast path for runs of text and colour codes
// (TakeGroundText) must draw what the events would: the same screen, rows,
// colours and pauses, wherever the blocks split and whatever stands at
// each offset of a block and of an eight-byte word.
using Path = testing::FeedPath;

// Everything a caller could tell two renderings apart by. The equality tests below compare whole
// values of this type.
struct Rendering {
  std::vector<std::string> rows;  // each reported row, cells and colours
  // Two paths that draw the same rows could still pause a different number of times, so the waits
  // are compared too.
  int waits = 0;
  ScreenModel screen;
  // Where the lexer stands at the end: a take of whole lines moves it on
  // as their events would.
  std::int64_t line = 0;
  std::int64_t column = 0;

  // The defaulted comparison takes in each member, so a field added here is checked by the tests
  // below without more code.
  friend bool operator==(const Rendering&, const Rendering&) = default;
};

// Three bytes a cell: the character, the foreground, and the background with 8 added for blink. An
// 'A' in Colours(15, 1, true) becomes 'A', 15, 9. Equal strings thus mean equal cells, colours
// included.
std::string CellsOf(const ScreenRow& row) {
  std::string cells;
  for (const Cell& cell : row) {
    cells += static_cast<char>(cell.character);
    cells += static_cast<char>(cell.colours.foreground);
    cells +=
        static_cast<char>(cell.colours.background + 8 * cell.colours.blink);
  }
  return cells;
}

// file fed in blocks that end at each of cuts (and at its end).
Rendering Render(std::string_view file, CodeDialect dialect, int columns,
                 Path path, const std::vector<std::size_t>& cuts,
                 CellColours colours = CellColours::kShown,
                 ByteSteps steps = ByteSteps::kWidest) {
  // The renderer draws straight on rendering.screen and the hooks write to its other members, so
  // this object has to stay in place until renderer.Finish() returns.
  Rendering rendering{{}, 0, ScreenModel(columns)};
  DisplayHooks hooks;
  hooks.colours = colours;
  hooks.steps = steps;
  // Keeps the row with its colours, then checks the promise behind row.drawn: a reader that stops
  // after the drawn cells misses nothing but spaces. Their colours are left open, since a row can
  // be blank in a colour.
  hooks.row = [&](const ReportedRow& row) {
    rendering.rows.push_back(CellsOf(row));
    // Plain text reads a row only as far as its drawn cells: the rest
    // must be spaces, on either path.
    for (int i = row.drawn; i < columns; ++i) {
      const Cell& cell = row.cells[static_cast<std::size_t>(i)];
      EXPECT_EQ(cell.character, ' ')
          << "row " << rendering.rows.size() << " column " << i + 1 << " past "
          << row.drawn << " drawn cells";
    }
  };
  // Lets the display go on at once. Setting the hook is what makes pauses count at all, as they do
  // nothing without it.
  hooks.wait_for_enter = [&](const ScreenModel&) {
    ++rendering.waits;
    return true;
  };
  DisplayLexer lexer(dialect);
  DisplayRenderer renderer(rendering.screen, hooks);
  // Wraps the same renderer so that it gets its input as plain events. The path then picks which
  // of the two sinks the lexer feeds.
  EventsOnly events(renderer);
  DisplayEventSink& sink = testing::SinkOn(path, renderer, events);
  testing::FeedInCuts(lexer, file, cuts, sink);
  // Read before Finish, so that the position compared is the one the feeding itself left.
  rendering.line = lexer.Line();
  rendering.column = lexer.Column();
  // An end-of-file byte in the file has already ended the lexer, and then there is nothing left to
  // finish. The renderer's Finish is needed either way.
  if (!lexer.Ended()) lexer.Finish(sink);
  renderer.Finish();
  return rendering;
}

// The cuts that feed a file of file_size bytes in blocks of size bytes.
std::vector<std::size_t> BlocksOf(std::size_t size, std::size_t file_size) {
  // Lists only the cuts inside the file: blocks of 8 in a file of 20 bytes give 8 and 16. A size
  // as large as the file gives no cuts, so the file is fed whole. The size has to be above 0, or
  // the loop would not move on.
  std::vector<std::size_t> cuts;
  for (std::size_t at = size; at < file_size; at += size) cuts.push_back(at);
  return cuts;
}

// Both ways a take may step through text.
constexpr ByteSteps kBothSteps[] = {ByteSteps::kWidest, ByteSteps::kEightBytes};

// file (pelgar codes) drawn through the fast path, fed in blocks of each
// of sizes, in both steps, as the events draw it whole; what names the
// file in a failure.
void ExpectTakesAsEvents(const std::string& file, int columns,
                         CellColours colours,
                         const std::vector<std::size_t>& sizes,
                         const std::string& what) {
  // The yardstick is made once: the events path with the file in one block. Each fast rendering
  // below is held against it, so a difference between two block sizes shows as well.
  const Rendering events =
      Render(file, CodeDialect::kPelgar, columns, Path::kEvents, {}, colours);
  for (const std::size_t size : sizes) {
    const std::vector<std::size_t> cuts = BlocksOf(size, file.size());
    for (const ByteSteps steps : kBothSteps) {
      // Compared with == inside EXPECT_TRUE, so a failure prints the message below. EXPECT_EQ
      // would print both renderings, which run to thousands of bytes.
      EXPECT_TRUE(Render(file, CodeDialect::kPelgar, columns, Path::kFast, cuts,
                         colours, steps) == events)
          << what << " columns " << columns << " blocks of " << size
          << " colours " << static_cast<int>(colours) << " steps "
          << static_cast<int>(steps);
    }
  }
}

// Things that end a run of text, or are one, at offset 0 to 17 after
// the start of a block.
std::vector<std::string> EdgeFiles() {
  // Codes of several dialects stand side by side: what is a code in one is plain text in another,
  // and both have to come out right. "\x03" and "2" are separate literals because a hex escape
  // takes in every hex digit after it. The NUL is made by a constructor, as a literal holding just
  // that would give an empty string.
  const std::string things[] = {"@X1F",
                                "@x8c",
                                "@X",
                                "@X1",
                                "@CLS@",
                                "@MOREON@",
                                "@",
                                "\r\n",
                                "\n\r",
                                "\r",
                                "\n",
                                "\t",
                                "\x07",
                                "\x1b[1;31m",
                                "\x1b[5C",
                                "|04",
                                "|CL",
                                "\x01H",
                                "\x03"
                                "2",
                                "`1F",
                                "\x1a",
                                std::string(1, '\0'),
                                "\x9f\xc0\x7f"};
  std::vector<std::string> files;
  for (const std::string& thing : things) {
    // Where this is a code it turns the page prompts on, so the number of waits is put to the test
    // as well.
    std::string file = "@MOREON@";
    // Offsets 0 to 17 go past two words of eight bytes, so each thing meets each place in a word.
    // The filler letter tells the offset in a failure: 'a' for 0, 'r' for 17.
    for (std::size_t offset = 0; offset < 18; ++offset) {
      file += std::string(offset, static_cast<char>('a' + offset)) + thing +
              "@X0E" + "word \r\n";
    }
    // A run longer than three rows of 80 columns, so the thing after it comes where the text has
    // just wrapped several times.
    file += std::string(300, 'w') + thing + "end";
    files.push_back(file);
  }
  return files;
}

TEST(ViewRenderGroundTextTest, SameAsEventsAtEveryEdgeAndSplit) {
  for (const std::string& file : EdgeFiles()) {
    for (const CodeDialect dialect :
         {CodeDialect::kPelgar, CodeDialect::kPipe, CodeDialect::kCtrlA,
          CodeDialect::kAnsi}) {
      // With 7 columns the words wrap in the middle, and with one column each character does, so a
      // run is cut by the row's end at once.
      for (const int columns : {80, 7, 1}) {
        // Made once for each dialect and width, as it doesn't depend on the blocks.
        const Rendering events =
            Render(file, dialect, columns, Path::kEvents, {});
        // Blocks of 1 to 17 bytes: a block edge at every offset of a word.
        for (std::size_t size = 1; size <= 17; ++size) {
          const std::vector<std::size_t> cuts = BlocksOf(size, file.size());
          EXPECT_TRUE(Render(file, dialect, columns, Path::kFast, cuts) ==
                      events)
              << "dialect " << static_cast<int>(dialect) << " columns "
              << columns << " blocks of " << size << ": "
              << ::testing::PrintToString(file.substr(0, 40));
        }
      }
    }
  }
}

// Lines of every length up to past the last column, of words and colour
// codes (and what ends a take among them), each ended by CR LF: more than
// a screen of them, so that the take of whole lines scrolls, reports rows
// and wraps at the last column as the events would.
std::string LineFiles(std::string_view among) {
  std::string file;
  for (std::size_t length = 0; length <= 83; ++length) {
    std::string line;
    // The length counts the bytes of the codes too, not just the letters drawn. A length of 0
    // gives an empty line.
    for (std::size_t k = 0; line.size() < length; ++k) {
      // Sizes from 1 to 11 letters that shift with the line's length: a length of 83 starts with
      // words of 7, 1, 6 and 11. Word ends and codes so meet many offsets without any random
      // input.
      const std::string word =
          std::string(1 + (k * 5 + length) % 11, static_cast<char>('a' + k));
      // Two words of three bring a colour code, one in capitals and one in small letters; the
      // third goes on in the colours before it. The last word is cut to the bytes still wanted.
      line += (k % 3 == 0   ? "@X1F"
               : k % 3 == 1 ? "@x0e"
                            : "") +
              word.substr(0, length - line.size());
      // Puts the given text after another word from line to line, the first to the fifth. A short
      // line may end before it gets there and then goes without.
      if (k == length % 5) line += among;
    }
    file += line + "\r\n";
    // An empty line now and then, so that two line ends in a row are met as well.
    if (length % 9 == 0) file += "\r\n";
  }
  return file;
}

TEST(ViewRenderGroundTextTest, WholeLinesSameAsEvents) {
  for (const std::string_view among : {"",
                                       "@X4E",
                                       "@X",
                                       "\x1b[1;31m",
                                       "\x1b[3C",
                                       "\r",
                                       "\n",
                                       "\t",
                                       "\x1b[2A",
                                       "\xb0\xdb",
                                       "@CLS@",
                                       "\x1b[C",
                                       "\x1b[0C",
                                       "\x1b[;4C",
                                       "\x1b[99999;2C",
                                       "\x1b[?5C",
                                       "\x1b[5 C",
                                       "\x1b[0;38;5;9m",
                                       "\x1b[48:2:1:2:3m",
                                       "\x1b[=1m",
                                       "\x1b[3\x1b[4C"}) {
    // The file ends in the middle of a colour code, so the lexer still holds bytes back when the
    // last block is done.
    const std::string file = LineFiles(among) + "tail@X0";
    // Colours unseen: the take acts on SGR sequences too (as nothing).
    for (const auto& [columns, colours] :
         {std::pair{80, CellColours::kShown},
          std::pair{40, CellColours::kShown}, std::pair{7, CellColours::kShown},
          std::pair{80, CellColours::kUnseen},
          std::pair{7, CellColours::kUnseen}}) {
      // Blocks of 1, 2 and 3 bytes are shorter than a colour code and cut each one. Those of 8, 9
      // and 17 fall on and beside the edges of eight-byte words, and the last size feeds the file
      // whole.
      ExpectTakesAsEvents(file, columns, colours,
                          {1, 2, 3, 5, 8, 9, 17, 64, std::size_t{1} << 20},
                          ::testing::PrintToString(std::string(among)));
    }
  }
}

// With the colours unseen, the renderer skips what SGR and editor colour
// sequences give: every character and the cursor stay as with them.
TEST(ViewRenderUnseenColours, SameCharactersAndCursor) {
  // After the lines come sequences that do more than colour, such as moves, erases, save and
  // restore, mixed with reverse video and clears. Skipping colours must not make the renderer skip
  // any of these.
  const std::string file =
      LineFiles("\x1b[1;31;44m\x1b[38;5;208m\x1b[48;2;1;2;3m\x1b[0;1;33t") +
      "\x1b[5;10H\x1b[7mab\x1b[K\x1b[2;3Hcd\x1b[1J\x1b[3Dx\x1b[s\x1b[u\x1b[J" +
      "@X4Eend\x1b[2J@X1Fafter";
  // Returns the characters and the cursor but no colours, as those are what the two modes may
  // differ in.
  const auto render = [&](CellColours colours) {
    std::string characters;
    DisplayHooks hooks;
    hooks.colours = colours;
    hooks.row = [&](const ScreenRow& row) {
      for (const Cell& cell : row)
        characters += static_cast<char>(cell.character);
    };
    ScreenModel screen(40);
    RenderDisplayFile(file, screen, hooks);
    // Sends the rows of the final screen through the same hook once more, as they stand after the
    // rendering. The full width is given as drawn, so that blank cells are taken in too.
    for (int row = 1; row <= kScreenRows; ++row)
      hooks.row(ReportedRow{screen.Row(row), screen.Columns()});
    return characters + std::to_string(screen.CursorRow()) + ":" +
           std::to_string(screen.CursorColumn());
  };
  // A character that differs on any row, or a cursor in another place, makes the two strings
  // differ.
  EXPECT_EQ(render(CellColours::kUnseen), render(CellColours::kShown));
}

TEST(ViewRenderGroundTextTest, SameAsEventsForOneSplitAnywhere) {
  // A short file with a tab, a cursor move, a lone CR, a wrap by 90 letters, a clear and a code
  // cut off at the end, so that trying each split stays cheap.
  const std::string file =
      "@X1Fab@X0e"
      "cdefghijklmnop\tq\r\n@X4E" +
      std::string(90, 'z') +
      "@X07\x1b[2Aover@X1F"
      "2\rback\n@CLS@tail@X";
  const Rendering events =
      Render(file, CodeDialect::kPelgar, 80, Path::kEvents, {});
  // Both ends are included: a cut at 0 makes the first block empty, and one at file.size() leaves
  // nothing after it.
  for (std::size_t cut = 0; cut <= file.size(); ++cut) {
    EXPECT_TRUE(Render(file, CodeDialect::kPelgar, 80, Path::kFast, {cut}) ==
                events)
        << "split at " << cut;
  }
}

// Lines of words and colour codes drawing to each of the given columns
// (the last cell drawn), then lines that a take draws on where the row is
// not blank from the cursor on, or is blank in colours: more than a screen
// of them, so that each row of the ring's storage is row 25 in its turn.
std::string RowEdgeFiles(const std::vector<int>& last_columns) {
  std::string file;
  for (const int last : last_columns) {
    std::string line;
    // Counts the cells drawn. The codes take none, so the line's length in bytes would be too
    // large.
    int drawn = 0;
    for (std::size_t k = 0; drawn < last; ++k) {
      // The sizes go round 1, 4, 7, and the last is cut to end exactly on the wanted column: for
      // 10 they are 1, 4 and 5, for 12 they are 1, 4 and 7.
      const int size = std::min(last - drawn, 1 + static_cast<int>(k * 3 % 9));
      // Each word starts with a code, so a take passes through many steps of a word and the code
      // after it before it reaches the row's end.
      line += (k % 2 == 0 ? "@X1E" : "@x07") +
              std::string(static_cast<std::size_t>(size),
                          static_cast<char>('a' + k % 26));
      drawn += size;
    }
    file += line + "\r\n";
  }
  // Rows that aren't blank when a take starts on them: printed over after a CR, entered again
  // after a cursor move, or cleared in blue instead of the grey of a fresh screen. The plain lines
  // between them let the take go back to drawing straight into the row.
  for (const char* line :
       {"@X1Fover printed\r@X0Eover\r\n", "ab\x1b[5Ccd@X0Efar on\r\n",
        "abcdefghij\x1b[8Dxy@X1Fz\r\n", "@X1F@CLS@blank in colours@X0Ea\r\n",
        "word\r\n", "@X07@CLS@plain blank again@X1F\r\n", "\r\n"}) {
    file += line;
    // Thirty lines are more than the 25 rows, so each special line scrolls off the screen before
    // the next one comes.
    for (int k = 0; k < 30; ++k) file += "@X0Bmore @X1Fwords\r\n";
  }
  return file;
}

// A take draws its cells straight into the cursor's row where that row is
// blank from the cursor on in the blank of a fresh screen, and writes a
// step's cells past them, which must be that blank again (past the width
// too, where the widest row's storage ends); elsewhere it draws from a
// copy.  Both as the events would, wherever the block ends, the take's
// steps within the block (a word and the code after it) ending at every
// offset before the block's end.
TEST(ViewRenderGroundTextTest, StraightIntoTheRowSameAsEvents) {
  // 80 is the usual width, 255 the widest case here, where a write past the row would leave its
  // storage, and 12 a row hardly longer than one step.
  for (const int columns : {80, 255, 12}) {
    // The columns run past one and a half words of eight at the row's start and surround its end,
    // from 9 cells before the edge to 7 beyond it. For 80 columns that is 71 to 87, and the lines
    // over 80 wrap.
    const std::string file =
        RowEdgeFiles({1, 2, 7, 8, 9, 10, 11, 12, columns - 9, columns - 8,
                      columns - 2, columns - 1, columns, columns + 1,
                      columns + 7}) +
        "@X1Ftail@X";
    for (const CellColours colours :
         {CellColours::kShown, CellColours::kUnseen}) {
      std::vector<std::size_t> sizes;
      // Sizes 1 to 24 are three words of eight, so the block's end meets each offset of a step.
      for (std::size_t size = 1; size <= 24; ++size) sizes.push_back(size);
      ExpectTakesAsEvents(file, columns, colours, sizes, "row edges");
    }
  }
}

// Where the colours are unseen, a take steps 64 bytes at a time where the
// machine can.  What ends a step, a code that is none, and a code across
// a step's end, at every offset of a line's first three steps; the row's
// room ending within a step; a block ending within a step's reach: drawn
// as the events would, in steps of 64 bytes and of eight.
std::vector<std::string> StepEdgeFiles() {
  // Real codes stand beside lookalikes: "@X1G" and "@XG1" fail on one digit, and "@@X0E" has its
  // code one byte later than it seems. A wide step has to tell them apart without looking at one
  // byte at a time.
  const std::string things[] = {"@X1F",
                                "@Xa0",
                                "@X9F",
                                "@x1F",
                                "@X",
                                "@X1",
                                "@X1G",
                                "@XG1",
                                "@@X0E",
                                "@CLS@",
                                "\r\n",
                                "\r",
                                "\n",
                                "\t",
                                "\x1b[5C",
                                "\x1b[31m",
                                "\x1b",
                                "\x1f",
                                std::string(1, '\0'),
                                "\x9f\xc0\x7f\xff"};
  std::vector<std::string> files;
  for (const std::string& thing : things) {
    std::string file;
    // Three steps of 64 bytes are 192, so offsets up to 200 put each thing at every place in them
    // and a little past their end.
    for (std::size_t offset = 0; offset <= 200; ++offset) {
      file += std::string(offset, static_cast<char>('a' + offset % 26)) +
              thing + "@X0Eword@X1F\r\n";
    }
    // Ends on a code one digit short, so the last step has to leave it for the lexer.
    files.push_back(file + "tail@X1");
  }
  return files;
}

TEST(ViewRenderGroundTextTest, StepsOfSixtyFourSameAsEvents) {
  for (const std::string& file : StepEdgeFiles()) {
    // Row ends fall inside a step in three ways: 40 is less than one step, 80 is one and 16 cells
    // more, and 255 is one cell short of four.
    for (const int columns : {80, 255, 40}) {
      // A block of 64 is exactly one step, 65 to 67 leave one to three bytes over, as many as a
      // cut code has, and 131 is two steps and three bytes. The last size feeds the file whole.
      ExpectTakesAsEvents(file, columns, CellColours::kUnseen,
                          {64, 65, 66, 67, 70, 131, std::size_t{1} << 20},
                          ::testing::PrintToString(file.substr(0, 8)));
    }
  }
}

}  // namespace
}  // namespace quillpod
