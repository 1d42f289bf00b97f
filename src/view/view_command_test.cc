#include "view/view_command.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "io/host_file.h"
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

TEST(ViewCommandTexts, UsageAndVersion) {
  EXPECT_TRUE(ViewUsage().starts_with("Usage: quillpod-view [--html] FILE\n"));
  for (const char* word : {"@X", "@CLS@", "@PAUSE@", "@MOREON@", "--html",
                           "--help", "--version", "130"}) {
    EXPECT_NE(ViewUsage().find(word), std::string_view::npos) << word;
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

TEST(ViewReadFile, WholeFileOrTheErrno) {
  testing::TempDir dir;
  const std::string file = dir / "BBSNEWS.BBS";
  std::string bytes(200'000, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<char>(i * 7);
  }
  testing::WriteFile(file, bytes);
  const FileRead read = ReadWholeFile(file);
  EXPECT_FALSE(read.error);
  EXPECT_EQ(read.bytes, bytes);

  EXPECT_EQ(ReadWholeFile(dir / "MISSING.BBS").error, ENOENT);
  EXPECT_EQ(ReadWholeFile(dir.path()).error, EISDIR);
  EXPECT_EQ(ReadWholeFile(file + "/x").error, ENOTDIR);
  EXPECT_EQ(ReadWholeFile(dir / "MISSING.BBS").bytes, "");
  testing::WriteFile(dir / "EMPTY.BBS", "");
  EXPECT_EQ(ReadWholeFile(dir / "EMPTY.BBS").bytes, "");
  EXPECT_FALSE(ReadWholeFile(dir / "EMPTY.BBS").error);
}

// Failures root never meets on a real file: an open refused, a read that
// fails half-way (nothing of the file is kept then).
TEST(ViewReadFile, HostFailures) {
  testing::TempDir dir;
  const std::string file = dir / "BBSNEWS.BBS";
  testing::WriteFile(file, std::string(100'000, 'x'));
  const struct {
    std::uint64_t call;
    int error;
  } cases[] = {{1, EACCES}, {2, EIO}, {3, EIO}};
  for (const auto& c : cases) {
    host::SetInjectedFault(host::InjectedFault{c.call, c.error});
    const FileRead read = ReadWholeFile(file);
    host::SetInjectedFault(std::nullopt);
    EXPECT_EQ(read.error, c.error) << "call " << c.call;
    EXPECT_EQ(read.bytes, "") << "call " << c.call;
  }
}

TEST(ViewReadFile, UnreadableFile) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads any file";
  testing::TempDir dir;
  const std::string file = dir / "SECRET.BBS";
  testing::WriteFile(file, "x");
  ASSERT_EQ(::chmod(file.c_str(), 0), 0);
  EXPECT_EQ(ReadWholeFile(file).error, EACCES);
}

}  // namespace
}  // namespace quillpod
