#include "rows/BinaryXmlDateTime.h"

#include <cinttypes>
#include <cstdio>

#include "common/WideText.h"

namespace {

constexpr std::int64_t kDaysFrom1970To1900 = -25567;
constexpr std::int64_t kDaysFrom1970To0001 = -719162;
constexpr std::int64_t kTicksPerSecond = 10000000;  // 100 ns units
constexpr std::int64_t kTicksPerMinute = 60 * kTicksPerSecond;
constexpr std::int64_t kTicksPerDay = 24 * 60 * kTicksPerMinute;
constexpr std::int64_t kMillisecondsPerDay = 86400000;

struct CivilDate {
  std::int64_t year;
  unsigned month;
  unsigned day;
};

// Proleptic Gregorian date of a day count relative to 1970-01-01 (Howard
// Hinnant's algorithm; exact for every 64-bit count we can be given here).
CivilDate civilFromDays(std::int64_t z) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const auto d = static_cast<unsigned>(doy - (153 * mp + 2) / 5 + 1);
  const auto m = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
  return {yoe + era * 400 + (m <= 2 ? 1 : 0), m, d};
}

std::u16string dateText(std::int64_t year, unsigned month, unsigned day) {
  if (year < 0) return wide::format("-%04" PRId64 "-%02u-%02u", -year, month, day);
  return wide::format("%04" PRId64 "-%02u-%02u", year, month, day);
}

std::u16string dateText(const CivilDate& d) { return dateText(d.year, d.month, d.day); }

std::u16string hms(std::int64_t hour, std::int64_t minute, std::int64_t second) {
  return wide::format("%02d:%02d:%02d", static_cast<int>(hour), static_cast<int>(minute), static_cast<int>(second));
}

// hh:mm:ss with the fraction (100 ns ticks) written without trailing zeros.
std::u16string timeOfDayText(std::int64_t ticksInDay) {
  const std::int64_t seconds = ticksInDay / kTicksPerSecond;
  std::u16string text = hms(seconds / 3600, seconds / 60 % 60, seconds % 60);
  std::int64_t fraction = ticksInDay % kTicksPerSecond;
  if (fraction != 0) {
    int digits = 7;
    while (fraction % 10 == 0) {
      fraction /= 10;
      --digits;
    }
    text += wide::format(".%0*" PRId64, digits, fraction);
  }
  return text;
}

// hh:mm:ss with milliseconds only when there are any.
std::u16string timeOfDayMilliseconds(std::int64_t hour, std::int64_t minute, std::int64_t second, std::int64_t ms) {
  std::u16string text = hms(hour, minute, second);
  if (ms != 0) text += wide::format(".%03d", static_cast<int>(ms));
  return text;
}

std::u16string zoneText(std::int64_t offsetMinutes) {
  if (offsetMinutes == 0) return u"Z";
  const char sign = offsetMinutes < 0 ? '-' : '+';
  const std::int64_t m = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
  return wide::format("%c%02d:%02d", sign, static_cast<int>(m / 60), static_cast<int>(m % 60));
}

std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

constexpr std::int64_t kPowersOfTen[8] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};

}  // namespace

std::u16string BinaryXmlDateTime::sqlDateTime(std::int32_t days, std::uint32_t ticks) {
  // 300 ticks per second; rounded to whole milliseconds as SQL Server shows
  // them (.000, .003, .007).
  std::int64_t ms = static_cast<std::int64_t>((std::uint64_t(ticks) * 20 + 3) / 6);
  const std::int64_t dayCount = std::int64_t(days) + ms / kMillisecondsPerDay;
  ms %= kMillisecondsPerDay;
  const std::int64_t seconds = ms / 1000;
  return dateText(civilFromDays(kDaysFrom1970To1900 + dayCount)) + u"T" +
         timeOfDayMilliseconds(seconds / 3600, seconds / 60 % 60, seconds % 60, ms % 1000);
}

std::u16string BinaryXmlDateTime::sqlSmallDateTime(std::uint16_t days, std::uint16_t minutes) {
  const std::int64_t dayCount = std::int64_t(days) + minutes / 1440;
  const std::int64_t m = minutes % 1440;
  return dateText(civilFromDays(kDaysFrom1970To1900 + dayCount)) + u"T" + hms(m / 60, m % 60, 0);
}

std::optional<std::u16string> BinaryXmlDateTime::katmai(Part part, unsigned scale, std::uint64_t timeUnits,
                                                        std::uint32_t days, std::optional<std::int16_t> zoneMinutes) {
  if (scale > 7 || timeUnits >= (std::uint64_t(1) << 40)) return std::nullopt;
  // At most 2^40 units times 10^7 stays far inside 63 bits.
  const std::int64_t ticks = static_cast<std::int64_t>(timeUnits) * kPowersOfTen[7 - scale];
  const std::int64_t zone = zoneMinutes.value_or(0);
  // Stored in UTC; shown in the value's own zone.
  const std::int64_t local = ticks + zone * kTicksPerMinute;
  const std::int64_t dayCount = std::int64_t(days) + floorDiv(local, kTicksPerDay);
  const std::int64_t ticksInDay = local - floorDiv(local, kTicksPerDay) * kTicksPerDay;

  std::u16string text;
  if (part != Part::Time) text += dateText(civilFromDays(kDaysFrom1970To0001 + dayCount));
  if (part == Part::DateTime) text += u"T";
  if (part != Part::Date) text += timeOfDayText(ticksInDay);
  if (zoneMinutes) text += zoneText(zone);
  return text;
}

std::optional<std::u16string> BinaryXmlDateTime::xsdDateTime(std::int64_t packed) {
  if (packed < 0) return std::nullopt;
  std::int64_t v = packed / 4;  // the two low bits are indicators
  const std::int64_t ms = v % 1000;
  v /= 1000;
  const std::int64_t second = v % 60;
  v /= 60;
  const std::int64_t minute = v % 60;
  v /= 60;
  const std::int64_t hour = v % 24;
  v /= 24;
  const auto day = static_cast<unsigned>(v % 31 + 1);
  v /= 31;
  const auto month = static_cast<unsigned>(v % 12 + 1);
  v /= 12;
  const std::int64_t year = v - 9999;
  if (year < -9999 || year > 9999) return std::nullopt;
  return dateText(year, month, day) + u"T" + timeOfDayMilliseconds(hour, minute, second, ms) + u"Z";
}

std::optional<std::u16string> BinaryXmlDateTime::xsdTime(std::int64_t packed) {
  if (packed < 0) return std::nullopt;
  std::int64_t v = packed / 4;
  const std::int64_t ms = v % 1000;
  v /= 1000;
  const std::int64_t second = v % 60;
  v /= 60;
  const std::int64_t minute = v % 60;
  const std::int64_t hour = v / 60;
  if (hour > 23) return std::nullopt;
  return timeOfDayMilliseconds(hour, minute, second, ms) + u"Z";
}

std::optional<std::u16string> BinaryXmlDateTime::xsdDate(std::int64_t packed) {
  if (packed < 0) return std::nullopt;
  const std::int64_t v = packed / 4;
  // The zone is stored as the minutes to add to reach UTC (so -120 is
  // +02:00), biased by 14 hours.
  const std::int64_t toUtc = v % (29 * 60) - 14 * 60;
  std::int64_t d = v / (29 * 60);
  const auto day = static_cast<unsigned>(d % 31 + 1);
  d /= 31;
  const auto month = static_cast<unsigned>(d % 12 + 1);
  const std::int64_t year = d / 12 - 9999;
  if (year < -9999 || year > 9999) return std::nullopt;
  return dateText(year, month, day) + zoneText(-toUtc);
}
