#pragma once
// Statements whose answer the caller must not wait for: each runs on a worker thread of its own,
// started into a caller-owned slot by StartQueryThread and collected by PollQueryThread on a later
// pass of the caller's loop. The channel scripts and the CTI engine's caller lookup run their
// statements this way; the caller reports event 73 or 72 with the error text.
//
// The connection belongs to the worker from the start until it has finished: its owner does not
// touch it in between. A worker is never killed. Each of its blocking calls is bounded by the
// connection's time-out; destroying a finished one joins its thread; FinishQueryThread waits for a
// running one within a time-out at shut-down.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "billing/USqlConnection.h"
#include "platform/Mutex.h"
#include "platform/TThread.h"

namespace orv {

// A manual-reset event: once set it stays set; waits are bounded.
class TSqlEvent {
 public:
  void Set();
  bool IsSet() const;
  // True when the event is set within timeoutMs.
  bool WaitFor(std::uint32_t timeoutMs) const;

 private:
  mutable Mutex mutex_{lock_ranks::kSqlThread};
  mutable CondVar cv_;
  bool set_ GUARDED_BY(mutex_) = false;
};

// A thread that works on a connection it does not own; it does not free itself when it ends.
class TZCustomThread : public TThread {
 protected:
  explicit TZCustomThread(TSqlConnection* connection) : FConnection(connection) {}

  TSqlConnection* FConnection;
  // Set when the work is done, before EndWork.
  TSqlEvent FEvent;
};

class TZQueryThread final : public TZCustomThread {
 public:
  // Starts the thread at once. stored: open the statement and keep its rows, else execute it.
  TZQueryThread(TSqlConnection* connection, TSqlStatement statement, bool stored);
  // Waits for the thread to end.
  ~TZQueryThread() override;

  // True when the thread has finished; everything below is then final and may be read.
  bool EndWork() const { return FEndWork.load(std::memory_order_acquire); }
  bool ExecutedOK() const { return FEx; }
  const std::string& ErrMsg() const { return FErrMsg; }
  // The query with its rows when a stored statement succeeded, else null; ownership passes to
  // the caller. Only after EndWork.
  std::unique_ptr<TSqlQuery> TakeQueryResult() { return std::move(FResult); }
  // Waits up to timeoutMs for the work to end; true when EndWork is then true as well (it
  // follows the event at once).
  bool WaitWork(std::uint32_t timeoutMs) const;

 protected:
  void Execute() override;

 private:
  const bool FStored;
  const TSqlStatement FQuery;
  std::unique_ptr<TSqlQuery> FResult;
  bool FEx = false;
  std::string FErrMsg;
  // Written last, with release order: whoever reads it true sees every field above.
  std::atomic<bool> FEndWork{false};
};

// A caller-owned place for at most one running statement; empty when none is under way.
using TSqlQuerySlot = std::unique_ptr<TZQueryThread>;

// Starts the statement on a new thread when the slot is empty; does nothing when it is busy.
void StartQueryThread(TSqlQuerySlot& slot, TSqlConnection* connection, TSqlStatement statement,
                      bool stored);

struct TSqlPollResult {
  bool Running = false;
  bool OK = false;
  std::string ErrMsg;
  // The rows of a stored statement that succeeded; null otherwise. Owned by the caller.
  std::unique_ptr<TSqlQuery> Dataset;
};
// Empty slot: nothing runs. A running statement: Running. A finished one: its outcome, with the
// slot emptied and the thread ended.
TSqlPollResult PollQueryThread(TSqlQuerySlot& slot);

// At shut-down: waits up to timeoutMs for the slot's statement to end and frees it. False when it
// is still running: the slot keeps it, and with it the connection, which must not be freed yet.
[[nodiscard]] bool FinishQueryThread(TSqlQuerySlot& slot, std::uint32_t timeoutMs);

}  // namespace orv
