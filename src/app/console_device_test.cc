/*
 * Checks console output by playing the produced bytes into a simulated terminal and comparing what
 * that terminal then holds with the model screen, cell by cell. The painter sends only
 * differences, so most tests keep one painter and one terminal together and feed the terminal each
 * output in order; an output left out would leave the two out of step. The simulated terminal
 * gathers protocol errors as it goes, and the comparison reports them first. Device tests put a
 * list of writes in place of stdout, so they can also check how many writes were made and what
 * each one held.
 */
#include "app/console_device.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "io/cp437.h"

namespace quillpod {
namespace {

// The SGR codes a DOS colour must be drawn with; DOS counts blue as 1 and
// red as 4, ANSI the other way round.
constexpr int kForegroundSgr[16] = {30, 34, 32, 36, 31, 35, 33, 37,
                                    90, 94, 92, 96, 91, 95, 93, 97};
// There are only eight entries, so a cell's background must be 0-7 when it is used as the index
// here.
constexpr int kBackgroundSgr[8] = {40, 44, 42, 46, 41, 45, 43, 47};

// A small VT terminal that takes only what the painter may send.  Anything
// else (a raw control byte, an unknown sequence, a character written after
// the last column, which real terminals place differently) is a fault the
// test reports.
class VirtualTerminal {
 public:
  static constexpr int kDefault = -1;  // the terminal's own colour
  struct Cell {
    // A cell the painter skips keeps this mark and fails the comparison, unless the screen happens
    // to hold a question mark there.
    char32_t glyph = U'?';  // never drawn
    int foreground = kDefault;
    int background = kDefault;
    bool blink = false;
  };

  VirtualTerminal(int rows = kScreenRows, int columns = kScreenColumns)
      : rows_(rows), columns_(columns), cells_(rows * columns) {}

  // Cursor, colours and cells carry over between calls, so successive updates can be fed one by
  // one. A sequence or a UTF-8 character must not be split between two calls, since each half
  // would be recorded as a fault.
  void Feed(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
      const auto byte = static_cast<unsigned char>(bytes[i]);
      if (byte == 0x1B) {
        i = Sequence(bytes, i + 1);
      } else if (byte == '\a') {
        ++bells;
        ++i;
      } else {
        Print(DecodeUtf8(bytes, i));
      }
    }
  }

  // Row and column count from 1, as in ScreenModel, and are not range-checked. On a terminal of
  // 100 columns, At(30, 100) reads index 29 * 100 + 99 = 2999.
  const Cell& At(int row, int column) const {
    return cells_[(row - 1) * columns_ + (column - 1)];
  }
  int row() const { return row_ + 1; }
  // After a character in the last column this still gives that column, because the cursor does not
  // move on until the next character or cursor move.
  int column() const { return column_ + 1; }

  std::vector<std::string> faults;
  std::set<std::string> sgr_seen;  // the parameter lists of SGR sequences
  int bells = 0;
  bool cursor_visible = true;

 private:
  // Reads one character at i and leaves i on the first byte not used. After a truncated character
  // that is the offending byte, which Feed then takes up anew.
  char32_t DecodeUtf8(std::string_view bytes, std::size_t& i) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    int extra = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
    // The shift leaves just the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for one, two or
    // three following bytes. For E2 95 91, extra is 2 and the lead gives 2; adding 0x15 makes
    // 0x95, and adding 0x11 makes 0x2551, the double vertical bar.
    char32_t cp = extra == 0 ? lead : lead & (0x3F >> extra);
    // 80-BF are continuation bytes, and C0 and C1 could only begin an overlong form, so none of
    // them may start a character.
    if (lead >= 0x80 && lead < 0xC2) faults.push_back("bad UTF-8 lead");
    ++i;
    for (; extra > 0; --extra, ++i) {
      if (i >= bytes.size() || (bytes[i] & 0xC0) != 0x80) {
        faults.push_back("truncated UTF-8");
        return U'?';
      }
      cp = (cp << 6) | (bytes[i] & 0x3F);
    }
    return cp;
  }

