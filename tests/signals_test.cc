// End to end: a run broken off by SIGINT or SIGTERM, a stdout that goes
// away, and the terminal a break, a small window or a resize leaves
// behind (in tmux, when it is installed).
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "support/board.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace quillpod {
namespace {

using namespace std::chrono_literals;
using testing::Board;
using testing::Exists;

constexpr int kLongTextLines = 3'000'000;

// "Line 0000000" to "Line 2999999": every line different, none of them
// like a date or a time.
std::string LineText(int i) {
  std::string digits = std::to_string(i);
  return "Line " + std::string(7 - digits.size(), '0') + digits;
}

std::string Text(int lines) {
  std::string text;
  text.reserve(static_cast<std::size_t>(lines) * 14);
  for (int i = 0; i < lines; ++i) text += LineText(i) + "\r\n";
  return text;
}

const std::string& LongText() {
  static const std::string text = Text(kLongTextLines);
  return text;
}

// The whole newsletter of Text(lines) on a board of Board's defaults: the
// header and trailer of a one-line run, today's date included, around the
// body the text makes.
std::string FullNewsletter(int lines) {
  Board one(Text(1));
  EXPECT_EQ(one.Run().exit_code, 0);
  const std::string file = one.Newsletter();
  const std::string first = "@X0B" + LineText(0) + "\r\n";
  const std::size_t body = file.find(first);
  std::string full = file.substr(0, body);
  full.reserve(static_cast<std::size_t>(lines) * 18 + 1000);
  for (int i = 0; i < lines; ++i) full += "@X0B" + LineText(i) + "\r\n";
  return full + file.substr(body + first.size());
}

long FileSize(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? static_cast<long>(info.st_size)
                                          : -1;
}

// The real binary on NEWS.TXT in directory, started in the background as
// RunProgram starts it, with stdout and stderr a pipe the test reads or
// closes when it likes (or stdout closed, stderr still the pipe).
testing::SpawnOptions Quillpod(const std::string& directory,
                               testing::Stream out = testing::Stream::kPipe) {
  return {.program = QUILLPOD_BINARY,
          .args = {"NEWS.TXT"},
          .directory = directory,
          .out = {out},
          .err = {testing::Stream::kPipe}};
}

// Waits until BBSNEWS.BBS holds more than `bytes` bytes, or the child
// ended, or half a minute went by; returns whether it grew so far.
bool WaitForGrowth(const Board& board, testing::SpawnedProcess& child,
                   long bytes) {
  const std::string newsletter = board / "BOARD/DISPLAY/BBSNEWS.BBS";
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (FileSize(newsletter) <= bytes) {
    if (!child.Running() || std::chrono::steady_clock::now() > deadline) {
      return false;
    }
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

class BreakSignalTest : public ::testing::TestWithParam<int> {};

TEST_P(BreakSignalTest, EndsTheRunAt130KeepingWhatWasWritten) {
  Board board(LongText());
  testing::SpawnedProcess child(Quillpod(board.path()));
  ASSERT_TRUE(WaitForGrowth(board, child, 1 << 20))
      << "the run ended or did not start: " << child.Read(4096);

  const auto sent = std::chrono::steady_clock::now();
  ASSERT_EQ(::kill(child.pid(), GetParam()), 0);
  const int exit_code = child.Wait(20s);
  const auto took = std::chrono::steady_clock::now() - sent;
  EXPECT_EQ(exit_code, 130);
  EXPECT_EQ(child.KillingSignal(), 0) << "killed, not a break taken";
  EXPECT_LT(took, 2s);

  EXPECT_FALSE(Exists(board / "QUILLPOD.ERR"));
  const std::string written = board.Newsletter();
  const std::string full = FullNewsletter(kLongTextLines);
  ASSERT_LT(written.size(), full.size()) << "the run was not broken off";
  // The header's date is today's in both, as long as the test does not
  // run over midnight.
  EXPECT_TRUE(full.compare(0, written.size(), written) == 0)
      << "BBSNEWS.BBS is not a prefix of the newsletter";
  // The break is taken between lines, never within one.
  EXPECT_TRUE(written.ends_with("\r\n"));
  EXPECT_EQ(testing::ReadFile(board / "NEWS.TXT"), LongText());
}

INSTANTIATE_TEST_SUITE_P(Signals, BreakSignalTest,
                         ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto& test) {
                           switch (test.param) {
                             case SIGINT:
                               return "Sigint";
                             case SIGTERM:
                               return "Sigterm";
                             default:
                               return "Sighup";
                           }
                         });

// A file-size limit (ulimit -f) is a full disk: error 61 in the log, the
// newsletter so far kept, and the process not killed by SIGXFSZ.
TEST(FileSizeLimitTest, IsADiskFullError) {
  constexpr int kLines = 20'000;
  constexpr long kLimitBytes = 100 * 512;  // ulimit -f counts 512-byte blocks
  Board board(Text(kLines));
  const testing::ProcessResult run = testing::RunProgram(
      {board.path(),
       {"-c", "ulimit -f 100 && exec \"$0\" NEWS.TXT", QUILLPOD_BINARY},
       {},
       "/bin/sh"});
  EXPECT_EQ(run.exit_code, 1) << run.output;
  const std::string written = board.Newsletter();
  EXPECT_EQ(static_cast<long>(written.size()), kLimitBytes);
  const std::string full = FullNewsletter(kLines);
  EXPECT_TRUE(full.compare(0, written.size(), written) == 0)
      << "BBSNEWS.BBS is not a prefix of the newsletter";
  EXPECT_TRUE(board.ErrorLog().ends_with(" Error 61 at address 111 \r\n") ||
              board.ErrorLog().ends_with(" Error 61 at address 110 \r\n") ||
              board.ErrorLog().ends_with(" Error 61 at address 112 \r\n"))
      << board.ErrorLog();
}

TEST(StdoutGoneTest, TheNewsletterIsStillFinished) {
  struct Case {
    const char* name;
    testing::Stream out;
    int read_before_closing;  // bytes; -1: the read end stays open
  };
  // With stdout a pipe the screen is printed as text at the end: a reader
  // that is gone by then makes that write fail with EPIPE.
  const Case cases[] = {
      {"the reader takes 10 bytes, then goes", testing::Stream::kPipe, 10},
      {"the reader is gone before the run", testing::Stream::kPipe, 0},
      {"stdout closed", testing::Stream::kClosed, -1},
  };
  constexpr int kLines = 20'000;
  const std::string full = testing::MaskDateAndTime(FullNewsletter(kLines));
  for (const Case& c : cases) {
    Board board(Text(kLines));
    testing::SpawnedProcess child(Quillpod(board.path(), c.out));
    if (c.read_before_closing >= 0) {
      EXPECT_EQ(
          child.Read(static_cast<std::size_t>(c.read_before_closing)).size(),
          static_cast<std::size_t>(c.read_before_closing))
          << c.name;
      child.CloseReadEnd();
    }
    EXPECT_EQ(child.Wait(60s), 0) << c.name;
    EXPECT_EQ(testing::MaskDateAndTime(board.Newsletter()), full) << c.name;
    EXPECT_FALSE(Exists(board / "QUILLPOD.ERR")) << c.name;
  }
}

// --- the previewer ---------------------------------------------------------

enum class ViewMode { kTerminal, kPlainText, kHtml };

// quillpod-view started in the background on `file`, in a session of its
// own: on a fresh pseudo-terminal in terminal mode, else with its output
// thrown away.
testing::SpawnOptions View(const std::string& file, ViewMode mode) {
  testing::SpawnOptions options{.program = QUILLPOD_VIEW_BINARY,
                                .session = testing::Session::kOwn};
  if (mode == ViewMode::kHtml) options.args.push_back("--html");
  options.args.push_back(file);
  const testing::Stream stream = mode == ViewMode::kTerminal
                                     ? testing::Stream::kTerminal
                                     : testing::Stream::kNull;
  if (mode == ViewMode::kTerminal) options.env = {"TERM=xterm"};
  options.in = options.out = options.err = {stream};
  return options;
}

// Waits until the previewer waits in an open (of a FIFO without a writer),
// as its system call shows; false when it ended first.
bool WaitUntilInOpen(pid_t pid) {
  return testing::WaitUntilInSystemCall(
      pid, {testing::kOpenatCall, testing::kOpenCall});
}

struct ViewSignalCase {
  ViewMode mode;
  int signal;
};

class ViewSignalTest : public ::testing::TestWithParam<ViewSignalCase> {};

// A FIFO that nobody writes keeps the previewer waiting in its open; a
// break ends the wait, and the previewer, with 130.
TEST_P(ViewSignalTest, ABreakEndsAWaitForAFifosWriterWith130) {
  testing::TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "BBSNEWS.BBS").c_str(), 0600), 0);
  testing::SpawnedProcess view(View(dir / "BBSNEWS.BBS", GetParam().mode));
  ASSERT_TRUE(WaitUntilInOpen(view.pid()));
  ASSERT_EQ(::kill(view.pid(), GetParam().signal), 0);
  EXPECT_EQ(view.Wait(5s), 130);
  EXPECT_EQ(view.KillingSignal(), 0) << "killed, not a break taken";
}

