#pragma once
// Texts of the date and time types. Every function reads only the bytes it
// is given and returns nothing for a value that is too short or out of range.

#include <cstdint>
#include <optional>
#include <string>

#include "common/ByteView.h"

namespace temporal {

// Days from 0001-01-01 to 1900-01-01, the epoch of datetime and smalldatetime.
inline constexpr std::int64_t kDaysTo1900 = 693595;
// The last day a date can hold, 9999-12-31.
inline constexpr std::int64_t kLastDay = 3652058;

struct CivilDate {
  int year = 1;
  int month = 1;
  int day = 1;
};

// Proleptic Gregorian date of a day count from 0001-01-01 (d >= 0).
CivilDate civilFromDays(std::int64_t days);
// 0 = Sunday ... 6 = Saturday.
int weekdayOfDays(std::int64_t days);

// datetime: 8 bytes, 1/300-second ticks since midnight then days since 1900,
// "yyyy-MM-dd HH:mm:ss.fff" with the milliseconds rounded as SQL Server shows
// them. Years before 1753 show as 1753.
std::optional<std::u16string> dateTimeText(ByteView bytes);
// Each xxxTextInto writes the same text over out (its buffer reused); false,
// out untouched, where xxxText gives nothing.
bool dateTimeTextInto(ByteView bytes, std::u16string& out);
// smalldatetime: 4 bytes, minutes since midnight then days since 1900.
std::optional<std::u16string> smallDateTimeText(ByteView bytes);
bool smallDateTimeTextInto(ByteView bytes, std::u16string& out);
// date: 3 bytes, days since 0001-01-01.
std::optional<std::u16string> dateText(ByteView bytes);
bool dateTextInto(ByteView bytes, std::u16string& out);
// time(scale) over its first timeBytes bytes (3..5): "HH:mm:ss" and, for a
// scale above 0, exactly `scale` fraction digits.
std::optional<std::u16string> timeText(ByteView bytes, std::size_t timeBytes, int scale);
bool timeTextInto(ByteView bytes, std::size_t timeBytes, int scale, std::u16string& out);
// datetime2(scale): time of length - 3 bytes, then the date.
std::optional<std::u16string> dateTime2Text(ByteView bytes, std::size_t length, int scale);
bool dateTime2TextInto(ByteView bytes, std::size_t length, int scale, std::u16string& out);
// datetimeoffset(scale): UTC time of length - 5 bytes, the UTC date, then the
// offset in minutes. Shows the local date and time (UTC + offset, carried
// into the date) and the offset: "2020-01-02 01:30:00.0000000 +05:30".
std::optional<std::u16string> dateTimeOffsetText(ByteView bytes, std::size_t length, int scale);
bool dateTimeOffsetTextInto(ByteView bytes, std::size_t length, int scale, std::u16string& out);

}  // namespace temporal
