#include "rows/TemporalText.h"

#include <algorithm>

namespace temporal {

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;
constexpr std::int64_t kDaysPer400Years = 146097;
constexpr std::int64_t kDaysPer100Years = 36524;
constexpr std::int64_t kDaysPer4Years = 1461;
constexpr int kMaxScale = 7;

constexpr int kCumulativeDays[2][13] = {
    {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365},
    {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366},
};

bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

std::int64_t powerOfTen(int n) {
  std::int64_t p = 1;
  for (int i = 0; i < n; ++i) p *= 10;
  return p;
}

// The ASCII text of one value, built on the stack: a value's text is
// written for every row read, so it costs no allocation but the result's.
class AsciiText {
 public:
  // value in decimal, zero-padded to at least width digits ("%0*d").
  AsciiText& digits(std::uint64_t value, int width) {
    char reversed[24];
    int n = 0;
    do {
      reversed[n++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0);
    for (int i = n; i < width; ++i) put('0');
    while (n > 0) put(reversed[--n]);
    return *this;
  }
  AsciiText& put(char c) {
    if (size_ < sizeof text_) text_[size_++] = c;
    return *this;
  }
  void assignTo(std::u16string& out) const { out.assign(text_, text_ + size_); }

 private:
  char text_[64];
  std::size_t size_ = 0;
};

// "yyyy-MM-dd"
void datePart(AsciiText& out, std::int64_t days) {
  const CivilDate date = civilFromDays(days);
  out.digits(std::uint64_t(date.year), 4).put('-').digits(std::uint64_t(date.month), 2).put('-');
  out.digits(std::uint64_t(date.day), 2);
}

// "HH:mm:ss" of 0 <= secondsOfDay < 86400.
void clockPart(AsciiText& out, std::int64_t secondsOfDay) {
  out.digits(std::uint64_t(secondsOfDay / 3600), 2).put(':').digits(std::uint64_t(secondsOfDay / 60 % 60), 2);
  out.put(':').digits(std::uint64_t(secondsOfDay % 60), 2);
}

// "." and exactly `scale` digits: the stored fraction counts 10^-scale
// seconds, so its leading zeros are part of the value.
void fractionPart(AsciiText& out, std::int64_t fraction, int scale) {
  if (scale <= 0) return;
  out.put('.').digits(std::uint64_t(fraction), scale);
}

// A time value: whole seconds since midnight and the fraction in 10^-scale.
struct TimeOfDay {
  std::int64_t seconds = 0;
  std::int64_t fraction = 0;
};

std::optional<TimeOfDay> readTime(ByteView bytes, std::size_t timeBytes, int scale) {
  if (timeBytes < 3 || timeBytes > 5 || scale < 0 || scale > kMaxScale) return std::nullopt;
  std::optional<std::uint64_t> units = bytes.uintN(0, timeBytes);
  if (!units) return std::nullopt;
  const std::int64_t perSecond = powerOfTen(scale);
  TimeOfDay t{static_cast<std::int64_t>(*units / std::uint64_t(perSecond)),
              static_cast<std::int64_t>(*units % std::uint64_t(perSecond))};
  if (t.seconds >= kSecondsPerDay) return std::nullopt;
  return t;
}

std::optional<std::int64_t> readDays(ByteView bytes, std::size_t offset) {
  std::optional<std::uint64_t> days = bytes.uintN(offset, 3);
  if (!days || *days > std::uint64_t(kLastDay)) return std::nullopt;
  return static_cast<std::int64_t>(*days);
}

}  // namespace

CivilDate civilFromDays(std::int64_t d) {
  if (d >= 0 && d <= kLastDay) {
    // Days counted from 1 March of year 0, so the leap day ends each year
    // and the month follows from the day of the year by one division (no
    // search through the month table, no branch on the month): the civil
    // calendar's well-known arithmetic, all in 32 bits for the dates a
    // value can hold.
    const auto z = static_cast<std::uint32_t>(d) + 306u;
    const std::uint32_t era = z / 146097u;
    const std::uint32_t doe = z - era * 146097u;                                          // [0, 146096]
    const std::uint32_t yoe = (doe - doe / 1460u + doe / 36524u - doe / 146096u) / 365u;  // [0, 399]
    const std::uint32_t doy = doe - (365u * yoe + yoe / 4u - yoe / 100u);                 // [0, 365]
    const std::uint32_t mp = (5u * doy + 2u) / 153u;                                      // March = 0
    CivilDate date;
    date.day = static_cast<int>(doy - (153u * mp + 2u) / 5u + 1u);
    date.month = static_cast<int>(mp < 10u ? mp + 3u : mp - 9u);
    date.year = static_cast<int>(yoe + era * 400u) + (date.month <= 2 ? 1 : 0);
    return date;
  }
  // Outside the calendar of stored values (a damaged value): the same count
  // year by year, years past 9999 included.
  if (d < 0) d = 0;
  const std::int64_t q400 = d / kDaysPer400Years;
  std::int64_t r = d % kDaysPer400Years;
  const std::int64_t q100 = std::min<std::int64_t>(r / kDaysPer100Years, 3);
  r -= kDaysPer100Years * q100;
  const std::int64_t q4 = r / kDaysPer4Years;
  r %= kDaysPer4Years;
  const std::int64_t q1 = std::min<std::int64_t>(r / 365, 3);
  r -= 365 * q1;
  CivilDate date;
  date.year = static_cast<int>(400 * q400 + 100 * q100 + 4 * q4 + q1 + 1);
  const int* table = kCumulativeDays[isLeapYear(date.year) ? 1 : 0];
  int month = 1;
  while (month < 12 && r >= table[month]) ++month;
  date.month = month;
  date.day = static_cast<int>(r - table[month - 1]) + 1;
  return date;
}

int weekdayOfDays(std::int64_t days) { return static_cast<int>((days + 1) % 7); }

std::optional<std::u16string> dateTimeText(ByteView bytes) {
  std::u16string text;
  if (!dateTimeTextInto(bytes, text)) return std::nullopt;
  return text;
}

bool dateTimeTextInto(ByteView bytes, std::u16string& text) {
  std::optional<std::int32_t> ticks = bytes.i32(0);
  std::optional<std::int32_t> days1900 = bytes.i32(4);
  if (!ticks || !days1900 || *ticks < 0) return false;
  // A tick is 1/300 s; SQL Server shows ticks*10/3 ms rounded to the nearest
  // millisecond (.000, .003, .007, ...). The thirds never fall on a half.
  const std::int64_t millis = (std::int64_t(*ticks) * 10 + 1) / 3;
  if (millis >= kSecondsPerDay * 1000) return false;
  const std::int64_t days = std::int64_t(*days1900) + kDaysTo1900;
  if (days < 0 || days > kLastDay) return false;
  // The oldest year a datetime can hold is 1753: days before it show in it.
  const CivilDate date = civilFromDays(days);
  // "yyyy-MM-dd HH:mm:ss.fff": every field has its fixed width (the year is
  // at most 9999 within kLastDay), so each digit goes straight to its place.
  char16_t t[23];
  const auto put = [&t](int at, unsigned value, int width) {
    for (int i = width - 1; i >= 0; --i, value /= 10) t[at + i] = static_cast<char16_t>(u'0' + value % 10);
  };
  const auto seconds = static_cast<unsigned>(millis / 1000);
  put(0, static_cast<unsigned>(date.year < 1753 ? 1753 : date.year), 4);
  t[4] = u'-';
  put(5, static_cast<unsigned>(date.month), 2);
  t[7] = u'-';
  put(8, static_cast<unsigned>(date.day), 2);
  t[10] = u' ';
  put(11, seconds / 3600, 2);
  t[13] = u':';
  put(14, seconds / 60 % 60, 2);
  t[16] = u':';
  put(17, seconds % 60, 2);
  t[19] = u'.';
  put(20, static_cast<unsigned>(millis % 1000), 3);
  text.assign(t, 23);
  return true;
}

std::optional<std::u16string> smallDateTimeText(ByteView bytes) {
  std::u16string text;
  if (!smallDateTimeTextInto(bytes, text)) return std::nullopt;
  return text;
}

bool smallDateTimeTextInto(ByteView bytes, std::u16string& text) {
  std::optional<std::uint16_t> minutes = bytes.u16(0);
  std::optional<std::uint16_t> days1900 = bytes.u16(2);
  if (!minutes || !days1900 || *minutes >= 24 * 60) return false;
  const std::int64_t days = std::int64_t(*days1900) + kDaysTo1900;
  AsciiText out;
  datePart(out, days);
  clockPart(out.put(' '), std::int64_t(*minutes) * 60);
  out.assignTo(text);
  return true;
}

std::optional<std::u16string> dateText(ByteView bytes) {
  std::u16string text;
  if (!dateTextInto(bytes, text)) return std::nullopt;
  return text;
}

bool dateTextInto(ByteView bytes, std::u16string& text) {
  std::optional<std::int64_t> days = readDays(bytes, 0);
  if (!days) return false;
  AsciiText out;
  datePart(out, *days);
  out.assignTo(text);
  return true;
}

std::optional<std::u16string> timeText(ByteView bytes, std::size_t timeBytes, int scale) {
  std::u16string text;
  if (!timeTextInto(bytes, timeBytes, scale, text)) return std::nullopt;
  return text;
}

bool timeTextInto(ByteView bytes, std::size_t timeBytes, int scale, std::u16string& text) {
  std::optional<TimeOfDay> t = readTime(bytes, timeBytes, scale);
  if (!t) return false;
  AsciiText out;
  clockPart(out, t->seconds);
  fractionPart(out, t->fraction, scale);
  out.assignTo(text);
  return true;
}

std::optional<std::u16string> dateTime2Text(ByteView bytes, std::size_t length, int scale) {
  std::u16string text;
  if (!dateTime2TextInto(bytes, length, scale, text)) return std::nullopt;
  return text;
}

bool dateTime2TextInto(ByteView bytes, std::size_t length, int scale, std::u16string& text) {
  if (length < 6 || length > 8 || !bytes.contains(0, length)) return false;
  const std::size_t timeBytes = length - 3;
  std::optional<TimeOfDay> t = readTime(bytes, timeBytes, scale);
  std::optional<std::int64_t> days = readDays(bytes, timeBytes);
  if (!t || !days) return false;
  AsciiText out;
  datePart(out, *days);
  clockPart(out.put(' '), t->seconds);
  fractionPart(out, t->fraction, scale);
  out.assignTo(text);
  return true;
}

std::optional<std::u16string> dateTimeOffsetText(ByteView bytes, std::size_t length, int scale) {
  std::u16string text;
  if (!dateTimeOffsetTextInto(bytes, length, scale, text)) return std::nullopt;
  return text;
}

bool dateTimeOffsetTextInto(ByteView bytes, std::size_t length, int scale, std::u16string& text) {
  if (length < 8 || length > 10 || !bytes.contains(0, length)) return false;
  const std::size_t timeBytes = length - 5;
  std::optional<TimeOfDay> t = readTime(bytes, timeBytes, scale);
  std::optional<std::int64_t> days = readDays(bytes, timeBytes);
  std::optional<std::int16_t> offsetMinutes = bytes.i16(timeBytes + 3);
  if (!t || !days || !offsetMinutes) return false;
  // The stored date and time are UTC; the offset turns them into the local
  // time that was written, which may lie on another day.
  const std::int64_t local = *days * kSecondsPerDay + t->seconds + std::int64_t(*offsetMinutes) * 60;
  if (local < 0) return false;
  const std::int64_t localDays = local / kSecondsPerDay;
  if (localDays > kLastDay) return false;
  const int magnitude = *offsetMinutes < 0 ? -*offsetMinutes : *offsetMinutes;
  AsciiText out;
  datePart(out, localDays);
  clockPart(out.put(' '), local % kSecondsPerDay);
  fractionPart(out, t->fraction, scale);
  out.put(' ').put(*offsetMinutes < 0 ? '-' : '+').digits(std::uint64_t(magnitude / 60), 2).put(':');
  out.digits(std::uint64_t(magnitude % 60), 2);
  out.assignTo(text);
  return true;
}

}  // namespace temporal
