#include "server/UForcedReboot.h"

#include <atomic>
#include <mutex>

#include "core/DateTime.h"
#include "core/UFiles.h"
#include "core/ULogSys.h"
#include "core/UTypy.h"
#include "platform/Mutex.h"
#include "platform/Power.h"
#include "server/UKeyReaderOutputs.h"

namespace orv {
namespace {

// 0: not armed; otherwise the process tick at which it fires.
std::atomic<std::uint64_t> g_due{0};
constinit Mutex g_hookLock{lock_ranks::kForcedRebootHook};
std::function<void()> g_armedHook;

}  // namespace

void ArmForcedReboot() {
  const std::uint64_t due = TickMs() + kForcedRebootDelayMs;
  g_due.store(due == 0 ? 1 : due);
  std::function<void()> hook;
  {
    MutexLock l(g_hookLock);
    hook = g_armedHook;
  }
  if (hook) hook();
}

void SetForcedRebootArmedHook(std::function<void()> hook) {
  MutexLock l(g_hookLock);
  g_armedHook = std::move(hook);
}

void DisarmForcedReboot() { g_due.store(0); }
bool ForcedRebootArmed() { return g_due.load() != 0; }

std::uint32_t ForcedRebootMsUntilDue() {
  const std::uint64_t due = g_due.load();
  const std::uint64_t now = TickMs();
  return due == 0 || now >= due ? 0 : static_cast<std::uint32_t>(due - now);
}

bool PollForcedReboot() {
  const std::uint64_t due = g_due.load();
  if (due == 0 || TickMs() < due) return false;
  Timer3Timer();
  return true;
}

void Timer3Timer() {
  DisarmForcedReboot();
  SetKeyReaderOutputs(0, 0, 0);
  const std::string folder = GetDataFolder();
  const bool allowed = MachineRebootAllowed(folder);
  const std::string text = allowed ? "Wymuszony restart komputera na żądanie klienta."
                                   : "Wymuszony restart komputera na żądanie klienta: niedozwolony "
                                     "w tej instalacji, tylko zapisany.";
  WriteOvlLogIn(folder, text, 0);
  (void)WriteSystemLogLine(text);
  if (allowed && !RequestMachineReboot(folder))
    WriteOvlLogIn(folder, "Restart komputera nie powiódł się.", 0);
}

}  // namespace orv
