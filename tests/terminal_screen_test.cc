// The finished screen of a normal run as a user sees it: in a real terminal
// emulator (tmux, 80 x 25) cell by cell with colours and cursor, and with
// stdout a pipe as plain text.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app/program_texts.h"
#include "support/board.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace quillpod {
namespace {

using testing::Board;
using testing::ProcessResult;

constexpr int kRows = 25;
constexpr int kColumns = 80;
constexpr int kDefault = -1;  // the terminal's own colour

struct Cell {
  char32_t glyph = U' ';
  int foreground = kDefault;  // DOS colour numbers
  int background = kDefault;
  bool blink = false;
  friend bool operator==(const Cell&, const Cell&) = default;
};

using Screen = std::array<std::array<Cell, kColumns>, kRows>;

// Decodes one UTF-8 character at text[i] and advances i; the tests feed it
// only what tmux and the program wrote, so malformed input just yields '?'.
char32_t NextCharacter(std::string_view text, std::size_t& i) {
  const auto lead = static_cast<unsigned char>(text[i++]);
  const int extra = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
  char32_t cp = extra == 0 ? lead : lead & (0x3F >> extra);
  for (int k = 0; k < extra; ++k, ++i) {
    if (i >= text.size()) return U'?';
    cp = (cp << 6) | (text[i] & 0x3F);
  }
  return cp;
}

std::string Utf8(std::u32string_view text) {
  std::string out;
  for (char32_t cp : text) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

std::u32string Ascii(std::string_view text) {
  return std::u32string(text.begin(), text.end());
}

// The screen the run must leave: a board "BOARD" with a text of 3 lines.
Screen FinishedScreen(bool colour) {
  const int cyan = colour ? 11 : kDefault;
  const int yellow = colour ? 14 : kDefault;
  const int black = colour ? 0 : kDefault;
  Screen screen;
  for (auto& row : screen) row.fill(Cell{U' ', cyan, black, false});
  const auto put = [&](int row, int column, std::u32string_view text,
                       int foreground) {
    for (char32_t cp : text) {
      screen[row - 1][column++ - 1] = Cell{cp, foreground, black, false};
    }
  };
  const std::u32string line(78, U'═');
  for (int top : {1, 9}) {
    put(top, 1, U"╔" + line + U"╗", cyan);
    put(top + 1, 1, U"║", cyan);
    put(top + 1, 80, U"║", cyan);
    put(top + 2, 1, U"╚" + line + U"╝", cyan);
  }
  put(2, 13, U"Quillpod - The Pelgar Newsletter Generator - v1.00", yellow);
  put(5, 27, U"Reading Text Line No:", yellow);
  put(5, 49, U"   3", yellow);
  put(6, 23, U"Writing BOARD\\DISPLAY\\BBSNEWS.BBS", yellow);
  put(10, 11, Ascii(RightsLine), cyan);
  return screen;
}

std::string PlainText(const Screen& screen) {
  std::string text;
  std::size_t last_non_blank_end = 0;
  for (const auto& row : screen) {
    std::u32string line;
    for (const Cell& cell : row) line += cell.glyph;
    line.erase(line.find_last_not_of(U' ') + 1);
    text += Utf8(line) + "\n";
    if (!line.empty()) last_non_blank_end = text.size();
  }
  text.resize(last_non_blank_end);
  return text;
}

Board ThreeLineBoard() {
  return Board("First line\r\nSecond line\r\nThird line\r\n", "Test Board",
               "Test Sysop");
}

// --- stdout a pipe ---------------------------------------------------------

TEST(PipedScreen, IsThePlainTextOfTheFinishedScreen) {
  // A TERM naming a real terminal changes nothing when stdout is no tty.
  for (const char* term : {"", "TERM=xterm-256color"}) {
    Board board = ThreeLineBoard();
    std::vector<std::string> env;
    if (*term != '\0') env.push_back(term);
    const ProcessResult run = board.Run({"NEWS.TXT"}, env);
    ASSERT_EQ(run.exit_code, 0) << run.output;
    EXPECT_EQ(run.output.find('\x1b'), std::string::npos) << term;
    EXPECT_EQ(run.output, PlainText(FinishedScreen(false))) << term;
  }
}

// --- a real terminal: tmux -------------------------------------------------

std::string FindOnPath(const std::string& name) {
  for (const char* dir : {"/usr/bin", "/bin", "/usr/local/bin"}) {
    const std::string path = std::string(dir) + "/" + name;
    if (::access(path.c_str(), X_OK) == 0) return path;
  }
  return "";
}

std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text)
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// A tmux server of the test's own, on a private socket, killed at the end.
class Tmux {
 public:
  explicit Tmux(std::string binary)
      : binary_(std::move(binary)),
        socket_("quillpod-test-" + std::to_string(::getpid())) {}
  ~Tmux() { Run({"kill-server"}); }

  ProcessResult Run(std::vector<std::string> args) const {
    args.insert(args.begin(), {"-L", socket_, "-f", "/dev/null"});
    return testing::RunProgram({"", std::move(args), {}, binary_});
  }

