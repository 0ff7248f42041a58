#pragma once
// The engine's private per-module and per-channel state (shared by its source files only).
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "x86/UUsbModules.h"

namespace orv::x86 {

struct TUsbEngine::Module {
  // Every device call of the module holds it; senders read the handle under it.
  std::mutex io;
  std::atomic<std::int32_t> handle{kNoHandle};
  std::atomic<std::uint8_t> watchdogPending{0};
  std::atomic<std::uint8_t> watchdogDue{0};
  std::atomic<std::uint64_t> priStatusDeadline{0};
  std::atomic<bool> overflow{false};
  // The supervisor thread's alone.
  TUsbReceiver receiver;
  TReceiveCounts reported;  // what the status block has been told of the receiver's counts
  std::uint64_t lastWatchdog = 0;
  std::uint64_t lastPriPoll = 0;
  // A device that would not open is tried again no sooner than this tick, after a pause that grows
  // with each failure in a row.
  std::uint64_t nextOpen = 0;
  std::uint32_t openFailures = 0;
  std::string dchan[2];  // the PRI D-channel assemblies, receive and transmit
};

struct TUsbEngine::Channel {
  // Pending command: deadline << 16 | retries << 8 | code, one word so a reader never sees half.
  std::atomic<std::uint64_t> pending{0};
  std::atomic<std::uint8_t> resumeMark{0};
  std::atomic<std::uint64_t> playStart{0};
  std::atomic<std::uint64_t> playDeadline{0};
  std::atomic<std::uint64_t> dataDeadline{0};
  std::atomic<std::uint64_t> activityTick{0};
  // The supervisor thread's alone.
  double dchanAlarm = 0;
  std::uint8_t window[32] = {};
  std::uint8_t windowCount = 0;
  std::string keyText;
  std::uint8_t priSamples[256] = {};
  std::uint16_t priSampleCount = 0;
};

inline std::uint64_t PackPending(std::uint8_t code, std::uint8_t retries, std::uint64_t deadline) {
  return deadline << 16 | std::uint64_t{retries} << 8 | code;
}
inline std::uint8_t PendingCodeOf(std::uint64_t p) { return static_cast<std::uint8_t>(p); }
inline std::uint8_t PendingRetriesOf(std::uint64_t p) { return static_cast<std::uint8_t>(p >> 8); }
inline std::uint64_t PendingDeadlineOf(std::uint64_t p) { return p >> 16; }

// Playback ended: active flag 0, the play file closed (handle -1), playing flag 0.
void EndPlayback(std::uint16_t channel);

inline bool HasText(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }
inline std::uint8_t ModuleOf(std::uint16_t channel) { return static_cast<std::uint8_t>((channel - 1) / 32 + 1); }
inline bool ModuleNumber(std::uint8_t m) { return m >= 1 && m <= 8; }
inline bool ChannelNumber(std::uint16_t c) { return c >= 1 && c <= 256; }

}  // namespace orv::x86
