#include "billing/USqlThread.h"

#include <chrono>
#include <exception>
#include <thread>

#include "platform/Mutex.h"

namespace orv {

void TSqlEvent::Set() {
  MutexLock g(mutex_);
  set_ = true;
  cv_.NotifyAll();
}

bool TSqlEvent::IsSet() const {
  MutexLock g(mutex_);
  return set_;
}

bool TSqlEvent::WaitFor(std::uint32_t timeoutMs) const {
  MutexLock lock(mutex_);
  return cv_.WaitFor(mutex_, std::chrono::milliseconds(timeoutMs),
                     [this]() REQUIRES(mutex_) { return set_; });
}

TZQueryThread::TZQueryThread(TSqlConnection* connection, TSqlStatement statement, bool stored)
    : TZCustomThread(connection),
      FStored(stored),
      FQuery(std::move(statement)),
      FResult(std::make_unique<TSqlQuery>()) {
  Start();
}

TZQueryThread::~TZQueryThread() { Stop(); }

void TZQueryThread::Execute() {
  try {
    if (!FConnection) {
      FErrMsg = "Brak połączenia z bazą danych";
    } else if (!FConnection->Connected() && !FConnection->Connect()) {
      FErrMsg = FConnection->LastError();
    } else {
      FResult->SetConnection(FConnection);
      (void)FResult->SetStatement(FQuery);
      FEx = FStored ? FResult->Open() : FResult->ExecSQL();
      if (!FEx) FErrMsg = FResult->LastError();
    }
  } catch (const std::exception& e) {
    FEx = false;
    FErrMsg = e.what();
  }
  // A failed statement leaves the session in doubt: the next statement on it starts afresh.
  if (!FEx && FConnection) FConnection->Disconnect();
  if (!FStored || !FEx) {
    FResult.reset();
  } else {
    FResult->SetConnection(nullptr);  // the rows outlive the worker's hold of the connection
  }
  FEvent.Set();
  FEndWork.store(true, std::memory_order_release);
}

bool TZQueryThread::WaitWork(std::uint32_t timeoutMs) const {
  if (!FEvent.WaitFor(timeoutMs)) return false;
  while (!EndWork()) std::this_thread::yield();
  return true;
}

void StartQueryThread(TSqlQuerySlot& slot, TSqlConnection* connection, TSqlStatement statement,
                      bool stored) {
  if (slot) return;
  slot = std::make_unique<TZQueryThread>(connection, std::move(statement), stored);
}

TSqlPollResult PollQueryThread(TSqlQuerySlot& slot) {
  TSqlPollResult r;
  if (!slot) return r;
  if (!slot->EndWork()) {
    r.Running = true;
    return r;
  }
  r.OK = slot->ExecutedOK();
  r.ErrMsg = slot->ErrMsg();
  r.Dataset = slot->TakeQueryResult();
  slot.reset();
  return r;
}

bool FinishQueryThread(TSqlQuerySlot& slot, std::uint32_t timeoutMs) {
  if (!slot) return true;
  if (!slot->WaitWork(timeoutMs)) return false;
  slot.reset();
  return true;
}

}  // namespace orv
