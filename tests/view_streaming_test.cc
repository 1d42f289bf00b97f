// quillpod-view on files as they come: standard input, a FIFO whose writer
// is still writing, a file far larger than memory should ever hold; and
// the checker, with its findings and exit codes.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "support/process.h"
#include "support/sauce_record.h"
#include "support/temp_dir.h"

namespace quillpod {
namespace {

using namespace std::chrono_literals;
using testing::ProcessResult;
using testing::SauceRecord;
using testing::TempDir;

// Runs the viewer inside the test's own directory, so the tests can pass bare file names and
// expect those same names back in messages. Error messages land in the same output field as the
// text, so the exact comparisons below also fail on an unexpected message.
ProcessResult View(const std::string& directory,
                   std::vector<std::string> args) {
  return testing::RunProgram(
      {directory, std::move(args), {}, QUILLPOD_VIEW_BINARY});
}

// Through a shell, for a redirected standard input.
ProcessResult ViewThroughShell(const std::string& directory,
                               const std::string& command) {
  // With "sh -c", the argument after the command string becomes $0. Commands therefore call the
  // viewer as "$0", and its path never has to be quoted into the shell text.
  return testing::RunProgram(
      {directory, {"-c", command, QUILLPOD_VIEW_BINARY}, {}, "/bin/sh"});
}

TEST(ViewInput, StandardInputIsDash) {
  TempDir dir;
  // The ^Z byte (0x1A) ends the text, so "never" must not show up. The expected output also shows
  // the colour code gone, CR LF turned into LF, and a line end added after "World", which has none
  // in the file.
  testing::WriteFile(dir / "IN.BBS",
                     "@X0EHello\r\nWorld\x1a"
                     "never");
  const ProcessResult view = ViewThroughShell(dir.path(), "\"$0\" - <IN.BBS");
  EXPECT_EQ(view.exit_code, 0) << view.output;
  EXPECT_EQ(view.output, "Hello\nWorld\n");
}

TEST(ViewSauce, TitleAndHeadOfThePageAndThePlainHeader) {
  TempDir dir;
  // The record's arguments are title, author, group and date, as the --sauce output further down
  // shows. The values hold "<", ">" and "&" so that a missing HTML escape would show.
  testing::WriteFile(dir / "ART.BBS",
                     "Art<\r\n\x1a" + SauceRecord("Winter <News>", "Jane & Co",
                                                  "Night Owl", "20261222"));
  const ProcessResult html = View(dir.path(), {"--html", "ART.BBS"});
  ASSERT_EQ(html.exit_code, 0) << html.output;
  // The title gets the date with dashes, while the meta element keeps the eight digits as stored.
  // Both forms come from the one field "20261222".
  for (const std::string fragment :
       {"<title>Winter &lt;News&gt; by Jane &amp; Co of Night Owl, "
        "2026-12-22</title>",
        "<meta name=\"author\" content=\"Jane &amp; Co\">",
        "<meta name=\"group\" content=\"Night Owl\">",
        "<meta name=\"date\" content=\"20261222\">", "Art&lt;"}) {
    EXPECT_NE(html.output.find(fragment), std::string::npos) << fragment;
  }
  // The record's own bytes, which follow the ^Z, must not leak into the page as text.
  EXPECT_EQ(html.output.find("SAUCE"), std::string::npos);

  // Without --sauce the plain output has no header, and "<" stays as it is, since escaping belongs
  // to HTML alone.
  const ProcessResult plain = View(dir.path(), {"ART.BBS"});
  EXPECT_EQ(plain.output, "Art<\n");
  const ProcessResult header = View(dir.path(), {"--sauce", "ART.BBS"});
  EXPECT_EQ(header.output,
            "title: Winter <News>\nauthor: Jane & Co\ngroup: Night Owl\n"
            "date: 20261222\nArt<\n");
}

TEST(ViewIce, BlinkingBackgroundsAsBrightOnes) {
  TempDir dir;
  // Both ways of asking for blink, each with foreground 1. "@XC1" has background digit C, which is
  // 8 + 4: blink over background 4; the "A" after it is already text. In the escape sequence, 5 is
  // blink and 44 is ANSI blue, which is number 1 in the DOS order, hence b1.
  testing::WriteFile(dir / "ICE.BBS", "@XC1A\x1b[5;44mB");
  const ProcessResult blinking = View(dir.path(), {"--html", "ICE.BBS"});
  EXPECT_NE(blinking.output.find("<span class=\"f1 b4 k\">A</span>"
                                 "<span class=\"f1 b1 k\">B</span>"),
            std::string::npos)
      << blinking.output;
  // With --ice the blink bit becomes brightness: 4 + 8 gives b12 and 1 + 8 gives b9, and the blink
  // class "k" disappears.
  const ProcessResult ice = View(dir.path(), {"--html", "--ice", "ICE.BBS"});
  EXPECT_NE(ice.output.find("<span class=\"f1 b12\">A</span>"
                            "<span class=\"f1 b9\">B</span>"),
            std::string::npos)
      << ice.output;
  EXPECT_NE(ice.output.find(".b12{background:#FF5555}"), std::string::npos);
}

// The first rows arrive while the writer still holds the FIFO open.
TEST(ViewStreaming, OutputBeforeTheWriterCloses) {
  TempDir dir;
  const std::string fifo = dir / "NEWS.FIFO";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Read-write: the test is the writer, and the viewer's open never waits.
  const int writer = ::open(fifo.c_str(), O_RDWR);
  ASSERT_GE(writer, 0);
  testing::SpawnedProcess view({.program = QUILLPOD_VIEW_BINARY,
                                .args = {fifo},
                                .out = {testing::Stream::kPipe}});
  // The 40 lines come to 351 bytes, which fit in the FIFO's buffer, so the write below finishes
  // even if the viewer has not opened the FIFO yet.
  std::string lines;
  for (int n = 1; n <= 40; ++n) lines += "Line " + std::to_string(n) + "\r\n";
  ASSERT_EQ(::write(writer, lines.data(), lines.size()),
            static_cast<ssize_t>(lines.size()));
  // The writer is still open here, so the viewer has seen no end of file. Output within this time
  // proves that it passes rows on without waiting for the end.
  ASSERT_TRUE(view.OutputWithin(20s)) << "no output within 20 s";
  const std::string first = view.ReadSome(63);
  ASSERT_GT(first.size(), 0u);
  EXPECT_TRUE(first.starts_with("Line 1\nLine 2\n")) << first;
  ::close(writer);
  // Closing the only writing descriptor gives the viewer its end of file, so this read to the end
  // of the output can finish. The last line is checked on both parts joined, because the first
  // read may stop anywhere.
  const std::string rest = view.Read(std::string::npos);
  view.CloseReadEnd();
  EXPECT_EQ(view.Wait(60s), 0);
  EXPECT_TRUE((first + rest).ends_with("Line 40\n"));
}

// A break ends the reading at once, in a long line without line ends
// and while the writer sends nothing more: 130, as for every break.
TEST(ViewStreaming, BreakWhileTheWriterIsSilent) {
  for (const int signal : {SIGINT, SIGTERM}) {
    TempDir dir;
    const std::string fifo = dir / "NEWS.FIFO";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int writer = ::open(fifo.c_str(), O_RDWR);
    ASSERT_GE(writer, 0);
    // Output goes to the null device, so the viewer cannot get stuck on a full pipe that nobody
    // reads; it can only wait for input.
    testing::SpawnedProcess view({.program = QUILLPOD_VIEW_BINARY,
                                  .args = {"--html", fifo},
                                  .out = {testing::Stream::kNull}});
    // 60,000 bytes stay below the 65,536 that a Linux pipe holds by default, so this write does
    // not block even before the viewer starts reading.
    const std::string line(60'000, 'x');
    ASSERT_EQ(::write(writer, line.data(), line.size()),
              static_cast<ssize_t>(line.size()));
    // The signal must find the viewer waiting in its read of the silent
    // FIFO, all that was written taken.  (A viewer that never gets there
    // is killed and reaped as the test fails.)
    ASSERT_TRUE(testing::WaitUntilInSystemCall(
        view.pid(), {testing::kReadCall},
        [&] {
          // FIONREAD on the test's own descriptor counts the bytes still in the FIFO. Being in a
          // read call is not enough, as that read could still be taking data; with zero bytes left
          // as well, the viewer is waiting.
          int unread = -1;
          return ::ioctl(writer, FIONREAD, &unread) == 0 && unread == 0;
        }))
        << "signal " << signal;
    ::kill(view.pid(), signal);
    // The wait comes before the writer is closed, so an end of file cannot be what stops the
    // viewer.
    const int exit_code = view.Wait(10s);
    ::close(writer);
    EXPECT_NE(exit_code, -1) << "still running 10 s after signal " << signal;
    // The viewer has to catch the signal and exit by itself: KillingSignal() is 0 when no signal
    // killed it. The code is 130 for SIGTERM too, not the 143 (128 + 15) a shell would report for
    // a process killed by it.
    EXPECT_TRUE(view.KillingSignal() == 0 && exit_code == 130)
        << "signal " << signal;
  }
}

// Memory stays flat however long the file, in every mode that reads it
// through.  The sanitizers' slower run gets a smaller file: the growth
// check is the same.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kBigMegabytes = 30;
#else
constexpr int kBigMegabytes = 200;
#endif

TEST(ViewStreaming, TwoHundredMegabytesInFlatMemory) {
  TempDir dir;
  // One line gives the baseline: what the viewer needs in each mode before file size matters.
  testing::WriteFile(dir / "SMALL.BBS",
                     "@X0EA line in yellow @X1F and white on blue\r\n");
  {
    std::string block;
    // The line is 56 bytes long, so the loop stops after 18,725 of them, at 1,048,600 bytes. Whole
    // lines are appended, so no code is cut where two blocks meet.
    while (block.size() < 1024 * 1024) {
      block += "@X0EA line in yellow @X1F and white on blue\x1b[1;31m red\r\n";
    }
    // The stream is local to this scope, so it is flushed and closed before any viewer opens the
    // file.
    std::ofstream out(dir / "BIG.BBS", std::ios::binary | std::ios::trunc);
    for (int i = 0; i < kBigMegabytes; ++i) out << block;
    ASSERT_TRUE(out.good());
  }
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{}, std::vector<std::string>{"--html"},
        std::vector<std::string>{"--check"}, std::vector<std::string>{"--ansi"},
        std::vector<std::string>{"--utf8"},
        std::vector<std::string>{"--to", "pipe"}}) {
    // Options go before the file name, and "--to" brings its value along as a second argument.
    std::vector<std::string> small_args = options;
    small_args.push_back("SMALL.BBS");
    std::vector<std::string> big_args = options;
    big_args.push_back("BIG.BBS");
    const testing::MeasuredRun small =
        testing::RunMeasured(dir.path(), QUILLPOD_VIEW_BINARY, small_args);
    const testing::MeasuredRun big =
        testing::RunMeasured(dir.path(), QUILLPOD_VIEW_BINARY, big_args);
    const std::string mode = options.empty() ? "plain" : options.front();
    // Under --check, 0 also means no findings, so the lines in both files have to stay free of
    // anything the checker reports.
    EXPECT_EQ(small.exit_code, 0) << mode;
    EXPECT_EQ(big.exit_code, 0) << mode;
    // Taking the difference cancels the fixed cost of the process and its libraries. A viewer that
    // kept the text would exceed these 2 MB many times over with either file size.
    EXPECT_LT(big.peak_rss_kb - small.peak_rss_kb, 2 * 1024)
        << mode << ": " << small.peak_rss_kb << " KB for one line, "
        << big.peak_rss_kb << " KB for " << kBigMegabytes << " MB";
#if !defined(__SANITIZE_ADDRESS__)
    // The sanitizer's runtime alone takes more.
    EXPECT_LT(big.peak_rss_kb, 8 * 1024) << mode;
#endif
  }
}

struct CheckCase {
  const char* name;
  std::string file;
  std::string output;  // "F" stands for the file's name
  int exit_code;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// CheckCase. Failures then show the case's name.
void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

class ViewCheckTest : public ::testing::TestWithParam<CheckCase> {};

TEST_P(ViewCheckTest, FindingsAndExitCode) {
  TempDir dir;
  // The file is named "F" because the expected findings spell that name out at the start of each
  // line.
  testing::WriteFile(dir / "F", GetParam().file);
  const ProcessResult check = View(dir.path(), {"--check", "F"});
  // Every case is in the newsletter's own codes; the findings follow the
  // line that says so.
  EXPECT_EQ(check.output,
            "F: read as pelgar (from its content)\n" + GetParam().output);
  // The "read as" line is no finding: the clean case prints it and still expects 0, while cases
  // with findings expect 1.
  EXPECT_EQ(check.exit_code, GetParam().exit_code);
}

// Positions are line and column counted from 1, and code bytes count too: in "@XZ1 @FOO@" the
// second code starts at column 6. In "ab", ^Z, "junk", the ^Z is column 3 and the junk begins at
// 4; the count of 4 bytes leaves the record out. A date of "2026" is reported, an empty one is
// not. The lambda turns each name into part of the test's name, so names must be unique and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Files, ViewCheckTest,
    ::testing::Values(
        CheckCase{"Clean",
                  "@X0EHello\r\n\x1b[1;33mWorld\r\n\x1a" +
                      SauceRecord("T", "A", "G", "20261222"),
                  "", 0},
        CheckCase{"Codes", "@X1f ok\r\n@XZ1 @FOO@\r\n",
                  "F:1:1: \"@X1f\" has lower-case hexadecimal digits: the "
                  "board expects \"@X1F\"\n"
                  "F:2:1: \"@X\" is not followed by two hexadecimal digits\n"
                  "F:2:6: unknown display code \"@FOO@\"\n",
                  1},
        CheckCase{"TerminalBytes",
                  "a\x07\r\n" + std::string(81, '-') + "\nb\x1b\x08",
                  "F:1:2: BEL (^G) rings the caller's bell\n"
                  "F:2:81: line is wider than 80 columns: it wraps on the "
                  "caller's screen\n"
                  "F:2:82: lone LF line end: the viewer starts a new line, "
                  "as most art readers do, but a strict terminal moves the "
                  "cursor down without going back to the start of the line "
                  "(CR LF expected)\n"
                  "F:3:2: ESC (^[) that starts no recognised sequence\n"
                  "F:3:3: BS (^H) moves the caller's cursor back\n",
                  1},
        CheckCase{"AfterTheEnd",
                  "ab\x1a"
                  "junk" +
                      SauceRecord("T", "", "", "2026"),
                  "F:1:4: 4 bytes after ^Z that are no SAUCE record: callers "
                  "never see them\n"
                  "F:1:4: SAUCE date is not a date as CCYYMMDD\n",
                  1},
        CheckCase{"SauceWithoutEndOfFileByte",
                  "ab" + SauceRecord("T", "", "", ""),
                  "F:1:3: no ^Z before the SAUCE record\n", 1}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(ViewCheck, UsageErrorsAndUnreadableFilesAre2) {
  TempDir dir;
  const ProcessResult none = View(dir.path(), {"--check"});
  EXPECT_EQ(none.exit_code, 2) << none.output;
  const ProcessResult mixed = View(dir.path(), {"--check", "--html", "F"});
  EXPECT_EQ(mixed.exit_code, 2) << mixed.output;
  // A file that cannot be read gives 2, which keeps it apart from the 1 of a file with findings.
  const ProcessResult missing = View(dir.path(), {"--check", "MISSING"});
  EXPECT_EQ(missing.exit_code, 2);
  EXPECT_EQ(missing.output,
            "quillpod-view: cannot read MISSING: No such file or directory\n");
}

TEST(ViewCheck, StandardInputAndItsSauce) {
  TempDir dir;
  testing::WriteFile(dir / "IN",
                     "ok\x1a"
                     "x" +
                         SauceRecord("T", "", "", "2026"));
  // Standard input has no name, so the findings carry "-" in its place. Column 4 is the "x" after
  // "ok" and ^Z, and the junk and the bad date are both reported there.
  const ProcessResult check =
      ViewThroughShell(dir.path(), "\"$0\" --check - <IN");
  EXPECT_EQ(check.output,
            "-: read as pelgar (from its content)\n"
            "-:1:4: 1 bytes after ^Z that are no SAUCE record: callers never "
            "see them\n"
            "-:1:4: SAUCE date is not a date as CCYYMMDD\n");
  EXPECT_EQ(check.exit_code, 1);
}

}  // namespace
}  // namespace quillpod