  void Print(char32_t cp) {
    // C0 controls, DEL and the C1 range are refused, line feed and carriage return included: the
    // painter has to place everything by cursor moves.
    if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) {
      faults.push_back("raw control " + std::to_string(cp));
      return;
    }
    // A character in the last column leaves the wrap pending, and only a cursor move clears it
    // without a fault. After recording the fault the text still continues on the next row; on the
    // bottom row it starts that row again, with no scrolling.
    if (pending_wrap_) {
      faults.push_back("character after the last column");
      pending_wrap_ = false;
      column_ = 0;
      if (row_ < rows_ - 1) ++row_;
    }
    cells_[row_ * columns_ + column_] = {cp, foreground_, background_, blink_};
    if (column_ == columns_ - 1) {
      pending_wrap_ = true;
    } else {
      ++column_;
    }
  }

  // Takes the index just after ESC and returns the index of the first byte not consumed. When no
  // bracket follows, nothing is consumed and Feed treats that byte as ordinary input.
  std::size_t Sequence(std::string_view bytes, std::size_t i) {
    if (i >= bytes.size() || bytes[i] != '[') {
      faults.push_back("ESC not followed by [");
      return i;
    }
    ++i;
    std::string params;
    while (i < bytes.size() && (bytes[i] == ';' || bytes[i] == '?' ||
                                (bytes[i] >= '0' && bytes[i] <= '9'))) {
      params += bytes[i++];
    }
    if (i >= bytes.size()) {
      faults.push_back("unfinished sequence");
      return i;
    }
    const char final_byte = bytes[i++];
    std::vector<int> numbers;
    std::string number;
    // The added semicolon flushes the last number, so "5;51" gives 5 and 51, and an empty list
    // gives a single 0. The question mark is dropped from the numbers; private modes are
    // recognised below by the whole parameter string.
    for (char c : params + ";") {
      if (c == ';') {
        numbers.push_back(number.empty() ? 0 : std::stoi(number));
        number.clear();
      } else if (c != '?') {
        number += c;
      }
    }
    if (params == "?25" && final_byte == 'h') {
      cursor_visible = true;
    } else if (params == "?25" && final_byte == 'l') {
      cursor_visible = false;
    } else if (final_byte == 'H') {
      // A missing or zero parameter means 1, so ESC [ 3 H goes to row 3, column 1. Positions
      // beyond the terminal are held at its edge, without a fault.
      const int row = numbers.size() > 0 && numbers[0] > 0 ? numbers[0] : 1;
      const int column = numbers.size() > 1 && numbers[1] > 0 ? numbers[1] : 1;
      row_ = std::min(row, rows_) - 1;
      column_ = std::min(column, columns_) - 1;
      pending_wrap_ = false;
    } else if (final_byte == 'J' && (params.empty() || params == "0")) {
      // Erases from the cursor to the end of the terminal. The erased cells take the current
      // background, so colours not reset beforehand would spread into the cleared area.
      for (int k = row_ * columns_ + column_; k < rows_ * columns_; ++k) {
        cells_[k] = {U' ', kDefault, background_, false};
      }
    } else if (final_byte == 'm') {
      sgr_seen.insert(params);
      // The numbers act in order, so 0;5;93;41 resets, then sets blink, bright yellow on red. A 0
      // anywhere but first would undo what came before it.
      for (int n : numbers) Sgr(n);
    } else {
      faults.push_back("unexpected sequence " + params + final_byte);
    }
    return i;
  }

  void Sgr(int n) {
    if (n == 0) {
      foreground_ = background_ = kDefault;
      blink_ = false;
    } else if (n == 5) {
      blink_ = true;
    } else if ((n >= 30 && n <= 37) || (n >= 90 && n <= 97)) {
      foreground_ = n;
    } else if (n >= 40 && n <= 47) {
      background_ = n;
    } else {
      // Bold, reverse and the bright backgrounds 100-107 end up here: bright foregrounds must come
      // as 90-97, not as bold.
      faults.push_back("unexpected SGR " + std::to_string(n));
    }
  }

  int rows_;
  int columns_;
  std::vector<Cell> cells_;
  int row_ = 0;
  int column_ = 0;
  bool pending_wrap_ = false;
  int foreground_ = kDefault;
  int background_ = kDefault;
  bool blink_ = false;
};

