#include "display/dialect_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/dialect_codes.h"
#include "display/display_renderer.h"
#include "support/events_only.h"

namespace quillpod {
namespace {

using testing::EventsOnly;

constexpr CodeDialect kWritten[] = {
    CodeDialect::kPelgar, CodeDialect::kWildcat, CodeDialect::kTelegard,
    CodeDialect::kPipe,   CodeDialect::kCtrlA,   CodeDialect::kWwiv,
    CodeDialect::kText,
};

// The rows a file read in dialect draws, fed in blocks of block bytes.
std::vector<ScreenRow> Rows(std::string_view file, CodeDialect dialect,
                            std::size_t block = 4096) {
  std::vector<ScreenRow> rows;
  ScreenModel screen;
  DisplayHooks hooks;
  hooks.row = [&](const ScreenRow& row) { rows.push_back(row); };
  DisplayLexer lexer(dialect);
  DisplayRenderer renderer(screen, hooks);
  for (std::size_t at = 0; at < file.size() && !lexer.Ended(); at += block) {
    lexer.Feed(file.substr(at, block), renderer);
  }
  if (!lexer.Ended()) lexer.Finish(renderer);
  renderer.Finish();
  return rows;
}

struct Converted {
  std::string file;
  std::vector<ConversionLoss> losses;
};

Converted Convert(std::string_view file, CodeDialect from, CodeDialect to,
                  std::size_t block = 4096) {
  Converted converted;
  DialectWriter writer(
      to, [&](std::string_view piece) { converted.file += piece; },
      [&](const ConversionLoss& loss) { converted.losses.push_back(loss); });
  DisplayLexer lexer(from);
  for (std::size_t at = 0; at < file.size() && !lexer.Ended(); at += block) {
    lexer.Feed(file.substr(at, block), writer);
  }
  if (!lexer.Ended()) lexer.Finish(writer);
  writer.Finish();
  return converted;
}

Attribute Colours(int foreground, int background, bool blink) {
  Attribute colours;
  colours.foreground = static_cast<std::uint8_t>(foreground);
  colours.background = static_cast<std::uint8_t>(background);
  colours.blink = blink;
  return colours;
}

// The colours the first drawn cell of a file of one code and "x" has.
Attribute ReadColours(CodeDialect dialect, std::string code) {
  const std::vector<ScreenRow> rows = Rows(code + "x", dialect);
  return rows.empty() ? Attribute{} : rows[0][0].colours;
}

struct CodeCase {
  CodeDialect dialect;
  std::string code;          // read after light grey on black
  Attribute colours;         // what it gives
  Attribute written;         // the colours written ...
  std::string written_code;  // ... as this, from light grey on black
};

// Each dialect's codes against the colours they give, and the codes
// written for colours.
TEST(DialectCodes, ReadAndWrittenColours) {
  const CodeCase cases[] = {
      {CodeDialect::kPelgar, "@X1F", Colours(15, 1, false),
       Colours(15, 1, false), "@X1F"},
      {CodeDialect::kPelgar, "@X9c", Colours(12, 1, true), Colours(12, 1, true),
       "@X9C"},
      {CodeDialect::kWildcat, "@1F@", Colours(15, 1, false),
       Colours(4, 0, true), "@84@"},
      {CodeDialect::kWildcat, "@e0@", Colours(0, 6, true), Colours(0, 6, true),
       "@E0@"},
      {CodeDialect::kTelegard, "`0E", Colours(14, 0, false),
       Colours(14, 0, false), "`0E"},
      {CodeDialect::kTelegard, "`fa", Colours(10, 7, true),
       Colours(10, 7, true), "`FA"},
      {CodeDialect::kPipe, "|12", Colours(12, 0, false), Colours(12, 0, false),
       "|12"},
      {CodeDialect::kPipe, "|17", Colours(7, 1, false), Colours(7, 1, false),
       "|17"},
      {CodeDialect::kPipe, "|31", Colours(7, 7, true), Colours(3, 2, true),
       "|03|26"},
      {CodeDialect::kCtrlA, "\x01r", Colours(4, 0, false), Colours(4, 0, false),
       "\x01R"},
      {CodeDialect::kCtrlA,
       "\x01H\x01"
       "B",
       Colours(9, 0, false), Colours(9, 0, false),
       "\x01"
       "B\x01H"},
      {CodeDialect::kCtrlA,
       "\x01I\x01"
       "4",
       Colours(7, 1, true), Colours(7, 1, true),
       "\x01I\x01"
       "4"},
      {CodeDialect::kCtrlA,
       "\x01"
       "1",
       Colours(7, 4, false), Colours(6, 3, false),
       "\x01Y\x01"
       "6"},
      {CodeDialect::kWwiv,
       "\x03"
       "4",
       Colours(15, 1, false), Colours(15, 1, false),
       "\x03"
       "4"},
      {CodeDialect::kWwiv,
       "\x03"
       "6",
       Colours(12, 0, true), Colours(12, 0, true),
       "\x03"
       "6"},
      {CodeDialect::kWwiv,
       "\x03"
       "9",
       Colours(3, 0, false), Colours(3, 0, false),
       "\x03"
       "9"},
  };
  for (const CodeCase& c : cases) {
    SCOPED_TRACE(std::string(DialectName(c.dialect)) + " " + c.code);
    EXPECT_EQ(ReadColours(c.dialect, c.code), c.colours);
    std::string written;
    AppendColourCodes(c.dialect, Attribute{}, c.written, written);
    EXPECT_EQ(written, c.written_code);
    EXPECT_EQ(ReadColours(c.dialect, written), c.written);
  }
  // Partial codes keep the rest: |05 after |17 keeps blue; ^AN resets.
  EXPECT_EQ(ReadColours(CodeDialect::kPipe, "|17|05"), Colours(5, 1, false));
  EXPECT_EQ(ReadColours(CodeDialect::kCtrlA, "\x01H\x01I\x01N"), Attribute{});
  EXPECT_EQ(ReadColours(CodeDialect::kCtrlA, "\x01H\x01R"),
            Colours(12, 0, false));
  // A colour WWIV lacks is written as the nearest heart colour.
  EXPECT_EQ(NearestColours(CodeDialect::kWwiv, Colours(14, 1, false)),
            Colours(14, 0, false));
}

// Text that is no code reads as text in its dialect.
TEST(DialectCodes, NoCodeIsText) {
  const struct {
    CodeDialect dialect;
    std::string file;
  } cases[] = {
      {CodeDialect::kPipe, "|32|XX|C|9"},    {CodeDialect::kPipe, "a | b|"},
      {CodeDialect::kWildcat, "@1G@ @12x@"}, {CodeDialect::kTelegard, "`1G`"},
      {CodeDialect::kWwiv, "\x03x"},
  };
  for (const auto& c : cases) {
    const std::vector<ScreenRow> rows = Rows(c.file, c.dialect);
    ASSERT_EQ(rows.size(), 1u) << c.file;
    std::string shown;
    for (const Cell& cell : rows[0]) shown += static_cast<char>(cell.character);
    EXPECT_EQ(shown.substr(0, c.file.size()),
              c.dialect == CodeDialect::kWwiv ? std::string("\x03x") : c.file);
  }
}

// A pelgar file with all 256 colours, every code page 437 byte the screen
// can hold, and text that looks like every dialect's codes.
std::string Sample() {
  std::string file;
  for (int a = 0; a < 256; ++a) {
    file += "@X";
    file += HexDigit(a >> 4);
    file += HexDigit(a);
    file += a % 2 == 0 ? "Ab" : "@";
    if (a % 16 == 15) file += "\r\n";
  }
  file += "@X07";
  for (int c = 0; c < 256; ++c) {
    if (c == 0x07 || c == 0x09 || c == 0x0A || c == 0x0D || c == 0x1A ||
        c == 0x1B || c == 0x03 || c == '@') {
      continue;
    }
    file += static_cast<char>(c);
  }
  file +=
      "\r\n|05 |CL |PA |3 `0E `` @@X07X1F @@X07CLS@@X07 @1F@ \x01R \x01"
      "A|";
  file += "\r\n" + std::string(79, '-') + "|" + "31 end|";
  return file;
}

// Every pair: the sample in dialect a, converted to b and back, draws the
// same rows, unless converting to b reported a loss.
TEST(DialectWriter, RoundTripsEveryPair) {
  const std::string sample = Sample();
  const std::vector<ScreenRow> drawn = Rows(sample, CodeDialect::kPelgar);
  for (const CodeDialect a : kWritten) {
    const Converted in_a = Convert(sample, CodeDialect::kPelgar, a);
    if (in_a.losses.empty()) {
      EXPECT_EQ(Rows(in_a.file, a), drawn) << DialectName(a);
    } else {
      EXPECT_TRUE(a == CodeDialect::kWwiv || a == CodeDialect::kText);
    }
    for (const CodeDialect b : kWritten) {
      SCOPED_TRACE(std::string(DialectName(a)) + " to " +
                   std::string(DialectName(b)));
      const Converted in_b = Convert(in_a.file, a, b, 7);
      const Converted back = Convert(in_b.file, b, a, 5);
      if (!in_b.losses.empty()) continue;
      EXPECT_EQ(Rows(in_b.file, b), Rows(in_a.file, a));
      EXPECT_EQ(Rows(back.file, a), Rows(in_a.file, a));
    }
  }
}

// Text that starts a code at the end of a row, where the writer puts a
// pause or "more" code, or before a clear: what follows is the code, and
// the text must not take it in.
TEST(DialectWriter, KeepsTextApartFromTheCodesAfterIt) {
  for (const std::string tail :
       {"@ee", "@X1", "@X", "@", "`0", "`", "|1", "|", "@PAUSE", "@CLS", "|C",
        "|P", "@X1F", "`1F", "@1F@"}) {
    const std::string file =
        "a" + tail + "|PA\r\nb" + tail + "\r\nx" + tail + "|CLy" + tail + "|PA";
    const std::vector<ScreenRow> drawn = Rows(file, CodeDialect::kPipe);
    for (const CodeDialect to : kWritten) {
      SCOPED_TRACE(tail + " in " + std::string(DialectName(to)));
      const Converted converted = Convert(file, CodeDialect::kPipe, to);
      if (to == CodeDialect::kText) continue;  // no codes to meet
      EXPECT_EQ(Rows(converted.file, to), drawn) << converted.file;
    }
  }
}

TEST(DialectWriter, ReportsLossesWhereTheyAre) {
  const Converted wwiv =
      Convert("ab\r\n@X1Ecd@PAUSE@", CodeDialect::kPelgar, CodeDialect::kWwiv);
  ASSERT_EQ(wwiv.losses.size(), 2u);
  EXPECT_EQ(wwiv.losses[0].line, 2);
  EXPECT_EQ(wwiv.losses[0].column, 5);
  EXPECT_EQ(wwiv.losses[0].what, "colours 1E");
  EXPECT_EQ(wwiv.losses[0].written_as, "colours 0E");
  EXPECT_EQ(wwiv.losses[1].what, "pause");
  EXPECT_EQ(wwiv.losses[1].column, 7);
  // Erased cells take the colours in force, which WWIV lacks too.
  for (const char* erase : {"\x1b[J", "\x1b[K", "\x1b[1K"}) {
    const Converted erased = Convert(std::string("a@XA1") + erase,
                                     CodeDialect::kPelgar, CodeDialect::kWwiv);
    ASSERT_EQ(erased.losses.size(), 1u) << erase;
    EXPECT_EQ(erased.losses[0].what, "colours A1");
    EXPECT_EQ(erased.losses[0].column, 6);
  }
  const Converted moved =
      Convert("ab\x1b[5;10Hcd", CodeDialect::kAnsi, CodeDialect::kPipe);
  ASSERT_EQ(moved.losses.size(), 1u);
  EXPECT_EQ(moved.losses[0].what, "cursor move");
  EXPECT_EQ(moved.losses[0].column, 3);
  // Drawn as it is: four rows, the last with "cd" at column 10.
  EXPECT_EQ(moved.file, "ab\r\n\r\n\r\n\r\n" + std::string(9, ' ') + "cd\r\n");
}

// The writer writes rows straight from the events until one needs the
// screen; then the rows still on it are drawn there again.  Either way the
// file reads back as the same rows: wrapped lines, tabs over rows a clear
// coloured, pauses on rows still shown, moves after the screen scrolled.
TEST(DialectWriter, RowsWrittenBeforeAMoveReadBackTheSame) {
  std::string rows;
  for (int i = 0; i < 30; ++i) {
    rows += "|1" + std::to_string(i % 6) + "row " + std::to_string(i) + "\r\n";
  }
  const std::string wide(100, 'w');
  const std::string cases[] = {
      rows + "\x1b[10A|12over",
      rows + "\x1b[K" + rows,
      "|17|CL\tx\r\n\t|05y" + rows + "\x1b[3;5Hz",
      "a|PAb\r\n" + wide + "|PA\r\n" + std::string(80, 'e') + "\r\n\x1b[2Aq",
      std::string(79, 'f') + " \r\n" + wide + "\rg",
      "|20" + std::string(24 * 81, '.') + "|CL" + rows + "\x1b[Hh",
      rows + "|CL" + rows + rows + rows + "\x1b[20Ai",
  };
  for (const std::string& file : cases) {
    const std::vector<ScreenRow> drawn = Rows(file, CodeDialect::kAnsi);
    const std::vector<ScreenRow> drawn_pipe = Rows(file, CodeDialect::kPipe);
    for (const CodeDialect to : kWritten) {
      SCOPED_TRACE(std::string(DialectName(to)) + " of " + file.substr(0, 40));
      for (const std::size_t block : {std::size_t{3}, std::size_t{4096}}) {
        const Converted converted =
            Convert(file, CodeDialect::kPipe, to, block);
        if (to == CodeDialect::kText || to == CodeDialect::kWwiv) continue;
        EXPECT_EQ(Rows(converted.file, to), drawn_pipe);
      }
    }
    EXPECT_FALSE(drawn.empty());
  }
  // A row still on the screen when a move comes is written as it ends up.
  const Converted moved =
      Convert(rows + "\x1b[2Aover", CodeDialect::kPipe, CodeDialect::kPipe);
  EXPECT_NE(moved.file.find("|13row 27\r\n|15over|1428\r\n|15row 29"),
            std::string::npos)
      << moved.file;
  EXPECT_EQ(moved.file.find("row 28"), std::string::npos);
}

// The writer's take of runs of text and colour codes (TakeGroundText)
// must write what the events would: the same bytes and the same losses at
// the same places, wherever the blocks split and whatever stands at each
// offset of a block and of an eight-byte word: a code, a control, a line
// end, the code start byte of each dialect written, rows of 79 to 81.
using Path = testing::FeedPath;

// Each loss as one line: where, what, written as what.
struct Written {
  std::string file;
  std::vector<std::string> losses;
  std::uint64_t counted = 0;  // past those placed

