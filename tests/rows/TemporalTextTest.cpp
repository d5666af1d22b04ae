#include <gtest/gtest.h>

#include <chrono>
#include <tuple>

#include "rows/TemporalText.h"

namespace {

// The calendar rule against the standard library's civil calendar, for every
// day a date can hold.
TEST(TemporalTextTest, CalendarRuleMatchesTheCivilCalendarOnEveryDay) {
  using namespace std::chrono;
  const sys_days first = sys_days(year{1} / January / 1);
  int mismatches = 0;
  for (std::int64_t d = 0; d <= temporal::kLastDay; ++d) {
    const year_month_day ymd(first + days(d));
    const temporal::CivilDate date = temporal::civilFromDays(d);
    if (date.year != int(ymd.year()) || date.month != int(unsigned(ymd.month())) ||
        date.day != int(unsigned(ymd.day()))) {
      if (++mismatches < 5) ADD_FAILURE() << "day " << d;
    }
  }
  EXPECT_EQ(mismatches, 0);
  EXPECT_EQ(temporal::civilFromDays(temporal::kLastDay).year, 9999);
  // Past the last day (a damaged value) the count goes on into year 10000;
  // before the first it stays on the first.
  const temporal::CivilDate after = temporal::civilFromDays(temporal::kLastDay + 1);
  EXPECT_EQ(std::tuple(after.year, after.month, after.day), std::tuple(10000, 1, 1));
  const temporal::CivilDate before = temporal::civilFromDays(-5);
  EXPECT_EQ(std::tuple(before.year, before.month, before.day), std::tuple(1, 1, 1));
}

TEST(TemporalTextTest, Weekday) {
  EXPECT_EQ(temporal::weekdayOfDays(0), 1);                      // 0001-01-01 was a Monday
  EXPECT_EQ(temporal::weekdayOfDays(temporal::kDaysTo1900), 1);  // so was 1900-01-01
}

TEST(TemporalTextTest, TimeNeedsAValidLengthAndScale) {
  const std::uint8_t bytes[] = {5, 0, 0, 0, 0};
  EXPECT_FALSE(temporal::timeText(ByteView(bytes, 5), 2, 0));
  EXPECT_FALSE(temporal::timeText(ByteView(bytes, 5), 6, 7));
  EXPECT_FALSE(temporal::timeText(ByteView(bytes, 5), 5, 8));
  EXPECT_FALSE(temporal::timeText(ByteView(bytes, 4), 5, 7));
  EXPECT_EQ(*temporal::timeText(ByteView(bytes, 5), 5, 1), u"00:00:00.5");
}

}  // namespace