// Random screen changes from a fixed seed, so that every run draws the same
// screens.
class ScreenScribbler {
 public:
  // Each change picks a colour, a position and 0 to 11 arbitrary bytes, control bytes among them.
  // The text may start near or at the last column, so the right edge is exercised too.
  void Scribble(ScreenModel& screen, int changes) {
    for (int k = 0; k < changes; ++k) {
      screen.SetColour(FailureAddress::kNone, Next(32), Next(16));
      screen.Locate(FailureAddress::kNone, 1 + Next(kScreenRows),
                    1 + Next(kScreenColumns));
      std::string text(Next(12), ' ');
      for (char& c : text) c = static_cast<char>(Next(256));
      screen.Write(text);
    }
  }

 private:
  int Next(int bound) {
    // A linear congruential step, relying on unsigned arithmetic wrapping modulo 2^64.
    state_ = state_ * 6364136223846793005u + 1442695040888963407u;
    // The low bits of such a generator repeat after short periods, so the top 31 are used. They
    // also fit a non-negative int, and the result is 0 to bound - 1; bound must be positive.
    return static_cast<int>((state_ >> 33) % static_cast<unsigned>(bound));
  }
  std::uint64_t state_ = 20240601;
};

// A screen that shows every byte and every colour.
ScreenModel EveryByteScreen() {
  ScreenModel screen;
  screen.ClearScreen();
  for (int byte = 0; byte < 256; ++byte) {
    // The 32 foregrounds, blinking ones included, and 8 backgrounds make 256 pairs, one for each
    // byte. Byte 200, for example, gets foreground 200 % 32 = 8 and background 200 / 32 = 6.
    screen.SetColour(FailureAddress::kNone, byte % 32, byte / 32);
    // Written one at a time so that each byte has its own colour. The count-and-character
    // constructor keeps byte 0, which a C string would end at.
    screen.Write(std::string(1, static_cast<char>(byte)));
  }
  return screen;
}

// The screen's top-left rows x columns as the terminal shows them, with
// the cursor within them, and nothing written past a last column or
// scrolled.
void ExpectTerminalShows(const VirtualTerminal& terminal,
                         const ScreenModel& screen, bool colour,
                         int rows = kScreenRows, int columns = kScreenColumns) {
  EXPECT_EQ(terminal.faults, std::vector<std::string>{});
  for (int row = 1; row <= rows; ++row) {
    for (int column = 1; column <= columns; ++column) {
      const Cell& cell = screen.At(row, column);
      const VirtualTerminal::Cell& shown = terminal.At(row, column);
      SCOPED_TRACE(testing::Message()
                   << "row " << row << ", column " << column);
      // Stops at the first wrong cell rather than reporting up to 2000 of them. ASSERT leaves only
      // this function, so callers that loop must test HasFatalFailure themselves.
      ASSERT_EQ(shown.glyph, Cp437Glyph(cell.character));
      if (colour) {
        ASSERT_EQ(shown.foreground, kForegroundSgr[cell.colours.foreground]);
        ASSERT_EQ(shown.background, kBackgroundSgr[cell.colours.background]);
        ASSERT_EQ(shown.blink, cell.colours.blink);
      } else {
        ASSERT_EQ(shown.foreground, VirtualTerminal::kDefault);
        ASSERT_EQ(shown.background, VirtualTerminal::kDefault);
        ASSERT_FALSE(shown.blink);
      }
    }
  }
  // The painter holds the cursor inside a smaller terminal, so the expectation is limited in the
  // same way: a model cursor in column 51 stands in column 40 of a 40-column terminal.
  EXPECT_EQ(terminal.row(), std::min(screen.CursorRow(), rows));
  EXPECT_EQ(terminal.column(), std::min(screen.CursorColumn(), columns));
}

// The parameter is whether the painter uses colour.
class TerminalPainterTest : public testing::TestWithParam<bool> {};

TEST_P(TerminalPainterTest, TerminalFollowsEveryUpdate) {
  const bool colour = GetParam();
  TerminalPainter painter(colour);
  VirtualTerminal terminal;
  ScreenModel screen = EveryByteScreen();
  ScreenScribbler scribbler;
  for (int update = 0; update < 40; ++update) {
    SCOPED_TRACE(testing::Message() << "update " << update);
    std::string out;
    painter.Update(screen, out);
    terminal.Feed(out);
    ExpectTerminalShows(terminal, screen, colour);
    if (HasFatalFailure()) return;
    // The count runs through 0 to 4. After updates 0, 5, 10 and so on nothing is scribbled, so an
    // update with few or no differences is covered as well as busier ones.
    scribbler.Scribble(screen, update % 5);
    if (update % 7 == 6) screen.NewLine();
  }
}

