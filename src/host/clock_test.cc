// The date and time texts, and a clock reading the local calendar cannot
// hold.
#include "host/clock.h"

#include <limits>
#include <vector>

#include "gtest/gtest.h"
#include "program/runtime_failure.h"

namespace quillpod {
namespace {

TEST(ClockTest, DateAndTimeTexts) {
  struct Case {
    LocalTime now;
    const char* date;
    const char* time;
  };
  const std::vector<Case> cases = {
      {{2026, 3, 7, 9, 5, 3, 49}, "03-07-2026", "09:05:03"},
      {{2026, 3, 7, 9, 5, 3, 50}, "03-07-2026", "09:05:04"},
      {{2026, 12, 31, 12, 59, 59, 99}, "12-31-2026", "13:00:00"},
      // Rounding past midnight wraps the time but not the date.
      {{2026, 12, 31, 23, 59, 59, 50}, "12-31-2026", "00:00:00"},
      {{999, 1, 1, 0, 0, 0, 0}, "01-01-0999", "00:00:00"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CurrentDate(c.now), c.date);
    EXPECT_EQ(CurrentTime(c.now), c.time);
  }
}

// A moment the local calendar cannot hold is error 51 where the date was
// wanted, never a made-up date such as 00-00-1900.
TEST(ClockTest, AMomentWithoutALocalDateIsError51) {
  const timespec far{std::numeric_limits<time_t>::max(), 0};
  try {
    LocalTimeAt(FailureAddress::kBoardLineDate, far);
    ADD_FAILURE() << "no failure";
  } catch (const RuntimeFailure& failure) {
    EXPECT_EQ(failure.ErrorNumber, dos_error::kInternalError);
    EXPECT_EQ(failure.Address, FailureAddress::kBoardLineDate);
  }
  const LocalTime now = ReadLocalTime(FailureAddress::kBoardLineDate);
  EXPECT_GE(now.year, 2000);
  EXPECT_GE(now.month, 1);
  EXPECT_LE(now.month, 12);
}

}  // namespace
}  // namespace quillpod
