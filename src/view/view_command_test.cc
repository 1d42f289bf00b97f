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

struct CommandCase {
  const char* name;
  std::vector<std::string_view> args;
  Action action;
  bool html;
  std::string file;
  std::string error;
};

void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }

class ViewCommandLineTest : public ::testing::TestWithParam<CommandCase> {};

TEST_P(ViewCommandLineTest, Parses) {
  const CommandCase& c = GetParam();
  const ViewCommand command = ParseViewCommand(c.args);
  EXPECT_EQ(command.action, c.action);
  EXPECT_EQ(command.html, c.html);
  EXPECT_EQ(command.file, c.file);
  EXPECT_EQ(command.error, c.error);
}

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
  for (const auto& c : cases) {
    const ViewCommand command = ParseViewCommand(c.args);
    EXPECT_EQ(command.action, c.action) << c.args.front();
    EXPECT_EQ(command.ice, c.ice) << c.args.front();
    EXPECT_EQ(command.sauce, c.sauce) << c.args.front();
    EXPECT_EQ(command.error, c.error) << c.args.front();
  }
}

TEST(ViewCommandTexts, UsageAndVersion) {
  EXPECT_TRUE(ViewUsage().starts_with(
      "Usage: quillpod-view [--html] [--ice] [--sauce] FILE\n"));
  for (const char* word :
       {"@X", "@CLS@", "@PAUSE@", "@MOREON@", "--html", "--help", "--version",
        "130", "--from NAME", "--to NAME", "--strict"}) {
    EXPECT_NE(ViewUsage().find(word), std::string_view::npos) << word;
  }
  // Every dialect --from and --to take, by its name.
  for (const CodeDialect dialect : AllDialects()) {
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

  const std::vector<std::string_view> utf8 = {"--utf8", "--utf8", "X"};
  EXPECT_EQ(ParseViewCommand(utf8).export_as, ViewCommand::Export::kUtf8);
  EXPECT_EQ(ParseViewCommand(utf8).error, "");
  const std::vector<std::string_view> empty_title = {"--ansi", "--title=", "X"};
  EXPECT_EQ(ParseViewCommand(empty_title).title,
            std::optional<std::string>(""));
}

TEST(SauceFieldFromUtf8, ConvertedAsTheNewsletterText) {
  EXPECT_EQ(SauceFieldFromUtf8("Caf\xC3\xA9 \xE2\x80\x9CNews\xE2\x80\x9D"),
            std::optional<std::string>("Caf\x82 \"News\""));
  EXPECT_EQ(SauceFieldFromUtf8("e\xCC\x81"),
            std::optional<std::string>("\x82"));
  EXPECT_EQ(SauceFieldFromUtf8(""), std::optional<std::string>(""));
  // Far longer than any field: converted in part, never refused for it.
  const std::string long_title(5000, 'x');
  ASSERT_TRUE(SauceFieldFromUtf8(long_title));
  EXPECT_GE(SauceFieldFromUtf8(long_title)->size(), 35u);
  std::string long_accents;
  while (long_accents.size() < 5000) long_accents += "\xC3\xA9";
  EXPECT_TRUE(SauceFieldFromUtf8("x" + long_accents));
}

TEST(SauceFieldFromUtf8, RefusedWhenNoReaderCouldTakeIt) {
  for (const std::string_view bad : {"smile \xF0\x9F\x98\x80", "bad \xC3",
                                     "tab\there", "\x1b[31m", "del\x7f"}) {
    EXPECT_FALSE(SauceFieldFromUtf8(bad)) << bad;
  }
}

}  // namespace
}  // namespace quillpod
