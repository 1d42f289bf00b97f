// The dialect conversions of quillpod-view, end to end: the README's
// recipes on the example newsletter, the loss report, and the dialect
// chosen from a file's content.
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "support/board.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace quillpod {
namespace {

using testing::ProcessResult;
using testing::TempDir;

// Runs the viewer on small files in temporary directories and compares its output, error text and
// exit status with exact expectations. Conversions are proved by a round trip: each result is
// written to disk, read again by the viewer and set against the plain text of the source. The
// other tests feed hand-made bytes, so the line and column in a message can be counted by hand.
// Each test, and each case of the content table, has its own TempDir, so file names can repeat
// without clashing.
ProcessResult View(const std::string& directory,
                   std::vector<std::string> args) {
  return testing::RunView(directory, std::move(args));
}

// The README's recipes: each line of "Other boards" that runs the viewer.
std::vector<std::string> Recipes() {
  const std::string readme =
      testing::ReadFile(std::string(QUILLPOD_SOURCE_DIR) + "/README.md");
  // The heading must be in the README: on npos, substr throws std::out_of_range. If no later
  // heading follows, the second find gives npos, and the length is still large enough to take the
  // rest of the text.
  const std::size_t from = readme.find("## Other boards");
  const std::string section =
      readme.substr(from, readme.find("\n## ", from + 1) - from);
  std::vector<std::string> recipes;
  // A recipe is a line indented by four spaces. The match starts at the newline before it and
  // stops short of the one after it, so recipes on adjoining lines are all found. Group 1 leaves
  // out the indent.
  const std::regex line("\n    (quillpod-view [^\n]*)");
  for (std::sregex_iterator it(section.begin(), section.end(), line), end;
       it != end; ++it) {
    recipes.push_back((*it)[1]);
  }
  return recipes;
}

TEST(ViewDialects, ReadmeRecipesConvertTheExampleNewsletter) {
  TempDir dir;
  std::filesystem::copy(std::string(QUILLPOD_SOURCE_DIR) + "/example",
                        dir.path(), std::filesystem::copy_options::recursive);
  ASSERT_EQ(testing::RunProgram({dir.path(), {"NEWS.TXT"}, {}, ""}).exit_code,
            0);
  // The recipes name BBSNEWS.BBS without a directory, so it has to lie where the viewer is run.
  std::filesystem::copy_file(dir / "BOARD/DISPLAY/BBSNEWS.BBS",
                             dir / "BBSNEWS.BBS");
  const std::string plain = View(dir.path(), {"BBSNEWS.BBS"}).output;
  const std::vector<std::string> recipes = Recipes();
  // Without a minimum, a README whose layout no longer fits the pattern would give an empty list
  // and a loop that tests nothing.
  ASSERT_GE(recipes.size(), 9u);
  // The pipe recipe's input: the newsletter in pipe codes.
  ASSERT_EQ(View(dir.path(), {"--to", "pipe", "BBSNEWS.BBS"}).exit_code, 0);
  testing::WriteFile(dir / "NEWS.PIP",
                     View(dir.path(), {"--to", "pipe", "BBSNEWS.BBS"}).output);
  // Groups: source dialect, target dialect, input file, output file. A recipe "--from pelgar --to
  // pipe BBSNEWS.BBS >NEWS.PIP" would give pelgar, pipe, BBSNEWS.BBS and NEWS.PIP. Names with
  // digits or lower case do not match and fail the test.
  const std::regex parts(
      "--from ([a-z0-9-]+) --to ([a-z0-9-]+) ([A-Z.]+) >([A-Z.]+)");
  for (const std::string& recipe : recipes) {
    SCOPED_TRACE(recipe);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(recipe, m, std::regex("quillpod-view (.*)")));
    // A copy, because m holds iterators into the string it matched and is overwritten by the next
    // match; rest must live as long as m is read.
    const std::string rest = m[1];
    ASSERT_TRUE(std::regex_match(rest, m, parts));
    const ProcessResult run =
        View(dir.path(), {"--from", m[1], "--to", m[2], std::string(m[3])});
    ASSERT_EQ(run.exit_code, 0) << run.errors;
    ASSERT_FALSE(run.output.empty());
    // No shell runs here, so the test itself does the recipe's ">" redirection.
    testing::WriteFile(dir / std::string(m[4]), run.output);
    const std::string to = m[2];
    if (to == "utf8") continue;  // for terminals, not read back
    const std::string read_as = to == "text" ? "text" : to;
    // Read back, it shows the newsletter's text.
    EXPECT_EQ(View(dir.path(), {"--from", read_as, std::string(m[4])}).output,
              plain);
    if (to == "ansi" || to == "text") continue;
    // And its content says which dialect it is.
    const ProcessResult check =
        View(dir.path(), {"--check", std::string(m[4])});
    // Compares the first line only; findings after it are not judged here. Without any newline,
    // npos + 1 wraps to 0, the substring is empty and the comparison fails.
    EXPECT_EQ(check.output.substr(0, check.output.find('\n') + 1),
              std::string(m[4]) + ": read as " + to + " (from its content)\n");
  }
}

