#include "view/ansi_export.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "display/display_renderer.h"
#include "support/events_only.h"

namespace quillpod {
namespace {

using testing::EventsOnly;

struct Exported {
  std::string stream;
  std::uint64_t lines = 0;
  std::uint64_t bytes = 0;
  // Each loss as "LINE:COL what -> written_as".
  std::vector<std::string> losses;
};

Exported Export(std::string_view file, AnsiForm form,
                BlinkShown blink = BlinkShown::kBlinking) {
  Exported out;
  AnsiExporter exporter(
      form, blink, [&](std::string_view piece) { out.stream += piece; },
      kScreenColumns,
      [&](const ConversionLoss& loss) {
        out.losses.push_back(std::to_string(loss.line) + ":" +
                             std::to_string(loss.column) + " " + loss.what +
                             " -> " + loss.written_as);
      });
  DisplayLexer lexer;
  // In two blocks, split in the middle: the stream must not depend on it.
  lexer.Feed(file.substr(0, file.size() / 2), exporter);
  if (!lexer.Ended()) lexer.Feed(file.substr(file.size() / 2), exporter);
  if (!lexer.Ended()) lexer.Finish(exporter);
  exporter.Finish();
  out.lines = exporter.Lines();
  out.bytes = exporter.Bytes();
  return out;
}

struct StreamCase {
  const char* name;
  std::string file;
  AnsiForm form;
  BlinkShown blink;
  std::string stream;
};

void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }

class AnsiStreamTest : public ::testing::TestWithParam<StreamCase> {};

TEST_P(AnsiStreamTest, WritesTheShortestForm) {
  const StreamCase& c = GetParam();
  const Exported out = Export(c.file, c.form, c.blink);
  EXPECT_EQ(out.stream, c.stream);
  EXPECT_EQ(out.bytes, out.stream.size());
}

constexpr AnsiForm kArt = AnsiForm::kCp437Art;
constexpr AnsiForm kUtf8 = AnsiForm::kUtf8Terminal;
constexpr BlinkShown kBlink = BlinkShown::kBlinking;
constexpr BlinkShown kIce = BlinkShown::kBrightBackground;

INSTANTIATE_TEST_SUITE_P(
    Cases, AnsiStreamTest,
    ::testing::Values(
        // Colours: the fewest bytes from what the reader has.
        StreamCase{"BrightAsBold", "@X0EHi", kArt, kBlink,
                   "\x1b[1;33mHi\x1b[0m"},
        StreamCase{"DefaultColoursNeedNothing", "@X07Hi", kArt, kBlink, "Hi"},
        StreamCase{"OnlyWhatChanges", "@X0EA@X0FB@X1FC", kArt, kBlink,
                   "\x1b[1;33mA\x1b[37mB\x1b[44mC\x1b[0m"},
        StreamCase{"BoldOffTakesAReset", "@X0EA@X06B", kArt, kBlink,
                   "\x1b[1;33mA\x1b[0;33mB\x1b[0m"},
        StreamCase{"HighBackgroundAsBlink", "@X1EA@X9EB@X1EC", kArt, kBlink,
                   "\x1b[1;33;44mA\x1b[5mB\x1b[0;1;33;44mC\x1b[0m"},
        StreamCase{"IceIsTheSameStream", "@X9EB", kArt, kIce,
                   "\x1b[1;5;33;44mB\x1b[0m"},
        StreamCase{"ColoursOnlyWhenUsed", "@X0E@X1F@X07A", kArt, kBlink, "A"},
        StreamCase{"AnsiColoursOfTheFile", "\x1b[1;31mR\x1b[7mV\x1b[0mN", kArt,
                   kBlink, "\x1b[1;31mR\x1b[30;41mV\x1b[0mN"},
        // Codes, line ends, controls.
        StreamCase{"ClearInTheCurrentColours", "@X1F@CLS@A", kArt, kBlink,
                   "\x1b[1;44m\x1b[2J\x1b[HA\x1b[0m"},
        StreamCase{"PausesDropped", "A@PAUSE@B@MOREON@C", kArt, kBlink, "ABC"},
        StreamCase{"LineEndsAsCrLf", "A\nB\rC\n\rD\r\nE", kArt, kBlink,
                   "A\r\nB\rC\r\nD\r\nE"},
        StreamCase{"ModernColoursAsSixteen",
                   "\x1b[38;2;255;255;85mA\x1b[48;5;21mB\x1b[1;1;1;1tC", kArt,
                   kBlink, "\x1b[1;33mA\x1b[44mB\x1b[0;30;44mC\x1b[0m"},
        StreamCase{"LoneCrReturnsInUtf8", "@X1FAB\rC\n", kUtf8, kBlink,
                   "\x1b[0;97;44mAB\rC\x1b[40m\r\n\x1b[0m"},
        StreamCase{"TextThatIsNoCode", "@X1G @cls@ @FOO@", kArt, kBlink,
                   "@X1G @cls@ @FOO@"},
        StreamCase{"ControlsThatActReplaced",
                   std::string("\x01\x05\x07\x08\x0b\x0c\x0e\x0f\x18\x1b\t") +
                       '\0' + "\x7f\x1f",
                   kArt, kBlink, "\x01?????*^<\t \x7f\x1f"},
        StreamCase{"EndsAtTheEofByte", "A\x1a@X0EB", kArt, kBlink, "A"},
        // No code forms where the file had none.
        StreamCase{"NoColourCodeAcrossADroppedOne", "@X0@X07F", kArt, kBlink,
                   "@X0\x1b[37mF"},
        StreamCase{"NoClearAcrossADroppedString",
                   "@\x1b]0;title\x07"
                   "CLS@",
                   kArt, kBlink, "@\x1b[37mCLS@"},
        StreamCase{"NoCodeAcrossColoursThatChangeNothing", "@X\x1b[m1E", kArt,
                   kBlink, "@X\x1b[37m1E"},
        StreamCase{"NoCodeAcrossColoursThatChangeNothingInUtf8", "@X\x1b[m1E",
                   kUtf8, kBlink, "\x1b[0;37;40m@X\x1b[37m1E\x1b[0m"},
        StreamCase{"NoCodeAcrossACursorMoveThatGoesNowhere", "@X\x1b[A1C", kArt,
                   kBlink, "@X\x1b[37m1C"},
        StreamCase{"NoCodeAcrossABell", "@PAU\x07SE@", kArt, kBlink,
                   "@PAU\x1b[37mSE@"},
        // The file's ANSI sequences in a plain form.
        StreamCase{"CursorMovesAsFarAsTheyGo",
                   "\x1b[5CA\x1b[2A\x1b[3B\x1b[99D\x1b[1C", kArt, kBlink,
                   "\x1b[5CA\x1b[3B\x1b[6D\x1b[C"},
        StreamCase{"PlacesWithinTheScreen", "\x1b[10;5HA\x1b[99;1fB\x1b[H",
                   kArt, kBlink, "\x1b[10;5HA\x1b[25HB\x1b[H"},
        StreamCase{"SaveRestoreAndErase",
                   "\x1b[s@X1F\x1b[K\x1b[1K\x1b[2K\x1b[J\x1b[1J\x1b[2J\x1b[u"
                   "\x1b[3J\x1b[5K",
                   kArt, kBlink,
                   "\x1b[s\x1b[1;44m\x1b[K\x1b[1K\x1b[2K\x1b[J\x1b[1J"
                   "\x1b[2J\x1b[H\x1b[u\x1b[0m"},
        StreamCase{"OtherSequencesDropped",
                   "\x1b[?25lA\x1b[5nB\x1b(0C\x1bPq\x1b\\D", kArt, kBlink,
                   "ABCD"},
        // UTF-8 for a modern terminal.
        StreamCase{"Utf8ColoursExplicit", "@X0EHi@X07!", kUtf8, kBlink,
                   "\x1b[0;93;40mHi\x1b[37m!\x1b[0m"},
        StreamCase{"Utf8Glyphs",
                   std::string("\x01\x1b\x08\x7f\xcd\xb0") + '\0' + "\x07.",
                   kUtf8, kBlink, "\x1b[0;37;40m☺←◘⌂═░ .\x1b[0m"},
        StreamCase{"Utf8Blink", "@X9EA@X1EB", kUtf8, kBlink,
                   "\x1b[0;5;93;44mA\x1b[25mB\x1b[0m"},
        StreamCase{"Utf8IceAsBrightBackground", "@X9EA@X1EB", kUtf8, kIce,
                   "\x1b[0;93;104mA\x1b[44mB\x1b[0m"},
        StreamCase{"Utf8LineEndOnBlack", "@X1FA\r\nB", kUtf8, kBlink,
                   "\x1b[0;97;44mA\x1b[40m\r\n\x1b[44mB\x1b[0m"},
        StreamCase{"Utf8Column80EndsTheRow",
                   std::string(80, 'x') + "\r\ny" + std::string(80, 'z') + "w",
                   kUtf8, kBlink,
                   "\x1b[0;37;40m" + std::string(80, 'x') + "\r\n\r\ny" +
                       std::string(79, 'z') + "\r\nzw\x1b[0m"},
        StreamCase{"ArtColumn80AsItStands", std::string(80, 'x') + "\r\ny",
                   kArt, kBlink, std::string(80, 'x') + "\r\ny"}),
    [](const ::testing::TestParamInfo<StreamCase>& tested) {
      return std::string(tested.param.name);
    });

TEST(AnsiExport, BrokenOffATerminalIsLeftInItsOwnColours) {
  for (const AnsiForm form : {kArt, kUtf8}) {
    std::string stream;
    AnsiExporter exporter(form, kBlink,
                          [&](std::string_view piece) { stream += piece; });
    DisplayLexer lexer;
    lexer.Feed("@X1FA", exporter);
    exporter.Abandon();
    EXPECT_EQ(stream, form == kArt ? "\x1b[1;44mA" : "\x1b[0;97;44mA\x1b[0m");
  }
}

TEST(AnsiExport, LinesAreTheRowsOfTheRenderedDisplay) {
  EXPECT_EQ(Export("A\r\nB\r\n", kArt).lines, 2u);
  EXPECT_EQ(Export("A\r\nB", kArt).lines, 2u);
  // A line of 80 columns is followed by an empty row.
  EXPECT_EQ(Export(std::string(80, '=') + "\r\nB\r\n", kArt).lines, 3u);
  // The rows before a clear count too.
  EXPECT_EQ(Export("A\r\nB\r\n@CLS@C\r\n", kArt).lines, 3u);
  EXPECT_EQ(Export("", kArt).lines, 0u);
}

// --- Round trip: the exported stream read back as a display file ----------

struct Rendering {
  std::vector<ScreenRow> rows;  // the whole document
  ScreenModel screen;           // where it ended
};

Rendering Render(std::string_view file) {
  Rendering rendering;
  DisplayHooks hooks;
  hooks.row = [&](const ScreenRow& row) { rendering.rows.push_back(row); };
  RenderDisplayFile(file, rendering.screen, hooks);
  return rendering;
}

// The characters --ansi writes for control bytes a terminal would act on.
const std::map<unsigned char, unsigned char> kReplaced = {
    {0x00, ' '}, {0x05, '?'}, {0x08, '?'}, {0x0B, '?'}, {0x0C, '?'},
    {0x0E, '?'}, {0x0F, '*'}, {0x18, '^'}, {0x1B, '<'}};

void ExpectSameDisplay(std::string_view file, const char* name) {
  Rendering expected = Render(file);
  for (ScreenRow& row : expected.rows) {
    for (Cell& cell : row) {
      if (const auto it = kReplaced.find(cell.character);
          it != kReplaced.end()) {
        cell.character = it->second;
      }
    }
  }
  const Rendering back = Render(Export(file, kArt).stream);
  ASSERT_EQ(back.rows.size(), expected.rows.size()) << name;
  for (std::size_t i = 0; i < back.rows.size(); ++i) {
    EXPECT_EQ(back.rows[i], expected.rows[i]) << name << ": row " << i + 1;
  }
  EXPECT_EQ(back.screen.CursorRow(), expected.screen.CursorRow()) << name;
  EXPECT_EQ(back.screen.CursorColumn(), expected.screen.CursorColumn()) << name;
}

std::string EveryColourCode() {
  std::string file;
  const char* hex = "0123456789ABCDEF";
  for (int b = 0; b < 16; ++b) {
    for (int f = 0; f < 16; ++f) {
      file += std::string("@X") + hex[b] + hex[f] + "x";
    }
    file += "\r\n";
  }
  return file;
}

std::string EveryByte() {
  std::string file;
  for (int byte = 0; byte < 256; ++byte) {
    if (byte == 0x1A) continue;
    file += static_cast<char>(byte);
    if (byte % 32 == 31) file += "@X1E";
  }
  return file;
}

TEST(AnsiRoundTrip, ReadBackItIsTheSameDisplay) {
  ExpectSameDisplay(EveryColourCode(), "every @X code");
  ExpectSameDisplay(EveryByte(), "every byte");
  ExpectSameDisplay("one\r\n@X1Ftwo@CLS@three\r\n@X9Efour", "@CLS@ mid-file");
  ExpectSameDisplay(std::string(80, '=') + "\r\n" + std::string(200, 'w') +
                        "\r\n\tT\r\nab\tT",
                    "long lines and tabs");
  std::string scrolling;
  for (int i = 0; i < 40; ++i) {
    scrolling += "@X1" + std::string(1, "0123456789ABCDEF"[i % 16]) + "row " +
                 std::to_string(i) + "\r\n";
  }
  ExpectSameDisplay(scrolling, "scrolling in colours");
  ExpectSameDisplay(
      "\x1b[2J\x1b[5;10HA\x1b[s\x1b[1;44mB\x1b[3A\x1b[K\x1b[u\x1b[7mC"
      "\x1b[1JD\x1b[99B\x1b[0;5;32mE\x1b[22;27;25mF@X0@X07G",
      "ANSI sequences and codes that must not form");
}

TEST(AnsiRoundTrip, ManyColourChangesKeptOrMadeAgain) {
  // Each colour change's sequence is kept, by the colours before and
  // after, among a thousand or so: a file of far more changes (each
  // attribute after each, in an order that jumps about) fills them and
  // makes them again, and each must still set the colours wanted.
  std::string file;
  const char* hex = "0123456789ABCDEF";
  std::uint32_t state = 1;
  for (int change = 0; change < 40000; ++change) {
    state = state * 1103515245 + 12345;
    const unsigned attribute = state >> 16 & 0xFF;
    file += std::string("@X") + hex[attribute >> 4] + hex[attribute & 15] +
            static_cast<char>('a' + change % 26);
    if (change % 60 == 59) file += "\r\n";
  }
  ExpectSameDisplay(file, "forty thousand changes");
}

// What the stream cannot hold as the viewer shows it is reported where it
// stands: the pauses in both forms, a control byte's picture in art.
TEST(AnsiExportLosses, PausesAndPicturesAtTheirPlaces) {
  const std::string file = "a@PAUSE@b\x08\r\n@MOREON@" + std::string(1, '\0') +
                           "\x07\tc\x0f\x18\x01";
  EXPECT_EQ(Export(file, kArt).losses,
            (std::vector<std::string>{
                "1:2 pause -> nothing", "1:10 character 8 -> \"?\"",
                "2:1 \"more\" pauses -> nothing", "2:13 character 15 -> \"*\"",
                "2:14 character 24 -> \"^\""}));
  EXPECT_EQ(Export(file, kUtf8).losses,
            (std::vector<std::string>{"1:2 pause -> nothing",
                                      "2:1 \"more\" pauses -> nothing"}));
}

// --- The fast path: runs of text and colour codes taken from the block ----

using Path = testing::FeedPath;

// What an export gives: the stream, and the rows of its SAUCE record.
struct Cut {
  std::string stream;
  std::uint64_t lines = 0;
  friend bool operator==(const Cut&, const Cut&) = default;
};

void PrintTo(const Cut& cut, std::ostream* os) {
  *os << ::testing::PrintToString(cut.stream) << " in " << cut.lines
      << " lines";
}

// The export of file fed in two blocks, cut at cut.
Cut ExportCut(std::string_view file, std::size_t cut, AnsiForm form, Path path,
              BlinkShown blink = kIce, int columns = kScreenColumns) {
  Cut out;
  AnsiExporter exporter(
      form, blink, [&](std::string_view piece) { out.stream += piece; },
      columns);
  EventsOnly events(exporter);
  DisplayEventSink& sink = testing::SinkOn(path, exporter, events);
  DisplayLexer lexer;
  lexer.Feed(file.substr(0, cut), sink);
  if (!lexer.Ended()) lexer.Feed(file.substr(cut), sink);
  if (!lexer.Ended()) lexer.Finish(sink);
  exporter.Finish();
  out.lines = exporter.Lines();
  return out;
}

// The fast path's export of file at every cut is the events' export.
void ExpectSameAtEveryCut(const std::string& file, AnsiForm form,
                          const std::string& name, BlinkShown blink = kIce) {
  const Cut expected = ExportCut(file, file.size(), form, Path::kEvents, blink);
  for (std::size_t cut = 0; cut <= file.size(); ++cut) {
    ASSERT_EQ(ExportCut(file, cut, form, Path::kFast, blink), expected)
        << (form == kArt ? "art " : "utf8 ") << name << " cut " << cut;
  }
}

TEST(AnsiExportFastPath, SameStreamAsEventsAtEveryEdge) {
  // What ends a run (a code, a control, a line end, a lone "@", ESC, a
  // sequence) or an eight-byte word of ASCII (a glyph beyond it).
  const std::vector<std::string> breakers = {
      "@X1E", "@X8c",    "\x07",  "\t", "\r\n", "\r",   "\n",   "@",    "@@",
      "\x1b", "\x1b[3C", "@CLS@", "@X", "@XZ1", "\x82", "\xdb", "\x7f", "\x01"};
  for (const AnsiForm form : {kArt, kUtf8}) {
    for (const std::string& breaker : breakers) {
      for (std::size_t at = 0; at <= 17; ++at) {
        std::string word = "abcdefghijklmnopq";
        word.insert(at, breaker);
        // Long lines, so runs meet the row's end at every place too.
        std::string file = "@X1F";
        for (int i = 0; i < 9; ++i) file += word + "@X4E" + word.substr(at);
        file += "\r\n" + word + word + "@" + word;
        ExpectSameAtEveryCut(file, form,
                             "breaker " + ::testing::PrintToString(breaker) +
                                 " at " + std::to_string(at));
      }
    }
  }
}

TEST(AnsiExportFastPath, CodesMetByTheTextAroundThemStaySeparate) {
  // A colour code between "@" and "X1E" writes nothing: the stream must
  // not join them into a code, taken or not.
  for (const AnsiForm form : {kArt, kUtf8}) {
    for (const std::string file :
         {"@@X1FX1E", "a@@X07X1E", "@X1E@@X1EX1E@", "@CL@X07S@"}) {
      EXPECT_EQ(ExportCut(file, file.size(), form, Path::kFast),
                ExportCut(file, file.size(), form, Path::kEvents))
          << file;
    }
  }
}

TEST(AnsiExportFastPath, ASeparatorWhileAnAtIsWithinACodesReach) {
  // "@", k letters, a code that writes nothing, "X1E": the "@" and "X1E"
  // would read as a code if k letters could stand in it, so a sequence
  // that changes nothing comes between.  kCp437Art counts the letters
  // after the "@", kUtf8Terminal the glyphs from it.
  const int reach = static_cast<int>(kLongestCode);
  for (const AnsiForm form : {kArt, kUtf8}) {
    for (int k = 0; k <= reach + 2; ++k) {
      const std::string file = "@X1E@" + std::string(k, 'a') + "@X1EX1E";
      const bool separated = form == kArt ? k < reach : k <= reach;
      for (const Path path : {Path::kFast, Path::kEvents}) {
        const std::string stream =
            ExportCut(file, file.size(), form, path).stream;
        EXPECT_EQ(stream.find("mX1E") != std::string::npos, separated)
            << (form == kArt ? "art" : "utf8") << " k " << k << ": "
            << ::testing::PrintToString(stream);
      }
    }
  }
}

TEST(AnsiExportFastPath, WhatFollowsATakeFindsTheScreenAsItsEventsLeaveIt) {
  // The take draws only the last text and code of a stretch: whatever
  // reads the cursor, the colours, the graphics or the rows drawn on
  // after it must find them as the events would have left them.
  const std::vector<std::string> afters = {
      "\x1b[A",   "\x1b[3B",      "\x1b[C",  "\x1b[99D", "\x1b[s\r\x1b[u",
      "\x1b[H",   "\x1b[K",       "\x1b[1J", "\x1b[J",   "@CLS@",
      "\x1b[1mq", "\x1b[27;45mq", "\t",      "\r",       "\r\n",
      "\x1b[9A",  "\x1b[25;80H",  "@X",      "x",        ""};
  // Before the take: nothing, reversed graphics, a saved place, the last
  // rows of the screen (scrolling), a clear.
  const std::vector<std::string> befores = {
      "", "\x1b[7m", "\x1b[5;9H\x1b[s\x1b[H", std::string(30, '\n'),
      "@X1Fa\r\n@CLS@"};
  // Texts and codes that end before, at and after the last column.
  const std::vector<std::string> takes = {
      "@X1Eab@X4Fcd",
      "ab@X1E",
      "@X1Eab@X4F",
      "@X1Eab@X4Fcd@X2E@X3B",
      "@X1E@X2F",
      "@X1E" + std::string(75, 'w') + "@X2Fxyz",
      "@X1E" + std::string(76, 'w') + "@X2Fxyz",
      "@X1E" + std::string(77, 'w') + "@X2Fxyz@X3E",
      std::string(79, 'w') + "@X2F",
      std::string(81, 'w') + "@X2Fa"};
  for (const AnsiForm form : {kArt, kUtf8}) {
    for (const std::string& before : befores) {
      for (const std::string& take : takes) {
        for (const std::string& after : afters) {
          ExpectSameAtEveryCut(before + take + after + "@X5Bz", form,
                               ::testing::PrintToString(before + take + after));
        }
      }
    }
  }
}

TEST(AnsiExportFastPath, ShortTextsAtEveryGlyphPlace) {
  // A text of up to 15 bytes is written in two stores of eight when it is
  // all its own glyphs: a byte that is not, at each place of either word,
  // and the block's end anywhere after it.
  for (const AnsiForm form : {kArt, kUtf8}) {
    for (std::size_t size = 1; size <= 17; ++size) {
      for (std::size_t at = 0; at <= size; ++at) {
        for (const char glyph : {'\x7f', '\x82', '\xff'}) {
          std::string word(size, 'k');
          if (at < size) word[at] = glyph;
          ExpectSameAtEveryCut("@X1E" + word + "@X07" + word + "@X07" + word,
                               form, ::testing::PrintToString(word));
        }
      }
    }
  }
}

TEST(AnsiExportFastPath, LineEndsOnTheBottomRowAsTheirEvents) {
  // A line end on the bottom row after a taken text reaches the renderer
  // only when something needs it: what comes after it, and how the rows
  // are counted at the end, must be as with the events.
  const std::vector<std::string> nexts = {"",
                                          "\r\n",
                                          "\r",
                                          "\n\r",
                                          "\n",
                                          "@X1E\r\n",
                                          "@X1E",
                                          "\x1b[5A",
                                          "\x1b[J",
                                          "@CLS@",
                                          "\t",
                                          "y",
                                          "\x1b[1mq",
                                          std::string(81, 'y'),
                                          std::string(79, 'y') + "\r\n"};
  std::string lines;
  for (int line = 0; line < 27; ++line) lines += "@X1Eword @X07more\r\n";
  for (const AnsiForm form : {kArt, kUtf8}) {
    for (const std::string& next : nexts) {
      for (const std::string end : {"", "\x1b[9A", "z\r\n\x1b[20A"}) {
        ExpectSameAtEveryCut(lines + next + end, form,
                             ::testing::PrintToString(next + end));
      }
    }
  }
}

TEST(AnsiExportFastPath, LineEndsTakenWithTheirLinesAsTheirEvents) {
  // The take goes on across CR LF pairs: each must do what its event does
  // (rows counted, the line end owed on the bottom row), whatever stands
  // before it, after it, and wherever the block is cut (every cut, so a
  // pair split between two blocks too).
  const std::vector<std::string> befores = {"@X1E",
                                            "a@X4F",
                                            std::string(79, 'a'),
                                            std::string(80, 'a'),
                                            std::string(81, 'a'),
                                            "",
                                            "\r\n\r\n",
                                            "\r",
                                            "\n",
                                            "\n\r",
                                            "\x1b[2C",
                                            "@X",
                                            "b@"};
  for (const AnsiForm form : {kArt, kUtf8}) {
    for (const std::string& before : befores) {
      // On the top rows, and on row 25 where each line end scrolls.
      for (const int lines_first : {0, 23, 24, 26}) {
        std::string file;
        for (int line = 0; line < lines_first; ++line) file += "@X07l\r\n";
        file += "x" + before + "\r\n" + before + "\r\n\r\n@X1Ey" + before;
        ExpectSameAtEveryCut(file, form,
                             ::testing::PrintToString(before) + " after " +
                                 std::to_string(lines_first) + " lines");
      }
    }
  }
}

TEST(AnsiExportFastPath, LineEndsOnTheBottomRowTakenAtEveryPlace) {
  // On the bottom row the take goes on across a CR LF after a text while
  // the renderer is owed a line end: the pair at each place of an
  // eight-byte word (and, by the cuts, of the block), after a code, after
  // rows of 79 and 80 columns, with no text or a long one between, in
  // colours whose row on black takes a change (blinking, and blink shown
  // as bright backgrounds).
  const std::vector<std::string> tails = {"",
                                          "@X07",
                                          "@X9E",
                                          "@X9Ec",
                                          "@X1E\r\n",
                                          "\r",
                                          std::string(12, 'c'),
                                          std::string(74, 'c'),
                                          std::string(75, 'c')};
  for (const AnsiForm form : {kArt, kUtf8}) {
    for (const BlinkShown blink : {kBlink, kIce}) {
      for (std::size_t k = 0; k <= 9; ++k) {
        for (const std::string& tail : tails) {
          std::string file = "\x1b[25H@X2Fa\r\n";
          for (int line = 0; line < 3; ++line) {
            file += "@X1E" + std::string(k, 'a') + "@X4Fb" + tail + "\r\n";
          }
          ExpectSameAtEveryCut(
              file + "@X5Bz", form,
              std::to_string(k) + " then " + ::testing::PrintToString(tail),
              blink);
        }
      }
    }
  }
}

TEST(AnsiExportFastPath, AStreamOfManyPieces) {
  // The take hands a piece on after 32 KiB of stream, wherever that
  // falls among its texts and colour changes.
  std::string file;
  const char* codes[] = {"@X1E", "@X07", "@X4F", "@X0A", "@X9B"};
  for (int line = 0; line < 3000; ++line) {
    for (int word = 0; word < 7; ++word) {
      file += codes[(line + word * 3) % 5];
      file += std::string(static_cast<std::size_t>(1 + (line + word) % 11),
                          static_cast<char>('a' + word));
      file += ' ';
    }
    file += "\r\n";
  }
  for (const AnsiForm form : {kArt, kUtf8}) {
    const Cut expected = ExportCut(file, file.size(), form, Path::kEvents);
    ASSERT_GT(expected.stream.size(), 3u * 64 * 1024);
    for (const std::size_t cut : {std::size_t{0}, std::size_t{65536},
                                  file.size() / 2 + 3, file.size()}) {
      EXPECT_EQ(ExportCut(file, cut, form, Path::kFast), expected)
          << (form == kArt ? "art" : "utf8") << " cut " << cut;
    }
  }
}

TEST(AnsiExportFastPath, PiecesOfTheWidestRowsOfChanges) {
  // The take looks whether a piece is full only at a line end: rows of
  // 255 columns, each a one-byte text in a colour of its own, on the
  // bottom row (their line ends taken) and above, must come out whole.
  std::string file;
  const char* codes[] = {"@X1E", "@X9F", "@X4A", "@XC3"};
  for (int line = 0; line < 60; ++line) {
    for (int column = 0; column < 254; ++column) {
      file += codes[(line + column) % 4];
      file += static_cast<char>(column % 2 == 0 ? 'a' + line % 26 : '\xdb');
    }
    file += "\r\n";
  }
  for (const AnsiForm form : {kArt, kUtf8}) {
    const Cut expected = ExportCut(file, file.size(), form, Path::kEvents,
                                   kBlink, kMaxScreenColumns);
    ASSERT_GT(expected.stream.size(), 4u * 32 * 1024);
    for (const std::size_t cut : {std::size_t{0}, file.size() / 3 + 1}) {
      EXPECT_EQ(
          ExportCut(file, cut, form, Path::kFast, kBlink, kMaxScreenColumns),
          expected)
          << (form == kArt ? "art" : "utf8") << " cut " << cut;
    }
  }
}

}  // namespace
}  // namespace quillpod
