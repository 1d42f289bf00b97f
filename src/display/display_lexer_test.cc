/*
 * Checks that the display lexer gives the same events at the same places however its input is cut
 * into blocks. Lex feeds a file to a fresh DisplayLexer in blocks of one size, finishes it unless
 * ^Z has ended it, and returns what a Recorder wrote down as short strings. The Recorder keeps the
 * sink's default of taking no ground text, so text and codes reach it as events. The tests hold
 * those strings against written-out or computed lists, or compare two block sizes with each other;
 * the last one looks at Feed's return values.
 */
#include "display/display_lexer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillpod {
namespace {

// An event as a short text: kind, bytes or parameters, and place.
class Recorder : public DisplayEventSink {
 public:
  void OnEvent(const DisplayEvent& event) override {
    std::string text;
    // There is no default, so a compiler that checks switches over enums can point here when a
    // kind is added; without its own case it would be recorded with an empty body.
    switch (event.kind) {
      case DisplayEventKind::kText:
        // Runs of text may be cut anywhere by a block boundary: joined.
        if (!raw_.empty() && raw_.back().first.starts_with("text ") &&
            last_text_end_ == std::make_pair(event.line, event.column)) {
          // Only the body grows, so the record keeps the place of its first piece. A run after a
          // line end or a code finds another kind of record last and starts a new one.
          raw_.back().first += event.text;
          last_text_end_.second += static_cast<std::int64_t>(event.text.size());
          return;
        }
        // The end is the column after the last byte: "ab" at 1:1 ends at 1:3, where the next piece
        // must start to be joined. Text holds no line end, so the line stays the same.
        last_text_end_ = {event.line, event.column + static_cast<std::int64_t>(
                                                         event.text.size())};
        text = "text " + std::string(event.text);
        break;
      case DisplayEventKind::kColour:
        text = "colour " + std::to_string(event.colours.foreground) + "/" +
               std::to_string(event.colours.background) +
               (event.colours.blink ? "k" : "") +
               (event.digits == DigitCase::kLower ? " lower" : "");
        break;
      case DisplayEventKind::kClearScreen:
        text = "cls";
        break;
      case DisplayEventKind::kPause:
        text = "pause";
        break;
      case DisplayEventKind::kMoreOn:
        text = "moreon";
        break;
      case DisplayEventKind::kUnknownCode:
        // The bytes are recorded here and come again in the text event that follows, as in
        // "unknown @FOO@" and then "text @FOO".
        text = "unknown " + std::string(event.text);
        break;
      case DisplayEventKind::kBadColourCode:
        text = "badcolour";
        break;
      case DisplayEventKind::kLineEnd:
        text = std::string("line ") +
               (event.line_end == LineEndForm::kCrLf     ? "crlf"
                : event.line_end == LineEndForm::kLfCr   ? "lfcr"
                : event.line_end == LineEndForm::kLoneCr ? "cr"
                                                         : "lf");
        break;
      case DisplayEventKind::kControl:
        text = "control " + std::to_string(event.byte);
        break;
      case DisplayEventKind::kCsi: {
        text = std::string("csi ") + event.csi->final_byte;
        // The raw values are written, not Parameter(i, fallback), so a parameter left out shows as
        // -1: ESC [ ; 5 H gives "csi H -1 5", while ESC [ H has none and gives "csi H".
        for (int i = 0; i < event.csi->count; ++i) {
          text += " " + std::to_string(event.csi->parameters[i]);
        }
        if (event.csi->too_many_parameters) text += " many";
        if (event.csi->private_marker) text += " private";
        break;
      }
      case DisplayEventKind::kOtherSequence:
        text = std::string("other ") +
               (event.sequence_end == SequenceEnd::kComplete ? "complete"
                : event.sequence_end == SequenceEnd::kCut    ? "cut"
                                                             : "unterminated");
        break;
      case DisplayEventKind::kEndOfDisplay:
        text = "end";
        break;
      case DisplayEventKind::kColourPart:
        text = "part " + std::string(event.text);
        break;
      case DisplayEventKind::kDroppedCode:
        text = "dropped";
        break;
    }
    // Body and place are kept apart so that a later piece of text can still be added to the body;
    // Events puts them together.
    raw_.emplace_back(text, " @" + std::to_string(event.line) + ":" +
                                std::to_string(event.column));
  }
  std::vector<std::string> Events() const {
    std::vector<std::string> events;
    for (const auto& [body, place] : raw_) events.push_back(body + place);
    return events;
  }

