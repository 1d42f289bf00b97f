// In-process: every host call of a run made to fail in turn, with each of
// ENOSPC, EIO and EACCES, or cut short as a write, on a fresh board each
// time.  What the run leaves behind (exit code, BBSNEWS.BBS, QUILLPOD.ERR,
// the screen, open descriptors) is checked against the same run without a
// fault.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "app/run_sequence.h"
#include "console/console.h"
#include "display/screen_model.h"
#include "gtest/gtest.h"
#include "program/failure_address.h"
#include "support/board.h"
#include "support/expected_log.h"
#include "support/fake_console_device.h"
#include "support/fault_plan.h"
#include "support/screen_text.h"
#include "support/temp_dir.h"

namespace quillpod {
namespace {

using testing::Board;

struct InjectedError {
  int error;
  const char* name;
  int dos_number;  // what the log or the screen must then say
};
constexpr InjectedError kInjectedErrors[] = {
    {ENOSPC, "ENOSPC", 61}, {EIO, "EIO", 57}, {EACCES, "EACCES", 75}};

const std::string kOldLog =
    testing::kLogHeading +
    "03-01-2026  21:04:10    SYSOP is not defined in QUILLPOD.CFG\r\n"
    "03-08-2026  21:04:12    Error 76 at address 107 \r\n";

const char kFatal1[] = "QUILLPOD has exited with an error.";
const char kFatal2[] =
    "Please check your setup or contact the author for help.";

std::string News(int lines) {
  std::string text;
  for (int i = 1; i <= lines; ++i) {
    text += "Item " + std::to_string(i) + " of this week's news\r\n";
  }
  return text;
}

struct Scenario {
  const char* name;
  std::function<void(Board&)> setup;  // on the board of a typical run
  int clean_exit_code;
  // Host calls, per errno, whose failure leaves the run as without it.
  // Only name lookups do that.  For the last part of a name the lookup's
  // one task is to find its spelling on disk (an exact stat, then, when
  // that says ENOENT, a listing of the directory); when it cannot, the name
  // is used as given, and the stat or open that follows meets, and reports,
  // any failure that lasts.  A failed listing in search of a directory that
  // is not there leaves it not there: 76, as without the fault.  These
  // boards spell every name as the program asks for it, so the name as
  // given is the right one anyway.  Every other failing call, the stat of
  // an existence test and the lookup of a directory on the way included,
  // must be reported with the errno's own number.
  int harmless_lookups;

  friend void PrintTo(const Scenario& scenario, std::ostream* os) {
    *os << scenario.name;
  }
};

const Scenario kScenarios[] = {
    // NEWS.TXT and QUILLPOD.CFG, each for its existence test and its
    // opening; BBSNEWS.BBS, not there yet: the stat and the listing.
    {"TypicalRun", [](Board&) {}, 0, 6},
    // The two existence tests, the configuration's opening, and
    // QUILLPOD.ERR for its existence test and its opening.
    {"UndefinedKey",
     [](Board& board) { board.WriteConfig("PELGAR=BOARD\r\nBBSID=Main\r\n"); },
     1, 5},
    // As the typical run up to the listing of BOARD in search of DISPLAY,
    // then the error log's two.
    {"MissingDisplayDirectory",
     [](Board& board) { std::filesystem::remove(board / "BOARD/DISPLAY"); }, 1,
     7},
    // As the typical run, then the error log's two.
    {"OverlongLine",
     [](Board& board) {
       testing::WriteFile(board / "NEWS.TXT",
                          News(10) + std::string(32751, 'x') + "\r\n");
     },
     1, 8},
};

int OpenDescriptors() {
  int count = 0;
  for ([[maybe_unused]] const auto& entry :
       std::filesystem::directory_iterator("/proc/self/fd")) {
    ++count;
  }
  return count;
}

// What a run leaves behind; dates and times masked.
struct Outcome {
  int exit_code = -1;
  std::uint64_t host_calls = 0;
  int descriptors_left_open = 0;
  ScreenModel screen;
  std::optional<std::string> newsletter;  // none when there is no file
  std::string log;
  std::string news;  // the inputs, which no run may change
  std::string config;

