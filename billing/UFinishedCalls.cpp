#include "billing/UFinishedCalls.h"

namespace orv {
namespace {
TFinishedCallSlot g_slots[kFinishedCallSlots];
}

void ClearFinishedCallSlotsUsed() {
  for (auto& s : g_slots) s.Raw[0] = 0;
}

int CountUsedFinishedCallSlots() {
  int n = 0;
  for (const auto& s : g_slots) n += s.Raw[0] != 0;
  return n;
}

}  // namespace orv