std::vector<ViewSignalCase> ViewSignalCases() {
  std::vector<ViewSignalCase> cases;
  for (ViewMode mode :
       {ViewMode::kTerminal, ViewMode::kPlainText, ViewMode::kHtml}) {
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
      cases.push_back({mode, signal});
  }
  return cases;
}

std::string ViewSignalCaseName(
    const ::testing::TestParamInfo<ViewSignalCase>& test) {
  const char* modes[] = {"Terminal", "PlainText", "Html"};
  const char* signal = test.param.signal == SIGINT    ? "Sigint"
                       : test.param.signal == SIGTERM ? "Sigterm"
                                                      : "Sighup";
  return std::string(modes[static_cast<int>(test.param.mode)]) + signal;
}

INSTANTIATE_TEST_SUITE_P(ModesAndSignals, ViewSignalTest,
                         ::testing::ValuesIn(ViewSignalCases()),
                         ViewSignalCaseName);

// A text of many megabytes without a line end, drawn byte by byte, takes
// the previewer seconds; a break is seen within it, not only after it.
TEST(ViewSignalTest, ABreakIsSeenWithinALongRunOfText) {
  constexpr long kSize = 150'000'000;
  testing::TempDir dir;
  testing::WriteFile(dir / "LONG.BBS", std::string(kSize, 'x'));
  testing::SpawnedProcess view(View(dir / "LONG.BBS", ViewMode::kTerminal));
  // The file is drawn as it is read: the break comes once the previewer
  // reads it (not while the loader and the sanitizers start up, before the
  // handlers exist), long before the end of the line.
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (testing::BytesReadOf(view.pid(), dir / "LONG.BBS") == 0 &&
         std::chrono::steady_clock::now() < deadline && view.Wait(0ms) < 0) {
    std::this_thread::sleep_for(1ms);
  }
  ASSERT_LT(view.Wait(0ms), 0) << "the previewer ended before the break";
  const auto sent = std::chrono::steady_clock::now();
  ASSERT_EQ(::kill(view.pid(), SIGTERM), 0);
  EXPECT_EQ(view.Wait(60s), 130);
  EXPECT_EQ(view.KillingSignal(), 0) << "killed, not a break taken";
  EXPECT_LT(std::chrono::steady_clock::now() - sent, 2s);
}

