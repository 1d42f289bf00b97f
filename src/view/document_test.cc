#include "view/document.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support/html_check.h"
#include "text/cp437.h"

namespace quillpod {
namespace {

using testing::HtmlPageFaults;
using testing::HtmlPageText;
using testing::TrimLines;
using namespace std::string_view_literals;

// Renders file whole, as the viewer does, and hands the document to write.
void WriteDocument(std::string_view file, DocumentFormat format,
                   std::string_view title,
                   const std::function<void(std::string_view)>& write) {
  DocumentWriter writer(format, BlinkShown::kBlinking, title, {}, write);
  DisplayHooks hooks;
  hooks.row = [&](const ReportedRow& row) { writer.Row(row); };
  ScreenModel screen;
  RenderDisplayFile(file, screen, hooks);
  writer.End();
}

// A write that makes plain text's pieces into their text at the end of
// text, with one room for every piece, as the output's thread keeps it.
std::function<void(std::string_view)> PlainTextInto(std::string& text) {
  return [&text, room = std::string()](std::string_view piece) mutable {
    const std::size_t size = PlainTextOfRows(piece, room);
    text.append(room, 0, size);
  };
}

std::string Document(std::string_view file, DocumentFormat format,
                     std::string_view title = "T.BBS") {
  std::string out;
  if (format == DocumentFormat::kPlainText) {
    WriteDocument(file, format, title, PlainTextInto(out));
  } else {
    WriteDocument(file, format, title,
                  [&](std::string_view piece) { out += piece; });
  }
  return out;
}

std::string Html(std::string_view file) {
  return Document(file, DocumentFormat::kHtml);
}
std::string Plain(std::string_view file) {
  return Document(file, DocumentFormat::kPlainText);
}

std::string NumberedLines(int count, std::string_view line_end = "\r\n") {
  std::string text;
  for (int n = 1; n <= count; ++n) {
    text += "L" + std::to_string(n) + std::string(line_end);
  }
  return text;
}

// --- Plain text ----------------------------------------------------------

struct PlainCase {
  const char* name;
  std::string file;
  std::string text;
};

void PrintTo(const PlainCase& c, std::ostream* os) { *os << c.name; }

class ViewPlainDocumentTest : public ::testing::TestWithParam<PlainCase> {};

TEST_P(ViewPlainDocumentTest, Text) {
  EXPECT_EQ(Plain(GetParam().file), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ViewPlainDocumentTest,
    ::testing::Values(
        PlainCase{"Empty", "", ""},
        PlainCase{"CodesLeaveNoTrace",
                  "@CLS@@MOREON@\r\n@X0F\xCD\xCD\r\n @X0EBoard\r\n@PAUSE@\r\n",
                  "\n══\n Board\n\n"},
        PlainCase{"NoFinalLineEnd", "A", "A\n"},
        PlainCase{"TrailingBlanksTrimmed",
                  std::string("A \x00 \r\n  B  \r\n"sv), "A\n  B\n"},
        // ESC [ 0 m sets colours, BEL shows nothing, TAB moves on: the
        // rest are pictures.
        PlainCase{"ControlBytesAsPictures", "\x01\x1b[0m\x07\t\x1b\x02x",
                  "☺       ←☻x\n"},
        PlainCase{"InvalidCodesAsTheyStand", "@X0@XQQ@cls@", "@X0@XQQ@cls@\n"},
        PlainCase{"EveryScrolledRow", NumberedLines(40),
                  NumberedLines(40, "\n")}),
    [](const auto& test) { return std::string(test.param.name); });

// Plain text reads each reported row only as far as its drawn cells: the
// same text as from every cell of the row, on a screen 80 and 9 wide, for
// rows drawn to column 1, 79 and 80, blanked in colours then drawn
// shorter, gone back into after their text, and scrolled (on the take of
// whole lines and event by event alike: the renderer's tests compare the
// two paths' rows).
TEST(ViewPlainDocument, DrawnCellsGiveTheTextOfTheWholeRow) {
  const std::string file =
      NumberedLines(30) + "x\r\n" + std::string(79, 'y') + "\r\n" +
      std::string(80, 'z') + "\r\n" + std::string(81, 'w') +
      "\r\n@X1Fblank\x1b[K\rin colours\r\n\xff\r\nlong line\x1b[30Cend" +
      "\x1b[40Dback\r\n\x1b[20;70Hup\x1b[25;1H@CLS@after \x1b[1K\r\n" +
      NumberedLines(30);
  for (const int columns : {kScreenColumns, 9}) {
    std::string drawn_cells;
    std::string whole_rows;
    DocumentWriter drawn(DocumentFormat::kPlainText, BlinkShown::kBlinking, "T",
                         {}, PlainTextInto(drawn_cells), columns);
    DocumentWriter whole(DocumentFormat::kPlainText, BlinkShown::kBlinking, "T",
                         {}, PlainTextInto(whole_rows), columns);
    DisplayHooks hooks;
    hooks.colours = CellColours::kUnseen;
    hooks.row = [&](const ReportedRow& row) {
      EXPECT_LT(row.drawn, columns + 1);
      drawn.Row(row);
      whole.Row(row.cells);
    };
    ScreenModel screen(columns);
    RenderDisplayFile(file, screen, hooks);
    drawn.End();
    whole.End();
    EXPECT_EQ(drawn_cells, whole_rows) << columns;
    EXPECT_NE(drawn_cells.find("\nx\nyyyyyyyy"), std::string::npos);
  }
}

// Plain text's pieces, each made into text alone (each holds whole
// records), give the SAUCE fields' lines and then each row's text as
// AppendPlainRow makes it from the row's drawn cells: with a field longer
// than a piece, rows of every width up to 255 and of each blank at their
// ends, flushes between, and enough rows for many pieces.
TEST(ViewPlainDocument, PiecesMakeTheFieldsAndEachRowsText) {
  const std::vector<std::pair<std::string, std::string>> meta = {
      {"title", "Caf\x82 \xCD\xCD"},
      {"author", ""},
      {"comment", std::string(40000, '\xB1')}};
  for (const int columns : {kScreenColumns, 255, 9}) {
    std::string expected;
    for (const auto& [name, content] : meta) {
      expected += Cp437ToScreenUtf8(name + ": " + content) + "\n";
    }
    std::string text;
    std::size_t pieces = 0;
    const std::function<void(std::string_view)> into = PlainTextInto(text);
    DocumentWriter writer(
        DocumentFormat::kPlainText, BlinkShown::kBlinking, "T", meta,
        [&](std::string_view piece) {
          ++pieces;
          into(piece);
        },
        columns);
    for (int n = 0; n < 3000; ++n) {
      ScreenRow row;
      const int drawn = n % (columns + 1);
      for (int i = 0; i < drawn; ++i) {
        const unsigned char ends[] = {' ', 0x00, 0xFF, 'x', 0xB0};
        row[static_cast<std::size_t>(i)].character =
            i + 3 > drawn ? ends[(n + i) % 5]
                          : static_cast<unsigned char>(n * 7 + i);
      }
      writer.Row(ReportedRow{row, drawn});
      AppendPlainRow(row, expected, drawn);
      if (n % 700 == 0) writer.Flush();
    }
    writer.End();
    EXPECT_GT(pieces, 4u) << columns;
    ASSERT_EQ(text, expected) << columns;
  }
}

// --- HTML ----------------------------------------------------------------

struct HtmlCase {
  const char* name;
  std::string file;
  std::vector<std::string> present;
  std::vector<std::string> absent;
};

void PrintTo(const HtmlCase& c, std::ostream* os) { *os << c.name; }

class ViewHtmlRowsTest : public ::testing::TestWithParam<HtmlCase> {};

TEST_P(ViewHtmlRowsTest, Fragments) {
  const std::string page = Html(GetParam().file);
  for (const std::string& fragment : GetParam().present) {
    EXPECT_NE(page.find(fragment), std::string::npos)
        << "lacks " << fragment << " in\n"
        << page;
  }
  for (const std::string& fragment : GetParam().absent) {
    EXPECT_EQ(page.find(fragment), std::string::npos)
        << "holds " << fragment << " in\n"
        << page;
  }
  EXPECT_EQ(HtmlPageFaults(page), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ViewHtmlRowsTest,
    ::testing::Values(
        HtmlCase{"ColourSpan",
                 "@X0EYellow",
                 {"<pre>\n<span class=\"f14 b0\">Yellow</span><span class=\"f7 "
                  "b0\">" +
                  std::string(74, ' ') + "</span>\n</pre>"},
                 {}},
        HtmlCase{
            "Blinking", "@X9FHi", {"<span class=\"f15 b1 k\">Hi</span>"}, {}},
        HtmlCase{"OneSpanPerRun",
                 "AB@X0ECD@X0EE",
                 {"<span class=\"f7 b0\">AB</span>"
                  "<span class=\"f14 b0\">CDE</span><span class=\"f7 b0\">"},
                 {}},
        // Every row as wide as the screen, whatever colour its blanks.
        HtmlCase{
            "BlanksOnBlackAtTheEndKept",
            "A  B   \r\n",
            {"<span class=\"f7 b0\">A  B" + std::string(76, ' ') + "</span>\n"},
            {}},
        HtmlCase{
            "BlanksOnColourKept",
            "@X1F@CLS@A\r\n",
            {"<span class=\"f15 b1\">A" + std::string(79, ' ') + "</span>\n"},
            {}},
        HtmlCase{"EmptyRowsKept",
                 "\r\n\r\nA",
                 {"<pre>\n<span class=\"f7 b0\">" + std::string(80, ' ') +
                  "</span>\n<span class=\"f7 b0\">" + std::string(80, ' ') +
                  "</span>\n<span class=\"f7 b0\">A" + std::string(79, ' ') +
                  "</span>\n</pre>"},
                 {}},
        HtmlCase{"EveryScrolledRow",
                 NumberedLines(30),
                 {"<pre>\n<span class=\"f7 b0\">L1" + std::string(78, ' ') +
                      "</span>\n",
                  "<span class=\"f7 b0\">L30" + std::string(77, ' ') +
                      "</span>\n</pre>"},
                 {}},
        HtmlCase{"MarkupEscaped",
                 "<script>alert('&\"')</script><b onload=x>",
                 {"&lt;script&gt;alert(&#39;&amp;&quot;&#39;)&lt;/"
                  "script&gt;&lt;b onload=x&gt;"},
                 {"<script", "<b "}},
        HtmlCase{"ControlBytesAsPictures",
                 std::string("\x01\x00\x1b\x7f\r\n"sv),
                 {"\">☺ ←⌂ "},
                 {"\x1b"}},
        HtmlCase{"Cp437Glyphs", "\xC9\xCD\xBB\xFF", {"\">╔═╗\u00A0 "}, {}},
        HtmlCase{
            "InvalidCodesAsTheyStand", "@XZZ@x0e@X0", {"\">@XZZ@x0e@X0 "}, {}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(ViewHtmlPage, SelfContainedWithTheDosPalette) {
  const std::string page = Document("", DocumentFormat::kHtml, "<b>&\"'.BBS");
  EXPECT_TRUE(page.starts_with("<!DOCTYPE html>\n")) << page;
  EXPECT_TRUE(page.ends_with("<pre>\n</pre>\n</body>\n</html>\n")) << page;
  for (const char* fragment :
       {"<meta charset=\"utf-8\">",
        "<title>&lt;b&gt;&amp;&quot;&#39;.BBS</title>", "width:80ch",
        "monospace", "@keyframes blink",
        "@media (prefers-reduced-motion:reduce){.k{animation:none}}"}) {
    EXPECT_NE(page.find(fragment), std::string::npos) << fragment;
  }
  // Nothing is fetched from anywhere.
  for (const char* fragment : {"src=", "href=", "url(", "@import"}) {
    EXPECT_EQ(page.find(fragment), std::string::npos) << fragment;
  }
  const std::vector<std::string_view> palette = {
      "#000000", "#0000AA", "#00AA00", "#00AAAA", "#AA0000", "#AA00AA",
      "#AA5500", "#AAAAAA", "#555555", "#5555FF", "#55FF55", "#55FFFF",
      "#FF5555", "#FF55FF", "#FFFF55", "#FFFFFF"};
  for (int colour = 0; colour < 16; ++colour) {
    const std::string n = std::to_string(colour);
    EXPECT_NE(
        page.find(".f" + n + "{color:" + std::string(palette[colour]) + "}"),
        std::string::npos)
        << colour;
    if (colour < 8) {
      EXPECT_NE(page.find(".b" + n +
                          "{background:" + std::string(palette[colour]) + "}"),
                std::string::npos)
          << colour;
    }
  }
  EXPECT_EQ(HtmlPageFaults(page), "");
}

TEST(ViewHtmlPage, HandedOnInBoundedPieces) {
  const std::string file(2'000'000, 'x');
  std::vector<std::size_t> sizes;
  std::string whole;
  WriteDocument(file, DocumentFormat::kHtml, "T", [&](std::string_view piece) {
    sizes.push_back(piece.size());
    whole += piece;
  });
  EXPECT_GT(sizes.size(), 10u);
  for (std::size_t size : sizes) EXPECT_LE(size, 128u * 1024);
  EXPECT_TRUE(whole == Document(file, DocumentFormat::kHtml, "T"));
}

// --- Hostile files -------------------------------------------------------

std::string EveryByte(int times) {
  std::string bytes;
  for (int t = 0; t < times; ++t) {
    for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
  }
  return bytes;
}

std::string Noise(std::size_t size) {
  std::string bytes(size, '\0');
  std::uint32_t state = 12345;
  for (char& byte : bytes) {
    state = state * 1103515245u + 12345u;
    byte = static_cast<char>(state >> 23);
  }
  return bytes;
}

std::string Repeated(std::string_view unit, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += unit;
  return text;
}

struct HostileCase {
  const char* name;
  std::string file;
};

void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

class ViewHtmlHostileTest : public ::testing::TestWithParam<HostileCase> {};

// Whatever the file holds, the page is only the viewer's own markup around
// the file's text, and a browser shows exactly the plain rendering.
TEST_P(ViewHtmlHostileTest, OnlyTextReachesThePage) {
  const std::string page = Html(GetParam().file);
  EXPECT_EQ(HtmlPageFaults(page), "");
  const std::string shown = HtmlPageText(page);
  const std::string plain = TrimLines(Plain(GetParam().file));
  const auto [at_shown, at_plain] =
      std::mismatch(shown.begin(), shown.end(), plain.begin(), plain.end());
  EXPECT_TRUE(at_shown == shown.end() && at_plain == plain.end())
      << "the page's text differs from the plain text at byte "
      << at_shown - shown.begin() << " of " << shown.size() << " and "
      << plain.size();
}

INSTANTIATE_TEST_SUITE_P(
    Files, ViewHtmlHostileTest,
    ::testing::Values(
        HostileCase{"EveryByte", EveryByte(8)},
        HostileCase{"EveryByteAfterEachCode",
                    Repeated("@X1F\x00<@X8E\"@CLS@'&@X"sv, 200) + EveryByte(1)},
        HostileCase{"Noise", Noise(300'000)},
        HostileCase{"Markup", Repeated("</pre></body><script>alert(1)</script>"
                                       "<img src=x onerror=alert(1)>&lt;&#0;&",
                                       50)},
        HostileCase{"CodeStorm", Repeated("@X@X0@XG@XFF@@CLS@@PAUSE@@", 500)},
        HostileCase{"HugeLine", Repeated("<&>\"'", 200'000)},
        HostileCase{"OnlyLineEnds", Repeated("\r\r\n\n", 5000)}),
    [](const auto& test) { return std::string(test.param.name); });

// --- Rows written cell run by cell run ------------------------------------

// The page's HTML for rows of columns cells, between the page's start and
// its end.
std::string HtmlRows(const std::vector<ScreenRow>& rows, BlinkShown blink,
                     int columns = kScreenColumns) {
  const auto page = [&](const std::vector<ScreenRow>& some) {
    std::string out;
    DocumentWriter writer(
        DocumentFormat::kHtml, blink, "T", {},
        [&](std::string_view piece) { out += piece; }, columns);
    for (const ScreenRow& row : some) writer.Row(row);
    writer.End();
    return out;
  };
  const std::string empty = page({});
  const std::string full = page(rows);
  const std::size_t start = empty.find("<pre>\n") + 6;
  return full.substr(start, full.size() - empty.size());
}

// A cell as the page must have it: its glyph, markup's bytes as references.
std::string ExpectedGlyph(unsigned char byte) {
  switch (byte) {
    case '<':
      return "&lt;";
    case '>':
      return "&gt;";
    case '&':
      return "&amp;";
    case '"':
      return "&quot;";
    case '\'':
      return "&#39;";
    default: {
      std::string utf8;
      AppendUtf8(Cp437Glyph(byte), utf8);
      return utf8;
    }
  }
}

std::string ExpectedSpan(Attribute colours, BlinkShown blink) {
  std::string classes = "f" + std::to_string(colours.foreground) + " b";
  if (colours.blink && blink == BlinkShown::kBrightBackground) {
    classes += std::to_string(colours.background + 8);
  } else {
    classes += std::to_string(colours.background);
    if (colours.blink) classes += " k";
  }
  return "<span class=\"" + classes + "\">";
}

std::string ExpectedRow(const ScreenRow& row, BlinkShown blink,
                        std::size_t columns = kScreenColumns) {
  std::string html;
  for (std::size_t i = 0; i < columns; ++i) {
    if (i == 0 || row[i].colours != row[i - 1].colours) {
      if (i > 0) html += "</span>";
      html += ExpectedSpan(row[i].colours, blink);
    }
    html += ExpectedGlyph(row[i].character);
  }
  return html + "</span>\n";
}

TEST(ViewHtmlRowCells, EveryByteAndColourChangeAtEveryPlace) {
  const Attribute plain{7, false, 0};
  // Blinking both ways, bright, and colours beyond the screen's own.
  const std::vector<Attribute> others = {{14, true, 1},
                                         {15, false, 7},
                                         {0, true, 7},
                                         {16, false, 0},
                                         {3, true, 9}};
  for (const BlinkShown blink :
       {BlinkShown::kBlinking, BlinkShown::kBrightBackground}) {
    std::vector<ScreenRow> rows;
    std::string expected;
    for (std::size_t at = 0; at <= 17; ++at) {
      for (int byte = 0; byte < 256; ++byte) {
        ScreenRow row;
        row.fill(Cell{'a', plain});
        row[at].character = static_cast<unsigned char>(byte);
        row[kScreenColumns - 1 - at].character =
            static_cast<unsigned char>(byte);
        const Attribute other =
            others[static_cast<std::size_t>(byte) % others.size()];
        // A run of other colours from at to 17 cells on.
        for (std::size_t i = at; i < at + 17; ++i) row[i].colours = other;
        rows.push_back(row);
        expected += ExpectedRow(row, blink);
      }
    }
    EXPECT_EQ(HtmlRows(rows, blink), expected);
  }
}

// Colours for the row tests: the plain ones, blinking, bright, and those
// beyond the screen's own (written without the span table).
const std::vector<Attribute>& RowColours() {
  static const std::vector<Attribute> colours = {
      {7, false, 0}, {14, true, 1}, {15, false, 7}, {0, true, 7},
      {9, false, 4}, {15, true, 7}, {16, false, 0}, {3, true, 9}};
  return colours;
}

// Each row written as ExpectedRow has it, at both blink settings, in rows
// of 80 and 132 columns (and of 1 and the widest).
void ExpectRowsAsCellByCell(
    const std::function<std::vector<ScreenRow>(std::size_t)>& rows_of) {
  for (const int columns : {80, 132, 1, kMaxScreenColumns}) {
    const std::vector<ScreenRow> rows =
        rows_of(static_cast<std::size_t>(columns));
    for (const BlinkShown blink :
         {BlinkShown::kBlinking, BlinkShown::kBrightBackground}) {
      std::string expected;
      for (const ScreenRow& row : rows) {
        expected += ExpectedRow(row, blink, static_cast<std::size_t>(columns));
      }
      EXPECT_EQ(HtmlRows(rows, blink, columns), expected)
          << columns << " columns";
    }
  }
}

ScreenRow FilledRow(Cell cell) {
  ScreenRow row;
  row.fill(cell);
  return row;
}

// Rows of one colour: one glyph throughout (the whole row alike), or
// every glyph in turn, markup's bytes, glyphs of 2 and 3 bytes among them.
TEST(ViewHtmlRowCells, RowsOfOneColour) {
  ExpectRowsAsCellByCell([](std::size_t columns) {
    std::vector<ScreenRow> rows;
    for (const Attribute colours : RowColours()) {
      for (const unsigned char byte : "x\0<&\"'\xCD\xFF\xB0 "sv) {
        rows.push_back(FilledRow(Cell{byte, colours}));
      }
      for (int first = 0; first < 256; first += 37) {
        ScreenRow row = FilledRow(Cell{' ', colours});
        for (std::size_t i = 0; i < columns; ++i) {
          row[i].character = static_cast<unsigned char>(first + i);
        }
        rows.push_back(row);
      }
    }
    return rows;
  });
}

// A new span at every cell, over alike glyphs and over changing ones.
TEST(ViewHtmlRowCells, ColourChangeAtEveryCell) {
  ExpectRowsAsCellByCell([](std::size_t columns) {
    const std::vector<Attribute>& colours = RowColours();
    std::vector<ScreenRow> rows;
    for (const std::string_view glyphs : {" "sv, "<>&\"'"sv,
                                          "\xCD\xFF"
                                          "a"sv,
                                          "ab\xC9"sv}) {
      ScreenRow row;
      for (std::size_t i = 0; i < columns; ++i) {
        row[i] = Cell{static_cast<unsigned char>(glyphs[i % glyphs.size()]),
                      colours[i % colours.size()]};
      }
      rows.push_back(row);
    }
    return rows;
  });
}

// Runs of every length about the copies of 16 bytes a run's glyphs are
// written in (glyphs of 1, 2, 3, 5 and 6 bytes: a run of 1 to 40 cells
// takes 1 to 240 bytes), one after the other in colours that change, the
// row's last cell apart so that most of the row is runs.
TEST(ViewHtmlRowCells, RunsOfEveryLengthAboutTheCopyEdges) {
  ExpectRowsAsCellByCell([](std::size_t columns) {
    const std::vector<Attribute>& colours = RowColours();
    std::vector<ScreenRow> rows;
    for (const unsigned char byte : "a\x81\xCD&\""sv) {
      for (std::size_t run = 1; run <= 40; ++run) {
        ScreenRow row;
        for (std::size_t i = 0; i < columns; ++i) {
          row[i] = Cell{byte, colours[i / run % colours.size()]};
        }
        row[columns - 1].character = 'z';
        rows.push_back(row);
      }
    }
    return rows;
  });
}

// The row's last cells alike, found eight at a time from its end: tails
// of each length about those edges, in the colours of the run before them
// or others, of glyphs of 1, 2, 3 and 5 bytes, after cells that differ
// from them in glyph only or in colours only.
TEST(ViewHtmlRowCells, TailsOfAlikeCells) {
  ExpectRowsAsCellByCell([](std::size_t columns) {
    const Attribute before{10, false, 0};
    std::vector<ScreenRow> rows;
    for (std::size_t tail = 1; tail <= columns; ++tail) {
      if (tail > 18 && tail + 18 < columns) continue;
      for (const unsigned char byte : " \0\xFF\xCD&"sv) {
        for (const Attribute colours :
             {before, Attribute{7, false, 0}, Attribute{16, false, 0}}) {
          // Text before the tail, its last cell differing from the tail's
          // in its glyph only.
          ScreenRow row = FilledRow(Cell{byte, colours});
          for (std::size_t i = 0; i < columns - tail; ++i) {
            row[i] = Cell{static_cast<unsigned char>('a' + i % 26), before};
          }
          if (tail < columns) row[columns - tail - 1].colours = colours;
          rows.push_back(row);
          // The same glyph before the tail, in colours of its own.
          if (tail < columns) {
            row[columns - tail - 1] = Cell{byte, Attribute{12, true, 3}};
            rows.push_back(row);
          }
        }
      }
    }
    return rows;
  });
}

// Cells beyond the row's width never reach the page, whatever they hold.
TEST(ViewHtmlRowCells, CellsBeyondTheWidthLeftOut) {
  ExpectRowsAsCellByCell([](std::size_t columns) {
    ScreenRow row = FilledRow(Cell{'<', Attribute{12, false, 0}});
    for (std::size_t i = 0; i < columns; ++i) {
      row[i] = Cell{' ', Attribute{7, false, 0}};
    }
    return std::vector<ScreenRow>{row};
  });
}

// Each piece of rows fits a pipe's usual 64 KiB buffer whole, even in rows
// of the widest screen with a span at every cell; a page start larger than
// a piece is handed on whole; a flush between rows changes nothing.
TEST(ViewHtmlPage, PiecesWhateverTheTitleAndFlushes) {
  const std::string title(30'000, '&');
  std::vector<ScreenRow> rows;
  for (int n = 0; n < 2000; ++n) {
    ScreenRow row;
    for (std::size_t i = 0; i < row.size(); ++i) {
      row[i] = Cell{static_cast<unsigned char>(n + i),
                    RowColours()[(i + n) % RowColours().size()]};
    }
    rows.push_back(row);
  }
  const auto page = [&](int flush_every, std::vector<std::size_t>& sizes) {
    std::string out;
    DocumentWriter writer(
        DocumentFormat::kHtml, BlinkShown::kBlinking, title, {},
        [&](std::string_view piece) {
          sizes.push_back(piece.size());
          out += piece;
        },
        kMaxScreenColumns);
    for (std::size_t n = 0; n < rows.size(); ++n) {
      writer.Row(rows[n]);
      if (flush_every > 0 && n % flush_every == 0) writer.Flush();
    }
    writer.End();
    return out;
  };
  std::vector<std::size_t> sizes;
  const std::string whole = page(0, sizes);
  EXPECT_GT(sizes.size(), 100u);
  EXPECT_GT(sizes.front(), title.size() * 5);
  for (std::size_t n = 1; n < sizes.size(); ++n) {
    EXPECT_LE(sizes[n], 64u * 1024) << n;
  }
  std::string expected;
  for (const ScreenRow& row : rows) {
    expected += ExpectedRow(row, BlinkShown::kBlinking, kMaxScreenColumns);
  }
  EXPECT_NE(
      whole.find("<title>" + Repeated("&amp;", title.size()) + "</title>"),
      std::string::npos);
  EXPECT_NE(whole.find("<pre>\n" + expected + "</pre>\n"), std::string::npos);
  for (const int flush_every : {1, 3, 1000}) {
    std::vector<std::size_t> flushed_sizes;
    EXPECT_TRUE(page(flush_every, flushed_sizes) == whole) << flush_every;
  }
}

// The page's pieces between its first and its last are of exactly 32 KiB
// (whole pages of memory for the pipe), whatever row a piece's end cuts,
// after a page start shorter than a piece, of one to two pieces, or longer
// (handed on whole); the rows in them are as written cell by cell.
TEST(ViewHtmlPage, PiecesOfExactly32KiB) {
  std::vector<ScreenRow> rows;
  std::string expected;
  for (int n = 0; n < 3000; ++n) {
    ScreenRow row;
    for (std::size_t i = 0; i < row.size(); ++i) {
      row[i] = Cell{static_cast<unsigned char>(n * 7 + i / 3),
                    RowColours()[(i / (n % 5 + 1)) % RowColours().size()]};
    }
    rows.push_back(row);
    expected += ExpectedRow(row, BlinkShown::kBlinking);
  }
  for (const std::size_t title : {0, 8'000, 30'000}) {
    std::vector<std::size_t> sizes;
    std::string out;
    DocumentWriter writer(DocumentFormat::kHtml, BlinkShown::kBlinking,
                          std::string(title, '&'), {},
                          [&](std::string_view piece) {
                            sizes.push_back(piece.size());
                            out += piece;
                          });
    for (const ScreenRow& row : rows) writer.Row(row);
    writer.End();
    ASSERT_GT(sizes.size(), 20u) << title;
    if (title == 30'000) {
      EXPECT_GT(sizes.front(), title * 5);
    } else {
      EXPECT_EQ(sizes.front(), 32u * 1024) << title;
    }
    for (std::size_t n = 1; n + 1 < sizes.size(); ++n) {
      EXPECT_EQ(sizes[n], 32u * 1024) << title << " piece " << n;
    }
    EXPECT_NE(out.find("<pre>\n" + expected + "</pre>\n"), std::string::npos)
        << title;
  }
}

}  // namespace
}  // namespace quillpod