TEST(ViewDialects, LossesAreReportedAtTheirPlaces) {
  TempDir dir;
  std::string file = "ab\r\n@X1Ecd@PAUSE@\r\n";
  for (int i = 0; i < 12; ++i)
    file += "@X1" + std::string(1, "0123456789AB"[i]) + "x";
  testing::WriteFile(dir / "IN.BBS", file);
  const ProcessResult run = View(dir.path(), {"--to", "wwiv", "IN.BBS"});
  EXPECT_EQ(run.exit_code, 0);
  // The inner find gives the first newline, the outer one the second, so exactly two lines are
  // compared. The colour is reported at column 5, the "c" drawn in it, not at its code in column
  // 1; the pause stands at column 7.
  EXPECT_EQ(
      run.errors.substr(0,
                        run.errors.find('\n', run.errors.find('\n') + 1) + 1),
      "IN.BBS:2:5: colours 1E cannot be written in wwiv; written as "
      "colours 0E\n"
      "IN.BBS:2:7: pause cannot be written in wwiv; written as nothing\n");
  // Ten lines, then a count of the rest.
  EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 11);
  EXPECT_NE(run.errors.find("IN.BBS: 4 more losses not shown\n"),
            std::string::npos)
      << run.errors;
  // The same conversion exited with 0 above: --strict turns a loss into a failure. Pipe codes can
  // hold all of this file, so there --strict changes nothing.
  EXPECT_EQ(View(dir.path(), {"--strict", "--to", "wwiv", "IN.BBS"}).exit_code,
            1);
  EXPECT_EQ(View(dir.path(), {"--strict", "--to", "pipe", "IN.BBS"}).exit_code,
            0);
  // ANSI has no pause: --to ansi, --ansi and --utf8 say so as well.
  testing::WriteFile(dir / "P.BBS", "ab\r\n@X1Ecd@PAUSE@\r\n");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--to", "ansi"},
        std::vector<std::string>{"--ansi"},
        std::vector<std::string>{"--to", "utf8"}}) {
    std::vector<std::string> run_args = args;
    run_args.push_back("P.BBS");
    const ProcessResult exported = View(dir.path(), run_args);
    // The message names the dialect without dashes: the last argument is already "ansi" or "utf8"
    // after --to, and only the --ansi form needs translating.
    const std::string name = args.back() == "--ansi" ? "ansi" : args.back();
    EXPECT_EQ(exported.exit_code, 0) << name;
    EXPECT_EQ(exported.errors, "P.BBS:2:7: pause cannot be written in " + name +
                                   "; written as nothing\n");
    run_args.insert(run_args.begin(), "--strict");
    EXPECT_EQ(View(dir.path(), run_args).exit_code, 1) << name;
  }
}

TEST(ViewDialects, ContentChoosesTheDialect) {
  // The literals after \x03 are split because a hex escape takes every hex digit that follows:
  // "\x031" would be one character. The sixth file mixes in "|15" and a bare bar, which must not
  // outweigh its @ codes; the last has no codes and falls to pelgar.
  const struct {
    const char* file;
    const char* chosen;
  } cases[] = {
      {"|15Hi |17there|CL\r\n", "pipe"},
      {"@1F@Hi @0E@there\r\n", "wildcat"},
      {"`1FHi `0Ethere\r\n", "telegard"},
      {"\x01H\x01RHi \x01Nthere\r\n", "ctrl-a"},
      {"\x03"
       "1Hi \x03"
       "4there\r\n",
       "wwiv"},
      {"@X1FHi |15 a | b @CLS@\r\n", "pelgar"},
      {"\x1b[1;31mHi\r\n", "ansi"},
      {"Hi, no codes at all\r\n", "pelgar"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    TempDir dir;
    testing::WriteFile(dir / "F", c.file);
    const ProcessResult check = View(dir.path(), {"--check", "F"});
    const std::string first =
        check.output.substr(0, check.output.find('\n') + 1);
    EXPECT_EQ(first,
              "F: read as " + std::string(c.chosen) + " (from its content)\n");
    // Shown, the codes are gone.
    const std::string shown = View(dir.path(), {"F"}).output;
    // Every file's visible text begins with "Hi", so a code left standing would push it from the
    // start.
    EXPECT_EQ(shown.substr(0, 2), "Hi") << shown;
  }
}

TEST(ViewDialects, CheckNamesCodesBoardsReadDifferently) {
  TempDir dir;
  testing::WriteFile(dir / "F",
                     "|24a\x01"
                     "Db\r\n");
  const ProcessResult check =
      View(dir.path(), {"--check", "--from", "pipe", "F"});
  // A dialect given is named as given, not as chosen.
  EXPECT_EQ(check.output.substr(0, check.output.find('\n') + 1),
            "F: read as pipe\n");
  EXPECT_NE(check.output.find("F:1:1: \"|24\" is read three ways"),
            std::string::npos)
      << check.output;
  // Split after \x01, since "D" and "a" are hex digits and would join the escape. The message
  // shows the control byte as "^A".
  testing::WriteFile(dir / "G",
                     "\x01"
                     "Da\x01"
                     "Rb\r\n");
  const ProcessResult ctrl =
      View(dir.path(), {"--check", "--from", "ctrl-a", "G"});
  EXPECT_NE(ctrl.output.find("G:1:1: Ctrl-A code \"^AD\" is not converted"),
            std::string::npos)
      << ctrl.output;
}

}  // namespace
}  // namespace quillpod
