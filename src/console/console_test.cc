/*
 * Tests Console against a fake device that records what it is shown, its bells and its sleeps, and
 * can report a pending break. Console changes its screen model and passes it to the device; a
 * write or a wait that meets a break ends in BreakRequest. Durations are read back from the fake
 * and compared in clock ticks.
 */
#include "console/console.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "program/runtime_failure.h"
#include "support/fake_console_device.h"

namespace quillpod {
namespace {

using std::chrono::nanoseconds;

// The PC clock ticks 1193180 times every 65536 seconds.
void ExpectTicks(nanoseconds duration, int ticks) {
  // One tick is about 54.925 ms, so 8 ticks are about 439.4 ms; the tolerance of 1 ns leaves room
  // for rounding to whole nanoseconds.
  const double expected = ticks * 65536e9 / 1193180;
  EXPECT_NEAR(static_cast<double>(duration.count()), expected, 1)
      << ticks << " ticks";
}

class ConsoleTest : public testing::Test {
 protected:
  // console_ is built on device_, so device_ must be declared first.
  FakeConsoleDevice device_;
  Console console_{device_};
};

TEST_F(ConsoleTest, DeviceSeesEveryChangeOfScreenOrCursor) {
  console_.ClearScreen();
  console_.Locate(FailureAddress::kNone, 4, 10);
  EXPECT_EQ(device_.last_shown()->CursorRow(), 4);
  console_.Write("ab");
  EXPECT_EQ(device_.last_shown()->At(4, 11).character, 'b');
  // "ab" ended in column 11, so the number's four columns are 12 to 15: two blanks, then 4 and 2.
  console_.WriteNumberUsing("####", 42);
  EXPECT_EQ(device_.last_shown()->At(4, 15).character, '2');
  console_.NewLine();
  EXPECT_EQ(*device_.last_shown(), console_.screen());
}

// Short formats take the way without a string, longer ones NumberUsing's:
// the screen shows the same either way.
TEST_F(ConsoleTest, NumbersShowAsNumberUsingMakesThemForEveryFormat) {
  // The widths lie on both sides of the kShortNumberField limit, and 12345 has more digits than
  // the narrowest format has places.
  for (const std::size_t width : {std::size_t{4}, kShortNumberField,
                                  kShortNumberField + 1, std::size_t{70}}) {
    const std::string format(width, '#');
    for (const std::int64_t n : {std::int64_t{-42}, std::int64_t{12345}}) {
      ScreenModel expected;
      expected.Locate(FailureAddress::kNone, 3, 5);
      expected.Write(NumberUsing(format, n));
      console_.Locate(FailureAddress::kNone, 3, 5);
      console_.WriteNumberUsing(format, n);
      EXPECT_EQ(console_.screen(), expected) << width << " columns, " << n;
      console_.ClearScreen();
    }
  }
}

TEST_F(ConsoleTest, PendingBreakStopsWriteBeforeAnythingIsDrawn) {
  console_.Locate(FailureAddress::kNone, 2, 2);
  device_.set_break_pending(true);
  EXPECT_THROW(console_.Write("x"), BreakRequest);
  EXPECT_THROW(console_.WriteNumberUsing("####", 1), BreakRequest);
  // A blank cell and an unmoved cursor show that the break check comes before the model is
  // touched.
  EXPECT_EQ(console_.screen().At(2, 2).character, ' ');
  EXPECT_EQ(console_.screen().CursorColumn(), 2);
}

TEST_F(ConsoleTest, BreakIsCheckedAtEveryWrite) {
  // Two polls find no break and the third does, so a and b pass and c throws, with the cursor left
  // in column 3.
  device_.BreakAfterPolls(2);
  console_.Write("a");
  console_.Write("b");
  EXPECT_THROW(console_.Write("c"), BreakRequest);
  EXPECT_EQ(console_.screen().CursorColumn(), 3);
}

TEST_F(ConsoleTest, ABreakDuringAWaitEndsTheRun) {
  device_.set_break_pending(true);
  EXPECT_THROW(console_.WaitSeconds(FailureAddress::kNone, 3), BreakRequest);
}

TEST_F(ConsoleTest, BeepIsBellThenEightTicks) {
  console_.Beep();
  EXPECT_EQ(device_.bells(), 1);
  ASSERT_EQ(device_.sleeps().size(), 1u);
  ExpectTicks(device_.sleeps()[0], 8);
}

struct WaitCase {
  int seconds;
  int ticks;
};

class ConsoleWaitTest : public ConsoleTest,
                        public testing::WithParamInterface<WaitCase> {};

TEST_P(ConsoleWaitTest, WaitsWholeTicks) {
  console_.WaitSeconds(FailureAddress::kNone, GetParam().seconds);
  // Even a wait of 0 seconds reaches the device, as one sleep of zero length.
  ASSERT_EQ(device_.sleeps().size(), 1u);
  ExpectTicks(device_.sleeps()[0], GetParam().ticks);
}

// 3 s is 54.62 ticks, 1 s 18.21: both round to the nearest tick.
INSTANTIATE_TEST_SUITE_P(Cases, ConsoleWaitTest,
                         testing::Values(WaitCase{0, 0}, WaitCase{1, 18},
                                         WaitCase{3, 55},
                                         WaitCase{86400, 1573040}));

TEST_F(ConsoleTest, WaitOutsideADayIsError5) {
  // The nearest values outside the range: 0 and 86400 are accepted by the cases above.
  for (int seconds : {-1, 86401}) {
    try {
      console_.WaitSeconds(FailureAddress::kMissingFileWait, seconds);
      ADD_FAILURE() << seconds << " s accepted";
    } catch (const RuntimeFailure& failure) {
      EXPECT_EQ(failure.ErrorNumber, 5);
      EXPECT_EQ(failure.Address, FailureAddress::kMissingFileWait);
    }
  }
  // The refusal must come before the device is asked to sleep.
  EXPECT_TRUE(device_.sleeps().empty());
}

TEST_F(ConsoleTest, FinishHandsOverTheFinalScreen) {
  console_.Write("done");
  console_.Finish();
  ASSERT_TRUE(device_.finished().has_value());
  EXPECT_EQ(*device_.finished(), console_.screen());
}

}  // namespace
}  // namespace quillpod