TEST_P(TerminalPainterTest, CloseResetsAttributesAndShowsCursor) {
  TerminalPainter painter(GetParam());
  VirtualTerminal terminal;
  // The simulated terminal starts with its cursor visible, so it is hidden first; otherwise the
  // check below would pass even if Close never showed it.
  terminal.Feed("\x1b[?25l");
  ScreenModel screen = EveryByteScreen();
  screen.Locate(FailureAddress::kNone, 13, 1);
  std::string out;
  painter.Close(screen, out);
  terminal.Feed(out);
  ExpectTerminalShows(terminal, screen, GetParam());
  EXPECT_TRUE(terminal.cursor_visible);
  EXPECT_TRUE(out.ends_with("\x1b[0m\x1b[?25h")) << out;
}

INSTANTIATE_TEST_SUITE_P(ColourAndMonochrome, TerminalPainterTest,
                         testing::Values(true, false), [](const auto& test) {
                           return test.param ? "Colour" : "Monochrome";
                         });

TEST(TerminalPainter, MonochromeSendsNoColourNorBlink) {
  TerminalPainter painter(false);
  VirtualTerminal terminal;
  std::string out;
  painter.Update(EveryByteScreen(), out);
  terminal.Feed(out);
  // The one sequence is the reset that comes before the first clearing. Without colour, no
  // attribute is sent for any cell, not even for the blinking ones.
  EXPECT_EQ(terminal.sgr_seen, std::set<std::string>{"0"});
}

TEST(TerminalPainter, FirstUpdateClearsTheRestOfALargerTerminal) {
  VirtualTerminal terminal(30, 100);
  // 30 * 100 characters fill the terminal exactly. Each wrap on the way records a fault, so this
  // test looks at single cells and does not use ExpectTerminalShows.
  terminal.Feed(std::string(3000, 'x'));  // old text everywhere
  TerminalPainter painter(true);
  std::string out;
  painter.Update(EveryByteScreen(), out);
  terminal.Feed(out);
  // The cells looked at are the first one right of the screen, the far corner and the first one
  // below the screen.
  EXPECT_EQ(terminal.At(1, 81).glyph, U' ');
  EXPECT_EQ(terminal.At(30, 100).glyph, U' ');
  EXPECT_EQ(terminal.At(26, 1).glyph, U' ');
}

TEST(TerminalPainter, SendsOnlyWhatChanged) {
  TerminalPainter painter(true);
  ScreenModel screen;
  // Set before clearing, so that the blank cells and the number written later share one colour and
  // the expected output needs no colour sequence.
  screen.SetColour(FailureAddress::kNone, 14, 0);
  screen.ClearScreen();
  std::string out;
  painter.Update(screen, out);

  out.clear();
  painter.Update(screen, out);
  EXPECT_EQ(out, "");

  screen.Locate(FailureAddress::kNone, 5, 49);
  screen.WriteNumberUsing("####", 17);
  screen.NewLine();
  out.clear();
  painter.Update(screen, out);
  // The number is formatted as two blanks and 17 in columns 49-52. The blanks equal what is
  // already shown, so drawing starts at column 51. The 7 follows the 1 without a move, and the
  // last move takes the cursor to where NewLine left it.
  EXPECT_EQ(out, "\x1b[5;51H17\x1b[6;1H");
}

TEST(PlainScreenText, RowsUpToLastNonBlankWithTrailingBlanksTrimmed) {
  ScreenModel screen;
  screen.Locate(FailureAddress::kNone, 1, 3);
  screen.Write("top  ");
  screen.Locate(FailureAddress::kNone, 3, 80);
  screen.Write("\xBA");
  screen.Locate(FailureAddress::kNone, 4, 1);
  // The explicit length keeps the zero byte in the string. Its glyph is a blank, and it survives
  // trimming because a visible glyph follows it.
  screen.Write(std::string("\x01\x00\x1b", 3));
  screen.Locate(FailureAddress::kNone, 20, 1);  // the cursor is no text
  // Row 1 keeps its leading blanks and loses the trailing ones. Row 2 stays as an empty line
  // because text follows it, while the rows after row 4 are dropped altogether.
  EXPECT_EQ(PlainScreenText(screen),
            "  top\n\n" + std::string(79, ' ') + "║\n☺ ←\n");
}

