#pragma once
// Per-module and per-channel state of the K6 audio path that the start-up prepares.
#include <array>
#include <atomic>
#include <cstdint>

#include "core/DateTime.h"

namespace orv {

// Parameters of the call-progress tone detector of one channel.
struct TToneParams {
  float Level1;
  float Level2;
  float Window;
  float Limit;
  std::uint8_t Count;
};

struct TK6AudioChannelState {
  std::uint32_t Counter;   // counters and flags of the audio handler
  std::uint32_t Flags;
  std::uint32_t Limit;     // 80,000 at start
  std::uint16_t Value;     // 120 at start
  TDateTime Time;          // 0.0 at start
  TToneParams Tone;
};

// Clears the reconfiguration flag of each of the eight K6 modules.
void ClearK6ReconfigFlags();
bool GetK6ReconfigFlag(int module);  // module 1-8
void SetK6ReconfigFlag(int module, bool on);

// Sets every channel's audio state to its start-up values.
void InitK6AudioState();
// A copy of channel 1-256's state; a zeroed state for any other number.
TK6AudioChannelState GetK6AudioChannelState(int channel);

}  // namespace orv
