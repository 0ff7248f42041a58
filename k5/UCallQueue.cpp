#include "k5/UCallQueue.h"

namespace orv {
namespace {
TPendingCallSlot g_slots[kPendingCallSlots];
}

void ClearPendingCallSlotsUsed() {
  for (auto& s : g_slots) s.Raw[0] = 0;
}

int CountUsedPendingCallSlots() {
  int n = 0;
  for (const auto& s : g_slots) n += s.Raw[0] != 0;
  return n;
}

}  // namespace orv
