#include "core/URecordingControl.h"

#include <atomic>
#include <mutex>

#include "core/URecordingState.h"
#include "platform/Mutex.h"

namespace orv {
namespace {

using Guard = MutexLock;
constexpr auto kRelaxed = std::memory_order_relaxed;

struct Channel {
  TDateTime callReleaseTime;  // under RecordingStateLock()
  std::atomic<std::uint8_t> recording;
  std::atomic<std::uint32_t> idleDeadline;
  std::atomic<std::uint32_t> ringDeadline;
};

struct HoldMark {
  TDateTime until;  // under RecordingStateLock()
  std::atomic<std::uint8_t> value;
  std::atomic<std::uint8_t> flag;
};

constinit Channel gChannels[kChannelCount]{};
constinit HoldMark gHolds[kK6ModuleCount][kModuleChannelCount]{};

Channel* Ch(std::uint16_t channel) { return ValidChannel(channel) ? &gChannels[channel - 1] : nullptr; }

HoldMark* Hold(std::uint8_t module, std::uint8_t channel) {
  if (!ValidK6Module(module) || channel < 1 || channel > kModuleChannelCount) return nullptr;
  return &gHolds[module - 1][channel - 1];
}

}  // namespace

void ClearRecordingControl() {
  Guard g(RecordingStateLock());
  for (Channel& c : gChannels) {
    c.callReleaseTime = 0;
    c.recording.store(0, kRelaxed);
    c.idleDeadline.store(0, kRelaxed);
    c.ringDeadline.store(0, kRelaxed);
  }
  for (auto& module : gHolds)
    for (HoldMark& h : module) {
      h.until = 0;
      h.value.store(0, kRelaxed);
      h.flag.store(0, kRelaxed);
    }
}

std::uint8_t GetChannelRecording(std::uint16_t channel) {
  const Channel* c = Ch(channel);
  return c ? c->recording.load(kRelaxed) : 0;
}
void SetChannelRecording(std::uint16_t channel, std::uint8_t v) {
  if (Channel* c = Ch(channel)) c->recording.store(v, kRelaxed);
}

std::uint32_t GetRecIdleDeadline(std::uint16_t channel) {
  const Channel* c = Ch(channel);
  return c ? c->idleDeadline.load(kRelaxed) : 0;
}
void SetRecIdleDeadline(std::uint16_t channel, std::uint32_t tick) {
  if (Channel* c = Ch(channel)) c->idleDeadline.store(tick, kRelaxed);
}

std::uint32_t GetChannelRingDeadline(std::uint16_t channel) {
  const Channel* c = Ch(channel);
  return c ? c->ringDeadline.load(kRelaxed) : 0;
}
void SetChannelRingDeadline(std::uint16_t channel, std::uint32_t tick) {
  if (Channel* c = Ch(channel)) c->ringDeadline.store(tick, kRelaxed);
}

TDateTime GetCallReleaseTime(std::uint16_t channel) {
  const Channel* c = Ch(channel);
  if (!c) return 0;
  Guard g(RecordingStateLock());
  return c->callReleaseTime;
}
void SetCallReleaseTime(std::uint16_t channel, TDateTime t) {
  Channel* c = Ch(channel);
  if (!c) return;
  Guard g(RecordingStateLock());
  c->callReleaseTime = t;
}

TDateTime GetModuleChannelHoldUntil(std::uint8_t module, std::uint8_t channel) {
  const HoldMark* h = Hold(module, channel);
  if (!h) return 0;
  Guard g(RecordingStateLock());
  return h->until;
}
void SetModuleChannelHoldUntil(std::uint8_t module, std::uint8_t channel, TDateTime t) {
  HoldMark* h = Hold(module, channel);
  if (!h) return;
  Guard g(RecordingStateLock());
  h->until = t;
}
std::uint8_t GetModuleChannelHoldValue(std::uint8_t module, std::uint8_t channel) {
  const HoldMark* h = Hold(module, channel);
  return h ? h->value.load(kRelaxed) : 0;
}
void SetModuleChannelHoldValue(std::uint8_t module, std::uint8_t channel, std::uint8_t v) {
  if (HoldMark* h = Hold(module, channel)) h->value.store(v, kRelaxed);
}
std::uint8_t GetModuleChannelHoldFlag(std::uint8_t module, std::uint8_t channel) {
  const HoldMark* h = Hold(module, channel);
  return h ? h->flag.load(kRelaxed) : 0;
}
void SetModuleChannelHoldFlag(std::uint8_t module, std::uint8_t channel, std::uint8_t v) {
  if (HoldMark* h = Hold(module, channel)) h->flag.store(v, kRelaxed);
}
void IncModuleChannelHoldFlag(std::uint8_t module, std::uint8_t channel) {
  if (HoldMark* h = Hold(module, channel)) h->flag.fetch_add(1, kRelaxed);
}

}  // namespace orv
