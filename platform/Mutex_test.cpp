#include "platform/Mutex.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/LockOrder.h"

namespace orv {
namespace {

using namespace lock_ranks;

// The order check itself is in every build; the locks call it only where it is switched on (the
// address-sanitizer build), so the cases that go through Mutex skip elsewhere.

TEST(LockOrderDeathTest, AnInversionAbortsNamingBothLocks) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  int outer = 0, inner = 0;
  EXPECT_DEATH(
      {
        lock_order::Acquired(&inner, kRecordingState, false);
        lock_order::Acquired(&outer, kK5Access, false);
      },
      "lock order: K5AccessLock is taken while RecordingStateLock .* is held");
  // Two channels of one per-channel array hold one rank: never both at once.
  int second = 0;
  EXPECT_DEATH(
      {
        lock_order::Acquired(&inner, kChannelOps, false);
        lock_order::Acquired(&second, kChannelOps, false);
      },
      "ChannelOpsLock is taken while ChannelOpsLock");
  EXPECT_DEATH(
      {
        lock_order::Acquired(&inner, kJournal, false);
        lock_order::Acquired(&inner, kJournal, false);
      },
      "JournalLock is taken again while JournalLock");
}

TEST(LockOrder, TheOrderAndItsExceptionsPass) {
  int a = 0, b = 0, c = 0;
  // Outermost first, given up out of order, then the inner one taken again.
  lock_order::Acquired(&a, kK5Access, false);
  lock_order::Acquired(&b, kK5InstTable, false);
  lock_order::Acquired(&c, kRecordingState, false);
  lock_order::Released(&b);
  lock_order::Released(&c);
  lock_order::Acquired(&c, kRecordingState, false);
  // A recursive lock taken again, and a try (which never waits) against the order.
  lock_order::Acquired(&a, kK5Access, true);
  lock_order::Acquired(&b, kK5InstTable, false, true);
  lock_order::Released(&b);
  lock_order::Released(&a);
  lock_order::Released(&c);
  lock_order::Released(&a);
  // Nothing is left held: the outermost lock is taken afresh.
  lock_order::Acquired(&a, kEngineControl, false);
  lock_order::Released(&a);
}

TEST(LockOrderDeathTest, MutexesTakenAgainstTheOrderAbort) {
  if (!kCheckLockOrder) GTEST_SKIP() << "the order check is on in the address-sanitizer build";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  static Mutex outer(kCallQueue);
  static Mutex inner(kMonitorBuffers);
  EXPECT_DEATH(
      {
        MutexLock i(inner);
        MutexLock o(outer);
      },
      "CallQueueLock is taken while MonitorBuffersLock");
}

TEST(LockOrder, AWaitGivesTheLockUpAndTakesItAgain) {
  static Mutex m(kCallQueue);
  static Mutex inner(kMonitorBuffers);
  static CondVar cv;
  bool ready = false;
  std::thread t([&] {
    MutexLock l(m);
    ready = true;
    cv.NotifyAll();
  });
  {
    MutexLock l(m);
    cv.Wait(m, [&] { return ready; });
    // Held again after the wait, and in order with what is taken under it.
    MutexLock i(inner);
  }
  t.join();
  {
    MutexLock l(m);
    EXPECT_FALSE(cv.WaitFor(m, std::chrono::milliseconds(0), [] { return false; }));
  }
  // Given up at the end of each scope: the inner lock alone, then the outer one, in order.
  MutexLock i(inner);
}

}  // namespace
}  // namespace orv
