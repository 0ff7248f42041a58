#include "core/ULogSys.h"

#include <atomic>
#include <cstdio>

#include "core/DateTime.h"

namespace orv {
namespace {
std::atomic<bool> g_running{false};
}

void ReportSystemEvent(std::uint8_t No, std::uint32_t Par0, std::uint16_t Par1,
                       const std::string& Par2) {
  if (!g_running.load()) return;
  if (FILE* f = std::fopen("System.log", "ab")) {
    const TDateTime now = Now();
    std::fprintf(f, "%s %s  %u %u %u %s\r\n", FormatShortDate(now).c_str(),
                 FormatLongTime(now).c_str(), No, Par0, Par1, Par2.c_str());
    std::fclose(f);
  }
}

void StartSystemLog() { g_running.store(true); }
void StopSystemLog() { g_running.store(false); }

}  // namespace orv
