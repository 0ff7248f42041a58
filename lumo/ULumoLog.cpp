#include "lumo/ULumoLog.h"

#include <cstdio>
#include <mutex>

#include "core/DateTime.h"

namespace orv {
namespace {

std::mutex& LogLock() {
  static std::mutex m;
  return m;
}

std::function<void(const std::string&)>& LogSink() {
  static std::function<void(const std::string&)> sink;
  return sink;
}

}  // namespace

void LumoLog(const std::string& text) {
  std::lock_guard lock(LogLock());
  if (LogSink()) {
    LogSink()(text);
    return;
  }
  const TDateTime now = Now();
  std::fprintf(stderr, "%s %s %s\n", FormatShortDate(now).c_str(), FormatLongTime(now).c_str(),
               text.c_str());
  std::fflush(stderr);
}

void SetLumoLogSink(std::function<void(const std::string&)> sink) {
  std::lock_guard lock(LogLock());
  LogSink() = std::move(sink);
}

}  // namespace orv
