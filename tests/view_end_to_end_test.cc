// quillpod-view run as a sysop runs it, with stdout a pipe: on the
// newsletter of a real quillpod run, on bad command lines and unreadable
// files, and on hostile files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/board.h"
#include "support/html_check.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace quillpod {
namespace {

using testing::Board;
using testing::ProcessResult;
using testing::TempDir;

// Runs the viewer's binary as a separate process and holds what it prints and its exit status
// against exact texts. The newsletter tests first let quillpod build a board, then view the file
// it wrote, as plain text and as an HTML page. Failures and hostile files are tables: one test
// body runs for each entry in a fresh TempDir. The hostile cases ask for no particular rendering,
// only that no control byte gets through, that the page's markup is sound and that page and plain
// text agree. Dates change from run to run, so the newsletter's are masked before comparing.
ProcessResult View(const std::string& directory, std::vector<std::string> args,
                   std::vector<std::string> env = {}) {
  return testing::RunProgram(
      {directory, std::move(args), std::move(env), QUILLPOD_VIEW_BINARY});
}

bool HasControlBytes(const std::string& text) {
  for (char c : text) {
    // Where char is signed, bytes from 0x80 up are negative and would pass for controls below
    // 0x20; the cast keeps the UTF-8 bytes of box characters from being reported.
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && byte != '\n') || byte == 0x7F) return true;
  }
  return false;
}

// n blank cells in light grey on black, a row ended after them.
std::string Blanks(int n) {
  return "<span class=\"f7 b0\">" + std::string(n, ' ') + "</span>\n";
}

std::string Rule() {
  std::string rule;
  // The character takes three bytes in UTF-8, so it is appended as a string: 79 columns, 237
  // bytes.
  for (int i = 0; i < 79; ++i) rule += "═";
  return rule;
}

// --- The newsletter of a real run ----------------------------------------

class ViewNewsletterTest : public ::testing::Test {
 protected:
  // Runs before each test, on that test's own board. A failed ASSERT here makes gtest skip the
  // test body, so no test reads a newsletter that was not made.
  void SetUp() override {
    const ProcessResult run = board_.Run();
    ASSERT_EQ(run.exit_code, 0) << run.output;
  }

  static constexpr const char* kNewsletter = "BOARD/DISPLAY/BBSNEWS.BBS";
  // The text holds an empty line and the characters <, > and &, which the plain output must leave
  // as they are and the page must escape.
  Board board_{"First line of the news.\r\n\r\nLast <line> & more.\r\n",
               "The Night Owl", "Jane Doe"};
};

TEST_F(ViewNewsletterTest, PlainTextIsTheWholeRenderedNewsletter) {
  // Stdout is no terminal here, so naming a capable one in TERM must change nothing: both rounds
  // expect the same text, with no colour sequences.
  for (const char* term : {"", "TERM=xterm-256color"}) {
    std::vector<std::string> env;
    if (*term != '\0') env.push_back(term);
    const ProcessResult view = View(board_.path(), {kNewsletter}, env);
    ASSERT_EQ(view.exit_code, 0) << view.output;
    const std::string expected =
        "\n" + Rule() +
        "\n The Night Owl Newsletter         <date>                          "
        "Jane Doe\n" +
        Rule() +
        "\n"
        "First line of the news.\n"
        "\n"
        "Last <line> & more.\n" +
        Rule() +
        "\n"
        "               Quillpod - The Pelgar Newsletter Generator v1.00\n"
        "          Copyright (C) 2026 The Quillpod Authors. Freely "
        "shareable.\n" +
        Rule() + "\n\n";
    EXPECT_EQ(testing::MaskDateAndTime(view.output), expected) << term;
  }
}

