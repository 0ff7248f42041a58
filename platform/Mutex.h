#pragma once
// Locks that the compiler checks, and that the address-sanitizer build checks against the lock
// order while the program runs.
//
// A field shared between threads is declared GUARDED_BY(its lock); a function that expects a lock
// held is declared REQUIRES(it), one that takes it itself EXCLUDES(it). Clang's thread-safety
// analysis (-Wthread-safety, an error in the thread-sanitizer configuration) then refuses a build
// in which such a field is touched without its lock. Other compilers see the annotations as
// nothing.
//
// Every lock has a name and a rank (platform/LockOrder.h, the one list of the order). With
// ORVANTA_LOCK_ORDER_CHECK (the address-sanitizer build), each thread keeps the locks it holds,
// and taking a lock whose rank is not above every held one aborts the process, naming both locks.
//
// A lock is held only to copy in or out: never across I/O, a box, a device exchange or a wait
// without bound.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <utility>

#include "platform/LockOrder.h"

#if defined(__clang__)
#define ORV_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define ORV_THREAD_ANNOTATION(x)
#endif

#define CAPABILITY(x) ORV_THREAD_ANNOTATION(capability(x))
#define SCOPED_CAPABILITY ORV_THREAD_ANNOTATION(scoped_lockable)
#define GUARDED_BY(x) ORV_THREAD_ANNOTATION(guarded_by(x))
#define PT_GUARDED_BY(x) ORV_THREAD_ANNOTATION(pt_guarded_by(x))
#define REQUIRES(...) ORV_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define ACQUIRE(...) ORV_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define RELEASE(...) ORV_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define TRY_ACQUIRE(...) ORV_THREAD_ANNOTATION(try_acquire_capability(__VA_ARGS__))
#define EXCLUDES(...) ORV_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
#define ASSERT_CAPABILITY(x) ORV_THREAD_ANNOTATION(assert_capability(x))
#define RETURN_CAPABILITY(x) ORV_THREAD_ANNOTATION(lock_returned(x))
#define NO_THREAD_SAFETY_ANALYSIS ORV_THREAD_ANNOTATION(no_thread_safety_analysis)

namespace orv {

namespace lock_order {
// The run-time check: each thread's held locks. Acquired before the lock is taken (so an
// inversion aborts before it can deadlock), Released after it is given up. A lock taken by a
// try (which cannot wait) is only noted.
void Acquired(const void* lock, const LockRank& rank, bool recursive, bool tried = false);
void Released(const void* lock);
}  // namespace lock_order

#ifdef ORVANTA_LOCK_ORDER_CHECK
inline constexpr bool kCheckLockOrder = true;
#else
inline constexpr bool kCheckLockOrder = false;
#endif

// A std::mutex with a name and a rank. Constant-initialised: a lock of static storage exists
// before the first thread and after the last. It is a std::mutex, so code outside the product
// (tests, peers) may still hold it with the standard guards; the product holds it with MutexLock,
// which the analysis and the order check see.
class CAPABILITY("mutex") Mutex : public std::mutex {
 public:
  constexpr explicit Mutex(const LockRank& rank) : rank_(&rank) {}
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  void lock() ACQUIRE() {
    if constexpr (kCheckLockOrder) lock_order::Acquired(this, *rank_, false);
    std::mutex::lock();
  }
  void unlock() RELEASE() {
    std::mutex::unlock();
    if constexpr (kCheckLockOrder) lock_order::Released(this);
  }
  bool try_lock() TRY_ACQUIRE(true) {
    if (!std::mutex::try_lock()) return false;
    if constexpr (kCheckLockOrder) lock_order::Acquired(this, *rank_, false, true);
    return true;
  }
  // Tells the analysis that the caller holds the lock (a function reached only under it).
  void AssertHeld() const ASSERT_CAPABILITY(this) {}
  const char* Name() const { return rank_->name; }
  const LockRank& Rank() const { return *rank_; }

 private:
  const LockRank* rank_;
};

// A lock that a call chain may take again while it holds it (a device routine that saves the
// table it reads). Prefer Mutex: only a real re-entry needs this.
class CAPABILITY("mutex") RecursiveMutex : public std::recursive_mutex {
 public:
  constexpr explicit RecursiveMutex(const LockRank& rank) : rank_(&rank) {}
  RecursiveMutex(const RecursiveMutex&) = delete;
  RecursiveMutex& operator=(const RecursiveMutex&) = delete;

  void lock() ACQUIRE() {
    if constexpr (kCheckLockOrder) lock_order::Acquired(this, *rank_, true);
    std::recursive_mutex::lock();
  }
  void unlock() RELEASE() {
    std::recursive_mutex::unlock();
    if constexpr (kCheckLockOrder) lock_order::Released(this);
  }
  bool try_lock() TRY_ACQUIRE(true) {
    if (!std::recursive_mutex::try_lock()) return false;
    if constexpr (kCheckLockOrder) lock_order::Acquired(this, *rank_, true, true);
    return true;
  }
  void AssertHeld() const ASSERT_CAPABILITY(this) {}
  const char* Name() const { return rank_->name; }