// --- the terminal: tmux ------------------------------------------------------

std::string FindTmux() {
  for (const char* path :
       {"/usr/bin/tmux", "/bin/tmux", "/usr/local/bin/tmux"}) {
    if (::access(path, X_OK) == 0) return path;
  }
  return "";
}

std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  return quoted + "'";
}

// A tmux server of the test's own, on a private socket, killed at the end.
class Tmux {
 public:
  explicit Tmux(std::string binary, std::string name)
      : binary_(std::move(binary)),
        socket_("quillpod-" + name + "-" + std::to_string(::getpid())) {}
  ~Tmux() { Run({"kill-server"}); }

  testing::ProcessResult Run(std::vector<std::string> args) const {
    args.insert(args.begin(), {"-L", socket_, "-f", "/dev/null"});
    return testing::RunProgram({"", std::move(args), {}, binary_});
  }

  // Starts the program in a detached window of the given size.  After it,
  // the pane's shell writes its exit code to RC, prints "X" where it left
  // the cursor and creates DONE, then keeps the pane for the capture.
  testing::ProcessResult Start(const Board& board, int columns, int rows) {
    // The shell itself survives a Ctrl+C that reaches the whole group.
    const std::string command = "trap : INT; " + ShellQuoted(QUILLPOD_BINARY) +
                                " NEWS.TXT; echo $? >RC; printf X; touch DONE;"
                                " exec sleep 600";
    return Run({"new-session", "-d", "-x", std::to_string(columns), "-y",
                std::to_string(rows), "-s", "run", "-c", board.path(),
                command});
  }

 private:
  std::string binary_;
  std::string socket_;
};

