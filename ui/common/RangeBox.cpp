/*
 * Checks a number against its limits and reports a miss in the timed message box.
 */
#include "ui/common/RangeBox.h"

#include "ui/common/MessageService.h"

namespace orv {

QString RangeBoxText(std::int64_t min, std::int64_t max) {
  return QStringLiteral("Wartość spoza zakresu od %1 do %2.").arg(min).arg(max);
}

void ShowRangeBox(std::int64_t min, std::int64_t max) {
  (void)ShowTimedBox(RangeBoxText(min, max), QString::fromUtf8(kRangeBoxCaption),
                     kMbOk | kMbIconInformation, kRangeBoxTimeoutMs, kIdOk);
}

// Both limits count as inside: for 1 to 10, 10 passes silently, while 11 shows the box and then
// gives false.
bool InRangeOrBox(std::int64_t value, std::int64_t min, std::int64_t max) {
  if (value >= min && value <= max) return true;
  ShowRangeBox(min, max);
  return false;
}

}  // namespace orv
