#pragma once
// The process-wide blocks that starting and stopping recordings reads and writes, put back to
// their start-up state around a test: system status, recording state and control, channel state,
// the slot table and the Rec monitor; every K6 module runs with kind 'P', so a start opens a
// local file at once. Header only.
#include <cstdint>

#include "core/UChannelState.h"
#include "core/URecFile.h"
#include "core/URecordingControl.h"
#include "core/URecordingState.h"
#include "core/USystemStatus.h"
#include "k6/UChannelRecording.h"
#include "k6/URecordingSlots.h"

namespace orv::test {

inline void ResetRecordingBlocks() {
  InitSystemStatus();
  ClearRecordingState();
  for (std::uint8_t m = 1; m <= 8; ++m) SetModuleActiveKind(m, kModuleKindLocal);
  ClearRecordingControl();
  ClearChannelState();
  ClearRecordingSlotsUsed();
  StopRecMonitor();
}

// Closes the recording files a test left open, without finishing them into slots.
inline void CloseOpenRecordingFiles() {
  for (std::uint16_t ch = 1; ch <= kChannelCount; ++ch) {
    const std::int64_t h = GetRecFileHandle(ch);
    if (h > 0) (void)CloseRecFile(ch, h, false);
  }
}

}  // namespace orv::test