// Waits for DONE, then until the shell's "X" has reached the pane (tmux may
// take it in after DONE exists, on a loaded machine well after) and two
// captures (with -e: colours) agree.
std::string FinalCapture(const Tmux& tmux, const Board& board) {
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (!Exists(board / "DONE") &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_TRUE(Exists(board / "DONE")) << "the run did not end";
  std::string capture;
  for (std::string previous;; previous = capture) {
    std::this_thread::sleep_for(100ms);
    capture = tmux.Run({"capture-pane", "-p", "-e", "-N", "-t", "run"}).output;
    const bool settled =
        capture == previous && capture.find('X') != std::string::npos;
    if (settled || std::chrono::steady_clock::now() > deadline) {
      return capture;
    }
  }
}

int ExitCodeFromRc(const Board& board) {
  const std::string rc = testing::ReadFile(board / "RC");
  return rc.empty() ? -1 : std::atoi(rc.c_str());
}

// Whether the first "X" of a capture-pane -e text stands in the terminal's
// own colours without any attribute, following the SGR sequences from the
// top of the pane.
bool XInDefaultRendition(std::string_view capture) {
  bool foreground = false;
  bool background = false;
  bool attributes[10] = {};  // bold, faint, italic, underline, blink, ...
  for (std::size_t i = 0; i < capture.size(); ++i) {
    if (capture[i] == 'X') {
      return !foreground && !background &&
             std::none_of(std::begin(attributes), std::end(attributes),
                          [](bool on) { return on; });
    }
    if (capture.substr(i, 2) != "\x1b[") continue;
    const std::size_t end = capture.find('m', i);
    if (end == std::string_view::npos) return false;
    std::vector<int> params{0};
    for (char c : capture.substr(i + 2, end - i - 2)) {
      if (c == ';') {
        params.push_back(0);
      } else {
        params.back() = params.back() * 10 + (c - '0');
      }
    }
    for (std::size_t k = 0; k < params.size(); ++k) {
      const int p = params[k];
      if (p == 0) {
        foreground = background = false;
        std::fill(std::begin(attributes), std::end(attributes), false);
      } else if (p >= 1 && p <= 9) {
        attributes[p] = true;
      } else if (p >= 21 && p <= 29) {
        attributes[p - 20] = false;
        if (p == 22) attributes[1] = false;
      } else if (p == 39) {
        foreground = false;
      } else if (p == 49) {
        background = false;
      } else if (p == 38 || p == 48) {
        (p == 38 ? foreground : background) = true;
        k += k + 1 < params.size() && params[k + 1] == 2 ? 4 : 2;
      } else if ((p >= 30 && p <= 37) || (p >= 90 && p <= 97)) {
        foreground = true;
      } else if ((p >= 40 && p <= 47) || (p >= 100 && p <= 107)) {
        background = true;
      }
    }
    i = end;
  }
  return false;
}

TEST(TerminalBreakTest, CtrlCLeavesAttributesResetAndTheCursorVisible) {
  const std::string tmux_binary = FindTmux();
  if (tmux_binary.empty()) GTEST_SKIP() << "tmux is not installed";
  Board board(LongText());
  Tmux tmux(tmux_binary, "break");
  const testing::ProcessResult started = tmux.Start(board, 80, 25);
  ASSERT_EQ(started.exit_code, 0) << started.output;
  const std::string newsletter = board / "BOARD/DISPLAY/BBSNEWS.BBS";
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (FileSize(newsletter) < (1 << 20) &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(5ms);
  }
  ASSERT_GE(FileSize(newsletter), 1 << 20) << "the run did not get going";
  // Keys typed during the run, and the Ctrl+C itself, are not echoed into
  // the screen (a terminal echoes Ctrl+C as "^C").
  ASSERT_EQ(tmux.Run({"send-keys", "-t", "run", "-l", "typed"}).exit_code, 0);
  ASSERT_EQ(tmux.Run({"send-keys", "-t", "run", "C-c"}).exit_code, 0);

  const std::string capture = FinalCapture(tmux, board);
  EXPECT_EQ(ExitCodeFromRc(board), 130);
  EXPECT_FALSE(Exists(board / "QUILLPOD.ERR"));
  EXPECT_TRUE(XInDefaultRendition(capture)) << capture;
  const testing::ProcessResult cursor =
      tmux.Run({"display-message", "-p", "-t", "run", "#{cursor_flag}"});
  EXPECT_EQ(cursor.output, "1\n");
  // The shell's "X" stands below the screen, on a line of its own, as
  // after a finished run, not on the line counter inside the frame.
  const std::string plain =
      tmux.Run({"capture-pane", "-p", "-t", "run"}).output;
  std::istringstream rows(plain);
  std::vector<std::string> lines;
  for (std::string row; std::getline(rows, row);) lines.push_back(row);
  while (!lines.empty() &&
         lines.back().find_first_not_of(' ') == std::string::npos) {
    lines.pop_back();
  }
  ASSERT_GE(lines.size(), 2u) << plain;
  std::string last = lines.back();
  last.erase(last.find_last_not_of(' ') + 1);
  EXPECT_EQ(last, "X") << plain;
  EXPECT_EQ(plain.find("^C"), std::string::npos) << plain;
  EXPECT_EQ(plain.find("typed"), std::string::npos) << plain;
}

// The characters of UTF-8 text, each as its bytes.
std::vector<std::string> Characters(std::string_view text) {
  std::vector<std::string> characters;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t n = 1;
    while (i + n < text.size() && (text[i + n] & 0xC0) == 0x80) ++n;
    characters.emplace_back(text.substr(i, n));
    i += n;
  }
  return characters;
}

