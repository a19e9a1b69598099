/*
 * Tests the run-time date layer: stamps read from a clock that setClock can replace, a pattern
 * formatter, day serials counted from a zero date, and second arithmetic across month and year
 * ends. Tests that install a fixed clock use the fixture, whose teardown puts the system clock
 * back.
 */
#include <gtest/gtest.h>

#include "runtime/clock.h"
#include "runtime/date.h"
#include "runtime/date_format.h"
#include "tests/runtime/error_of.h"
#include "tests/runtime/fixed_clock.h"

namespace hvx {
namespace {

using testing::errorOf;
using testing::FixedClock;

// Restores the system clock whatever a test does.
class InjectedClockTest : public ::testing::Test {
 protected:
  void TearDown() override { setClock(nullptr); }
};

TEST_F(InjectedClockTest, StampsComeFromTheInjectedClock) {
  struct Case {
    DateTime at;
    const char* log;
    const char* report;
    const char* time;
  };
  // The log stamp uses a 12-hour clock marked a or p, so hour 0 reads 12 a and hour 12 reads 12 p.
  // The report and time stamps keep 24 hours.
  const Case cases[] = {
      {{2024, 3, 7, 14, 5, 9}, "03/07/2024 02:05:09 p", "03/07/2024 14:05:09", "14:05:09"},
      {{2024, 3, 7, 0, 30, 0}, "03/07/2024 12:30:00 a", "03/07/2024 00:30:00", "00:30:00"},
      {{2024, 12, 31, 12, 0, 0}, "12/31/2024 12:00:00 p", "12/31/2024 12:00:00", "12:00:00"},
      {{2001, 1, 2, 11, 59, 59}, "01/02/2001 11:59:59 a", "01/02/2001 11:59:59", "11:59:59"},
      {{1999, 10, 5, 23, 7, 1}, "10/05/1999 11:07:01 p", "10/05/1999 23:07:01", "23:07:01"},
  };
  for (const auto& c : cases) {
    FixedClock fixed(c.at);
    setClock(&fixed);
    DateTime now = clock().now();
    EXPECT_EQ(logStamp(now), c.log);
    EXPECT_EQ(reportStamp(now), c.report);
    EXPECT_EQ(timeStamp(now), c.time);
  }
}

TEST_F(InjectedClockTest, SystemClockReturnsWhenTheReplacementIsCleared) {
  FixedClock fixed({2024, 3, 7, 14, 5, 9});
  setClock(&fixed);
  setClock(nullptr);
  DateTime now = clock().now();
  EXPECT_TRUE(isValidDate(now));
  EXPECT_GE(now.year, 2024);
}

TEST(DateFormatTest, PatternTokens) {
  const DateTime thursday{2024, 3, 7, 14, 5, 9};
  // Worked values: "y" is the day of the year, 31 + 29 + 7 = 67 in a leap year. "w" is the weekday
  // counting Sunday as 1, giving 5. "q" is the quarter, 1. "mm" next to an hour or seconds reads
  // as minutes. Quoted text and a backslash-escaped letter are literal.
  const std::pair<const char*, const char*> cases[] = {
      {"dddd, mmmm d, yyyy", "Thursday, March 7, 2024"},
      {"ddd mmm yy", "Thu Mar 24"},
      {"m/d/yyyy", "3/7/2024"},
      {"h:n:s", "14:5:9"},
      {"hh:mm", "14:05"},
      {"mm:ss", "05:09"},
      {"h AM/PM", "2 PM"},
      {"h am/pm", "2 pm"},
      {"hh:nn A/P", "02:05 P"},
      {"\"Day\" d \\q q", "Day 7 q 1"},
      {"y w", "67 5"},
      {"ttttt", "2:05:09 PM"},
      {"dddddd", "Thursday, March 7, 2024"},
      {"ddddd", "3/7/2024"},
      {"[yyyy-mm-dd]", "[2024-03-07]"},
  };
  for (const auto& [pattern, expected] : cases) EXPECT_EQ(formatDate(thursday, pattern), expected) << pattern;
  EXPECT_EQ(formatDate({2024, 3, 7, 0, 30, 0}, "hh:nn AM/PM"), "12:30 AM");
  EXPECT_EQ(longDate({2023, 1, 1, 0, 0, 0}), "Sunday, January 1, 2023");
}

TEST(DateTest, SerialsCountDaysFromTheZeroDate) {
  // The fraction is the part of a day, so noon adds .5. Before the zero date the fraction is
  // subtracted: two days back at 18:00 gives -2 - 0.75 = -2.75. Counting to 61 shows 1900 has no
  // 29 February.
  const std::pair<DateTime, double> cases[] = {
      {{1899, 12, 30, 0, 0, 0}, 0.0},    {{1899, 12, 31, 12, 0, 0}, 1.5},
      {{1899, 12, 28, 18, 0, 0}, -2.75}, {{2024, 3, 7, 0, 0, 0}, 45358.0},
      {{2024, 3, 7, 6, 0, 0}, 45358.25}, {{1900, 3, 1, 0, 0, 0}, 61.0},
  };
  for (const auto& [date, serial] : cases) {
    EXPECT_DOUBLE_EQ(toDateSerial(date), serial);
    EXPECT_EQ(fromDateSerial(serial), date) << serial;
  }
  EXPECT_TRUE(isZeroDate(DateTime{}));
  EXPECT_FALSE(isZeroDate({1899, 12, 30, 0, 0, 1}));
  // Three million days lies past the supported range and raises 6, whose standard text is
  // Overflow.
  EXPECT_EQ(errorOf([] { fromDateSerial(3e6); }), 6);
}

TEST(DateTest, DifferencesAndSteps) {
  // 10 seconds to midnight, then the whole leap day of 86,400 seconds, then 5 seconds into March.
  EXPECT_EQ(secondsBetween({2024, 2, 28, 23, 59, 50}, {2024, 3, 1, 0, 0, 5}), 86400 + 15);
  EXPECT_EQ(secondsBetween({2024, 1, 1, 0, 0, 10}, {2024, 1, 1, 0, 0, 0}), -10);
  EXPECT_EQ(secondsBetween({2023, 12, 31, 23, 59, 59}, {2024, 1, 1, 0, 0, 0}), 1);
  EXPECT_EQ(addSeconds({2024, 12, 31, 23, 59, 59}, 1), (DateTime{2025, 1, 1, 0, 0, 0}));
  EXPECT_EQ(addSeconds({2024, 3, 1, 0, 0, 0}, -1), (DateTime{2024, 2, 29, 23, 59, 59}));
  // Weekdays count Sunday as 1, so Thursday is 5 and the zero date, a Saturday, is 7.
  EXPECT_EQ(weekday({2024, 3, 7}), 5);
  EXPECT_EQ(weekday({1899, 12, 30}), 7);
  EXPECT_FALSE(isValidDate({2023, 2, 29}));
  EXPECT_TRUE(isValidDate({2000, 2, 29}));
  // 1900 is divisible by 100 but not 400, so it is not a leap year, while 2000 is.
  EXPECT_FALSE(isValidDate({1900, 2, 29}));
}

}  // namespace
}  // namespace hvx
