#pragma once
// The service's own log: one line per event on standard error, which the service manager keeps
// in its journal. Text from outside goes in as data; passwords never reach it.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "platform/Mutex.h"

namespace orv {

void LumoLog(const std::string& text);

// Replaces where the lines go (tests collect them); an empty function restores standard error.
void SetLumoLogSink(std::function<void(const std::string&)> sink);

// Keeps a run of like events from one peer (refused connections, failed logins) to a few lines:
// the first of an episode is logged as it comes, the rest are counted and told in one summary
// line a minute per peer; a minute without events ends the episode. Time is the process clock.
class TLumoLogEpisodes {
 public:
  // what: how the summary names the events ("Odrzucone połączenia").
  explicit TLumoLogEpisodes(std::string what, std::uint64_t periodMs = 60000);
  // One event from peer; line is logged when it opens an episode. True when it did.
  bool Event(const std::string& peer, const std::string& line);
  // Logs the summaries that are due and ends quiet episodes; with all, tells every count now
  // and ends every episode (when the events' source goes). Returns the tick when the next
  // summary is due, 0 when no episode is open.
  std::uint64_t Flush(bool all = false);

  // Peers tracked at most; events from further peers are counted under one shared entry.
  static constexpr std::size_t kMaxPeers = 1024;

 private:
  struct Episode {
    std::uint64_t since;   // start of the current minute
    std::uint64_t count;   // events in it not yet told
  };
  std::uint64_t FlushLocked(std::uint64_t now, bool all = false) REQUIRES(lock_);

  const std::string what_;
  const std::uint64_t periodMs_;
  Mutex lock_{lock_ranks::kLumoLog};
  std::map<std::string, Episode> episodes_ GUARDED_BY(lock_);
};

}  // namespace orv
