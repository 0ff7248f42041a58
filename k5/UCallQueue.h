#pragma once
// The pending call-record queue: 256 slots of 3,618 bytes under CallQueueLock. Until the pairing
// is built, only the slot size and the used flag are known here.
#include <cstddef>
#include <cstdint>

namespace orv {

inline constexpr std::size_t kPendingCallSlotSize = 3618;
inline constexpr int kPendingCallSlots = 256;

struct TPendingCallSlot {
  std::uint8_t Raw[kPendingCallSlotSize];  // byte 0 is the used flag
};
static_assert(sizeof(TPendingCallSlot) == kPendingCallSlotSize);

void ClearPendingCallSlotsUsed();
int CountUsedPendingCallSlots();

}  // namespace orv
