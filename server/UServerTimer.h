#pragma once
// The first timer of the server's data module, the part of it the finished-call pipeline needs:
// its cadence and its two calls. It ticks every 100 ms while recording runs, and after a stop
// until the call tables are empty; otherwise every 10 s. A short tick runs the register
// housekeeping; every tick runs the database preparation.
//
// The timer belongs to the main thread. TTimer1 is its pacing on the injected clock: the main
// loop (or a test) polls it, and it runs Timer1Timer when the period has passed.
#include <cstdint>
#include <functional>

#include "core/DateTime.h"

namespace orv {

inline constexpr std::uint32_t kTimer1ShortMs = 100;
inline constexpr std::uint32_t kTimer1LongMs = 10000;

// True when no recording slot (nor a recording held back), pending call record or finished call
// is in use.
bool CallTablesEmpty();

// The period the timer runs at now: short while recording runs or a drain is pending.
std::uint32_t Timer1IntervalMs();

// One tick: the listener kept as the settings say, PrepareDatabase, the deferred saves that are
// due, the drain-pending flag cleared once the call tables are empty, and while recording runs
// or a drain is pending the register housekeeping (short period, tray icon animated).
void Timer1Timer();
// The saves of LoginGrp.K5P, NumerGrp.K5P, UserGrp.K5P and RulesGrp.K5P whose pending time is
// set and not later than now.
void RunDeferredSaves(TDateTime now);
// How long the main loop sleeps before its next due timer: the first timer, the second (its
// milliseconds until due) and an armed forced reboot, at least kMainLoopMinWaitMs. The main loop
// sleeps this long and no shorter, so an idle server wakes only for its timers.
inline constexpr std::uint32_t kMainLoopMinWaitMs = 10;
std::uint32_t MainLoopWaitMs(std::uint32_t timer1Ms, std::uint32_t timer2Ms);
// The window's tray icon animation (on while the housekeeping runs); none by default.
void SetTrayAnimationHook(std::function<void(bool on)> hook);

// The pacing. Poll runs one tick when the current period has passed since the last one (read on
// the clock's millisecond ticks) and returns true; otherwise false. The period is chosen again
// after each tick. Only the main thread polls.
class TTimer1 {
 public:
  bool Poll();
  // Milliseconds until the next tick is due (0: due now).
  std::uint32_t MsUntilDue() const;

 private:
  bool started_ = false;
  std::uint64_t last_ = 0;
  std::uint32_t period_ = kTimer1ShortMs;
};

}  // namespace orv
