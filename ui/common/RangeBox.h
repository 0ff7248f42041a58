#pragma once
// The one box every form shows for a typed number outside its limits. The caller keeps the old
// value: nothing is stored, and nothing is cut to the nearest limit.
#include <QString>
#include <cstdint>

namespace orv {

inline constexpr char kRangeBoxCaption[] = "Niewłaściwe ustawienie";
inline constexpr std::uint32_t kRangeBoxTimeoutMs = 30000;

// "Wartość spoza zakresu od MIN do MAX."
QString RangeBoxText(std::int64_t min, std::int64_t max);
// Shows the box (information icon, OK, 30,000 ms, default OK) through the message service.
void ShowRangeBox(std::int64_t min, std::int64_t max);
// True when min <= value <= max; otherwise shows the box and returns false.
bool InRangeOrBox(std::int64_t value, std::int64_t min, std::int64_t max);

}  // namespace orv