std::string RightTrimmed(std::string text) {
  return text.erase(text.find_last_not_of(' ') + 1);
}

// What a pane of rows x columns shows once the run and its shell are done:
// as much of the finished screen (as plain text) as fits, with the "X" the
// shell prints where the run left the cursor, on row 13 or the last row.
std::vector<std::string> ExpectedPane(const std::string& plain_screen, int rows,
                                      int columns) {
  std::vector<std::string> pane;
  std::istringstream lines(plain_screen);
  std::string line;
  for (int row = 1; row <= rows; ++row) {
    if (!std::getline(lines, line)) line.clear();
    std::vector<std::string> characters = Characters(line);
    characters.resize(static_cast<std::size_t>(columns), " ");
    if (row == std::min(13, rows)) characters[0] = "X";
    std::string text;
    for (const std::string& c : characters) text += c;
    pane.push_back(RightTrimmed(text));
  }
  return pane;
}

struct TerminalSizeCase {
  const char* name;
  int lines;  // of the text
  int columns, rows;
  int resized_columns, resized_rows;  // 0: not resized

  friend void PrintTo(const TerminalSizeCase& c, std::ostream* os) {
    *os << c.name;
  }
};

class TerminalSizeTest : public ::testing::TestWithParam<TerminalSizeCase> {};

TEST_P(TerminalSizeTest, ShowsWhatFitsAndNothingElse) {
  const std::string tmux_binary = FindTmux();
  if (tmux_binary.empty()) GTEST_SKIP() << "tmux is not installed";
  const TerminalSizeCase& c = GetParam();
  const std::string text = Text(c.lines);
  Board piped(text);
  const testing::ProcessResult finished = piped.Run();
  ASSERT_EQ(finished.exit_code, 0);

  Board board(text);
  Tmux tmux(tmux_binary, std::string("size-") + c.name);
  const testing::ProcessResult started = tmux.Start(board, c.columns, c.rows);
  ASSERT_EQ(started.exit_code, 0) << started.output;
  int columns = c.columns;
  int rows = c.rows;
  if (c.resized_columns != 0) {
    const std::string newsletter = board / "BOARD/DISPLAY/BBSNEWS.BBS";
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (FileSize(newsletter) < (1 << 20) && !Exists(board / "DONE") &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(2ms);
    }
    ASSERT_FALSE(Exists(board / "DONE")) << "over before the resize";
    columns = c.resized_columns;
    rows = c.resized_rows;
    ASSERT_EQ(tmux.Run({"resize-window", "-t", "run", "-x",
                        std::to_string(columns), "-y", std::to_string(rows)})
                  .exit_code,
              0);
  }
  FinalCapture(tmux, board);
  EXPECT_EQ(ExitCodeFromRc(board), 0);
  EXPECT_EQ(testing::MaskDateAndTime(board.Newsletter()),
            testing::MaskDateAndTime(piped.Newsletter()));

  std::istringstream capture(
      tmux.Run({"capture-pane", "-p", "-t", "run"}).output);
  const std::vector<std::string> expected =
      ExpectedPane(finished.output, rows, columns);
  std::string line;
  for (int row = 1; row <= rows; ++row) {
    if (!std::getline(capture, line)) line.clear();
    EXPECT_EQ(RightTrimmed(line), expected[row - 1]) << "row " << row;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, TerminalSizeTest,
    ::testing::Values(
        TerminalSizeCase{"Small", 3, 40, 10, 0, 0},
        TerminalSizeCase{"ShrunkDuringTheRun", 300'000, 80, 25, 40, 10},
        TerminalSizeCase{"GrownDuringTheRun", 300'000, 40, 10, 100, 30}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace quillpod
