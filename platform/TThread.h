#pragma once
// Base of the engine threads: a class whose Execute loop polls Terminated() and sleeps in
// bounded steps. Nothing is ever killed: Terminate() asks, WaitFor() joins with a time-out.
#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "platform/Mutex.h"

namespace orv {

class TThread {
 public:
  TThread() = default;
  virtual ~TThread();
  TThread(const TThread&) = delete;
  TThread& operator=(const TThread&) = delete;

  // Starts the thread; false when it runs already.
  bool Start();
  // Asks Execute to end and wakes a Sleep in progress.
  void Terminate();
  bool Terminated() const { return terminated_.load(std::memory_order_acquire); }
  // Waits up to timeoutMs for Execute to return and joins. True when it ended.
  bool WaitFor(std::uint32_t timeoutMs);
  bool Running() const { return running_.load(std::memory_order_acquire); }
  // The kernel thread id of the running thread (for the process view); 0 before it runs.
  pid_t Tid() const { return tid_.load(std::memory_order_acquire); }
  // Terminate and join without limit; for shut-down of threads whose loops are bounded.
  void Stop();

 protected:
  virtual void Execute() = 0;
  // Sleeps up to ms, returning early (false) when the thread is told to terminate.
  bool Sleep(std::uint32_t ms);
  // Ends a wait of Execute that Sleep does not cover (a descriptor it polls): Terminate calls it
  // once the flag is set. Any thread may be the caller; it must not block.
  virtual void WakeForTerminate() {}

 private:
  void Run();

  std::thread thread_;
  std::atomic<bool> terminated_{false};
  std::atomic<bool> running_{false};
  std::atomic<pid_t> tid_{0};
  Mutex mutex_{lock_ranks::kThreadWake};
  CondVar wake_;
  bool finished_ GUARDED_BY(mutex_) = false;
};

}  // namespace orv
