/*
 * Feeds made-up command lines, file names and SAUCE fields to the functions of view_command.h and
 * compares what comes back with literals. Most tests are tables: a row holds the input and the
 * expected results, and a loop or a parameterized test runs the same expectations over it. The
 * parser is checked by its returned ViewCommand alone, so a usage error is seen as an action plus
 * exact message text, and a changed wording fails here. No state passes from one test to the next.
 */
#include "view/view_command.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "host/host_file.h"
#include "support/temp_dir.h"

namespace quillpod {
namespace {

using Action = ViewCommand::Action;

// One command line and what it must parse to. The rows below fill the fields by position, so their
// order matters. The args are views of string literals, which live for the whole program, so a
// copied row stays valid.
struct CommandCase {
  const char* name;
  std::vector<std::string_view> args;
  Action action;
  bool html;
  std::string file;
  std::string error;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CommandCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }

class ViewCommandLineTest : public ::testing::TestWithParam<CommandCase> {};

// The html flag and file are compared for usage errors too: a bad command line keeps what was
// parsed. With "a" "b" the file stays "a" while the error counts 2. Help and version instead come
// back bare: "--html --version" has html false.
TEST_P(ViewCommandLineTest, Parses) {
  const CommandCase& c = GetParam();
  const ViewCommand command = ParseViewCommand(c.args);
  EXPECT_EQ(command.action, c.action);
  EXPECT_EQ(command.html, c.html);
  EXPECT_EQ(command.file, c.file);
  EXPECT_EQ(command.error, c.error);
}

// The lambda at the end makes the name of each case part of the test's name, so names must be
// unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, ViewCommandLineTest,
    ::testing::Values(
        CommandCase{
            "File", {"BBSNEWS.BBS"}, Action::kShow, false, "BBSNEWS.BBS", ""},
        CommandCase{
            "HtmlBefore", {"--html", "a b"}, Action::kShow, true, "a b", ""},
        CommandCase{"HtmlAfter", {"x", "--html"}, Action::kShow, true, "x", ""},
        CommandCase{"Help", {"--help"}, Action::kHelp, false, "", ""},
        CommandCase{"HelpWinsOverErrors",
                    {"-z", "a", "b", "--help"},
                    Action::kHelp,
                    false,
                    "",
                    ""},
        CommandCase{"Version",
                    {"--html", "--version"},
                    Action::kVersion,
                    false,
                    "",
                    ""},
        CommandCase{
            "OptionsEnd", {"--", "--html"}, Action::kShow, false, "--html", ""},
        CommandCase{"DashIsAFile", {"-"}, Action::kShow, false, "-", ""},
        CommandCase{
            "NoFile", {}, Action::kUsageError, false, "", "no FILE given"},
        CommandCase{"OnlyHtml",
                    {"--html"},
                    Action::kUsageError,
                    true,
                    "",
                    "no FILE given"},
        CommandCase{"TwoFiles",
                    {"a", "b"},
                    Action::kUsageError,
                    false,
                    "a",
                    "one FILE only, not 2"},
        CommandCase{"UnknownOption",
                    {"--colour", "a"},
                    Action::kUsageError,
                    false,
                    "a",
                    "unknown option --colour"},
        CommandCase{"HelpAfterOptionsEndIsAFile",
                    {"--", "--help"},
                    Action::kShow,
                    false,
                    "--help",
                    ""}),
    [](const auto& test) { return std::string(test.param.name); });

// An option that --check refuses is still recorded: "--check --ice F" gives the usage error with
// ice true.
TEST(ViewCommandLine, CheckIceAndSauce) {
  const struct {
    std::vector<std::string_view> args;
    ViewCommand::Action action;
    bool ice;
    bool sauce;
    std::string error;
  } cases[] = {
      {{"--check", "F"}, Action::kCheck, false, false, ""},
      {{"F", "--check"}, Action::kCheck, false, false, ""},
      {{"--ice", "--html", "F"}, Action::kShow, true, false, ""},
      {{"--sauce", "F"}, Action::kShow, false, true, ""},
      {{"--check", "--ice", "F"},
       Action::kUsageError,
       true,
       false,
       "--check takes no other option"},
      {{"--check"}, Action::kUsageError, false, false, "no FILE given"},
  };
  // The first argument labels a failure, so a row needs at least one argument. Rows that begin
  // alike share a label.
  for (const auto& c : cases) {
    const ViewCommand command = ParseViewCommand(c.args);
    EXPECT_EQ(command.action, c.action) << c.args.front();
    EXPECT_EQ(command.ice, c.ice) << c.args.front();
    EXPECT_EQ(command.sauce, c.sauce) << c.args.front();
    EXPECT_EQ(command.error, c.error) << c.args.front();
  }
}

TEST(ViewCommandTexts, UsageAndVersion) {
  // The newline belongs to the expected text, so the first usage line must end right after FILE.
  EXPECT_TRUE(ViewUsage().starts_with(
      "Usage: quillpod-view [--html] [--ice] [--sauce] FILE\n"));
  for (const char* word :
       {"@X", "@CLS@", "@PAUSE@", "@MOREON@", "--html", "--help", "--version",
        "130", "--columns", "--from NAME", "--to NAME", "--strict", "utf8",
        "--final", "--baud"}) {
    EXPECT_NE(ViewUsage().find(word), std::string_view::npos) << word;
  }
  // Every dialect --from and --to take, by its name.
  for (const CodeDialect dialect : AllDialects()) {
    // The space before the name keeps a match inside an option from counting: "--utf8" does not
    // satisfy " utf8".
    EXPECT_NE(ViewUsage().find(" " + std::string(DialectName(dialect))),
              std::string_view::npos)
        << DialectName(dialect);
  }
  EXPECT_EQ(ViewVersion(), "quillpod-view 1.00\n");
}

TEST(ViewCommandTexts, ShownNameNeverActsOnATerminal) {
  const struct {
    std::string name;
    std::string shown;
  } cases[] = {
      {"BBSNEWS.BBS", "BBSNEWS.BBS"},
      {"märz/Ä.bbs", "märz/Ä.bbs"},
      {"a\x1b[2J\a\r\n.bbs", "a←[2J•♪◙.bbs"},
      {"\xc2\x9b"
       "31m",
       "?31m"},  // the one-character CSI
      {"\xff\xfe", "??"},
      {"新闻", "??"},
  };
  for (const auto& c : cases) EXPECT_EQ(ShownName(c.name), c.shown) << c.name;
}

// The title is cut at the first "=" only, so "Winter = News" keeps its own. The first "--group" is
// the author's value and the second is the option, which takes "-". Were "-" read as a file,
// NEWS.BBS would be a second one and the line an error.
TEST(ViewCommandExport, FormsAndTheRecordsFields) {
  const std::vector<std::string_view> args = {
      "--ice",    "--ansi",  "--title=Winter = News",
      "--author", "--group", "--group",
      "-",        "NEWS.BBS"};
  const ViewCommand command = ParseViewCommand(args);
  EXPECT_EQ(command.action, Action::kShow);
  EXPECT_EQ(command.error, "");
  EXPECT_EQ(command.export_as, ViewCommand::Export::kAnsi);
  EXPECT_TRUE(command.ice);
  EXPECT_EQ(command.title, std::optional<std::string>("Winter = News"));
  // A value is the next argument, whatever it looks like.
  EXPECT_EQ(command.author, std::optional<std::string>("--group"));
  EXPECT_EQ(command.group, std::optional<std::string>("-"));
  EXPECT_EQ(command.file, "NEWS.BBS");

  // The same export given twice is no error.
  const std::vector<std::string_view> utf8 = {"--utf8", "--utf8", "X"};
  EXPECT_EQ(ParseViewCommand(utf8).export_as, ViewCommand::Export::kUtf8);
  EXPECT_EQ(ParseViewCommand(utf8).error, "");
  // An empty title is a given title, not a missing one. WriteArtSauce relies on the difference:
  // only a missing title is replaced by that of the file's own record.
  const std::vector<std::string_view> empty_title = {"--ansi", "--title=", "X"};
  EXPECT_EQ(ParseViewCommand(empty_title).title,
            std::optional<std::string>(""));
}

// Both ends of the column range are accepted (1 and 255) and their neighbours 0 and 256 refused.
// "8O" ends in a letter, so a number must be whole to count. A refused value leaves its field
// empty, whereas a good value in a refused combination stays: --baud with --html still gives 300.
// --columns is allowed beside --check, --final is not.
TEST(ViewCommandLine, ColumnsBaudAndFinal) {
  const struct {
    std::vector<std::string_view> args;
    std::optional<int> columns;
    std::optional<int> baud;
    bool final_screen;
    std::string error;
  } cases[] = {
      {{"--columns", "132", "F"}, 132, std::nullopt, false, ""},
      {{"--columns=1", "--baud=2400", "F"}, 1, 2400, false, ""},
      {{"--final", "--ansi", "--columns", "255", "F"},
       255,
       std::nullopt,
       true,
       ""},
      {{"--check", "--columns", "40", "F"}, 40, std::nullopt, false, ""},
      {{"--columns", "0", "F"},
       std::nullopt,
       std::nullopt,
       false,
       "--columns takes a whole number from 1 to 255, not \"0\""},
      {{"--columns=256", "F"},
       std::nullopt,
       std::nullopt,
       false,
       "--columns takes a whole number from 1 to 255, not \"256\""},
      {{"--columns", "8O", "F"},
       std::nullopt,
       std::nullopt,
       false,
       "--columns takes a whole number from 1 to 255, not \"8O\""},
      {{"--baud", "9", "F"},
       std::nullopt,
       std::nullopt,
       false,
       "--baud takes a whole number from 10 to 10000000, not \"9\""},
      {{"F", "--columns"},
       std::nullopt,
       std::nullopt,
       false,
       "--columns needs a value"},
      {{"--baud", "300", "--html", "F"},
       std::nullopt,
       300,
       false,
       "--baud paces the terminal only"},
      {{"--check", "--final", "F"},
       std::nullopt,
       std::nullopt,
       true,
       "--check takes no other option"},
  };
  for (const auto& c : cases) {
    const ViewCommand command = ParseViewCommand(c.args);
    EXPECT_EQ(command.error, c.error) << c.args.front();
    // Holds both ways: a usage error has a message, and a message comes only with a usage error.
    EXPECT_EQ(command.action == Action::kUsageError, !c.error.empty());
    EXPECT_EQ(command.columns, c.columns) << c.args.front();
    EXPECT_EQ(command.baud, c.baud) << c.args.front();
    EXPECT_EQ(command.final_screen, c.final_screen) << c.args.front();
  }
}

// Dialect names are taken as spelled: "utf8" is known, "UTF-8" is not. An empty name after "=" is
// an unknown dialect, while a missing argument is a missing value. Without the option the field
// stays empty, which RunConverted and RunOn take as leave to judge by content.
TEST(ViewCommandLine, From) {
  const struct {
    std::vector<std::string_view> args;
    std::optional<CodeDialect> from;
    std::string error;
  } cases[] = {
      {{"F"}, std::nullopt, ""},
      {{"--from", "utf8", "F"}, CodeDialect::kUtf8, ""},
      {{"--from=pipe", "F"}, CodeDialect::kPipe, ""},
      {{"--check", "--from", "utf8", "F"}, CodeDialect::kUtf8, ""},
      {{"--from", "UTF-8", "F"},
       std::nullopt,
       "unknown dialect \"UTF-8\" for --from"},
      {{"--from=", "F"}, std::nullopt, "unknown dialect \"\" for --from"},
      {{"F", "--from"}, std::nullopt, "--from needs a value"},
  };
  for (const auto& c : cases) {
    const ViewCommand command = ParseViewCommand(c.args);
    EXPECT_EQ(command.from, c.from) << c.args.back();
    EXPECT_EQ(command.error, c.error) << c.args.back();
  }
}

// --columns over the record's width, the record's over 80.
TEST(ViewCommandLine, ScreenColumnsFor) {
  ViewCommand command;
  SauceRecord wide;
  wide.columns = 132;
  // Its columns keep their default, standing for a record that gives no width.
  SauceRecord none;
  SauceRecord too_wide;
  // One past the range: the width is dropped for 80, not clipped to 255.
  too_wide.columns = 256;
  EXPECT_EQ(ScreenColumnsFor(command, std::nullopt), 80);
  EXPECT_EQ(ScreenColumnsFor(command, wide), 132);
  EXPECT_EQ(ScreenColumnsFor(command, none), 80);
  EXPECT_EQ(ScreenColumnsFor(command, too_wide), 80);
  // The expectations above need columns unset, so this assignment has to come after them.
  command.columns = 40;
  EXPECT_EQ(ScreenColumnsFor(command, wide), 40);
  EXPECT_EQ(ScreenColumnsFor(command, std::nullopt), 40);
}

TEST(SauceFieldFromUtf8, ConvertedAsTheNewsletterText) {
  // The two bytes C3 A9 become the single byte 0x82, which is 130, and both curly quotes become
  // the plain one.
  EXPECT_EQ(SauceFieldFromUtf8("Caf\xC3\xA9 \xE2\x80\x9CNews\xE2\x80\x9D"),
            std::optional<std::string>("Caf\x82 \"News\""));
  // An "e" followed by a combining acute accent is joined first, so it gives the same one byte as
  // the ready-made letter.
  EXPECT_EQ(SauceFieldFromUtf8("e\xCC\x81"),
            std::optional<std::string>("\x82"));
  EXPECT_EQ(SauceFieldFromUtf8(""), std::optional<std::string>(""));
  // Far longer than any field: converted in part, never refused for it.
  const std::string long_title(5000, 'x');
  // An assertion, not an expectation, because the next line dereferences the result. The 35 there
  // is the length of the title, the longest of the three fields.
  ASSERT_TRUE(SauceFieldFromUtf8(long_title));
  EXPECT_GE(SauceFieldFromUtf8(long_title)->size(), 35u);
  // Each accented letter takes two bytes, and the "x" in front moves them to odd offsets. A cut
  // after an even number of bytes then falls inside a letter, which must not make the text count
  // as broken UTF-8.
  std::string long_accents;
  while (long_accents.size() < 5000) long_accents += "\xC3\xA9";
  EXPECT_TRUE(SauceFieldFromUtf8("x" + long_accents));
}

// One row for each reason to refuse: a character without a form, a UTF-8 sequence cut off after
// its lead byte, and control characters, DEL among them. SauceFields turns the empty result into a
// message, and PrepareArt then ends the run with kViewUsage.
TEST(SauceFieldFromUtf8, RefusedWhenNoReaderCouldTakeIt) {
  for (const std::string_view bad : {"smile \xF0\x9F\x98\x80", "bad \xC3",
                                     "tab\there", "\x1b[31m", "del\x7f"}) {
    EXPECT_FALSE(SauceFieldFromUtf8(bad)) << bad;
  }
}

}  // namespace
}  // namespace quillpod
