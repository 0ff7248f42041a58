#include "server/UServerTimer.h"

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "billing/UFinishedCalls.h"
#include "billing/USqlDatabase.h"
#include "core/DateTime.h"
#include "core/UChannelState.h"
#include "core/URecordingState.h"
#include "core/USafeConfig.h"
#include "core/USettingsStore.h"
#include "core/UTypy.h"
#include "core/USystemStatus.h"
#include "k5/UCallQueue.h"
#include "k6/URecordingSlots.h"
#include "platform/Mutex.h"
#include "server/UEngineControl.h"
#include "server/UForcedReboot.h"
#include "server/URegisterHousekeeping.h"
#include "server/UServer.h"
#include "server/UStartup.h"

namespace orv {

bool CallTablesEmpty() {
  if (CountRecordingOverflow() != 0) return false;
  MutexLock lock(CallQueueLock());
  return CountUsedRecordingSlots() == 0 && CountUsedPendingCallSlotsLocked() == 0 &&
         CountUsedFinishedCallSlots() == 0;
}

std::uint32_t Timer1IntervalMs() {
  return GetSystemStopped() == 0 || GetDrainPending() != 0 ? kTimer1ShortMs : kTimer1LongMs;
}

namespace {

constinit Mutex g_trayLock{lock_ranks::kTray};
std::function<void(bool)> g_trayHook GUARDED_BY(g_trayLock);

void TrayAnimation(bool on) {
  std::function<void(bool)> hook;
  {
    MutexLock l(g_trayLock);
    hook = g_trayHook;
  }
  if (hook) hook(on);
}

// Takes the pending time and clears it and copies the table, all in one hold of the table's lock;
// writes the copy after the lock is released; puts the time back when the write did not hold
// (unless a writer set a new one meanwhile), so no change is ever lost.
template <class Copy>
bool DeferredSave(Mutex& lock, TDateTime (*get)(), void (*set)(TDateTime), TDateTime now,
                  const std::string& file, std::int32_t size, Copy copy) {
  std::vector<unsigned char> buf;
  TDateTime due = 0;
  {
    MutexLock l(lock);
    due = get();
    if (!SaveTimeDue(due, now)) return false;
    set(0);
    buf.resize(static_cast<std::size_t>(size));
    copy(buf.data());
  }
  if (SafeConfigSaveJournalled(file, buf.data(), size)) return true;
  MutexLock l(lock);
  if (get() == 0) set(due);
  return false;
}

}  // namespace

std::uint32_t MainLoopWaitMs(std::uint32_t timer1Ms, std::uint32_t timer2Ms) {
  std::uint32_t wait = timer1Ms < timer2Ms ? timer1Ms : timer2Ms;
  if (ForcedRebootArmed()) {
    const std::uint32_t reboot = ForcedRebootMsUntilDue();
    if (reboot < wait) wait = reboot;
  }
  return wait < kMainLoopMinWaitMs ? kMainLoopMinWaitMs : wait;
}

void SetTrayAnimationHook(std::function<void(bool on)> hook) {
  MutexLock l(g_trayLock);
  g_trayHook = std::move(hook);
}

void RunDeferredSaves(TDateTime now) {
  const std::string folder = GetDataFolder();
  (void)DeferredSave(ChannelStateLock(), GetLoginGroupSaveTime, SetLoginGroupSaveTime, now,
                     folder + kLoginGroupFileName, static_cast<std::int32_t>(kLoginGroupSize),
                     // DeferredSave holds the table's lock around the copy.
                     [](void* out) NO_THREAD_SAFETY_ANALYSIS { CopyLoginGroupLocked(out); });
  const struct {
    GroupFile file;
    TDateTime (*get)();
    void (*set)(TDateTime);
  } groups[] = {{GroupFile::Numbers, GetNumberGroupSaveTime, SetNumberGroupSaveTime},
                {GroupFile::Accounts, GetUserGroupSaveTime, SetUserGroupSaveTime},
                {GroupFile::Rules, GetRulesGroupSaveTime, SetRulesGroupSaveTime}};
  for (const auto& g : groups)
    (void)DeferredSave(GroupsLock(), g.get, g.set, now, folder + GroupFileName(g.file),
                       GroupFileSize(g.file),
                       [&g](void* out) NO_THREAD_SAFETY_ANALYSIS { CopyGroupFileLocked(g.file, out); });
}

void Timer1Timer() {
  IncServerTimerEntered();
  if (TServer* server = Server()) server->CheckListener();
  PrepareDatabase();
  RunDeferredSaves(Now());
  if (GetDrainPending() != 0 && CallTablesEmpty()) SetDrainPending(0);
  if (GetSystemStopped() != 0 && GetDrainPending() == 0) {
    TrayAnimation(false);
  } else {
    // The housekeeping reports its own faults; anything it throws is dropped, and the next
    // tick runs it again.
    try {
      RegisterHousekeeping();
    } catch (...) {
    }
    TrayAnimation(true);
  }
  IncServerTimerFinished();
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