TEST(PlainScreenText, BlankScreenIsNoText) {
  EXPECT_EQ(PlainScreenText(ScreenModel()), "");
}

// In term and no_color a null pointer stands for a variable that is not set, and "" for one set to
// nothing.
struct DisplayCase {
  bool tty;
  const char* term;
  const char* no_color;
  HostDisplay expected;
};

class ChooseHostDisplayTest : public testing::TestWithParam<DisplayCase> {};

TEST_P(ChooseHostDisplayTest, Chooses) {
  const DisplayCase& c = GetParam();
  EXPECT_EQ(ChooseHostDisplay(c.tty, c.term, c.no_color), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChooseHostDisplayTest,
    testing::Values(
        DisplayCase{true, "xterm", nullptr, HostDisplay::kColourTerminal},
        DisplayCase{true, "xterm", "", HostDisplay::kColourTerminal},
        DisplayCase{true, "xterm", "1", HostDisplay::kMonochromeTerminal},
        DisplayCase{true, "dumb", nullptr, HostDisplay::kPlainText},
        DisplayCase{true, "", nullptr, HostDisplay::kPlainText},
        DisplayCase{true, nullptr, nullptr, HostDisplay::kPlainText},
        DisplayCase{false, "xterm", nullptr, HostDisplay::kPlainText},
        DisplayCase{false, "xterm", "1", HostDisplay::kPlainText}));

// A host device whose writes land in a list, one entry per write.
struct RecordingDevice {
  // The default interval of an hour means that only the first Show draws at once. Later ones stay
  // pending for the whole test, however slow the machine is.
  explicit RecordingDevice(
      HostDisplay display,
      std::chrono::nanoseconds interval = std::chrono::hours(1)) {
    HostConsoleSettings settings;
    settings.display = display;
    // The callbacks hold this object's address, so it must stay where it was constructed.
    settings.write = [this](std::string_view bytes) {
      writes.emplace_back(bytes);
    };
    // Read afresh at each call, so a test can raise the break after the device has been made.
    settings.break_pending = [this] { return break_pending; };
    settings.redraw_interval = interval;
    device = MakeHostConsoleDevice(std::move(settings));
  }

  std::string All() const {
    std::string all;
    for (const std::string& w : writes) all += w;
    return all;
  }

  std::vector<std::string> writes;
  bool break_pending = false;
  // Declared last and therefore destroyed first, while the members its callbacks use still exist.
  std::unique_ptr<ConsoleDevice> device;
};

// What a long run does to the screen for each line: the counter redrawn.
void CountLines(ConsoleDevice& device, ScreenModel& screen, int lines) {
  for (int n = 1; n <= lines; ++n) {
    screen.Locate(FailureAddress::kNone, 5, 49);
    device.Show(screen);
    screen.WriteNumberUsing("####", n);
    device.Show(screen);
    screen.NewLine();
    device.Show(screen);
  }
}

TEST(HostConsoleDevice, CoalescesUpdatesAndCatchesUpBeforeSleep) {
  RecordingDevice host(HostDisplay::kColourTerminal);
  ScreenModel screen;
  CountLines(*host.device, screen, 1000);
  EXPECT_EQ(host.writes.size(), 1u);  // only the first change is drawn now

  // A zero sleep still draws what is pending before it looks at the time left, then returns
  // without waiting. This adds exactly one write for the 2999 calls held back.
  host.device->Sleep(std::chrono::nanoseconds::zero());
  ASSERT_EQ(host.writes.size(), 2u);
  VirtualTerminal terminal;
  terminal.Feed(host.All());
  ExpectTerminalShows(terminal, screen, true);
}

TEST(HostConsoleDevice, WithoutIntervalDrawsEachChangeInOneWrite) {
  // With no interval, the next permitted drawing time is the time of the last one. A steady clock
  // never goes back, so no call is held off.
  RecordingDevice host(HostDisplay::kColourTerminal,
                       std::chrono::nanoseconds::zero());
  ScreenModel screen;
  CountLines(*host.device, screen, 3);
  // Each of the nine changes moves the cursor at least: one write each.
  EXPECT_EQ(host.writes.size(), 9u);
  // The painter finds no difference and leaves the buffer empty, and an empty buffer is not passed
  // to write.
  host.device->Show(screen);
  EXPECT_EQ(host.writes.size(), 9u);  // nothing changed, nothing sent
}

TEST(HostConsoleDevice, BellDrawsPendingChangesFirstInTheSameWrite) {
  RecordingDevice host(HostDisplay::kColourTerminal);
  ScreenModel screen;
  host.device->Show(screen);
  screen.Write("message");
  host.device->Show(screen);
  host.device->Bell();
  // One write for the first Show and one for the bell, which carries the held-back text with it.
  // The text therefore cannot arrive after the sound.
  ASSERT_EQ(host.writes.size(), 2u);
  EXPECT_TRUE(host.writes[1].ends_with("\a"));
  VirtualTerminal terminal;
  terminal.Feed(host.All());
  EXPECT_EQ(terminal.bells, 1);
  ExpectTerminalShows(terminal, screen, true);
}

TEST(HostConsoleDevice, FinishBringsTerminalUpToDateOnce) {
  RecordingDevice host(HostDisplay::kMonochromeTerminal);
  ScreenModel screen;
  host.device->Show(screen);
  CountLines(*host.device, screen, 20);
  // Finish draws the screen it is given without regard to the interval, so the lines held back
  // above appear now.
  host.device->Finish(screen);
  const std::size_t writes = host.writes.size();
  VirtualTerminal terminal;
  terminal.Feed(host.All());
  ExpectTerminalShows(terminal, screen, false);

  // The device is finished, so none of these calls may write, a second Finish included.
  host.device->Show(screen);
  host.device->Bell();
  host.device->Finish(screen);
  EXPECT_EQ(host.writes.size(), writes);
}

TEST(HostConsoleDevice, PlainTextIsWrittenOnlyAtTheEnd) {
  RecordingDevice host(HostDisplay::kPlainText);
  ScreenModel screen = EveryByteScreen();
  host.device->Show(screen);
  host.device->Bell();
  host.device->Sleep(std::chrono::nanoseconds::zero());
  EXPECT_TRUE(host.writes.empty());
  host.device->Finish(screen);
  ASSERT_EQ(host.writes.size(), 1u);
  EXPECT_EQ(host.writes[0], PlainScreenText(screen));
  // Byte 0x1B is on the screen, but it is written as its code page 437 glyph, an arrow, so the
  // text holds no escape byte.
  EXPECT_EQ(host.writes[0].find('\x1b'), std::string::npos);
}

TEST(HostConsoleDevice, SleepWaitsAtLeastItsTime) {
  RecordingDevice host(HostDisplay::kPlainText);
  const auto start = std::chrono::steady_clock::now();
  // Longer than the 50 ms slice Sleep waits in, so the wait has to go on past the first slice.
  host.device->Sleep(std::chrono::milliseconds(60));
  EXPECT_GE(std::chrono::steady_clock::now() - start,
            std::chrono::milliseconds(60));
}

TEST(HostConsoleDevice, PendingBreakEndsSleepAtOnce) {
  RecordingDevice host(HostDisplay::kPlainText);
  host.break_pending = true;
  const auto start = std::chrono::steady_clock::now();
  // The break is looked at before the first slice, so there is no wait at all. The 5-second limit
  // is loose to allow for a slow machine, yet well short of 30.
  host.device->Sleep(std::chrono::seconds(30));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_TRUE(host.device->BreakPending());
}

// --- Terminals of another size than 80 x 25 --------------------------------

struct TerminalSizeCase {
  // Rows come first, as in SetTerminalSize, while the traces print columns x rows: {10, 40}
  // appears as "40 x 10".
  int rows;
  int columns;
};

// The part of the screen a terminal of that size can hold.
void ExpectTopLeftShown(const VirtualTerminal& terminal,
                        const ScreenModel& screen, TerminalSizeCase size) {
  // A terminal larger than the screen is compared only over the screen's own 25 x 80 cells.
  ExpectTerminalShows(terminal, screen, true, std::min(size.rows, kScreenRows),
                      std::min(size.columns, kScreenColumns));
}

TEST(TerminalPainter, ASmallTerminalShowsTheTopLeftWithoutWrapping) {
  // Besides a clearly small terminal, the sizes are one row short, one column short, and a single
  // cell, where each character drawn is in the last column and needs an explicit move after it.
  for (const TerminalSizeCase size :
       {TerminalSizeCase{10, 40}, {24, 80}, {25, 79}, {1, 1}}) {
    SCOPED_TRACE(testing::Message() << size.columns << " x " << size.rows);
    TerminalPainter painter(true);
    painter.SetTerminalSize(size.rows, size.columns);
    VirtualTerminal terminal(size.rows, size.columns);
    ScreenModel screen = EveryByteScreen();
    ScreenScribbler scribbler;
    for (int update = 0; update < 20; ++update) {
      std::string out;
      painter.Update(screen, out);
      terminal.Feed(out);
      ExpectTopLeftShown(terminal, screen, size);
      if (HasFatalFailure()) return;
      scribbler.Scribble(screen, 3);
      screen.NewLine();
    }
  }
}

TEST(TerminalPainter, ANewTerminalSizeDrawsEverythingAfresh) {
  TerminalPainter painter(true);
  const ScreenModel screen = EveryByteScreen();
  std::string out;
  // Drawn at the assumed 80 x 25, so the painter believes every cell is shown. Only the change of
  // size can make it send them again.
  painter.Update(screen, out);
  for (const TerminalSizeCase size :
       {TerminalSizeCase{10, 40}, {30, 100}, {25, 80}}) {
    SCOPED_TRACE(testing::Message() << size.columns << " x " << size.rows);
    // What a resized terminal still shows is up to the terminal.
    VirtualTerminal terminal(size.rows, size.columns);
    for (int row = 1; row <= size.rows; ++row) {
      // One character short of the full width, so no wrap is left pending and the fault list stays
      // empty for the comparison below.
      terminal.Feed("\x1b[" + std::to_string(row) + "H" +
                    std::string(size.columns - 1, 'x'));
    }
    painter.SetTerminalSize(size.rows, size.columns);
    out.clear();
    painter.Update(screen, out);
    terminal.Feed(out);
    ExpectTopLeftShown(terminal, screen, size);
    // Beyond the screen, the old text is cleared away.
    if (size.rows > kScreenRows) {
      EXPECT_EQ(terminal.At(size.rows, 1).glyph, U' ');
    }
    if (size.columns > kScreenColumns) {
      // The last column that was filled with old text; the final column was left alone by the loop
      // above.
      EXPECT_EQ(terminal.At(1, size.columns - 1).glyph, U' ');
    }
  }
  // The last case of the loop was already 25 x 80, so this call changes nothing and must not bring
  // on a redraw.
  painter.SetTerminalSize(25, 80);
  out.clear();
  painter.Update(screen, out);
  EXPECT_EQ(out, "");  // the same size is no news
}

TEST(HostConsoleDevice, AsksTheTerminalSizeBeforeEachDrawing) {
  TerminalSize size{10, 40};
  std::string written;
  HostConsoleSettings settings;
  settings.display = HostDisplay::kColourTerminal;
  // The callbacks refer to the locals above, which are declared before the device and so outlive
  // it. Assigning to size is enough to change what the next drawing is told.
  settings.write = [&](std::string_view bytes) { written += bytes; };
  settings.terminal_size = [&] { return size; };
  settings.redraw_interval = std::chrono::nanoseconds::zero();
  const std::unique_ptr<ConsoleDevice> device =
      MakeHostConsoleDevice(std::move(settings));
  const ScreenModel screen = EveryByteScreen();
  device->Show(screen);
  VirtualTerminal small(10, 40);
  small.Feed(written);
  ExpectTopLeftShown(small, screen, {10, 40});

  // Zero rows and columns are ignored by the painter, so 10 x 40 stays in force. With no redraw
  // interval, the empty output below comes from an unchanged terminal and not from a postponed
  // drawing.
  size = {};  // unknown: the last size known still holds
  written.clear();
  device->Show(screen);
  EXPECT_EQ(written, "");

  size = {25, 80};
  written.clear();
  // Finish asks for the size as well. The change from 10 x 40 makes it draw every cell, which is
  // why a new simulated terminal can be compared after this output alone.
  device->Finish(screen);
  VirtualTerminal full;
  full.Feed(written);
  ExpectTerminalShows(full, screen, true);
  EXPECT_TRUE(full.cursor_visible);
}

}  // namespace
}  // namespace quillpod