 private:
  std::vector<std::pair<std::string, std::string>> raw_;
  // Lines and columns start at 1, so 0, 0 matches no event's place.
  std::pair<std::int64_t, std::int64_t> last_text_end_{0, 0};
};

// Text events carry their place at the start: joined runs keep it.
std::vector<std::string> Lex(std::string_view file, std::size_t block) {
  DisplayLexer lexer;
  Recorder recorder;
  // The last block may be shorter, as substr stops at the end of the file. An empty file feeds
  // nothing and goes straight to Finish.
  for (std::size_t at = 0; at < file.size() && !lexer.Ended(); at += block) {
    lexer.Feed(file.substr(at, block), recorder);
  }
  // ^Z has already had anything unfinished reported, so Finish is left for files that end without
  // one.
  if (!lexer.Ended()) lexer.Finish(recorder);
  return recorder.Events();
}

// The name becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores. A file given as a plain literal would stop at its first NUL byte.
struct LexCase {
  const char* name;
  std::string file;
  std::vector<std::string> events;
};

// GoogleTest finds this by the argument's namespace, so it must stay beside LexCase.
void PrintTo(const LexCase& c, std::ostream* os) { *os << c.name; }

class DisplayLexerTest : public ::testing::TestWithParam<LexCase> {};

// The same events whatever the blocks: split after every byte, in blocks of
// 2, 3 and 7, and whole.
TEST_P(DisplayLexerTest, SameEventsAtEverySplit) {
  const LexCase& c = GetParam();
  // The last size is longer than the longest case, about 10,100 bytes, so each file comes whole.
  // Size 1 splits every code and sequence between all its bytes.
  for (std::size_t block : {std::size_t{1}, std::size_t{2}, std::size_t{3},
                            std::size_t{7}, std::size_t{1} << 20}) {
    std::vector<std::string> events = Lex(c.file, block);
    EXPECT_EQ(events, c.events) << "blocks of " << block;
  }
}

// Places count bytes: in "@FOO@X0Ea" the unknown code spans columns 1 to 5, but only "@FOO"
// becomes text, as the "@" in column 5 opens the colour code. In "@X9f" the digit 9 is blink plus
// background 1, and f is foreground 15. The overlong case gives 102 parameters: 9999 and fifteen
// -1 are kept, and "many" marks the rest. Literals are split after some hex escapes because a
// following "a", "b", "c" or digit would be read as part of the escape.
INSTANTIATE_TEST_SUITE_P(
    Events, DisplayLexerTest,
    ::testing::Values(
        LexCase{"TextAndCodes",
                "ab@X0E@CLS@@PAUSE@@MOREON@x",
                {"text ab @1:1", "colour 14/0 @1:3", "cls @1:7", "pause @1:12",
                 "moreon @1:19", "text x @1:27"}},
        LexCase{"LowerCaseDigitsAndBlink", "@X9f", {"colour 15/1k lower @1:1"}},
        LexCase{"BadColourCodeIsText",
                "@XG1@X0",
                {"badcolour @1:1", "text @XG1 @1:1", "badcolour @1:5",
                 "text @X0 @1:5"}},
        LexCase{"UnknownCodeAndItsClosingAt",
                "@FOO@X0Ea",
                {"unknown @FOO@ @1:1", "text @FOO @1:1", "colour 14/0 @1:5",
                 "text a @1:9"}},
        LexCase{"MailAddressIsText", "a@b.org", {"text a@b.org @1:1"}},
        LexCase{
            "LineEnds",
            "A\r\nB\n\rC\rD\nE\r\r\n",
            {"text A @1:1", "line crlf @1:2", "text B @2:1", "line lfcr @2:2",
             "text C @3:1", "line cr @3:2", "text D @4:1", "line lf @4:2",
             "text E @5:1", "line cr @5:2", "line crlf @6:1"}},
        LexCase{"ControlBytes",
                "\t\x07\x08\x01",
                {"control 9 @1:1", "control 7 @1:2", "control 8 @1:3",
                 "control 1 @1:4"}},
        LexCase{"Csi",
                "\x1B[1;33;44mX\x1B[2J\x1B[H\x1B[?25l",
                {"csi m 1 33 44 @1:1", "text X @1:11", "csi J 2 @1:12",
                 "csi H @1:16", "csi l 25 private @1:19"}},
        LexCase{"CsiLeftOutParameters", "\x1B[;5H", {"csi H -1 5 @1:1"}},
        LexCase{"OverlongParametersStayBounded",
                "\x1B[" + std::string(10000, '9') + ";" +
                    std::string(100, ';') + "m",
                {"csi m 9999 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 "
                 "many @1:1"}},
        LexCase{"OscEndedByBelOrSt",
                "\x1B]0;title\x07"
                "a\x1B]0;x\x1B\\b",
                {"other complete @1:1", "text a @1:11", "other complete @1:12",
                 "text b @1:19"}},
        LexCase{"DcsUpToSt",
                "\x1BPq#0;2\x07\x1B\\c",
                {"other complete @1:1", "text c @1:11"}},
        LexCase{"TwoByteEscape",
                "\x1B"
                "7\x1B"
                "cx",
                {"other complete @1:1", "other complete @1:3", "text x @1:5"}},
        LexCase{"LoneEscape",
                "\x1B\x01"
                "a\x1B",
                {"control 27 @1:1", "control 1 @1:2", "text a @1:3",
                 "control 27 @1:4"}},
        LexCase{"CsiCutByAControlByte",
                "\x1B[3\ra",
                {"other cut @1:1", "line cr @1:4", "text a @2:1"}},
        LexCase{"C1BytesAreText",
                "\x9B"
                "31m\x90",
                {"text \x9B"
                 "31m\x90 @1:1"}},
        LexCase{"EndOfFileByteEndsTheDisplay",
                "a\x1A"
                "b",
                {"text a @1:1", "end @1:2"}},
        LexCase{"EndOfFileByteInsideSequencesAndCodes",
                "\x1B]0;x\x1A"
                "b",
                {"other unterminated @1:1", "end @1:6"}},
        LexCase{"EndOfFileByteAfterACode",
                "@CL\x1A",
                {"text @CL @1:1", "end @1:4"}},
        LexCase{"UnterminatedStringAtTheEnd",
                "\x1B[12",
                {"other unterminated @1:1"}}),
    [](const auto& test) { return std::string(test.param.name); });

// A run of text ends exactly at the first byte that is no plain text,
// wherever it stands among the eight bytes the lexer looks at together,
// and no byte from 0x80 up ends it.
TEST(DisplayLexer, TextRunEndsAtTheFirstByteThatIsNoText) {
  // The bytes put after a run, and the event expected where they start. "text @" and "line crlf"
  // and "end" are also compared below to choose what follows.
  struct Ender {
    std::string bytes;
    std::string event;
  };
  const std::vector<Ender> enders = {
      {"@", "text @"},       {"@X0E", "colour 14/0"}, {"\r\n", "line crlf"},
      {"\x01", "control 1"}, {"\x1F", "control 31"},  {"\t", "control 9"},
      {"\x1A", "end"},
  };
  // With the leading "a" the ender stands at offset 1 to 18 from the start of the file, which
  // covers each of the eight places in a group.
  for (std::size_t before = 0; before <= 17; ++before) {
    // Bytes next to the ones that end a run: from 0x20, 0x3F, 0x41 and
    // 0x80 up they are all text.
    std::string run;
    for (std::size_t i = 0; i < before; ++i) {
      // 0x20 lies just above the control bytes, and 0x3F and 0x41 lie on either side of "@"
      // (0x40), so a comparison off by one shows up. Seven values against groups of eight move
      // each value to another place in the next group.
      run += "\x20\x3F\x41\x7F\x80\xC0\xFF"[i % 7];
    }
    for (const Ender& ender : enders) {
      const std::string file = "a" + run + ender.bytes + "b";
      // The "a" is column 1 and the run starts at column 2: after a run of 3 the ender is at 1:5.
      const std::string place = " @1:" + std::to_string(run.size() + 2);
      std::vector<std::string> expected = {"text a" + run + " @1:1"};
      // "@b" is no code, so the "@" and the "b" join the run in a single text record.
      if (ender.event == "text @") {
        expected.back() = "text a" + run + "@b @1:1";
      } else {
        expected.push_back(ender.event + place);
        if (ender.event == "line crlf") {
          expected.push_back("text b @2:1");
        } else if (ender.event != "end") {
          // The "b" follows the ender's own bytes: after a run of 3, "@X0E" takes columns 5 to 8
          // and "b" is at 1:9. After ^Z no "b" is expected.
          expected.push_back("text b @1:" + std::to_string(run.size() + 2 +
                                                           ender.bytes.size()));
        }
      }
      // Blocks of 5 also cut inside the enders: after a run of 3 the CR is the last byte of the
      // first block and its LF opens the second.
      for (std::size_t block : {std::size_t{5}, std::size_t{1} << 20}) {
        EXPECT_EQ(Lex(file, block), expected)
            << "after " << before << " bytes: " << ender.event << ", blocks of "
            << block;
      }
    }
  }
}

// A CSI sequence whole in its block is read in one loop: the same events
// as byte by byte, for every kind of byte that may stand in it or cut it.
TEST(DisplayLexer, WholeCsiSameAsByteByByte) {
  // The last three are unfinished alone, but what the loop below puts after them can complete or
  // cut them: "b" is a valid final byte after ESC [ 1 2.
  const std::vector<std::string> sequences = {
      "\x1B[m",
      "\x1B[0;1;33;44m",
      "\x1B[38;5;208m",
      "\x1B[;;7H",
      "\x1B[?25l",
      "\x1B[1 q",
      "\x1B[1:2:3m",
      "\x1B[<5>m",
      "\x1B[" + std::string(40, '7') + "C",
      "\x1B[" + std::string(20, ';') + "1m",
      "\x1B[3\x7F"
      "C",
      "\x1B[3\xB0"
      "C",
      "\x1B[3\x1A"
      "C",
      "\x1B[3\x1B[4C",
      "\x1B[12",
      "\x1B[",
      "\x1B"};
  for (const std::string& sequence : sequences) {
    for (const std::string& file :
         {sequence, "a" + sequence + "b", sequence + sequence + "\r\n"}) {
      // One-byte blocks can never hold a whole sequence, so that side goes byte by byte. This
      // shows only that both ways agree; the expected events are spelled out in the cases above.
      EXPECT_EQ(Lex(file, 1), Lex(file, std::size_t{1} << 20))
          << ::testing::PrintToString(file);
    }
  }
}

TEST(DisplayLexer, StopsTakingBytesAtTheEndOfTheDisplay) {
  DisplayLexer lexer;
  Recorder recorder;
  // The count takes in the ^Z but not the "cd" after it: 2 + 1 = 3.
  EXPECT_EQ(lexer.Feed("ab\x1A"
                       "cd",
                       recorder),
            3u);
  EXPECT_TRUE(lexer.Ended());
  EXPECT_EQ(lexer.Feed("more", recorder), 0u);
  // The end is still the last event, so neither "cd" nor the later block was recorded.
  EXPECT_EQ(recorder.Events().back(), "end @1:3");
}

}  // namespace
}  // namespace quillpod
