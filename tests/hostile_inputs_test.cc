// End to end: texts, configurations, command lines and boards made to
// break the program.  Each must end in the path the README documents for
// it, with its error number, and nothing it prints may act on a terminal.
// (A DISPLAY that is a file, an output that is a directory, a "*" in the
// name, a text starting with byte 26 and a line over 32750 bytes after
// others are in failure_paths_test.cc and newsletter_test.cc.)
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "support/board.h"
#include "support/expected_log.h"
#include "support/process.h"

namespace quillpod {
namespace {

using testing::MeasuredRun;

using testing::Board;
using testing::Exists;
using testing::ProcessResult;
using testing::ScreenRow;

// Random bytes from a fixed seed, without the bytes in `left_out`.
std::string Noise(std::size_t size, std::string_view left_out,
                  std::uint32_t seed) {
  std::mt19937 random(seed);
  std::string noise;
  while (noise.size() < size) {
    const char byte = static_cast<char>(random() & 0xFF);
    if (left_out.find(byte) == std::string_view::npos) noise += byte;
  }
  return noise;
}

// The lines of a text as the README defines them: ended by CR LF, CR or
// LF, the text ended by its first byte 26.
std::vector<std::string> Lines(std::string_view text) {
  text = text.substr(0, text.find('\x1A'));
  std::vector<std::string> lines;
  while (!text.empty()) {
    const std::size_t stop = std::min(text.find_first_of("\r\n"), text.size());
    lines.emplace_back(text.substr(0, stop));
    std::size_t next = stop;
    if (next < text.size()) next += text.substr(next, 2) == "\r\n" ? 2 : 1;
    text.remove_prefix(next);
  }
  return lines;
}

// The newsletter of those lines on a board of Board's defaults, dates
// masked: the header and trailer are those of a run on one line.
std::string ExpectedNewsletter(const std::vector<std::string>& lines) {
  Board one("only line\r\n");
  EXPECT_EQ(one.Run().exit_code, 0);
  const std::string file = testing::MaskDateAndTime(one.Newsletter());
  const std::string only = "@X0Bonly line\r\n";
  const std::size_t body = file.find(only);
  std::string expected = file.substr(0, body);
  for (const std::string& line : lines) expected += "@X0B" + line + "\r\n";
  return expected + file.substr(body + only.size());
}

using testing::kLogHeading;

enum class Ending { kFinished, kMissingInput, kUndefinedKey, kRunTimeError };

struct HostileCase {
  const char* name;
  std::string text = "Hello\r\n";
  std::string text_file = "NEWS.TXT";  // that holds the text
  std::function<void(Board&)> setup = [](Board&) {};
  std::vector<std::string> args = {"NEWS.TXT"};
  std::string board_directory = "BOARD";  // on disk, holding DISPLAY
  Ending ending = Ending::kFinished;
  int error = 0;            // of a run-time error
  const char* key = "";     // an undefined key
  const char* screen = "";  // a text the screen must show, when finished
};

std::vector<HostileCase> Cases() {
  const std::string noise = Noise(200'000, "\x1A", 1);
  return {
      {.name = "binary noise as the text, over several read blocks",
       .text = noise},
      {.name = "NUL bytes in the text",
       .text = std::string("a\0b\r\n\0\0\r\n", 9)},
      {.name = "a line of 32750 bytes, the longest there is",
       .text = "before\r\n" + std::string(32750, 'x') + "\r\nafter\r\n"},
      {.name = "a line of 32751 bytes without a line end",
       .text = std::string(32751, 'x'),
       .ending = Ending::kRunTimeError,
       .error = 15},
      {.name = "a text of only CRs", .text = "\r\r\r\r"},
      {.name = "a text of only LFs", .text = "\n\n\n"},
      {.name = "binary noise as QUILLPOD.CFG",
       .setup = [](Board& b) { b.WriteConfig(Noise(4000, "=\x1A", 2)); },
       .ending = Ending::kRunTimeError,
       .error = 5},
      {.name = "binary noise as keys and values",
       .setup =
           [](Board& b) {
             std::string config;
             for (std::uint32_t i = 0; i < 50; ++i) {
               config += Noise(20, "\r\n\x1A", 3 + 2 * i) + "=" +
                         Noise(20, "\r\n\x1A", 4 + 2 * i) + "\r\n";
             }
             b.WriteConfig(config);
           },
       .ending = Ending::kUndefinedKey,
       .key = "PELGAR"},
      {.name = "a NUL in the board directory",
       .setup =
           [](Board& b) {
             b.WriteConfig(
                 std::string("PELGAR=BO\0ARD\r\nBBSID=M\r\nSYSOP=A\r\n", 33));
           },
       .ending = Ending::kRunTimeError,
       .error = 64},
      {.name = "control bytes in the board directory are drawn, not sent",
       .setup =
           [](Board& b) {
             testing::MakeDirectory(b / "BO\x1b[31mARD/DISPLAY");
             b.WriteConfig(
                 "PELGAR=BO\x1b[31mARD\r\nBBSID=Main\r\nSYSOP=Al\r\n");
           },
       .board_directory = "BO\x1b[31mARD",
       .screen = "Writing BO\u2190[31mARD\\DISPLAY\\BBSNEWS.BBS"},
      {.name = "a \"?\" in the name",
       .args = {"NEWS.TX?"},
       .ending = Ending::kRunTimeError,
       .error = 64},
      {.name = "invalid UTF-8 in the name",
       .args = {"NEWS\xFF.TXT"},
       .ending = Ending::kRunTimeError,
       .error = 64},
      {.name = "bytes 1-31 in the name of a file that is there",
       .text_file = "NEWS\x01\x1b\x1f.TXT",
       .args = {"news\x01\x1b\x1f.txt"}},
      {.name = "bytes 1-31 in the name of a file that is not there",
       .args = {"NEWS\x1b[2J.TXT"},
       .ending = Ending::kMissingInput},
      {.name = "a text that is a FIFO is not waited for",
       .setup =
           [](Board& b) {
             std::remove((b / "NEWS.TXT").c_str());
             ASSERT_EQ(::mkfifo((b / "NEWS.TXT").c_str(), 0644), 0);
           },
       .ending = Ending::kMissingInput},
      {.name = "a board directory through a symlink loop",
       .setup =
           [](Board& b) {
             ASSERT_EQ(::symlink("LOOP2", (b / "LOOP1").c_str()), 0);
             ASSERT_EQ(::symlink("LOOP1", (b / "LOOP2").c_str()), 0);
             b.WriteConfig("PELGAR=LOOP1\r\nBBSID=M\r\nSYSOP=A\r\n");
           },
       .ending = Ending::kRunTimeError,
       .error = 76},
      {.name = "QUILLPOD.CFG that is a directory",
       .setup =
           [](Board& b) {
             std::remove((b / "QUILLPOD.CFG").c_str());
             testing::MakeDirectory(b / "QUILLPOD.CFG");
           },
       .ending = Ending::kRunTimeError,
       .error = 75},
  };
}

// No byte of the output may act on a terminal: the screen is text with
// line ends, control bytes drawn as their pictures.
bool OnlyText(const std::string& output) {
  for (const char c : output) {
    if ((static_cast<unsigned char>(c) < 0x20 && c != '\n') || c == 0x7F) {
      return false;
    }
  }
  return true;
}

TEST(HostileInputsTest, EachEndsInItsDocumentedPath) {
  static const std::regex record(
      "<date>  <time>    Error ([0-9]+) at address [0-9]+ \r\n");
  for (const HostileCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    Board board(c.text);
    testing::WriteFile(board / c.text_file, c.text);
    c.setup(board);
    if (::testing::Test::HasFatalFailure()) return;
    const ProcessResult run = board.Run(c.args);
    EXPECT_TRUE(OnlyText(run.output)) << run.output;
    EXPECT_TRUE(OnlyText(run.errors)) << run.errors;
    const std::string log = testing::MaskDateAndTime(board.ErrorLog());
    switch (c.ending) {
      case Ending::kFinished:
        EXPECT_EQ(run.exit_code, 0) << run.output;
        EXPECT_EQ(testing::MaskDateAndTime(testing::ReadFile(
                      board / (c.board_directory + "/DISPLAY/BBSNEWS.BBS"))),
                  ExpectedNewsletter(Lines(c.text)));
        EXPECT_NE(run.output.find(c.screen), std::string::npos) << run.output;
        EXPECT_FALSE(Exists(board / "QUILLPOD.ERR"));
        break;
      case Ending::kMissingInput:
        EXPECT_EQ(run.exit_code, 1);
        EXPECT_EQ(ScreenRow(run.output, 5),
                  "      Cannot generate BBSNEWS.BBS without input file!");
        EXPECT_FALSE(Exists(board / "QUILLPOD.ERR"));
        EXPECT_FALSE(Exists(board / "BOARD/DISPLAY/BBSNEWS.BBS"));
        break;
      case Ending::kUndefinedKey: {
        const std::string message =
            std::string(c.key) + " is not defined in QUILLPOD.CFG";
        EXPECT_EQ(run.exit_code, 1);
        EXPECT_EQ(ScreenRow(run.output, 8), message);
        EXPECT_EQ(log, kLogHeading + "<date>  <time>    " + message + "\r\n");
        break;
      }
      case Ending::kRunTimeError: {
        EXPECT_EQ(run.exit_code, 1);
        EXPECT_EQ(ScreenRow(run.output, 8),
                  "QUILLPOD has exited with an error.");
        std::smatch match;
        const std::string records =
            log.substr(std::min(log.size(), kLogHeading.size()));
        EXPECT_EQ(log.substr(0, kLogHeading.size()), kLogHeading);
        if (std::regex_match(records, match, record)) {
          EXPECT_EQ(std::stoi(match[1]), c.error);
        } else {
          ADD_FAILURE() << "not one record of a run-time error:\n" << log;
        }
        break;
      }
    }
  }
}

MeasuredRun RunMeasured(const std::string& directory) {
  return testing::RunMeasured(directory, QUILLPOD_BINARY, {"NEWS.TXT"});
}

// Memory stays flat however long the text: it is read in blocks and every
// line written as it is read.
TEST(HostileInputsTest, AHundredMegabyteTextStreamsThroughInFlatMemory) {
  const std::string line = std::string(98, 'n') + "\r\n";
  std::string small_text;
  for (int i = 0; i < 10; ++i) small_text += line;  // 1 KB
  Board small(small_text);
  const MeasuredRun small_run = RunMeasured(small.path());
  ASSERT_EQ(small_run.exit_code, 0);

  constexpr int kMegabytes = 100;
  constexpr int kLinesPerMegabyte = 10'000;
  Board big("");
  {
    std::string megabyte;
    for (int i = 0; i < kLinesPerMegabyte; ++i) megabyte += line;
    std::ofstream out(big / "NEWS.TXT", std::ios::binary | std::ios::trunc);
    for (int i = 0; i < kMegabytes; ++i) out << megabyte;
    ASSERT_TRUE(out.good());
  }
  const MeasuredRun big_run = RunMeasured(big.path());
  ASSERT_EQ(big_run.exit_code, 0);
  // The same header and trailer as for 10 lines, around 1 000 000 body
  // lines of 104 bytes.
  const std::string small_file = small.Newsletter();
  const std::string big_path = big / "BOARD/DISPLAY/BBSNEWS.BBS";
  const std::size_t lines = std::size_t{kMegabytes} * kLinesPerMegabyte;
  ASSERT_EQ(std::filesystem::file_size(big_path),
            small_file.size() + (lines - 10) * 104);
  const std::size_t header = small_file.find("@X0B" + line);
  std::ifstream in(big_path, std::ios::binary);
  std::string start(header, '\0');
  in.read(start.data(), static_cast<std::streamsize>(header));
  EXPECT_EQ(testing::MaskDateAndTime(start),
            testing::MaskDateAndTime(small_file.substr(0, header)));
  std::string end(small_file.size() - header, '\0');
  in.seekg(-static_cast<std::streamoff>(end.size()), std::ios::end);
  in.read(end.data(), static_cast<std::streamsize>(end.size()));
  EXPECT_EQ(end, small_file.substr(header));

  const long growth_kb = big_run.peak_rss_kb - small_run.peak_rss_kb;
  EXPECT_LT(growth_kb, 8 * 1024)
      << "peak RSS " << small_run.peak_rss_kb << " KB for 1 KB of text, "
      << big_run.peak_rss_kb << " KB for 100 MB";
#if !defined(__SANITIZE_ADDRESS__)
  // The sanitizer's runtime alone takes more.
  EXPECT_LT(big_run.peak_rss_kb, 8 * 1024);
#endif
}

}  // namespace
}  // namespace quillpod
