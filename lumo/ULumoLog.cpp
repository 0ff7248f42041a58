#include "lumo/ULumoLog.h"

#include <cstdio>
#include <mutex>

#include "core/DateTime.h"
#include "platform/Mutex.h"

namespace orv {
namespace {

Mutex& LogLock() {
  static constinit Mutex m{lock_ranks::kLumoLogGlobal};
  return m;
}

std::function<void(const std::string&)>& LogSink() {
  static std::function<void(const std::string&)> sink;
  return sink;
}

constexpr const char* kOtherPeers = "innych adresów";

}  // namespace

void LumoLog(const std::string& text) {
  MutexLock lock(LogLock());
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
  MutexLock lock(LogLock());
  LogSink() = std::move(sink);
}

TLumoLogEpisodes::TLumoLogEpisodes(std::string what, std::uint64_t periodMs)
    : what_(std::move(what)), periodMs_(periodMs) {}

bool TLumoLogEpisodes::Event(const std::string& peer, const std::string& line) {
  const std::uint64_t now = TickMs();
  MutexLock lock(lock_);
  (void)FlushLocked(now);
  auto it = episodes_.find(peer);
  if (it == episodes_.end() && episodes_.size() >= kMaxPeers) it = episodes_.find(kOtherPeers);
  if (it != episodes_.end()) {
    ++it->second.count;
    return false;
  }
  episodes_.emplace(episodes_.size() >= kMaxPeers ? kOtherPeers : peer, Episode{now, 0});
  LumoLog(line);
  return true;
}

std::uint64_t TLumoLogEpisodes::Flush(bool all) {
  const std::uint64_t now = TickMs();
  MutexLock lock(lock_);
  return FlushLocked(now, all);
}

std::uint64_t TLumoLogEpisodes::FlushLocked(std::uint64_t now, bool all) {
  std::uint64_t next = 0;
  for (auto it = episodes_.begin(); it != episodes_.end();) {
    Episode& e = it->second;
    if (all || now - e.since >= periodMs_) {
      if (e.count != 0)
        LumoLog(what_ + " (" + it->first + "): jeszcze " + std::to_string(e.count) +
                (all ? "." : " w ciągu ostatniej minuty."));
      if (all || e.count == 0) {
        it = episodes_.erase(it);
        continue;
      }
      e = Episode{now, 0};
    }
    const std::uint64_t due = e.since + periodMs_;
    if (next == 0 || due < next) next = due;
    ++it;
  }
  return next;
}

}  // namespace orv