 private:
  std::string binary_;
  std::string socket_;
};

// DOS colour number of an SGR colour code as tmux reports it.
int DosColour(int ansi) {
  constexpr int kDos[8] = {0, 4, 2, 6, 1, 5, 3, 7};  // ANSI order to DOS
  return kDos[ansi & 7];
}

// Reads `capture-pane -e -p -N` output: rows of cells, the SGR state
// carried from cell to cell and row to row.
Screen ParseCapture(std::string_view text) {
  Screen screen;
  Cell pen;
  int row = 0;
  int column = 0;
  std::size_t i = 0;
  while (i < text.size() && row < kRows) {
    if (text[i] == '\n') {
      ++row;
      column = 0;
      ++i;
    } else if (text[i] == '\x1b' && i + 1 < text.size() && text[i + 1] == '[') {
      i += 2;
      std::vector<int> params{0};
      while (i < text.size() && text[i] != 'm') {
        if (text[i] == ';') {
          params.push_back(0);
        } else {
          params.back() = params.back() * 10 + (text[i] - '0');
        }
        ++i;
      }
      ++i;
      for (std::size_t k = 0; k < params.size(); ++k) {
        const int p = params[k];
        if (p == 0) {
          pen = Cell{};
        } else if (p == 5) {
          pen.blink = true;
        } else if (p == 25) {
          pen.blink = false;
        } else if (p >= 30 && p <= 37) {
          pen.foreground = DosColour(p - 30);
        } else if (p >= 90 && p <= 97) {
          pen.foreground = DosColour(p - 90) + 8;
        } else if (p == 39) {
          pen.foreground = kDefault;
        } else if (p >= 40 && p <= 47) {
          pen.background = DosColour(p - 40);
        } else if (p == 49) {
          pen.background = kDefault;
        } else if ((p == 38 || p == 48) && k + 2 < params.size()) {
          // tmux may report a colour as an index of the 256-colour table,
          // whose first 16 are the ANSI ones: 0-7, then the bright 8-15.
          const int index = params[k + 2];
          const int dos =
              index < 16 ? DosColour(index) + (index & 8) : 100 + index;
          (p == 38 ? pen.foreground : pen.background) = dos;
          k += 2;
        } else {
          pen.foreground = 1000 + p;  // something the program never asks for
        }
      }
    } else {
      const char32_t glyph = NextCharacter(text, i);
      if (column < kColumns) {
        screen[row][column] =
            Cell{glyph, pen.foreground, pen.background, pen.blink};
      }
      ++column;
    }
  }
  return screen;
}

std::string Describe(const Cell& cell) {
  return "'" + Utf8(std::u32string(1, cell.glyph)) + "' " +
         std::to_string(cell.foreground) + "/" +
         std::to_string(cell.background) + (cell.blink ? " blinking" : "");
}

struct TerminalCase {
  const char* name;
  const char* environment;  // before the program on the pane's command
  bool colour;
  friend void PrintTo(const TerminalCase& c, std::ostream* os) {
    *os << c.name;
  }
};

class TerminalScreenTest : public ::testing::TestWithParam<TerminalCase> {};

TEST_P(TerminalScreenTest, FinishedScreenCellByCell) {
  const std::string tmux_binary = FindOnPath("tmux");
  if (tmux_binary.empty()) GTEST_SKIP() << "tmux is not installed";
  Board board = ThreeLineBoard();
  const std::string done = board / "DONE";
  // After the program, "X" lands where it left the cursor, in the colours
  // it left the terminal with; sleep keeps the pane open for the capture.
  const std::string command =
      std::string(GetParam().environment) + " " + ShellQuoted(QUILLPOD_BINARY) +
      " NEWS.TXT; printf X; touch " + ShellQuoted(done) + "; exec sleep 600";
  const Tmux tmux(tmux_binary);
  const ProcessResult started =
      tmux.Run({"new-session", "-d", "-x", "80", "-y", "25", "-s", "run", "-c",
                board.path(), command});
  ASSERT_EQ(started.exit_code, 0) << started.output;

  // The pane's output is read by the server in its own time: wait for the
  // end of the command, then until two captures agree.
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!testing::Exists(done) &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(testing::Exists(done)) << "the run did not end";
  std::string capture;
  for (std::string previous;; previous = capture) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const ProcessResult run =
        tmux.Run({"capture-pane", "-p", "-e", "-N", "-t", "run"});
    ASSERT_EQ(run.exit_code, 0) << run.output;
    capture = run.output;
    if (capture == previous || std::chrono::steady_clock::now() > deadline) {
      break;
    }
  }

  Screen expected = FinishedScreen(GetParam().colour);
  expected[12][0] = Cell{U'X', kDefault, kDefault, false};
  const Screen shown = ParseCapture(capture);
  int differences = 0;
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      if (shown[row][column] == expected[row][column] || ++differences > 5) {
        continue;
      }
      ADD_FAILURE() << "row " << row + 1 << ", column " << column + 1 << ": "
                    << Describe(shown[row][column]) << ", expected "
                    << Describe(expected[row][column]);
    }
  }
  EXPECT_EQ(differences, 0) << capture;

  const ProcessResult cursor =
      tmux.Run({"display-message", "-p", "-t", "run",
                "#{cursor_x},#{cursor_y} #{cursor_flag}"});
  EXPECT_EQ(cursor.output, "1,12 1\n");  // just after the X on row 13
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TerminalScreenTest,
    ::testing::Values(TerminalCase{"Colour", "env -u NO_COLOR", true},
                      TerminalCase{"NoColor", "env NO_COLOR=1", false}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace quillpod