TEST_F(ViewNewsletterTest, HtmlPageInTheBoardsColours) {
  const ProcessResult view = View(board_.path(), {"--html", kNewsletter});
  ASSERT_EQ(view.exit_code, 0) << view.output;
  EXPECT_EQ(testing::HtmlPageFaults(view.output), "");
  // The markup was checked first because masking puts a literal "<date>" into the page, which is
  // not markup the viewer wrote.
  const std::string page = testing::MaskDateAndTime(view.output);
  // The board line: its first blank still white from the rule above, then
  // " @X0E": the name, date and sysop in yellow on black.
  for (const std::string& fragment : std::vector<std::string>{
           "<title>BBSNEWS.BBS</title>",
           // Every row all 80 cells: the rule's 79, then the blank after it.
           "<pre>\n" + Blanks(80) + "<span class=\"f15 b0\">" + Rule() +
               "</span>" + Blanks(1),
           "\n<span class=\"f15 b0\"> </span><span class=\"f14 b0\">The "
           "Night Owl Newsletter         <date>                          Jane "
           "Doe</span>" +
               Blanks(2),
           "\n<span class=\"f11 b0\">First line of the news.</span>" +
               Blanks(57) + Blanks(80) +
               "<span class=\"f11 b0\">Last &lt;line&gt; &amp; more.</span>",
           "<span class=\"f10 b0\">Quillpod - The Pelgar Newsletter "
           "Generator v1.00</span>",
           "\n<span class=\"f15 b0\">" + Rule() + "</span>" + Blanks(1) +
               Blanks(80) + "</pre>\n",
       }) {
    // The fragments fix the row width too: "First line of the news." has 23 characters, so 57
    // blanks fill it to 80, and the empty line after it is a row of 80 blanks.
    EXPECT_NE(page.find(fragment), std::string::npos) << fragment;
  }
}

TEST(ViewExample, TheShippedNewsletterRenders) {
  // The example board as shipped, in a copy: its newsletter is made here,
  // never left in the source tree.
  TempDir dir;
  std::filesystem::copy(std::string(QUILLPOD_SOURCE_DIR) + "/example",
                        dir.path(), std::filesystem::copy_options::recursive);
  const ProcessResult made =
      testing::RunProgram({dir.path(), {"NEWS.TXT"}, {}, ""});
  ASSERT_EQ(made.exit_code, 0) << made.output;
  const std::string example = dir / "BOARD/DISPLAY/BBSNEWS.BBS";
  const ProcessResult plain = View("", {example});
  ASSERT_EQ(plain.exit_code, 0) << plain.output;
  EXPECT_NE(plain.output.find(" The Night Owl Newsletter"), std::string::npos);
  const ProcessResult html = View("", {"--html", example});
  ASSERT_EQ(html.exit_code, 0) << html.output;
  EXPECT_EQ(testing::HtmlPageFaults(html.output), "");
  // Yellow is colour 14, and the blank before the name is outside this span, as it still has the
  // colour of the rule above.
  EXPECT_NE(html.output.find("<span class=\"f14 b0\">The Night Owl Newsletter"),
            std::string::npos);
}

// --- Command line and unreadable files -----------------------------------

struct FailureCase {
  // Becomes part of the gtest name, so it must be unique within the table and hold only letters,
  // digits and underscores.
  const char* name;
  std::vector<std::string> args;
  std::string output;  // stdout and stderr
  int exit_code = 1;   // 2 for a wrong command line
};

// Found by gtest through argument-dependent lookup, so it has to stay in the namespace of the
// type. Without it a failure would show the bytes of the object instead of the case's name.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class ViewFailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(ViewFailureTest, MessageAndExitStatus) {
  TempDir dir;
  // Every case gets this directory and a plain file, whether it uses them or not: DISPLAY is
  // opened as if it were a file, and FILE is used as if it were a directory in "FILE/X".
  testing::MakeDirectory(dir / "DISPLAY");
  testing::WriteFile(dir / "FILE", "x");
  const ProcessResult view = View(dir.path(), GetParam().args);
  EXPECT_EQ(view.exit_code, GetParam().exit_code);
  // Compared whole, so a stray line, or any output before the message, fails as well.
  EXPECT_EQ(view.output, GetParam().output);
}

