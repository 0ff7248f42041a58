#pragma once
// The finished-call queue: 256 slots of 7,225 bytes under CallQueueLock. Until the register
// housekeeping is built, only the slot size and the used flag are known here.
#include <cstddef>
#include <cstdint>

namespace orv {

inline constexpr std::size_t kFinishedCallSlotSize = 7225;
inline constexpr int kFinishedCallSlots = 256;

struct TFinishedCallSlot {
  std::uint8_t Raw[kFinishedCallSlotSize];  // byte 0 is the used flag
};
static_assert(sizeof(TFinishedCallSlot) == kFinishedCallSlotSize);

void ClearFinishedCallSlotsUsed();
int CountUsedFinishedCallSlots();

}  // namespace orv
