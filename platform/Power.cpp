#include "platform/Power.h"

#include <sys/reboot.h>
#include <unistd.h>

#include <fstream>
#include <mutex>

#include "platform/Mutex.h"

namespace orv {
namespace {

constinit Mutex g_lock{lock_ranks::kPower};
RebootHandler g_handler GUARDED_BY(g_lock);

bool AllowedByFile(const std::string& dataFolder) {
  std::ifstream in(dataFolder + "Power.cfg");
  std::string line;
  while (std::getline(in, line)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (line == "allow_reboot=1") return true;
  }
  return false;
}

}  // namespace

void SetRebootHandler(RebootHandler handler) {
  MutexLock l(g_lock);
  g_handler = std::move(handler);
}

bool MachineRebootAllowed(const std::string& dataFolder) {
  {
    MutexLock l(g_lock);
    if (g_handler) return true;
  }
  return AllowedByFile(dataFolder);
}

bool RequestMachineReboot(const std::string& dataFolder) {
  RebootHandler handler;
  {
    MutexLock l(g_lock);
    handler = g_handler;
  }
  if (handler) {
    handler();
    return true;
  }
  if (!AllowedByFile(dataFolder)) return false;
  ::sync();
  return ::reboot(RB_AUTOBOOT) == 0;
}

}  // namespace orv