// A file that cannot be read exits with 1 and gives the system's reason; a wrong command line
// exits with 2 and points to --help. Names are quoted with their control bytes made visible: ESC
// becomes "←" and BEL "•", so "\x1b[2J.BBS" is printed as "←[2J.BBS" and cannot clear the screen
// it is shown on.
INSTANTIATE_TEST_SUITE_P(
    Cases, ViewFailureTest,
    ::testing::Values(
        FailureCase{"Missing",
                    {"BBSNEWS.BBS"},
                    "quillpod-view: cannot read BBSNEWS.BBS: No such file or "
                    "directory\n"},
        FailureCase{"MissingForHtml",
                    {"--html", "NONE.BBS"},
                    "quillpod-view: cannot read NONE.BBS: No such file or "
                    "directory\n"},
        FailureCase{"Directory",
                    {"DISPLAY"},
                    "quillpod-view: cannot read DISPLAY: Is a directory\n"},
        FailureCase{"BelowAFile",
                    {"FILE/X"},
                    "quillpod-view: cannot read FILE/X: Not a directory\n"},
        FailureCase{"NameWithControls",
                    {"\x1b]0;owned\a\x1b[2J.BBS"},
                    "quillpod-view: cannot read ←]0;owned•←[2J.BBS: No such "
                    "file or directory\n"},
        FailureCase{"NoFile",
                    {},
                    "quillpod-view: no FILE given\n"
                    "Try 'quillpod-view --help'.\n",
                    2},
        FailureCase{"TwoFiles",
                    {"FILE", "FILE"},
                    "quillpod-view: one FILE only, not 2\n"
                    "Try 'quillpod-view --help'.\n",
                    2},
        FailureCase{"UnknownOption",
                    {"--\x1b[31m", "FILE"},
                    "quillpod-view: unknown option --←[31m\n"
                    "Try 'quillpod-view --help'.\n",
                    2}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(ViewFailure, UnreadableFile) {
  // Permission bits do not stop root, so the file would be read and the test would fail for no
  // fault of the viewer.
  if (::geteuid() == 0) GTEST_SKIP() << "root reads any file";
  TempDir dir;
  testing::WriteFile(dir / "BBSNEWS.BBS", "x");
  // Mode 0 shuts out the owner too. The file can still be deleted afterwards, as that depends on
  // the directory's permissions.
  ASSERT_EQ(::chmod((dir / "BBSNEWS.BBS").c_str(), 0), 0);
  const ProcessResult view = View(dir.path(), {"BBSNEWS.BBS"});
  EXPECT_EQ(view.exit_code, 1);
  EXPECT_EQ(view.output,
            "quillpod-view: cannot read BBSNEWS.BBS: Permission denied\n");
}

TEST(ViewFailure, OutputThatCannotBeWritten) {
  TempDir dir;
  testing::WriteFile(dir / "BBSNEWS.BBS", "@X0EHello\r\n");
  // Each option brings its own trailing space, so the empty one leaves a well-formed command.
  for (const char* option : {"", "--html ", "--ansi ", "--utf8 "}) {
    // The argument after the -c script becomes $0, which passes the binary's path without quoting
    // it into the script. Every write to /dev/full fails with "No space left on device". Only
    // stdout is sent there, so the message on stderr is still captured, and exec makes the exit
    // status the viewer's own.
    const ProcessResult view = testing::RunProgram(
        {dir.path(),
         {"-c", std::string("exec \"$0\" ") + option + "BBSNEWS.BBS >/dev/full",
          QUILLPOD_VIEW_BINARY},
         {},
         "/bin/sh"});
    EXPECT_EQ(view.exit_code, 1) << option;
    EXPECT_EQ(view.output,
              "quillpod-view: cannot write standard output: No space left on "
              "device\n")
        << option;
  }
}

TEST(ViewOptions, HelpAndVersion) {
  // The short forms as quillpod takes them, each answering alone.
  for (const char* option : {"--help", "-h"}) {
    // NONE.BBS does not exist: exit status 0 shows that help is answered before any file is
    // opened.
    const ProcessResult help = View("", {option, "NONE.BBS"});
    EXPECT_EQ(help.exit_code, 0) << option;
    EXPECT_TRUE(help.output.starts_with(
        "Usage: quillpod-view [--html] [--ice] [--sauce] FILE\n"))
        << help.output;
  }
  for (const char* option : {"--version", "-V"}) {
    const ProcessResult version = View("", {option});
    EXPECT_EQ(version.exit_code, 0) << option;
    EXPECT_EQ(version.output, "quillpod-view 1.00\n") << option;
  }
  // Not -v: an unknown option, a wrong command line as in quillpod.
  const ProcessResult lower = View("", {"-v"});
  EXPECT_EQ(lower.exit_code, 2);
  EXPECT_EQ(lower.output,
            "quillpod-view: unknown option -v\nTry 'quillpod-view --help'.\n");
}

TEST(ViewCheck, TheNewsletterWideLineNamesWrapAndLowerCaseCodesAreFound) {
  TempDir dir;
  testing::MakeDirectory(dir / "DISPLAY");
  const std::string file = std::string(81, '-') + "\r\n@cls@\r\n";
  // The same bytes under two names, so any difference between the two reports comes from the
  // file's name. The newsletter is named in lower case to show that its case does not matter.
  testing::WriteFile(dir / "DISPLAY/bbsnews.bbs", file);
  testing::WriteFile(dir / "WELCOME.BBS", file);
  const std::string cls =
      ":2:1: \"@cls@\" is shown as text: the board's code is \"@CLS@\"\n";
  // Ends without a newline because the newsletter's message goes on with the WRAP hint, while the
  // other file's stops here.
  const std::string wide =
      ":1:81: line is wider than 80 columns: it wraps on the caller's screen";
  const ProcessResult news =
      View(dir.path(), {"--check", "DISPLAY/bbsnews.bbs"});
  // Findings alone make --check exit with 1, though the file was read without trouble.
  EXPECT_EQ(news.exit_code, 1);
  const std::string read_as = ": read as pelgar (from its content)\n";
  EXPECT_EQ(news.output,
            "DISPLAY/bbsnews.bbs" + read_as + "DISPLAY/bbsnews.bbs" + wide +
                " (WRAP=79 in QUILLPOD.CFG wraps the text's long lines)\n" +
                "DISPLAY/bbsnews.bbs" + cls);
  const ProcessResult other = View(dir.path(), {"--check", "WELCOME.BBS"});
  EXPECT_EQ(other.exit_code, 1);
  // The wide line is reported without the hint, since WRAP is a setting for the newsletter and not
  // for other display files.
  EXPECT_EQ(other.output, "WELCOME.BBS" + read_as + "WELCOME.BBS" + wide +
                              "\nWELCOME.BBS" + cls);
}

TEST(ViewOptions, OptionsEndBeforeAFileNamedLikeOne) {
  TempDir dir;
  testing::WriteFile(dir / "--html", "@X0EHello\r\n");
  // After "--" the second argument is a file name. Were it still taken as the option, no FILE
  // would be left and the exit status would be 2.
  const ProcessResult view = View(dir.path(), {"--", "--html"});
  EXPECT_EQ(view.exit_code, 0) << view.output;
  EXPECT_EQ(view.output, "Hello\n");
}

TEST(ViewManual, RendersWithoutWarningsAndTellsTheCodes) {
  const std::string page =
      std::string(QUILLPOD_SOURCE_DIR) + "/doc/quillpod-view.1";
  const std::string groff = "/usr/bin/groff";
  if (::access(groff.c_str(), X_OK) != 0)
    GTEST_SKIP() << "groff is not installed";
  for (const char* device : {"-Tps", "-Tutf8"}) {
    // -ww turns on all of groff's warnings and -z drops the formatted page, so whatever is printed
    // is a complaint. Two devices are tried because line widths and fonts differ between them.
    const ProcessResult run = testing::RunProgram(
        {"", {"-man", "-ww", "-z", device, page}, {}, groff});
    EXPECT_EQ(run.exit_code, 0) << device;
    EXPECT_EQ(run.output, "") << device;
  }
  // The words are sought in the page's source, not in its rendering, which is why option dashes
  // appear as the roff escape "\-".
  const std::string text = testing::ReadFile(page);
  for (const char* word : {".TH QUILLPOD-VIEW 1",
                           "@X",
                           "@CLS@",
                           "@PAUSE@",
                           "@MOREON@",
                           "\\-\\-html",
                           "\\-\\-help",
                           "\\-\\-version",
                           "NO_COLOR",
                           "TERM",
                           "reduced motion",
                           "130",
                           "#FFFF55",
                           "\\-\\-columns",
                           "TInfo1",
                           "\\-\\-final",
                           "\\-\\-baud",
                           "\\-\\-from",
                           "CIE76",
                           "a CR alone returns the cursor"}) {
    EXPECT_NE(text.find(word), std::string::npos) << word;
  }
}

// --- Hostile files -------------------------------------------------------

std::string Noise(std::size_t size, std::uint32_t seed) {
  std::string bytes(size, '\0');
  for (char& byte : bytes) {
    // Unsigned arithmetic wraps at 32 bits by definition, so a seed gives the same bytes on every
    // machine and a failure can be repeated. The top byte is used because the low bits of such a
    // generator repeat after short cycles; the lowest byte has a period of 256 at most.
    seed = seed * 1664525u + 1013904223u;
    byte = static_cast<char>(seed >> 24);
  }
  return bytes;
}

struct HostileCase {
  const char* name;
  std::string file;
};

// Keeps the file's contents out of the test log: failures show only the name.
void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

class ViewHostileFileTest : public ::testing::TestWithParam<HostileCase> {};

// Neither output lets a byte of the file act: the plain text holds no
// control byte but its line ends, the page nothing but its own markup.
TEST_P(ViewHostileFileTest, RenderedInertly) {
  TempDir dir;
  testing::WriteFile(dir / "HOSTILE.BBS", GetParam().file);
  const ProcessResult plain = View(dir.path(), {"HOSTILE.BBS"});
  // No content is an error: whatever the bytes, the file is rendered and the viewer exits with 0.
  ASSERT_EQ(plain.exit_code, 0);
  EXPECT_FALSE(HasControlBytes(plain.output));
  const ProcessResult html = View(dir.path(), {"--html", "HOSTILE.BBS"});
  ASSERT_EQ(html.exit_code, 0);
  EXPECT_EQ(testing::HtmlPageFaults(html.output), "");
  // EXPECT_TRUE on a comparison, not EXPECT_EQ, which would print both texts, millions of
  // characters in some cases. The plain lines are trimmed because the page fills its rows with
  // blanks.
  EXPECT_TRUE(testing::HtmlPageText(html.output) ==
              testing::TrimLines(plain.output))
      << "the page shows other text than the plain rendering";
  // Nor do the checker's messages, which quote the file.
  const ProcessResult check = View(dir.path(), {"--check", "HOSTILE.BBS"});
  // Either status is right, as some files give findings and others may not; a crash or a status of
  // 2 is not.
  EXPECT_TRUE(check.exit_code == 0 || check.exit_code == 1) << check.exit_code;
  EXPECT_FALSE(HasControlBytes(check.output));
}

std::string Repeated(const std::string& unit, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += unit;
  return text;
}

// The sizes matter as much as the bytes. A parameter of a million digits fits no integer type,
// 500,000 repeats of "1;" test a parameter list without limit, and a title string of two million
// bytes never ends. Cursor moves of 99999 must neither leave the screen's bounds nor make the
// document grow to match. Three million "<" form one line whose every character has to be escaped.
// The last case puts byte 0x1A inside an unfinished sequence. Literals are split after escapes
// such as \x9b where a hex digit follows.
INSTANTIATE_TEST_SUITE_P(
    Files, ViewHostileFileTest,
    ::testing::Values(
        HostileCase{"Noise", Noise(2'000'000, 7)},
        HostileCase{
            "TerminalSequences",
            Repeated("\x1b[2J\x1b]0;title\a\x1b[6n\x9b\x31m\x1bP+q\x1b\\"
                     "\r\n",
                     100)},
        HostileCase{"Markup",
                    Repeated("<script>alert(1)</script>\"'&amp;<!--", 100)},
        HostileCase{"HugeLine", std::string(3'000'000, '<')},
        HostileCase{"BrokenCodes", Repeated("@X@X1@XZ9@CLS@PAUSE@X0", 1000)},
        HostileCase{"UnterminatedOsc",
                    "a\x1b]0;" + std::string(2'000'000, 'x')},
        HostileCase{"DcsAndOtherStrings",
                    Repeated("\x1bPq#0;2;0;0;0#0~~\x1b\\\x1bX sos \x1b\\"
                             "\x1b^pm\x07\x1b_apc\x1b\x1b\\ok\r\n",
                             500)},
        HostileCase{"C1Bytes", Repeated("\x9b"
                                        "2J\x9d"
                                        "0;t\x07\x90q\x9c"
                                        "\x85\x8d\r\n",
                                        500)},
        HostileCase{"OverlongParameters",
                    "\x1b[" + std::string(1'000'000, '9') + "m\x1b[" +
                        Repeated("1;", 500'000) + "H" + "\x1b[" +
                        std::string(1'000'000, ';') + "Jend"},
        HostileCase{"CursorFarOutside",
                    Repeated("\x1b[99999;99999Hx\x1b[99999Ay\x1b[99999Dz"
                             "\x1b[99999Bw\x1b[99999Cv\x1b[0;0H\x1b[uu"
                             "\x1b[99999J\x1b[99999K",
                             2000)},
        HostileCase{"SequencesCutByEndOfFileByte",
                    "a\x1b[12;\x1a\x1b]0;x\x1b[2J"}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace quillpod
