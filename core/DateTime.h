#pragma once
// Date-times of the stored formats: a double counting days since 30 December 1899, local time,
// the fraction being the time of day. Every conversion to and from it lives here.
#include <cstdint>
#include <ctime>
#include <string>

namespace orv {

using TDateTime = double;

// One second as a date-time value.
inline constexpr TDateTime kOneSecond = 1.0 / 86400.0;
inline constexpr TDateTime kOneMillisecond = 1.0 / 86400000.0;

struct DateParts {
  int year = 1899, month = 12, day = 30;
  int hour = 0, minute = 0, second = 0, millisecond = 0;
};

// Calendar date and time to a date-time (no time zone involved). Returns false for a date or time
// outside the calendar.
bool EncodeDateTime(const DateParts& p, TDateTime& out);
TDateTime EncodeDateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                         int millisecond = 0);
// A date-time to its calendar parts; milliseconds are rounded as the Windows run-time does.
DateParts DecodeDateTime(TDateTime t);

// Local wall-clock time of a Unix time stamp and back.
TDateTime FromUnixLocal(std::time_t t, int millisecond = 0);
std::time_t ToUnixLocal(TDateTime t);

// The system's short date ("yyyy-mm-dd") and long time ("hh:mm:ss") formats.
std::string FormatShortDate(TDateTime t);
std::string FormatLongTime(TDateTime t);

// Zero-padded decimal of a given width ("7", 3 -> "007").
std::string ZeroPad(long long value, int width);

// Clock of the process. Everything that waits, times out or stamps reads time through it, so a
// test can step time instead of sleeping.
class Clock {
 public:
  virtual ~Clock() = default;
  // Local date-time now.
  virtual TDateTime Now() const = 0;
  // Monotonic milliseconds, for intervals and time-outs.
  virtual std::uint64_t TickMs() const = 0;
};

// The system clock.
class SystemClock final : public Clock {
 public:
  TDateTime Now() const override;
  std::uint64_t TickMs() const override;
};

// The process clock; the system clock unless a test installed another.
const Clock& GetClock();
// Installs a clock (nullptr restores the system clock). The clock must outlive its use.
void SetClock(const Clock* clock);

inline TDateTime Now() { return GetClock().Now(); }
inline std::uint64_t TickMs() { return GetClock().TickMs(); }

}  // namespace orv
