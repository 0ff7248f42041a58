/*
 * Converts between calendar parts, Unix time and the day-count double, and supplies the process
 * clock. Encoding and decoding both go through a whole day number relative to 1970, moved by
 * kEpochOffset, and handle the time of day separately as a fraction. The Unix conversions add the
 * C library's local time zone on top, and the formatters start from the decoded parts. The
 * installed clock pointer is the only state kept here.
 */
#include "core/DateTime.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace orv {
namespace {

constexpr bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

constexpr int DaysInMonth(int y, int m) {
  constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// Days from 0001-01-01 to the given date (proleptic Gregorian).
long long DaysFromCivil(int y, int m, int d) {
  // Howard Hinnant's days_from_civil, shifted to the 1899-12-30 epoch below.
  y -= m <= 2;
  // Division truncates towards zero, so negative years are moved down first to land in the right
  // 400-year era.
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const long long yoe = y - era * 400;
  // Years run from March here, which puts the leap day last: 1 March is day 0 and 1 April is day
  // 31.
  const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // For 1970-01-01 the era is 4 and doe is 135080; 4 * 146097 + 135080 is 719468, so the result is
  // 0.
  return era * 146097 + doe - 719468;  // days since 1970-01-01
}

void CivilFromDays(long long z, int& y, int& m, int& d) {
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const long long doe = z - era * 146097;
  const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long long mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February belong to the next calendar year; this needs m, so it must come after the
  // line that sets it.
  y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

constexpr long long kEpochOffset = 25569;  // 1970-01-01 as a day count since 1899-12-30

std::atomic<const Clock*> g_clock{nullptr};

}  // namespace

bool EncodeDateTime(const DateParts& p, TDateTime& out) {
  // The month test must stay ahead of DaysInMonth, which indexes its table with it unchecked. On
  // failure out is left as it was.
  if (p.year < 1 || p.year > 9999 || p.month < 1 || p.month > 12 || p.day < 1 ||
      p.day > DaysInMonth(p.year, p.month) || p.hour < 0 || p.hour > 23 || p.minute < 0 ||
      p.minute > 59 || p.second < 0 || p.second > 59 || p.millisecond < 0 || p.millisecond > 999)
    return false;
  const double days = static_cast<double>(DaysFromCivil(p.year, p.month, p.day) + kEpochOffset);
  // For 1899-12-29 06:00 the day is -1 and the fraction 0.25, which is stored as -1.25 and not as
  // -0.75.
  const double frac =
      (p.hour * 3600000.0 + p.minute * 60000.0 + p.second * 1000.0 + p.millisecond) / 86400000.0;
  // Before the epoch the fraction counts away from zero, as the Windows format has it.
  out = days >= 0 ? days + frac : days - frac;
  return true;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                         int millisecond) {
  TDateTime t = 0;
  // A refused date leaves t at 0, which callers cannot tell from midnight of 1899-12-30.
  EncodeDateTime(DateParts{year, month, day, hour, minute, second, millisecond}, t);
  return t;
}

DateParts DecodeDateTime(TDateTime t) {
  DateParts p;
  double whole = std::trunc(t);
  double frac = std::fabs(t - whole);
  long long ms = std::llround(frac * 86400000.0);
  // Rounding can fill the whole day: 1.999999999 gives 86400000 ms, which would decode as hour 24,
  // so it becomes midnight of day 2.
  if (ms >= 86400000) {
    ms -= 86400000;
    whole += t >= 0 ? 1 : -1;
  }
  CivilFromDays(static_cast<long long>(whole) - kEpochOffset, p.year, p.month, p.day);
  p.hour = static_cast<int>(ms / 3600000);
  p.minute = static_cast<int>(ms / 60000 % 60);
  p.second = static_cast<int>(ms / 1000 % 60);
  p.millisecond = static_cast<int>(ms % 1000);
  return p;
}

TDateTime FromUnixLocal(std::time_t t, int millisecond) {
  std::tm tm{};
  localtime_r(&t, &tm);
  // A leap second may arrive as 60, which EncodeDateTime refuses; without the cut to 59 the result
  // would be 0.
  return EncodeDateTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                        tm.tm_sec > 59 ? 59 : tm.tm_sec, millisecond);
}

std::time_t ToUnixLocal(TDateTime t) {
  const DateParts p = DecodeDateTime(t);
  std::tm tm{};
  tm.tm_year = p.year - 1900;
  tm.tm_mon = p.month - 1;
  tm.tm_mday = p.day;
  tm.tm_hour = p.hour;
  tm.tm_min = p.minute;
  tm.tm_sec = p.second;
  // Lets mktime work out whether daylight saving applies on that date; the milliseconds of t are
  // dropped.
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

std::string ZeroPad(long long value, int width) {
  char buf[32];
  // The width is a minimum: longer numbers keep all their digits, and a minus sign counts towards
  // it.
  std::snprintf(buf, sizeof buf, "%0*lld", width, value);
  return buf;
}

std::string FormatShortDate(TDateTime t) {
  const DateParts p = DecodeDateTime(t);
  return ZeroPad(p.year, 4) + "-" + ZeroPad(p.month, 2) + "-" + ZeroPad(p.day, 2);
}

std::string FormatLongTime(TDateTime t) {
  const DateParts p = DecodeDateTime(t);
  return ZeroPad(p.hour, 2) + ":" + ZeroPad(p.minute, 2) + ":" + ZeroPad(p.second, 2);
}

TDateTime SystemClock::Now() const {
  const auto now = std::chrono::system_clock::now();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch());
  return FromUnixLocal(static_cast<std::time_t>(ms.count() / 1000),
                       static_cast<int>(ms.count() % 1000));
}

std::uint64_t SystemClock::TickMs() const {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

const Clock& GetClock() {
  static const SystemClock system;
  // Pairs with the release store in SetClock, so a thread that sees the pointer also sees the
  // clock as it was built before being installed.
  const Clock* c = g_clock.load(std::memory_order_acquire);
  return c ? *c : system;
}

void SetClock(const Clock* clock) { g_clock.store(clock, std::memory_order_release); }

}  // namespace orv
