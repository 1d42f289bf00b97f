// What quillpod tells a sysop on stderr about the mistakes sysops make,
// with the screen, the newsletter and the error log as they were: each
// mistake's run is compared with a twin run that makes the same screen,
// newsletter and log without the message.
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "support/board.h"
#include "support/temp_dir.h"

namespace quillpod {
namespace {

using testing::Board;
using testing::MaskDateAndTime;
using testing::ProcessResult;

const std::string kBase = "PELGAR=BOARD\r\nBBSID=Main\r\nSYSOP=Al\r\n";

// The newsletter or the log, dates and times masked; "<none>" when the
// run left no such file.
std::string Masked(const Board& board, const char* name) {
  const std::string path = board / name;
  if (!testing::Exists(path)) return "<none>";
  return MaskDateAndTime(testing::ReadFile(path));
}

struct BoardRun {
  ProcessResult process;
  std::string newsletter;
  std::string log;
};

BoardRun RunBoard(const std::string& config, const std::string& news,
                  const std::vector<std::string>& args) {
  Board board(news);
  board.WriteConfig(config);
  BoardRun run{board.Run(args), "", ""};
  run.process.errors = board.MaskPath(run.process.errors);
  run.newsletter = Masked(board, "BOARD/DISPLAY/BBSNEWS.BBS");
  run.log = Masked(board, "QUILLPOD.ERR");
  return run;
}

TEST(MessagesTest, EachMistakeGetsItsLineAndChangesNothingElse) {
  struct Case {
    const char* name;
    std::string config;  // with the mistake
    std::string twin;    // the same screen, newsletter and log, no message
    std::string errors;  // the whole of stderr
    std::string news = "Hello\r\n";
    std::vector<std::string> args = {"NEWS.TXT"};
    std::string record = {};  // the log's last record, where one is made
  };
  const std::string utf8_hint =
      " looks like UTF-8; set CHARSET=UTF-8 in QUILLPOD.CFG, or "
      "CHARSET=CP437 to keep the bytes as they are\n";
  const std::vector<Case> cases = {
      {"a misspelt CHARSET", kBase + "CHARSTE=UTF-8\r\n", kBase,
       "quillpod: QUILLPOD.CFG:4: unknown key CHARSTE (did you mean "
       "CHARSET?)\n"},
      {"misspelt WRAP and SYSOP beside the real ones",
       kBase + "WARP=79\r\nSYSOPP=Zoe\r\n", kBase,
       "quillpod: QUILLPOD.CFG:4: unknown key WARP (did you mean WRAP?)\n"
       "quillpod: QUILLPOD.CFG:5: unknown key SYSOPP (did you mean SYSOP?)\n"},
      {"an unknown key close to none", ";\r\n" + kBase + "COLOUR=blue\r\n",
       kBase, "quillpod: QUILLPOD.CFG:5: unknown key COLOUR\n"},
      {"a missing key and the unknown key meant",
       "PELGAR=BOARD\r\nBBSID=Main\r\nSYSOPP=Zoe\r\n",
       "PELGAR=BOARD\r\nBBSID=Main\r\n",
       "quillpod: QUILLPOD.CFG:3: unknown key SYSOPP (did you mean SYSOP?)\n"
       "quillpod: QUILLPOD.CFG: SYSOP is not defined (line 3 sets SYSOPP, an "
       "unknown key)\n",
       "Hello\r\n",
       {"NEWS.TXT"},
       "SYSOP is not defined in QUILLPOD.CFG"},
      {"a line that is not KEY=value",
       "PELGAR=BOARD\r\nBBSID=Main\r\n# the sysop\r\nSYSOP=Al\r\n",
       "# the sysop\r\n" + kBase,
       "quillpod: QUILLPOD.CFG:3: a line that is neither a \";\" comment nor "
       "KEY=value (error 5 at address 204)\n",
       "Hello\r\n",
       {"NEWS.TXT"},
       "Error 5 at address 204 "},
      {"a CHARSET value with a trailing blank",
       kBase + "CHARSET=LATIN1 \r\n",
       "CHARSET=LATIN1 \r\n" + kBase,
       "quillpod: QUILLPOD.CFG:4: CHARSET=\"LATIN1 \" is not known (CP437 or "
       "UTF-8)\n",
       "Hello\r\n",
       {"NEWS.TXT"},
       "CHARSET=LATIN1  is not known in QUILLPOD.CFG (CP437 or UTF-8)"},
      {"a WRAP value with a control byte: \"?\" in the log",
       kBase + "WRAP=8\x1B"
               "1\r\n",
       "WRAP=8\x1B"
       "1\r\n" +
           kBase,
       "quillpod: QUILLPOD.CFG:4: WRAP=\"8\xE2\x86\x90"
       "1\" is not a width from 20 to 80\n",
       "Hello\r\n",
       {"NEWS.TXT"},
       "WRAP=\"8?1\" is not a width from 20 to 80 in QUILLPOD.CFG"},
      {"a UTF-8 text without CHARSET, named as the sysop typed it",
       kBase,
       kBase + "CHARSET=CP437\r\n",
       "quillpod: news.txt" + utf8_hint,
       "Caf\xC3\xA9 \xE2\x80\x9Cnews\xE2\x80\x9D\r\n",
       {"news.txt"}},
      {"a code page 437 text is not taken for UTF-8", kBase,
       kBase + "CHARSET=CP437\r\n", "", "\xC9\xCD\xBB Caf\x82\r\n"},
      {"a valid pair by chance, then code page 437", kBase,
       kBase + "CHARSET=CP437\r\n", "", "\xC9\xBB\r\n\xC9\xCD\xBB\r\n"},
      {"a UTF-8 text with its byte-order mark is read as UTF-8", kBase,
       kBase + "CHARSET=UTF-8\r\n", "",
       "\xEF\xBB\xBF"
       "Caf\xC3\xA9\r\n"},
  };
  for (const Case& c : cases) {
    const BoardRun run = RunBoard(c.config, c.news, c.args);
    const BoardRun twin = RunBoard(c.twin, c.news, c.args);
    EXPECT_EQ(run.process.errors, c.errors) << c.name;
    EXPECT_EQ(run.process.exit_code, twin.process.exit_code) << c.name;
    EXPECT_EQ(run.process.exit_code, c.record.empty() ? 0 : 1) << c.name;
    EXPECT_EQ(MaskDateAndTime(run.process.output),
              MaskDateAndTime(twin.process.output))
        << c.name;
    EXPECT_EQ(run.newsletter, twin.newsletter) << c.name;
    EXPECT_EQ(run.log, twin.log) << c.name;
    if (!c.record.empty()) {
      EXPECT_TRUE(run.log.ends_with("<date>  <time>    " + c.record + "\r\n"))
          << c.name << "\n"
          << run.log;
    }
  }
}

// --quiet: no screen at all, and otherwise the very run without it.
TEST(MessagesTest, QuietShowsNoScreenAndChangesNothingElse) {
  struct Case {
    const char* name;
    std::string config;
    std::string news;
    int exit_code;
  };
  const std::vector<Case> cases = {
      {"a newsletter written", kBase, "Hello\r\n", 0},
      {"a missing text", kBase, "", 1},
      {"a missing QUILLPOD.CFG", "", "Hello\r\n", 1},
      {"a missing key", "PELGAR=BOARD\r\nBBSID=Main\r\n", "Hello\r\n", 1},
      {"a value that cannot be used", kBase + "WRAP=81\r\n", "Hello\r\n", 1},
      {"a run-time failure", "PELGAR=NOWHERE\r\nBBSID=M\r\nSYSOP=A\r\n",
       "Hello\r\n", 1},
  };
  for (const Case& c : cases) {
    const BoardRun loud = RunBoard(c.config, c.news, {"NEWS.TXT"});
    for (const char* option : {"-q", "--quiet"}) {
      const BoardRun quiet = RunBoard(c.config, c.news, {option, "NEWS.TXT"});
      EXPECT_EQ(quiet.process.exit_code, c.exit_code) << c.name << option;
      EXPECT_EQ(loud.process.exit_code, c.exit_code) << c.name;
      EXPECT_EQ(quiet.process.output, "") << c.name << option;
      EXPECT_FALSE(loud.process.output.empty()) << c.name;
      EXPECT_EQ(quiet.process.errors, loud.process.errors) << c.name << option;
      EXPECT_EQ(quiet.newsletter, loud.newsletter) << c.name << option;
      EXPECT_EQ(quiet.log, loud.log) << c.name << option;
      if (c.exit_code != 0) {
        EXPECT_FALSE(quiet.process.errors.empty()) << c.name << option;
      }
    }
  }
  // -q stands in front of the name only; alone it is a run without a name.
  const BoardRun alone = RunBoard(kBase, "Hello\r\n", {"-q"});
  EXPECT_EQ(alone.process.exit_code, 1);
  EXPECT_EQ(alone.process.output, "");
  EXPECT_NE(alone.process.errors.find("no text file given"), std::string::npos)
      << alone.process.errors;
}

}  // namespace
}  // namespace quillpod
