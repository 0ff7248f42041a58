#include "platform/Power.h"

#include <sys/reboot.h>
#include <unistd.h>

#include <fstream>
#include <mutex>

namespace orv {
namespace {

std::mutex g_lock;
RebootHandler g_handler;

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
  std::lock_guard l(g_lock);
  g_handler = std::move(handler);
}

bool MachineRebootAllowed(const std::string& dataFolder) {
  {
    std::lock_guard l(g_lock);
    if (g_handler) return true;
  }
  return AllowedByFile(dataFolder);
}

bool RequestMachineReboot(const std::string& dataFolder) {
  RebootHandler handler;
  {
    std::lock_guard l(g_lock);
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
