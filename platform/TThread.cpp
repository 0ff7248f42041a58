/*
 * Runs Execute on a thread of its own and ends it by request. Terminate sets an atomic flag and
 * notifies the condition variable that Sleep and WaitFor share. Run marks its end under the same
 * mutex, so WaitFor can bound its wait and join only afterwards.
 */
#include "platform/TThread.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <exception>

#include "platform/Mutex.h"

namespace orv {

TThread::~TThread() {
  // A derived class must stop its thread in its own destructor, while its members live; this is
  // the last guard against a thread outliving its object.
  Stop();
}

bool TThread::Start() {
  // A finished thread stays joinable until WaitFor or Stop joins it, so a restart needs one of
  // them first.
  if (thread_.joinable()) return false;
  terminated_.store(false, std::memory_order_release);
  {
    MutexLock lock(mutex_);
    finished_ = false;
  }
  // Set before the thread exists: a short Execute could otherwise clear it first and leave it true
  // after the end.
  running_.store(true, std::memory_order_release);
  thread_ = std::thread([this] { Run(); });
  return true;
}

void TThread::Run() {
  tid_.store(::gettid(), std::memory_order_release);
  try {
    Execute();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "thread ended by an exception: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "thread ended by an unknown exception\n");
  }
  running_.store(false, std::memory_order_release);
  MutexLock lock(mutex_);
  finished_ = true;
  wake_.NotifyAll();
}

void TThread::Terminate() {
  terminated_.store(true, std::memory_order_release);
  {
    // The lock keeps this notify from falling between Sleep's check of the flag and its wait,
    // where it would be lost.
    MutexLock lock(mutex_);
    wake_.NotifyAll();
  }
  WakeForTerminate();
}

bool TThread::Sleep(std::uint32_t ms) {
  MutexLock lock(mutex_);
  wake_.WaitFor(mutex_, std::chrono::milliseconds(ms), [this] { return Terminated(); });
  return !Terminated();
}

bool TThread::WaitFor(std::uint32_t timeoutMs) {
  if (!thread_.joinable()) return true;
  {
    MutexLock lock(mutex_);
    if (!wake_.WaitFor(mutex_, std::chrono::milliseconds(timeoutMs),
                       [this]() REQUIRES(mutex_) { return finished_; }))
      return false;
  }
  thread_.join();
  return true;
}

void TThread::Stop() {
  Terminate();
  if (thread_.joinable()) thread_.join();
}

}  // namespace orv
