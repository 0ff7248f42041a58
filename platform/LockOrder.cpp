#include "platform/LockOrder.h"

#include <cstdio>
#include <cstdlib>

#include "platform/Mutex.h"

namespace orv::lock_order {
namespace {

// The locks a thread holds, in the order it took them. Deep enough for any chain of the tree;
// a deeper one is a fault of its own.
constexpr int kMaxHeld = 16;
struct Held {
  const void* lock;
  const LockRank* rank;
};
thread_local Held tHeld[kMaxHeld];
thread_local int tCount = 0;

[[noreturn]] void Fail(const char* what, const LockRank& taken, const LockRank& held) {
  std::fprintf(stderr, "lock order: %s %s while %s (rank %d) is held; %s has rank %d\n", taken.name,
               what, held.name, held.rank, taken.name, taken.rank);
  std::fflush(stderr);
  std::abort();
}

}  // namespace

void Acquired(const void* lock, const LockRank& rank, bool recursive, bool tried) {
  bool again = false;
  for (int i = 0; i < tCount; ++i) {
    if (tHeld[i].lock == lock) {
      if (!recursive) Fail("is taken again", rank, *tHeld[i].rank);
      again = true;
    }
  }
  // Taking a recursive lock the thread already holds never waits, nor does a try, so neither can
  // invert the order.
  if (!again && !tried) {
    for (int i = 0; i < tCount; ++i)
      if (tHeld[i].rank->rank >= rank.rank) Fail("is taken", rank, *tHeld[i].rank);
  }
  if (tCount == kMaxHeld) Fail("is taken with too many locks held", rank, *tHeld[tCount - 1].rank);
  tHeld[tCount++] = Held{lock, &rank};
}

void Released(const void* lock) {
  // Locks are mostly given up in reverse order; a scope may end out of order, so search.
  for (int i = tCount - 1; i >= 0; --i) {
    if (tHeld[i].lock != lock) continue;
    for (int j = i; j + 1 < tCount; ++j) tHeld[j] = tHeld[j + 1];
    --tCount;
    return;
  }
}

}  // namespace orv::lock_order