 private:
  const LockRank* rank_;
};

// N locks of one rank, one per channel: a thread holds at most one of them at a time.
template <std::size_t N>
class MutexArray {
 public:
  constexpr explicit MutexArray(const LockRank& rank)
      : MutexArray(rank, std::make_index_sequence<N>{}) {}
  Mutex& operator[](std::size_t i) { return m_[i]; }

 private:
  template <std::size_t... I>
  constexpr MutexArray(const LockRank& rank, std::index_sequence<I...>)
      : m_{((void)I, Mutex(rank))...} {}
  Mutex m_[N];
};

// Takes over a lock the caller already holds (after a successful try_lock).
struct AdoptLock {};
inline constexpr AdoptLock kAdoptLock{};

// Holds a lock for a scope.
template <class M>
class SCOPED_CAPABILITY BasicLock {
 public:
  explicit BasicLock(M& m) ACQUIRE(m) : m_(m) { m_.lock(); }
  BasicLock(M& m, AdoptLock) REQUIRES(m) : m_(m) {}
  ~BasicLock() RELEASE() { m_.unlock(); }
  BasicLock(const BasicLock&) = delete;
  BasicLock& operator=(const BasicLock&) = delete;

 private:
  M& m_;
};
using MutexLock = BasicLock<Mutex>;
using RecursiveLock = BasicLock<RecursiveMutex>;

// Holds a lock for a scope, but can give it up early and take it again.
class SCOPED_CAPABILITY ReleasableMutexLock {
 public:
  explicit ReleasableMutexLock(Mutex& m) ACQUIRE(m) : m_(m) { m_.lock(); }
  ~ReleasableMutexLock() RELEASE() {
    if (held_) m_.unlock();
  }
  void Release() RELEASE() {
    m_.unlock();
    held_ = false;
  }
  void Reacquire() ACQUIRE() {
    m_.lock();
    held_ = true;
  }

 private:
  Mutex& m_;
  bool held_ = true;
};

// A condition variable waited on with a Mutex held.
class CondVar {
 public:
  // Waits until pred() holds; the lock is given up during the wait. For a waiter that another
  // thread is sure to wake (a shut-down wakes every idle one).
  template <class Pred>
  void Wait(Mutex& m, Pred pred) REQUIRES(m) {
    std::unique_lock<std::mutex> native(static_cast<std::mutex&>(m), std::adopt_lock);
    if constexpr (kCheckLockOrder) lock_order::Released(&m);
    cv_.wait(native, pred);
    if constexpr (kCheckLockOrder) lock_order::Acquired(&m, m.Rank(), false);
    native.release();
  }
  // Waits until pred() holds or the time has run out; the lock is given up during the wait and
  // held again at its end. Returns pred().
  template <class Rep, class Period, class Pred>
  bool WaitFor(Mutex& m, std::chrono::duration<Rep, Period> time, Pred pred) REQUIRES(m) {
    std::unique_lock<std::mutex> native(static_cast<std::mutex&>(m), std::adopt_lock);
    if constexpr (kCheckLockOrder) lock_order::Released(&m);
    const bool ok = cv_.wait_for(native, time, pred);
    if constexpr (kCheckLockOrder) lock_order::Acquired(&m, m.Rank(), false);
    native.release();
    return ok;
  }
  // Waits until woken or the time has run out.
  template <class Rep, class Period>
  void WaitFor(Mutex& m, std::chrono::duration<Rep, Period> time) REQUIRES(m) {
    std::unique_lock<std::mutex> native(static_cast<std::mutex&>(m), std::adopt_lock);
    if constexpr (kCheckLockOrder) lock_order::Released(&m);
    cv_.wait_for(native, time);
    if constexpr (kCheckLockOrder) lock_order::Acquired(&m, m.Rank(), false);
    native.release();
  }
  template <class Clock, class Duration, class Pred>
  bool WaitUntil(Mutex& m, std::chrono::time_point<Clock, Duration> when, Pred pred) REQUIRES(m) {
    std::unique_lock<std::mutex> native(static_cast<std::mutex&>(m), std::adopt_lock);
    if constexpr (kCheckLockOrder) lock_order::Released(&m);
    const bool ok = cv_.wait_until(native, when, pred);
    if constexpr (kCheckLockOrder) lock_order::Acquired(&m, m.Rank(), false);
    native.release();
    return ok;
  }
  void NotifyOne() { cv_.notify_one(); }
  void NotifyAll() { cv_.notify_all(); }

 private:
  std::condition_variable cv_;
};

}  // namespace orv
