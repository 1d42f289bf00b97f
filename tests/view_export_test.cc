// quillpod-view --ansi and --utf8 as a sysop runs them: the example
// newsletter and hand-made files exported, read back by the viewer, drawn
// by ansilove and replayed in a real terminal (tmux).
#include <gtest/gtest.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/process.h"
#include "support/sauce_record.h"
#include "support/temp_dir.h"
#include "support/tmux_pane.h"

namespace quillpod {
namespace {

using testing::ProcessResult;
using testing::TempDir;

ProcessResult View(const std::string& directory,
                   std::vector<std::string> args) {
  return testing::RunView(directory, std::move(args));
}

// The example board's newsletter, made in dir by the real quillpod.
std::string ExampleNewsletter(const TempDir& dir) {
  std::filesystem::copy(std::string(QUILLPOD_SOURCE_DIR) + "/example",
                        dir.path(), std::filesystem::copy_options::recursive);
  const ProcessResult made =
      testing::RunProgram({dir.path(), {"NEWS.TXT"}, {}, ""});
  EXPECT_EQ(made.exit_code, 0) << made.output;
  return testing::ReadFile(dir / "BOARD/DISPLAY/BBSNEWS.BBS");
}

std::string Today() {
  const time_t now = ::time(nullptr);
  tm local{};
  ::localtime_r(&now, &local);
  char date[32];
  std::snprintf(date, sizeof date, "%04d%02d%02d", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday);
  return date;
}

// The page's rows, without its head (the title and meta data differ).
std::string PageRows(const std::string& page) {
  const std::size_t start = page.find("<pre");
  return start == std::string::npos ? page : page.substr(start);
}

// --- Read back by the viewer ----------------------------------------------

// What --ansi says of the file's pauses, which ANSI art has no code for:
// one line each, in order (the files here have ten at most).
std::string PausesLost(const std::string& file) {
  std::string lines;
  int line = 1;
  std::size_t line_start = 0;
  for (std::size_t at = 0; at < file.size(); ++at) {
    if (file[at] == '\n') {
      ++line;
      line_start = at + 1;
    }
    for (const auto& [code, what] :
         {std::pair{"@PAUSE@", "pause"},
          std::pair{"@MOREON@", "\"more\" pauses"}}) {
      if (file.compare(at, std::string_view(code).size(), code) != 0) continue;
      lines += "IN.BBS:" + std::to_string(line) + ":" +
               std::to_string(at - line_start + 1) + ": " + what +
               " cannot be written in ansi; written as nothing\n";
    }
  }
  return lines;
}

struct RoundTripCase {
  const char* name;
  std::string file;
  bool sound = false;  // a display file the checker finds nothing in
};

void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.name; }

class ViewExportRoundTripTest : public ::testing::TestWithParam<RoundTripCase> {
};

// The whole rendered document, every row with its colours, as the page
// shows it: the same for the export as for the file itself.
TEST_P(ViewExportRoundTripTest, ReadBackItShowsTheSame) {
  TempDir dir;
  std::string file = GetParam().file;
  if (file.empty()) file = ExampleNewsletter(dir);
  testing::WriteFile(dir / "IN.BBS", file);
  for (const char* ice : {"", "--ice"}) {
    std::vector<std::string> args = {"--ansi", "IN.BBS"};
    if (*ice) args.insert(args.begin(), ice);
    const ProcessResult ansi = View(dir.path(), args);
    ASSERT_EQ(ansi.exit_code, 0) << ansi.errors;
    EXPECT_EQ(ansi.errors, PausesLost(file));
    testing::WriteFile(dir / "OUT.ANS", ansi.output);
    if (GetParam().sound) {
      // A sound display file with a sound record: the checker finds nothing.
      const ProcessResult check = View(dir.path(), {"--check", "OUT.ANS"});
      EXPECT_EQ(check.exit_code, 0) << check.output;
      EXPECT_EQ(check.output, "OUT.ANS: read as ansi (from its content)\n");
    }
    for (const char* mode : {"--html", "--sauce"}) {
      std::vector<std::string> source_args = {mode, "IN.BBS"};
      std::vector<std::string> back_args = {mode, "OUT.ANS"};
      if (*ice) {
        source_args.insert(source_args.begin(), ice);
        back_args.insert(back_args.begin(), ice);
      }
      const ProcessResult source = View(dir.path(), source_args);
      const ProcessResult back = View(dir.path(), back_args);
      ASSERT_EQ(back.exit_code, 0) << back.errors;
      if (std::string(mode) == "--html") {
        EXPECT_EQ(PageRows(back.output), PageRows(source.output)) << ice;
      } else {
        // The plain text after the record's lines.
        const std::string header = "date: " + Today() + "\n";
        const std::size_t at = back.output.find(header);
        ASSERT_NE(at, std::string::npos) << back.output;
        EXPECT_EQ(back.output.substr(at + header.size()), source.output);
      }
    }
  }
}

std::string AllColourCodes() {
  std::string file;
  const char* hex = "0123456789ABCDEF";
  for (int b = 0; b < 16; ++b) {
    for (int f = 0; f < 16; ++f) {
      file += std::string("@X") + hex[b] + hex[f] + "#";
    }
    file += "\r\n";
  }
  return file;
}

std::string AllPrintableBytes() {
  std::string file;
  for (int byte = 0; byte < 256; ++byte) {
    // Those a terminal acts on are replaced; the unit tests show how.
    if (std::string_view("\x00\x05\x07\x08\x0b\x0c\x0e\x0f\x18\x1a\x1b\r\n", 13)
            .find(static_cast<char>(byte)) != std::string_view::npos) {
      continue;
    }
    file += static_cast<char>(byte);
  }
  return file + "\r\n";
}

INSTANTIATE_TEST_SUITE_P(
    Files, ViewExportRoundTripTest,
    ::testing::Values(RoundTripCase{"ExampleNewsletter", "", true},
                      RoundTripCase{"EveryColourCode", AllColourCodes(), true},
                      RoundTripCase{"ClearMidFile",
                                    "@X1Fbefore\r\nmore\r\n@CLS@@X4Eafter\r\n"},
                      RoundTripCase{"LongLines", std::string(80, '=') + "\r\n" +
                                                     std::string(300, 'w') +
                                                     "\r\nend"},
                      RoundTripCase{"EveryByte", AllPrintableBytes()}),
    [](const ::testing::TestParamInfo<RoundTripCase>& tested) {
      return std::string(tested.param.name);
    });

// --- The SAUCE record -------------------------------------------------------

std::string SourceRecord() {
  std::string record =
      testing::SauceRecord("Old Title", "Old Author", "Old Group", "19991231");
  record[104] = '\1';  // one comment line
  std::string comment = "COMNTA comment of the artist";
  comment.resize(5 + 64, ' ');
  return comment + record;
}

TEST(ViewExportSauce, TheRecordAtTheEnd) {
  TempDir dir;
  testing::WriteFile(dir / "IN.BBS",
                     "@X0EHello\r\n@X9FWorld\r\n\x1a" + SourceRecord());
  const std::string date_before = Today();
  const ProcessResult ansi =
      View(dir.path(), {"--ansi", "--ice", "--author", "Jäne “JD” Doe",
                        "--group=The Night Owl Board Group", "IN.BBS"});
  const std::string date_after = Today();
  ASSERT_EQ(ansi.exit_code, 0) << ansi.errors;
  const std::string body = "\x1b[1;33mHello\r\n\x1b[5;37;44mWorld\r\n\x1b[0m";
  ASSERT_EQ(ansi.output.substr(0, body.size() + 1), body + "\x1a");
  const std::string after = ansi.output.substr(body.size() + 1);
  ASSERT_EQ(after.size(), 5 + 64 + 128u);
  EXPECT_EQ(after.substr(0, 5 + 64), SourceRecord().substr(0, 5 + 64));
  const std::string record = after.substr(5 + 64);
  std::string expected = "SAUCE00";
  expected += "Old Title                          ";  // kept
  expected += "J\x84ne \"JD\" Doe       ";            // converted
  expected += "The Night Owl Board ";                 // cut to 20
  const std::string date = record.substr(82, 8);
  EXPECT_TRUE(date == date_before || date == date_after) << date;
  expected += date;
  expected += std::string{static_cast<char>(body.size()), 0, 0, 0};
  expected += std::string{1, 1, 80, 0, 2, 0, 0, 0, 0, 0, 1, 1};
  expected += "IBM VGA";
  expected.resize(128, '\0');
  EXPECT_EQ(record, expected);
}

TEST(ViewExportSauce, FromAPipeTheRecordAfterTheDisplayIsKept) {
  TempDir dir;
  testing::WriteFile(dir / "IN.BBS", "Hi\r\n\x1a" + SourceRecord());
  const ProcessResult ansi = testing::RunProgram(
      {dir.path(),
       {"-c", "\"$0\" --ansi - <IN.BBS", QUILLPOD_VIEW_BINARY},
       {},
       "/bin/sh"});
  ASSERT_EQ(ansi.exit_code, 0) << ansi.output;
  EXPECT_NE(ansi.output.find("SAUCE00Old Title      "), std::string::npos);
  EXPECT_NE(ansi.output.find("COMNTA comment"), std::string::npos);
}

TEST(ViewExportSauce, WithoutARecordTheFieldsAreBlank) {
  TempDir dir;
  testing::WriteFile(dir / "IN.BBS", "Hi\r\n");
  const ProcessResult ansi = View(dir.path(), {"--ansi", "IN.BBS"});
  ASSERT_EQ(ansi.exit_code, 0) << ansi.errors;
  ASSERT_EQ(ansi.output.size(), 4 + 1 + 128u);
  EXPECT_EQ(ansi.output.substr(5 + 7, 75), std::string(75, ' '));
  EXPECT_EQ(ansi.output[5 + 105], '\0');  // no iCE flag
  // No --utf8 stream has a record.
  const ProcessResult utf8 = View(dir.path(), {"--utf8", "IN.BBS"});
  EXPECT_EQ(utf8.output, "\x1b[0;37;40mHi\r\n\x1b[0m");
}

// --- Command lines
// ------------------------------------------------------------

TEST(ViewExportOptions, WrongCommandLines) {
  TempDir dir;
  testing::WriteFile(dir / "IN.BBS", "Hi\r\n");
  for (const auto& [args, message] :
       std::vector<std::pair<std::vector<std::string>, std::string>>{
           {{"--ansi", "--utf8", "IN.BBS"},
            "--ansi and --utf8 cannot be used together"},
           {{"--ansi", "--html", "IN.BBS"},
            "--html cannot be used with --ansi"},
           {{"--utf8", "--sauce", "IN.BBS"},
            "--sauce cannot be used with --utf8"},
           {{"--utf8", "--title", "T", "IN.BBS"},
            "--title, --author and --group go with --ansi only"},
           {{"--ansi", "IN.BBS", "--title"}, "--title needs a value"},
           {{"--ansi", "--title", "Smile \xF0\x9F\x98\x80", "IN.BBS"},
            "--title \"Smile ?\" holds a control character or one code page "
            "437 lacks"},
           {{"--ansi", "--author", "\x1b[31mred", "IN.BBS"},
            "--author \"←[31mred\" holds a control character or one code page "
            "437 lacks"}}) {
    const ProcessResult view = View(dir.path(), args);
    EXPECT_EQ(view.exit_code, 2) << message;  // a wrong command line
    EXPECT_EQ(view.output, "") << message;
    EXPECT_NE(view.errors.find("quillpod-view: " + message), std::string::npos)
        << view.errors;
  }
}

TEST(ViewExportOptions, CheckTakesNoExport) {
  TempDir dir;
  testing::WriteFile(dir / "IN.BBS", "Hi\r\n");
  const ProcessResult view = View(dir.path(), {"--check", "--ansi", "IN.BBS"});
  EXPECT_EQ(view.exit_code, 2);
}

// --- ansilove, an independent renderer ------------------------------------

std::string Ansilove() {
  for (const char* path : {"/usr/bin/ansilove", "/usr/local/bin/ansilove"}) {
    if (::access(path, X_OK) == 0) return path;
  }
  return "";
}

// The PNG ansilove draws of file, as a PPM.
std::string AnsilovePicture(const std::string& ansilove, const TempDir& dir,
                            const std::vector<std::string>& options,
                            const std::string& file) {
  std::vector<std::string> args = options;
  args.insert(args.end(), {file, "-o", file + ".png"});
  const ProcessResult drawn =
      testing::RunProgram({dir.path(), args, {}, ansilove});
  EXPECT_EQ(drawn.exit_code, 0) << drawn.output;
  const ProcessResult converted = testing::RunProgram(
      {dir.path(),
       {std::string(QUILLPOD_SOURCE_DIR) + "/tests/support/png_to_ppm.py",
        file + ".png", file + ".ppm"},
       {},
       "/usr/bin/env"});
  EXPECT_EQ(converted.exit_code, 0) << converted.output;
  return testing::ReadFile(dir / (file + ".ppm"));
}

TEST(ViewExportAnsilove, DrawsTheExportAsTheSourcePixelForPixel) {
  const std::string ansilove = Ansilove();
  if (ansilove.empty()) GTEST_SKIP() << "ansilove is not installed";
  TempDir dir;
  // The example newsletter without its pauses, which ansilove's reader
  // does not know (it shows them as text), and every colour code: upper
  // case only, high backgrounds bright as ansilove draws them.
  std::string news = ExampleNewsletter(dir);
  for (const std::string code : {"@MOREON@", "@PAUSE@"}) {
    news.erase(news.find(code), code.size());
  }
  testing::WriteFile(dir / "SOURCE.PCB", news + AllColourCodes());
  const ProcessResult ansi =
      View(dir.path(), {"--ansi", "--ice", "SOURCE.PCB"});
  ASSERT_EQ(ansi.exit_code, 0) << ansi.errors;
  testing::WriteFile(dir / "EXPORT.ANS", ansi.output);
  const std::string source =
      AnsilovePicture(ansilove, dir, {"-t", "pcb"}, "SOURCE.PCB");
  // -S: the record's iCE flag and width decide, as art viewers do.
  const std::string exported =
      AnsilovePicture(ansilove, dir, {"-S", "-t", "ans"}, "EXPORT.ANS");
  ASSERT_FALSE(source.empty());
  EXPECT_EQ(source.size(), exported.size());
  EXPECT_TRUE(source == exported) << "the pictures differ";
}

// --- A real terminal --------------------------------------------------------

// A cell as it looks: a blank's foreground is not seen, and the terminal's
// own colours are taken as light grey on black, as the viewer draws them.
testing::PaneCell Seen(testing::PaneCell cell) {
  if (cell.foreground == testing::kTerminalColour) cell.foreground = 7;
  if (cell.background == testing::kTerminalColour) cell.background = 0;
  if (cell.glyph == " ") cell.foreground = 7;
  return cell;
}

testing::PaneScreen ScreenOf(const std::string& tmux, const TempDir& dir,
                             const char* name, const std::string& command) {
  std::filesystem::remove(dir / (std::string(name) + ".done"));
  testing::TmuxPane pane(tmux, name, dir.path(), command + "; exec sleep 600");
  EXPECT_EQ(pane.started().exit_code, 0) << pane.started().output;
  EXPECT_TRUE(testing::WaitForFile(dir / (std::string(name) + ".done")));
  return pane.SettledScreen();
}

TEST(ViewExportTerminal, Utf8StreamLooksAsTheViewersOwnScreen) {
  const std::string tmux = testing::TmuxPane::Binary();
  if (tmux.empty()) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  std::string news = ExampleNewsletter(dir);
  // Longer than the screen, and with a line of 80 columns in colour at its
  // end, so that it scrolls as the viewer's screen does.
  std::string file = news;
  for (int i = 0; i < 5; ++i) file += "@X1Fmore " + std::to_string(i) + "\r\n";
  file += "@X9E" + std::string(80, '#') + "\r\n@X0Cend";
  testing::WriteFile(dir / "IN.BBS", file);
  for (const char* ice : {"", "--ice "}) {
    const std::string view = testing::ShellQuoted(QUILLPOD_VIEW_BINARY);
    const ProcessResult utf8 = testing::RunProgram(
        {dir.path(),
         {"-c", view + " --utf8 " + ice + "IN.BBS >OUT.TXT"},
         {},
         "/bin/sh"});
    ASSERT_EQ(utf8.exit_code, 0) << utf8.output;
    const testing::PaneScreen viewer =
        ScreenOf(tmux, dir, "viewer",
                 "env -u NO_COLOR " + view + " " + ice +
                     "IN.BBS </dev/null; touch viewer.done");
    const testing::PaneScreen replayed =
        ScreenOf(tmux, dir, "replay", "cat OUT.TXT; touch replay.done");
    // The end of the file, scrolled up to the last rows.
    EXPECT_EQ(testing::PaneRowText(viewer, 22), "more 4") << ice;
    EXPECT_EQ(testing::PaneRowText(viewer, 25), "end") << ice;
    for (int row = 0; row < testing::kPaneRows; ++row) {
      for (int column = 0; column < testing::kPaneColumns; ++column) {
        EXPECT_EQ(Seen(replayed[row][column]), Seen(viewer[row][column]))
            << ice << "row " << row + 1 << ", column " << column + 1 << ": "
            << replayed[row][column].glyph << " vs "
            << viewer[row][column].glyph;
      }
    }
  }
}

// Code page 437 bytes 128-159 are controls to some terminals.
TEST(ViewExportTerminal, AnsiArtIsNeverWrittenToATerminal) {
  const std::string tmux = testing::TmuxPane::Binary();
  if (tmux.empty()) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  testing::WriteFile(dir / "IN.BBS", "Caf\x82 \x9b\r\n");
  const testing::TmuxPane pane(
      tmux, "ansi", dir.path(),
      testing::ShellQuoted(QUILLPOD_VIEW_BINARY) +
          " --ansi IN.BBS 2>ERR.TXT; echo $? >RC.NEW; mv RC.NEW RC; "
          "exec sleep 600");
  ASSERT_EQ(pane.started().exit_code, 0) << pane.started().output;
  ASSERT_TRUE(testing::WaitForFile(dir / "RC"));
  EXPECT_EQ(testing::ReadFile(dir / "RC"), "1\n");
  EXPECT_EQ(testing::ReadFile(dir / "ERR.TXT"),
            "quillpod-view: --ansi writes code page 437 for art tools and "
            "boards, not for this terminal: redirect it to a file, or use "
            "--utf8\n");
  EXPECT_EQ(testing::PaneRowText(pane.SettledScreen(), 1), "");
}

}  // namespace
}  // namespace quillpod
