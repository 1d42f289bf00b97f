/*
 * Tests which display is chosen from the tty flag, TERM and NO_COLOR, and when and what the host
 * device writes. The device gets its output, break check and terminal size as functions, so the
 * tests can record its bytes and answer its questions without a real terminal. Bytes meant for a
 * terminal are fed to a VirtualTerminal, whose picture is compared with the model screen. The
 * number of writes matters too, because it shows what was drawn and what was put off.
 */
#include "console/console_device.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "console/plain_screen.h"
#include "support/virtual_terminal.h"

namespace quillpod {
namespace {

// A null term or no_color stands for a variable that is not set, which the cases keep apart from
// an empty one.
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

// An empty NO_COLOR leaves the colours on, while "1" takes them away; without a tty even xterm
// gives plain text, with or without NO_COLOR.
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
  // With an interval of an hour no second drawing falls due during a test, so a write after the
  // first must come from a bell, a sleep or the end.
  explicit RecordingDevice(
      HostDisplay display,
      std::chrono::nanoseconds interval = std::chrono::hours(1)) {
    HostConsoleSettings settings;
    settings.display = display;
    // The callbacks hold this, so a RecordingDevice must stay where it was built: after a move its
    // device would still write into the old object.
    settings.write = [this](std::string_view bytes) {
      writes.emplace_back(bytes);
    };
    settings.break_pending = [this] { return break_pending; };
    settings.redraw_interval = interval;
    device = MakeHostConsoleDevice(std::move(settings));
  }

  std::string All() const {
    std::string all;
    for (const std::string& w : writes) all += w;
    return all;
  }

  // Declared before device and so destroyed after it: a callback made while the device goes away
  // still finds the list and the flag alive.
  std::vector<std::string> writes;
  bool break_pending = false;
  std::unique_ptr<ConsoleDevice> device;
};

// What a long run does to the screen for each line: the counter redrawn.
void CountLines(ConsoleDevice& device, ScreenModel& screen, int lines) {
  for (int n = 1; n <= lines; ++n) {
    screen.Locate(FailureAddress::kNone, 5, 49);
    device.Show(screen);
    screen.Write(NumberUsing("####", n));
    device.Show(screen);
    screen.NewLine();
    device.Show(screen);
  }
}

TEST(HostConsoleDevice, CoalescesUpdatesAndCatchesUpBeforeSleep) {
  RecordingDevice host(HostDisplay::kColourTerminal);
  ScreenModel screen;
  // Three calls of Show a line make 3000, and 2999 of them must leave their drawing pending.
  CountLines(*host.device, screen, 1000);
  EXPECT_EQ(host.writes.size(), 1u);  // only the first change is drawn now

  host.device->Sleep(std::chrono::nanoseconds::zero());
  ASSERT_EQ(host.writes.size(), 2u);
  VirtualTerminal terminal;
  // Later writes can build on what earlier ones left on the terminal, so it gets them all, in
  // order.
  terminal.Feed(host.All());
  ExpectTerminalShows(terminal, screen, true);
}

TEST(HostConsoleDevice, WithoutIntervalDrawsEachChangeInOneWrite) {
  RecordingDevice host(HostDisplay::kColourTerminal,
                       std::chrono::nanoseconds::zero());
  ScreenModel screen;
  CountLines(*host.device, screen, 3);
  // Each of the nine changes moves the cursor at least: one write each.
  EXPECT_EQ(host.writes.size(), 9u);
  host.device->Show(screen);
  EXPECT_EQ(host.writes.size(), 9u);  // nothing changed, nothing sent
}

TEST(HostConsoleDevice, BellDrawsPendingChangesFirstInTheSameWrite) {
  RecordingDevice host(HostDisplay::kColourTerminal);
  ScreenModel screen;
  // This Show takes the one drawing made at once, so the message after it stays pending until the
  // bell.
  host.device->Show(screen);
  screen.Write("message");
  host.device->Show(screen);
  host.device->Bell();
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
  host.device->Finish(screen);
  const std::size_t writes = host.writes.size();
  VirtualTerminal terminal;
  terminal.Feed(host.All());
  ExpectTerminalShows(terminal, screen, false);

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
  // Byte 0x1B on a screen comes out as its arrow glyph, so a raw escape character here could not
  // be the screen's own text.
  EXPECT_EQ(host.writes[0].find('\x1b'), std::string::npos);
}

TEST(HostConsoleDevice, SleepWaitsAtLeastItsTime) {
  RecordingDevice host(HostDisplay::kColourTerminal);
  const auto start = std::chrono::steady_clock::now();
  host.device->Sleep(std::chrono::milliseconds(60));
  EXPECT_GE(std::chrono::steady_clock::now() - start,
            std::chrono::milliseconds(60));
}

TEST(HostConsoleDevice, WithoutATerminalSleepDoesNotWait) {
  // A wait would ask for a pending break at once: it answers yes, so a
  // device that waits ends the wait at once, and the test never hangs.
  int asked = 0;
  HostConsoleSettings settings;
  settings.display = HostDisplay::kPlainText;
  settings.write = [](std::string_view) {};
  settings.break_pending = [&asked] {
    ++asked;
    return true;
  };
  const auto device = MakeHostConsoleDevice(std::move(settings));
  device->Sleep(std::chrono::hours(1));
  EXPECT_EQ(asked, 0);
}

TEST(HostConsoleDevice, PendingBreakEndsSleepAtOnce) {
  RecordingDevice host(HostDisplay::kColourTerminal);
  host.break_pending = true;
  const auto start = std::chrono::steady_clock::now();
  host.device->Sleep(std::chrono::seconds(30));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_TRUE(host.device->BreakPending());
}

// --- Terminals of another size than 80 x 25 --------------------------------

TEST(HostConsoleDevice, AsksTheTerminalSizeBeforeEachDrawing) {
  // Rows, then columns. The callback below captures it by reference, so assigning to it later acts
  // as a resize.
  TerminalSize size{10, 40};
  std::string written;
  HostConsoleSettings settings;
  settings.display = HostDisplay::kColourTerminal;
  settings.write = [&](std::string_view bytes) { written += bytes; };
  settings.terminal_size = [&] { return size; };
  // With no interval a changed screen is drawn at once, so an empty result below means there was
  // nothing to draw, not a drawing put off.
  settings.redraw_interval = std::chrono::nanoseconds::zero();
  const std::unique_ptr<ConsoleDevice> device =
      MakeHostConsoleDevice(std::move(settings));
  const ScreenModel screen = EveryByteScreen();
  device->Show(screen);
  VirtualTerminal small(10, 40);
  small.Feed(written);
  ExpectTopLeftShown(small, screen, {10, 40});

  size = {};  // unknown: the last size known still holds
  written.clear();
  device->Show(screen);
  EXPECT_EQ(written, "");

  size = {25, 80};
  written.clear();
  // The terminal below is fresh and gets these bytes alone, so the update after a resize must draw
  // the whole screen, not just the difference from the 10 x 40 picture.
  device->Finish(screen);
  VirtualTerminal full;
  full.Feed(written);
  ExpectTerminalShows(full, screen, true);
  EXPECT_TRUE(full.cursor_visible);
}
}  // namespace
}  // namespace quillpod
