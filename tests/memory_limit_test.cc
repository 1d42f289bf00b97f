// End to end: both programs under a memory limit (ulimit -v), from one the
// loader cannot start them under up to one they finish under.  Wherever
// memory runs out, quillpod ends with error 7 through its handler, or with
// one line on stderr before the handler exists; quillpod-view with its one
// line; both with exit status 1, never killed by a signal or dumping core.
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "support/board.h"
#include "support/process.h"

namespace quillpod {
namespace {

using testing::Board;
using testing::ProcessResult;

enum class Ending { kNotStarted, kFinished, kOutOfMemory };

// The loader's own words when it cannot map the program or its libraries.
bool LoaderFailed(const ProcessResult& run) {
  return run.exit_code == 127 &&
         (run.errors.find("error while loading shared libraries") !=
              std::string::npos ||
          run.errors.find("cannot allocate") != std::string::npos);
}

// Runs `args` under a limit of `kb` kilobytes of address space.
ProcessResult RunLimited(const Board& board, const std::string& program,
                         const std::vector<std::string>& args, long kb) {
  std::vector<std::string> shell = {
      "-c", "ulimit -v \"$1\" && shift && exec \"$0\" \"$@\"", program,
      std::to_string(kb)};
  shell.insert(shell.end(), args.begin(), args.end());
  return testing::RunProgram(
      {board.path(), shell, {}, "/bin/sh", testing::StderrCapture::kApart});
}

struct Program {
  const char* name;
  std::string binary;
  std::vector<std::string> args;
  // How a run that ran out of memory must end; false: not a way it may end.
  bool (*ran_out)(const Board& board, const ProcessResult& run);
};

bool QuillpodRanOut(const Board& board, const ProcessResult& run) {
  if (run.exit_code != 1) return false;
  if (run.errors == "quillpod: out of memory\n") return true;  // no handler
  const std::string handled =
      "quillpod: out of memory (error 7 at address 114)\n";
  if (run.errors.substr(0, handled.size()) != handled) return false;
  const std::string rest = run.errors.substr(handled.size());
  if (rest.empty()) {
    return board.ErrorLog().ends_with(" Error 7 at address 114 \r\n");
  }
  // The handler itself ran short while logging: told, not logged.
  return rest.starts_with("quillpod: the error above was not logged: ") ||
         rest == "quillpod: out of memory\n";
}

bool ViewRanOut(const Board&, const ProcessResult& run) {
  return run.exit_code == 1 && run.errors == "quillpod-view: out of memory\n";
}

TEST(MemoryLimitTest, RunningOutOfMemoryEndsInTheProgramsOwnWay) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves more address space than any "
                  "limit leaves";
#endif
  Board board;
  ASSERT_EQ(board.Run().exit_code, 0);
  const std::vector<Program> programs = {
      {"quillpod", QUILLPOD_BINARY, {"NEWS.TXT"}, QuillpodRanOut},
      {"quillpod-view --html",
       QUILLPOD_VIEW_BINARY,
       {"--html", "BOARD/DISPLAY/BBSNEWS.BBS"},
       ViewRanOut},
      {"quillpod-view --ansi",
       QUILLPOD_VIEW_BINARY,
       {"--ansi", "BOARD/DISPLAY/BBSNEWS.BBS"},
       ViewRanOut},
  };
  constexpr long kStepKb = 16;
  constexpr long kCoarseStepKb = 512;
  constexpr int kFinishedInARow = 8;  // then memory is no longer short
  for (const Program& program : programs) {
    SCOPED_TRACE(program.name);
    // What a run writes without a limit: a run that finishes under one
    // (the viewer's output thread not started for want of room among
    // them) writes the same.
    const std::string whole =
        RunLimited(board, program.binary, program.args, 1024 * 1024).output;
    // Coarse steps up to the first limit the program starts under, then
    // fine ones from a little below it.
    long start = 1024;
    while (LoaderFailed(RunLimited(board, program.binary, program.args,
                                   start + kCoarseStepKb))) {
      start += kCoarseStepKb;
      ASSERT_LT(start, 256 * 1024) << "never started under a limit";
    }
    int out_of_memory = 0;
    int finished_in_a_row = 0;
    for (long kb = start; finished_in_a_row < kFinishedInARow; kb += kStepKb) {
      ASSERT_LT(kb, 256 * 1024) << "never finished under a limit";
      const ProcessResult run =
          RunLimited(board, program.binary, program.args, kb);
      const bool finished = run.exit_code == 0;
      if (finished) {
        EXPECT_TRUE(run.output == whole) << "under " << kb << " KB";
      }
      finished_in_a_row = finished ? finished_in_a_row + 1 : 0;
      if (finished || LoaderFailed(run)) continue;
      EXPECT_TRUE(program.ran_out(board, run))
          << "under " << kb << " KB: exit " << run.exit_code << ", stderr:\n"
          << run.errors;
      ++out_of_memory;
    }
    EXPECT_GT(out_of_memory, 0) << "no limit made memory run out";
  }
}

}  // namespace
}  // namespace quillpod
