/*
 * Checks which pieces a text line is cut into and which WRAP values give a width. All but one of
 * the wrapping tests go through Pieces, which runs Start and then Next until it yields nothing,
 * and compare the whole list, so a missing or extra piece fails as well as a wrong one. Some tests
 * put several lines through one LineWrap, which covers what Start has to reset. The remaining
 * wrapping test compares addresses, since equal text would not show that a piece views the line.
 */
#include "newsletter/line_wrap.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace quillpod {
namespace {

// Each piece is copied into a string at once: a continuation views a buffer that a later Next
// overwrites, so stored views would end up with the wrong text. The wrap comes by reference so
// that a test can run further lines through the same object.
std::vector<std::string> Pieces(LineWrap& wrap, std::string_view line) {
  std::vector<std::string> pieces;
  wrap.Start(line);
  while (const std::optional<std::string_view> piece = wrap.Next()) {
    pieces.emplace_back(*piece);
  }
  return pieces;
}

// Makes a new wrap for each call, so no row can depend on the colour or indent an earlier one left
// behind.
std::vector<std::string> Wrapped(std::string_view line, int width) {
  LineWrap wrap(Wrapping::kToWidth, width);
  return Pieces(wrap, line);
}

TEST(LineWrapTest, NewsletterLinesOfATextLine) {
  struct Case {
    const char* name;
    // Owned strings, because many rows join temporaries with +; a view of such a sum would dangle
    // once the table is built.
    std::string line;
    int width;
    std::vector<std::string> pieces;
  };
  const std::string a20(20, 'a'), b45(45, 'b');
  // The expected pieces include the colour and indent put before a continuation. With the colour
  // after the break, 19 columns and a blank reach 20, the code adds none and the next letter would
  // be the 21st. The break goes back to the blank, where no colour was in force, so "@X0E" appears
  // once, from the text itself. With a tab and 25 c's, 8 + 12 columns fill the first piece; the 13
  // left fit alone but not after the tab (8 + 13 = 21), so the indent goes.
  const std::vector<Case> cases = {
      {"a break at a blank",
       "The board is open all night long",
       20,
       {"The board is open", "all night long"}},
      {"several blanks at a break are all dropped",
       "The board is open    all night",
       20,
       {"The board is open", "all night"}},
      {"several blanks inside a line stay",
       "one  two   three    four five",
       20,
       {"one  two   three", "four five"}},
      {"a word longer than the width is broken at the width",
       "x " + std::string(25, 'a'),
       20,
       {"x", a20, "aaaaa"}},
      {"a line of one long word",
       b45,
       20,
       {b45.substr(0, 20), b45.substr(0, 20), b45.substr(0, 5)}},
      {"exactly the width",
       "abcdefghij klmnopqrs",
       20,
       {"abcdefghij klmnopqrs"}},
      {"one column more",
       "abcdefghij klmnopqrst",
       20,
       {"abcdefghij", "klmnopqrst"}},
      {"display codes take no columns",
       "@CLS@@X0E" + a20,
       20,
       {"@CLS@@X0E" + a20}},
      {"an @X without two hex digits takes its columns",
       "@X0G" + std::string(17, 'x'),
       20,
       {"@X0G" + std::string(16, 'x'), "x"}},
      {"a tab moves to the next multiple of 8",
       "name\tvalue\tmore\tend",
       20,
       {"name\tvalue\tmore", "end"}},
      {"a short line can be wide with tabs", "\t\t\tx", 20, {"x"}},
      {"leading blanks start every continuation",
       "    Indented paragraph text goes on",
       20,
       {"    Indented", "    paragraph text", "    goes on"}},
      {"a leading tab is kept on continuations",
       "\tword word word word",
       20,
       {"\tword word", "\tword word"}},
      {"a list item's continuations line up with its text",
       "- first item of the list here",
       20,
       {"- first item of the", "  list here"}},
      {"an indented star item",
       "  * nested item that wraps around",
       20,
       {"  * nested item that", "    wraps around"}},
      {"a dash without a blank is no list item",
       "-not a list item at all here",
       20,
       {"-not a list item at", "all here"}},
      {"an indent deeper than half the width is not repeated",
       std::string(12, ' ') + "deep words that wrap",
       20,
       {std::string(12, ' ') + "deep", "words that wrap"}},
      {"a colour set mid-line continues",
       "Plain @X0Eyellow words that keep going",
       20,
       {"Plain @X0Eyellow words", "@X0Ethat keep going"}},
      {"a colour after the break starts the next line",
       "Some words here now @X0Enext words",
       20,
       {"Some words here now", "@X0Enext words"}},
      {"a colour before the break is repeated",
       "Some words here @X0Enow then",
       20,
       {"Some words here @X0Enow", "@X0Ethen"}},
      {"the last colour in force is repeated",
       "@X0CRed @X0Dmagenta words and more",
       20,
       {"@X0CRed @X0Dmagenta words", "@X0Dand more"}},
      {"a colour inside a broken word",
       a20 + "@X1Fbb",
       20,
       {a20 + "@X1F", "@X1Fbb"}},
      {"colour, then indent on continuations",
       "  @X0Ecoloured and indented text",
       20,
       {"  @X0Ecoloured and", "@X0E  indented text"}},
      {"a word that fits the width but not after the indent goes without it",
       "\t\tabcdefg",
       20,
       {"abcdefg"}},
      {"the same word after the indent and more words",
       "\t\tabcdefg and more",
       20,
       {"abcdefg and more"}},
      {"a continuation whose word fits only without the indent",
       "\tword abcdefghijklmno",
       20,
       {"\tword", "abcdefghijklmno"}},
      {"a list item's continuation whose word fits only without the indent",
       "- ab " + std::string(19, 'w'),
       20,
       {"- ab", std::string(19, 'w')}},
      {"the colour in force stays when the indent goes",
       "\t@X1Fword abcdefghijklmno",
       20,
       {"\t@X1Fword", "@X1Fabcdefghijklmno"}},
      {"a word wider than the width is still cut after the indent",
       "\t" + std::string(25, 'c'),
       20,
       {"\t" + std::string(12, 'c'), std::string(13, 'c')}},
      {"lower-case hexadecimal digits are a colour and continue",
       "Plain @X1fyellow words that keep going",
       20,
       {"Plain @X1fyellow words", "@X1fthat keep going"}},
      {"a lower-case @x is text, as the viewer shows it, and takes columns",
       "@x1f" + std::string(17, 'x'),
       20,
       {"@x1f" + std::string(16, 'x'), "x"}},
      {"a line of only blanks becomes one empty line",
       std::string(30, ' '),
       20,
       {""}},
      {"blanks within the width stay",
       std::string(10, ' '),
       20,
       {std::string(10, ' ')}},
      {"trailing blanks past the width go",
       "word" + std::string(30, ' '),
       20,
       {"word"}},
      {"an empty line stays one empty line", "", 20, {""}},
      {"a line of exactly 79 at 79",
       std::string(79, 'w'),
       79,
       {std::string(79, 'w')}},
      {"80 columns at 79",
       std::string(39, 'w') + " " + std::string(40, 'w'),
       79,
       {std::string(39, 'w'), std::string(40, 'w')}},
  };
  // EXPECT lets the remaining rows run after a failure, and the name tells which row it was.
  for (const Case& c : cases) {
    EXPECT_EQ(Wrapped(c.line, c.width), c.pieces) << c.name;
  }
}

TEST(LineWrapTest, WithoutWrappingEveryLineIsOnePiece) {
  // The width 0 lies outside 20 to 80 but is not read: with kNone, Start marks the line whole and
  // Next returns it unmeasured.
  LineWrap wrap(Wrapping::kNone, 0);
  const std::string long_line(500, 'z');
  EXPECT_EQ(Pieces(wrap, long_line), std::vector<std::string>{long_line});
  EXPECT_EQ(Pieces(wrap, ""), std::vector<std::string>{""});
  // Eleven tabs are only 11 bytes but 88 columns, more than the widest wrap.
  EXPECT_EQ(Pieces(wrap, "\t\t\t\t\t\t\t\t\t\t\t"),
            std::vector<std::string>{"\t\t\t\t\t\t\t\t\t\t\t"});
}

TEST(LineWrapTest, ALineWithinTheWidthIsTheLineItself) {
  // Nothing copied: the board gets the very bytes that were read.
  LineWrap wrap(Wrapping::kToWidth, 20);
  // The first line is whole by its byte count. The second has 22 bytes but 18 columns, so it takes
  // the scanning path and must still come out as a view of the line.
  for (const std::string_view line :
       {std::string_view("short"),
        std::string_view("@X0Ewith a code inside")}) {
    wrap.Start(line);
    const std::optional<std::string_view> piece = wrap.Next();
    // ASSERT, because the lines below dereference the piece.
    ASSERT_TRUE(piece);
    EXPECT_EQ(piece->data(), line.data());
    EXPECT_EQ(piece->size(), line.size());
    EXPECT_FALSE(wrap.Next());
  }
}

TEST(LineWrapTest, EachLineStartsAfresh) {
  // The colour of one text line does not carry into the next.
  LineWrap wrap(Wrapping::kToWidth, 20);
  // Leaves "@X0C" as the last colour in the wrap. If Start kept it, the second piece below would
  // be "@X0Cagain".
  Pieces(wrap, "@X0C" + std::string(30, 'r'));
  EXPECT_EQ(Pieces(wrap, "plain words in a row again"),
            (std::vector<std::string>{"plain words in a row", "again"}));
}

TEST(LineWrapTest, WidthFromSetting) {
  struct Case {
    std::string value;
    std::optional<int> width;
  };
  // An empty optional means the value is refused. "81" fails inside the digit loop and "19" only
  // after it; the forty nines stop at the second digit, when 99 passes 80, long before an int
  // could overflow.
  const std::vector<Case> cases = {
      {"20", 20},
      {"79", 79},
      {"80", 80},
      {"079", 79},
      {"19", {}},
      {"81", {}},
      {"0", {}},
      {"", {}},
      {" 79", {}},
      {"79 ", {}},
      {"+79", {}},
      {"-79", {}},
      {"7 9", {}},
      {"seventy", {}},
      {"79x", {}},
      {"0x4F", {}},
      {std::string(40, '9'), {}},
      {"0000000000000000000000079", 79},
  };
  // The quotes make an empty value or a stray blank visible in the failure message.
  for (const Case& c : cases) {
    EXPECT_EQ(WrapWidthFromSetting(c.value), c.width) << '"' << c.value << '"';
  }
}

}  // namespace
}  // namespace quillpod
