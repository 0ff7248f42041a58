#pragma once
// The server's third timer: armed by a client's reboot command, it fires once 30 s later (on the
// process clock), switches the key reader's outputs off and asks the platform for a reboot. The
// request is always journalled (Parvo32.OVL and the event log); the machine restarts only where
// the installation allows it (platform/Power.h).
#include <cstdint>
#include <functional>

namespace orv {

inline constexpr std::uint32_t kForcedRebootDelayMs = 30000;

// Arms (or re-arms) the timer from now, and calls the armed hook: the main loop sleeps until its
// next due timer and learns of the new one so.
void ArmForcedReboot();
// Called (on the arming thread) after each arming; none by default.
void SetForcedRebootArmedHook(std::function<void()> hook);
void DisarmForcedReboot();
bool ForcedRebootArmed();
// Milliseconds until it fires; 0 when due or not armed.
std::uint32_t ForcedRebootMsUntilDue();
// The main thread's poll: fires Timer3Timer when armed and due; true when it fired.
bool PollForcedReboot();
// The firing itself: disarm, outputs 0, 0, 0, journal, reboot request.
void Timer3Timer();

}  // namespace orv
