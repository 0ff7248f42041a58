#include "server/UServerTimer.h"

#include <mutex>

#include "billing/UFinishedCalls.h"
#include "billing/USqlDatabase.h"
#include "core/DateTime.h"
#include "core/USettingsStore.h"
#include "core/USystemStatus.h"
#include "k5/UCallQueue.h"
#include "k6/URecordingSlots.h"
#include "server/UEngineControl.h"
#include "server/URegisterHousekeeping.h"

namespace orv {

bool CallTablesEmpty() {
  if (CountRecordingOverflow() != 0) return false;
  std::lock_guard lock(CallQueueLock());
  return CountUsedRecordingSlots() == 0 && CountUsedPendingCallSlotsLocked() == 0 &&
         CountUsedFinishedCallSlots() == 0;
}

std::uint32_t Timer1IntervalMs() {
  return GetSystemStopped() == 0 || GetDrainPending() != 0 ? kTimer1ShortMs : kTimer1LongMs;
}

void Timer1Timer() {
  if (Timer1IntervalMs() == kTimer1ShortMs) {
    RegisterHousekeeping();
    if (GetSystemStopped() != 0 && GetDrainPending() != 0 && CallTablesEmpty())
      SetDrainPending(0);
  }
  PrepareDatabase();
}

bool TTimer1::Poll() {
  const std::uint64_t now = TickMs();
  if (!started_) {
    started_ = true;
    last_ = now;
    period_ = Timer1IntervalMs();
    return false;
  }
  if (now - last_ < period_) return false;
  last_ = now;
  Timer1Timer();
  period_ = Timer1IntervalMs();
  return true;
}

std::uint32_t TTimer1::MsUntilDue() const {
  if (!started_) return 0;
  const std::uint64_t now = TickMs();
  const std::uint64_t gone = now - last_;
  return gone >= period_ ? 0 : static_cast<std::uint32_t>(period_ - gone);
}

}  // namespace orv