  bool SameAs(const Outcome& other) const {
    // Not the number of host calls: a lookup whose stat failed makes no
    // listing.
    return exit_code == other.exit_code && screen == other.screen &&
           newsletter == other.newsletter && log == other.log;
  }
};

Outcome RunOnFreshBoard(const Scenario& scenario,
                        std::vector<testing::InjectedFault> faults) {
  Board board(News(20));
  scenario.setup(board);
  testing::WriteFile(board / "QUILLPOD.ERR", kOldLog);
  Outcome outcome;
  FakeConsoleDevice device;
  {
    const testing::CurrentDirectory cwd(board.path());
    const int descriptors_before = OpenDescriptors();
    Console console(device);
    const testing::FaultPlan plan(std::move(faults));
    outcome.exit_code = RunSequence("NEWS.TXT", DriveMap{}, console);
    outcome.host_calls = plan.CallCount();
    outcome.descriptors_left_open = OpenDescriptors() - descriptors_before;
  }
  EXPECT_EQ(device.finishes(), 1);
  if (device.finished()) outcome.screen = *device.finished();
  const std::string newsletter_path = board / "BOARD/DISPLAY/BBSNEWS.BBS";
  if (std::filesystem::is_regular_file(newsletter_path)) {
    outcome.newsletter = testing::MaskDateAndTime(board.Newsletter());
  }
  outcome.log = testing::MaskDateAndTime(board.ErrorLog());
  outcome.news = testing::ReadFile(board / "NEWS.TXT");
  outcome.config = testing::ReadFile(board / "QUILLPOD.CFG");
  return outcome;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

bool IsFailureAddress(int number) {
  for (const FailureAddress address : kAllFailureAddresses) {
    if (static_cast<int>(address) == number) return true;
  }
  return false;
}

enum class Ending {
  kLogged,          // a record in QUILLPOD.ERR
  kShownOnly,       // the log could not be written: one line on the screen
  kNameUsedAsGiven  // a lookup that failed, with no effect on the run
};

// Checks one run with a fault against the clean run and tells how it
// ended; every difference is a test failure.
Ending CheckFaultyRun(const Outcome& clean, const Outcome& run,
                      int dos_number) {
  EXPECT_EQ(run.descriptors_left_open, 0);
  EXPECT_EQ(run.news, clean.news);
  EXPECT_EQ(run.config, clean.config);
  if (run.SameAs(clean)) return Ending::kNameUsedAsGiven;

  EXPECT_EQ(run.exit_code, 1);
  if (run.newsletter) {
    // Everything written before the failing call, and nothing else.
    EXPECT_TRUE(clean.newsletter &&
                StartsWith(*clean.newsletter, *run.newsletter))
        << "BBSNEWS.BBS is not a prefix of the full newsletter:\n"
        << *run.newsletter;
  }
  const std::string old_log = testing::MaskDateAndTime(kOldLog);
  if (!StartsWith(run.log, old_log)) {
    ADD_FAILURE() << "the old log was changed:\n" << run.log;
    return Ending::kLogged;
  }
  const std::string added = run.log.substr(old_log.size());
  // The record the run writes without a fault (none for a finished run):
  // when the fault hit the writing of it, what it got to write stays.
  const std::string clean_record = clean.log.substr(old_log.size());

  static const std::regex shown(R"(Error ([0-9]+) at pgm-ctr: ([0-9]+))");
  std::smatch match;
  const std::string last_row =
      testing::TrimmedRowBytes(run.screen, run.screen.CursorRow());
  if (std::regex_match(last_row, match, shown)) {
    EXPECT_EQ(std::stoi(match[1]), dos_number) << last_row;
    EXPECT_TRUE(IsFailureAddress(std::stoi(match[2]))) << last_row;
    EXPECT_TRUE(StartsWith(clean_record, added))
        << "the log holds more than the record it failed to write:\n"
        << added;
    return Ending::kShownOnly;
  }

  EXPECT_TRUE(StartsWith(testing::TrimmedRowBytes(run.screen, 8), kFatal1));
  EXPECT_EQ(testing::TrimmedRowBytes(run.screen, 9), kFatal2);
  static const std::regex record(
      R"(([\s\S]*)<date>  <time>    Error ([0-9]+) at address ([0-9]+) \r\n)");
  if (!std::regex_match(added, match, record)) {
    ADD_FAILURE() << "no record of the failure after the old log:\n" << added;
    return Ending::kLogged;
  }
  // A record the fault cut short stays, and the next starts a line of its
  // own.
  std::string before = match[1].str();
  if (!StartsWith(clean_record, before) && before.ends_with("\r\n")) {
    before.resize(before.size() - 2);
  }
  EXPECT_TRUE(StartsWith(clean_record, before)) << "before the record:\n"
                                                << match[1];
  EXPECT_EQ(std::stoi(match[2]), dos_number) << added;
  EXPECT_TRUE(IsFailureAddress(std::stoi(match[3]))) << added;
  return Ending::kLogged;
}

class InjectedFaultsTest : public ::testing::TestWithParam<Scenario> {};

TEST_P(InjectedFaultsTest, EveryFailingCallEndsThroughAFailurePath) {
  const Scenario& scenario = GetParam();
  const Outcome clean = RunOnFreshBoard(scenario, {});
  ASSERT_EQ(clean.exit_code, scenario.clean_exit_code);
  ASSERT_EQ(clean.descriptors_left_open, 0);
  const std::uint64_t calls = clean.host_calls;
  ASSERT_GT(calls, 0u);

  const ::testing::TestResult& result =
      *::testing::UnitTest::GetInstance()->current_test_info()->result();
  int total = 0;
  int correct = 0;
  int endings[3] = {};
  for (const InjectedError& injected : kInjectedErrors) {
    int harmless = 0;
    for (std::uint64_t k = 1; k <= calls; ++k) {
      SCOPED_TRACE("call " + std::to_string(k) + " of " +
                   std::to_string(calls) + " failing with " + injected.name);
      const int failures_before = result.total_part_count();
      const Outcome run = RunOnFreshBoard(scenario, {{k, injected.error}});
      const Ending ending = CheckFaultyRun(clean, run, injected.dos_number);
      ++endings[static_cast<int>(ending)];
      if (ending == Ending::kNameUsedAsGiven) ++harmless;
      ++total;
      if (result.total_part_count() == failures_before) ++correct;
    }
    // Any other call whose failure went unnoticed would be counted here.
    EXPECT_EQ(harmless, scenario.harmless_lookups) << injected.name;
    correct -= std::max(0, harmless - scenario.harmless_lookups);
  }

  // A plan past the last call is never reached.
  const Outcome beyond = RunOnFreshBoard(scenario, {{calls + 1, EIO}});
  EXPECT_TRUE(beyond.SameAs(clean));
  EXPECT_EQ(beyond.host_calls, calls);
  EXPECT_EQ(beyond.exit_code, scenario.clean_exit_code);

  const std::string report =
      std::to_string(correct) + " of " + std::to_string(total) +
      " injected faults ended correctly (" + std::to_string(endings[0]) +
      " logged, " + std::to_string(endings[1]) +
      " shown on the screen as the log could not be written, " +
      std::to_string(endings[2]) + " name lookups used the name as given)";
  std::cout << scenario.name << ": " << report << "\n";
  RecordProperty("injected_faults", report);
}

// Every host call of the run in turn made a short write: the rest of the
// item is written by the next call, and the run ends as without the fault.
// When that next call fails with ENOSPC instead, the run fails with 61.
TEST_P(InjectedFaultsTest, ShortWritesLoseNothing) {
  const Scenario& scenario = GetParam();
  const Outcome clean = RunOnFreshBoard(scenario, {});
  ASSERT_EQ(clean.exit_code, scenario.clean_exit_code);
  const std::uint64_t calls = clean.host_calls;

  std::vector<std::uint64_t> short_writes;
  for (std::uint64_t k = 1; k <= calls; ++k) {
    SCOPED_TRACE("call " + std::to_string(k) + " of " + std::to_string(calls) +
                 " a short write");
    const Outcome run =
        RunOnFreshBoard(scenario, {{k, 0, testing::FaultKind::kShortWrite}});
    EXPECT_TRUE(run.SameAs(clean)) << (run.newsletter ? *run.newsletter : "");
    EXPECT_EQ(run.descriptors_left_open, 0);
    // A write cut short takes one more call for its rest.
    if (run.host_calls == calls + 1) {
      short_writes.push_back(k);
    } else {
      EXPECT_EQ(run.host_calls, calls);
    }
  }
  // The newsletter's and the log's items, each more than one byte.
  EXPECT_FALSE(short_writes.empty());

  // Half an item may be half a date, which the masks do not know: only the
  // number is checked here; what a failing write leaves behind is checked
  // by the test above.
  static const std::regex shown(R"(Error 61 at pgm-ctr: [0-9]+)");
  static const std::regex logged(R"([\s\S]*Error 61 at address [0-9]+ \r\n)");
  for (const std::uint64_t k : short_writes) {
    SCOPED_TRACE("call " + std::to_string(k) +
                 " a short write, the next failing with ENOSPC");
    const Outcome run = RunOnFreshBoard(
        scenario, {{k, 0, testing::FaultKind::kShortWrite}, {k + 1, ENOSPC}});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.descriptors_left_open, 0);
    const std::string last_row =
        testing::TrimmedRowBytes(run.screen, run.screen.CursorRow());
    EXPECT_TRUE(std::regex_match(last_row, shown) ||
                std::regex_match(run.log, logged))
        << last_row << "\n"
        << run.log;
  }
}

INSTANTIATE_TEST_SUITE_P(Runs, InjectedFaultsTest,
                         ::testing::ValuesIn(kScenarios), [](const auto& test) {
                           return std::string(test.param.name);
                         });

}  // namespace
}  // namespace quillpod
