#pragma once
// The system event log. Any thread reports coded events (a number, two integers and a text); the
// log thread turns them, one per pace, into Polish lines appended to System.log and mailed to up to
// four addresses. Events that come in lost/restored pairs pass only when their subject's state
// changes, so a link that keeps failing is reported once until it recovers.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "core/USyncBuf.h"
#include "platform/Mutex.h"
#include "platform/TThread.h"

namespace orv {

struct SystemLogOptions {
  std::uint32_t PaceMs = 1000;          // pause after each pass: at most one event per pace
  std::uint32_t MailTimeoutMs = 30000;  // connect and read time-outs of one mail
};

// Queues an event when the log runs and is enabled; otherwise drops it. Never blocks.
void ReportSystemEvent(std::uint8_t No, std::uint32_t Par0, std::uint16_t Par1,
                       const std::string& Par2);
// Starts the log thread (after the text settings are loaded).
void StartSystemLog();
void StartSystemLog(const SystemLogOptions& options);
// Stops the log thread: the events still queued are written to the file (not mailed), a mail in
// progress is broken off, and the thread is joined. Events reported afterwards are dropped.
void StopSystemLog();

// Appends a line that is no coded event (what the start-up found of its data folder) to the log
// file at once, stamped as the events are; dropped when the log is off or the file cannot be
// written (false). Never mailed.
bool WriteSystemLogLine(const std::string& text);

// The text of an event as it follows the date and time in the log line.
std::string SystemEventText(std::uint8_t No, std::uint32_t Par0, std::uint16_t Par1,
                            const std::string& Par2);

class TLogSysThread : public TThread {
 public:
  explicit TLogSysThread(const SystemLogOptions& options = {});
  ~TLogSysThread() override;

  // Runs on the reporting thread: checks the pair flag and queues the event, or drops it.
  void Add_Raport(std::uint8_t No, std::uint32_t Par0, std::uint16_t Par1, const std::string& Par2);
  // Events waiting for the thread.
  std::uint32_t QueuedEvents() const { return B64Fifo.Count(); }
  // Breaks off a mail in progress and tells the thread to end.
  void Shutdown();

 protected:
  void Execute() override;

 private:
  struct Event {
    std::uint8_t No = 0;
    std::uint32_t Par0 = 0;
    std::uint16_t Par1 = 0;
    std::string Par2;
  };
  // The flag that event No with these parameters sets (loss) or clears (restore), or nullptr when
  // the event has none (or its index is outside the flag's range: it is then logged unpaired).
  bool* PairFlag(std::uint8_t No, std::uint32_t Par0, std::uint16_t Par1, bool& loss);
  bool TakeEvent(Event& e);
  void WriteLine(const std::string& line);
  void FlushUnwritten();
  void MailLine(const std::string& line);

  // Lines the file did not take yet (log thread only), the oldest dropped beyond this many.
  static constexpr std::size_t kUnwrittenLines = 256;
  std::vector<std::string> unwritten_;
  std::uint32_t unwrittenDropped_ = 0;

  const SystemLogOptions options_;
  std::atomic<bool> abort_{false};
  // Held over a flag's test and change and the two queue writes, and over the two reads, so the
  // n-th text always belongs to the n-th event word, whoever reports at the same moment.
  Mutex eventMutex_{lock_ranks::kLogEvents};
  bool k6_comm_flag[9] GUARDED_BY(eventMutex_) = {};
  bool k5_comm_flag[9] GUARDED_BY(eventMutex_) = {};
  bool p7_comm_flag GUARDED_BY(eventMutex_) = false;
  bool cti_comm_flag GUARDED_BY(eventMutex_) = false;
  bool sql_comm_flag GUARDED_BY(eventMutex_) = false;
  bool no_record_flag GUARDED_BY(eventMutex_) = false;
  bool no_billing_flag GUARDED_BY(eventMutex_) = false;
  bool no_channel_d_flag[257][2] GUARDED_BY(eventMutex_) = {};
  bool no_sip_flag[9][2] GUARDED_BY(eventMutex_) = {};
  bool no_sync_pri_flag[9][2] GUARDED_BY(eventMutex_) = {};
  bool no_sync_eth_flag[9] GUARDED_BY(eventMutex_) = {};
  bool space_flag[4] GUARDED_BY(eventMutex_) = {};
  TB64Fifo B64Fifo{32, true};
  TBufPacket16 BufPacket16{8192, 32, true};
};

}  // namespace orv
