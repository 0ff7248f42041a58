#include "core/UCtiRecords.h"

#include <atomic>

namespace orv {

namespace {
// Atomics, so a reader that skipped the lock still reads a whole pointer.
std::atomic<TCTIGetNewRoz> g_getNewRoz{nullptr};
std::atomic<TCTIGetNewSmdr> g_getNewSmdr{nullptr};
}  // namespace

void SetCtiRecordEntries(TCTIGetNewRoz getNewRoz, TCTIGetNewSmdr getNewSmdr) {
  g_getNewRoz.store(getNewRoz);
  g_getNewSmdr.store(getNewSmdr);
}

TCTIGetNewRoz CtiGetNewRozEntry() { return g_getNewRoz.load(); }
TCTIGetNewSmdr CtiGetNewSmdrEntry() { return g_getNewSmdr.load(); }

}  // namespace orv