  friend bool operator==(const Written&, const Written&) = default;
};

// file fed in blocks that end at each of cuts (and at its end).
Written Write(std::string_view file, CodeDialect from, CodeDialect to,
              Path path, const std::vector<std::size_t>& cuts,
              std::uint64_t placed = DialectWriter::kEveryLossPlaced) {
  Written written;
  DialectWriter writer(
      to, [&](std::string_view piece) { written.file += piece; },
      [&](const ConversionLoss& loss) {
        written.losses.push_back(std::to_string(loss.line) + ":" +
                                 std::to_string(loss.column) + " " + loss.what +
                                 " as " + loss.written_as);
      },
      placed);
  DisplayLexer lexer(from);
  EventsOnly events(writer);
  DisplayEventSink& sink = testing::SinkOn(path, writer, events);
  testing::FeedInCuts(lexer, file, cuts, sink);
  if (!lexer.Ended()) lexer.Finish(sink);
  writer.Finish();
  written.counted = writer.LossesCounted();
  return written;
}

std::vector<std::string> EdgeFiles() {
  const std::string things[] = {"@X1F",
                                "@x8c",
                                "@X",
                                "@X1",
                                "@XG1",
                                "@CLS@",
                                "@PAUSE@",
                                "@MOREON@",
                                "@",
                                "@@X4E",
                                "@1F@",
                                "|04",
                                "|17",
                                "|CL",
                                "|PA",
                                "|",
                                "`1F",
                                "`",
                                "\x01H",
                                "\x01",
                                "\x03"
                                "2",
                                "\x03",
                                "\r\n",
                                "\n\r",
                                "\r",
                                "\n",
                                "\t",
                                "\x07",
                                "\x08",
                                "\x1b",
                                "\x1b[1;31m",
                                "\x1b[5C",
                                "\x1b[2A",
                                "\x1b[K",
                                "\x1a",
                                std::string(1, '\0'),
                                "\x9f\xc0\x7f",
                                "@XA1",
                                "@X07"};
  std::vector<std::string> files;
  for (const std::string& thing : things) {
    std::string file = "@X0E";
    for (std::size_t offset = 0; offset < 18; ++offset) {
      file += std::string(offset, static_cast<char>('a' + offset)) + thing +
              "@X1E" + "word @X0E" + (offset % 3 == 0 ? "  " : "") + "\r\n";
    }
    for (const std::size_t width : {79, 80, 81}) {
      file += std::string(width - 4, 'r') + thing + "@X4Ftail" +
              std::string(width, 'w') + "\r\n";
    }
    file += std::string(300, 'w') + thing + "end";
    files.push_back(file);
  }
  return files;
}

TEST(DialectWriterTake, SameAsEventsAtEveryEdgeAndSplit) {
  for (const std::string& file : EdgeFiles()) {
    for (const CodeDialect from : {CodeDialect::kPelgar, CodeDialect::kPipe,
                                   CodeDialect::kCtrlA, CodeDialect::kAnsi}) {
      for (const CodeDialect to : kWritten) {
        const Written events = Write(file, from, to, Path::kEvents, {});
        // Blocks of 1 to 17 bytes: a block edge at every offset of a word;
        // and blocks long enough for the take's fixed copies and look-ahead
        // (32 bytes), and the whole file in one.
        std::vector<std::size_t> sizes = {31, 32, 33, 48, 64, 1 << 20};
        for (std::size_t size = 1; size <= 17; ++size) sizes.push_back(size);
        for (const std::size_t size : sizes) {
          std::vector<std::size_t> cuts;
          for (std::size_t at = size; at < file.size(); at += size) {
            cuts.push_back(at);
          }
          EXPECT_TRUE(Write(file, from, to, Path::kFast, cuts) == events)
              << DialectName(from) << " to " << DialectName(to)
              << ", blocks of " << size << ": "
              << ::testing::PrintToString(file.substr(0, 40));
        }
      }
    }
  }
}

TEST(DialectWriterTake, SameAsEventsForOneSplitAnywhere) {
  const std::string file =
      "@X1Fab@X0e@XA1cd@x8cef|@`\x01"
      "g\tq\r\n@X4E" +
      std::string(90, 'z') + "@X07@PAUSE@" + std::string(79, 'y') + "@\r\n" +
      std::string(80, 'x') + "|\r\nlast@X1F@CLS@tail@X";
  for (const CodeDialect to : kWritten) {
    const Written events =
        Write(file, CodeDialect::kPelgar, to, Path::kEvents, {});
    for (std::size_t cut = 0; cut <= file.size(); ++cut) {
      EXPECT_TRUE(Write(file, CodeDialect::kPelgar, to, Path::kFast, {cut}) ==
                  events)
          << DialectName(to) << ", split at " << cut;
    }
  }
}

// Words of 1 to 40 bytes, with 0 to all of their last bytes spaces, in the
// blank colours and in others, between codes, in blocks of sizes around
// the take's fixed copies and look-ahead (16 and 32 bytes), so that a word
// ends at each offset of a word and of the block: the take reads and
// copies past a word's end only where the block holds the bytes.
TEST(DialectWriterTake, SameAsEventsForWordsOfEveryLength) {
  std::string file;
  int column = 1;
  for (std::size_t length = 1; length <= 40; ++length) {
    for (const std::size_t spaces :
         {std::size_t{0}, std::size_t{1}, length / 2, length - 1, length}) {
      for (const char* code : {"@X07", "@X1E", "@X07"}) {
        std::string word = code;
        word +=
            std::string(length - spaces, static_cast<char>('a' + length % 26));
        word += std::string(spaces, ' ');
        if (column + static_cast<int>(length) > 78) {
          file += length % 2 == 0 ? "\r\n" : "|\r\n";
          column = 1;
        }
        file += word;
        column += static_cast<int>(length);
      }
    }
  }
  for (const CodeDialect to : kWritten) {
    const Written events =
        Write(file, CodeDialect::kPelgar, to, Path::kEvents, {});
    for (const std::size_t size : {15, 16, 17, 31, 32, 33, 40, 47, 48, 49, 63,
                                   64, 65, 100, 4096, 1 << 20}) {
      std::vector<std::size_t> cuts;
      for (std::size_t at = size; at < file.size(); at += size) {
        cuts.push_back(at);
      }
      EXPECT_TRUE(Write(file, CodeDialect::kPelgar, to, Path::kFast, cuts) ==
                  events)
          << DialectName(to) << ", blocks of " << size;
    }
  }
}

// Once the losses placed are met, the rest are only counted, the take's
// among them (text in colours WWIV and text lack, taken without its
// events), and in any block: the file is the same, the losses placed are
// the first ones, and those counted are the rest.
TEST(DialectWriterTake, CountsTheLossesPastThosePlaced) {
  std::string file;
  for (int row = 0; row < 40; ++row) {
    for (const char* code : {"@X1E", "@X07", "@X4F", "@X1E", "@XC3", "@X0B"}) {
      file += std::string(code) + "w" + std::to_string(row) + " ";
    }
    if (row % 7 == 3) file += "\x1b\x03q@PAUSE@";
    if (row % 11 == 5) file += "@CLS@";
    file += row % 5 == 0 ? std::string(90, 'x') : "\r\n";
  }
  for (const CodeDialect to : {CodeDialect::kWwiv, CodeDialect::kText}) {
    const Written every =
        Write(file, CodeDialect::kPelgar, to, Path::kEvents, {});
    ASSERT_GT(every.losses.size(), 40u);
    for (const std::uint64_t placed : {0, 1, 3, 10}) {
      for (const Path path : {Path::kEvents, Path::kFast}) {
        for (const std::size_t size : {7, 64, 4096}) {
          std::vector<std::size_t> cuts;
          for (std::size_t at = size; at < file.size(); at += size) {
            cuts.push_back(at);
          }
          const Written written =
              Write(file, CodeDialect::kPelgar, to, path, cuts, placed);
          SCOPED_TRACE(std::string(DialectName(to)) + ", " +
                       std::to_string(placed) + " placed, blocks of " +
                       std::to_string(size));
          EXPECT_EQ(written.file, every.file);
          EXPECT_EQ(written.losses,
                    std::vector<std::string>(every.losses.begin(),
                                             every.losses.begin() + placed));
          EXPECT_EQ(written.counted, every.losses.size() - placed);
        }
      }
    }
  }
}

}  // namespace
}  // namespace quillpod
