#include "core/URecordingState.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "core/LockedText.h"
#include "core/USystemStatus.h"

namespace orv {
namespace {

using Guard = MutexLock;

struct Live {
  ORV_RECORD_TRecordingState(ORV_TABLE_LIVE, _)
};
using StateBlock = record::Block<TRecordingState, Live, RecordingStateLockTag>;

// Zero at process start without any code running: the block is constant-initialised.
constinit StateBlock gState{};

constexpr auto kRelaxed = std::memory_order_relaxed;

// The image; the caller holds the lock.
TRecordingState& Image() REQUIRES(RecordingStateLock()) { return gState.ImageLocked(); }
Live& Atomics() { return gState.live; }

// The slot a new request takes; caller holds the lock. The first free slot, else the slot with
// the smallest time, the first of equals: a clock set back never makes a slot unreachable.
template <typename Slot>
std::size_t TakeRequestSlot(const Slot (&slots)[kRequestSlotCount]) {
  for (std::size_t i = 0; i < kRequestSlotCount; ++i)
    if (slots[i].Time == 0) return i;
  std::size_t oldest = 0;
  for (std::size_t i = 1; i < kRequestSlotCount; ++i)
    if (slots[i].Time < slots[oldest].Time) oldest = i;
  return oldest;
}

// Caller holds the lock.
void ClearNumberSlot(std::size_t i) REQUIRES(RecordingStateLock()) {
  Image().NumberRequests[i] = TNumberRecordRequest{};
  Atomics().NumberRecordRequestAction[i].store(0, kRelaxed);
}
void ClearChannelSlot(std::size_t i) REQUIRES(RecordingStateLock()) {
  Image().ChannelRequests[i] = TChannelRecordRequest{};
  Atomics().ChannelRecordRequestChannel[i].store(0, kRelaxed);
  Atomics().ChannelRecordRequestAction[i].store(0, kRelaxed);
}
void ClearAttributeSlot(std::size_t i) REQUIRES(RecordingStateLock()) {
  Image().AttributeRequests[i] = TAttributeRequest{};
  Atomics().AttributeRequestValue[i].store(0, kRelaxed);
}

}  // namespace

ORV_RECORD_TRecordingState(ORV_TABLE_DEFINE, gState)

void ClearRecordingState() {
  {
    Guard g(RecordingStateLock());
    std::memset(static_cast<void*>(&Image()), 0, sizeof(TRecordingState));
    ORV_RECORD_TRecordingState(ORV_TABLE_CLEAR, gState)
  }
  // The channels' ring start and caller name and samples: kept by the status block now.
  ClearChannelLineMemory();
}

// ---- per channel ---------------------------------------------------------------------------------

bool ReadRecEventData(std::uint16_t channel, TRecEventData& out) {
  if (!ValidChannel(channel)) return false;
  Guard g(RecordingStateLock());
  std::memcpy(&out, &Image().Channels[channel - 1].RecEventData, sizeof out);
  return true;
}
bool WriteRecEventData(std::uint16_t channel, const TRecEventData& data) {
  if (!ValidChannel(channel)) return false;
  Guard g(RecordingStateLock());
  std::memcpy(&Image().Channels[channel - 1].RecEventData, &data, sizeof data);
  return true;
}

// ---- tone cadence --------------------------------------------------------------------------------

void DecToneHold(std::uint16_t channel) {
  if (ValidChannel(channel)) Atomics().ToneHold[channel - 1].fetch_sub(1, kRelaxed);
}
void DecPauseHold(std::uint16_t channel) {
  if (ValidChannel(channel)) Atomics().PauseHold[channel - 1].fetch_sub(1, kRelaxed);
}

void FeedToneCadence(std::uint16_t channel, const std::uint8_t* samples, std::size_t count) {
  if (!ValidChannel(channel) || !samples) return;
  const std::size_t c = channel - 1u;
  Live& a = Atomics();
  // The channel's audio handler is the only writer, so the state is worked in locals and stored
  // back once per block; the line-event OR stays atomic as other threads clear it.
  std::uint8_t toneHold = a.ToneHold[c].load(kRelaxed);
  std::uint8_t pauseHold = a.PauseHold[c].load(kRelaxed);
  std::uint32_t toneLength = a.ToneLength[c].load(kRelaxed);
  std::uint32_t pauseLength = a.PauseLength[c].load(kRelaxed);
  std::uint8_t match[4];
  for (int i = 0; i < 4; ++i) match[i] = a.CadenceMatch[c * 4 + i].load(kRelaxed);
  std::uint32_t events = 0;

  // A period of `length` samples ended: each cadence counts it or starts again.
  auto test = [&](std::uint32_t length, bool tone) {
    for (int i = 0; i < 4; ++i) {
      const CadenceWindow& w = kCadenceWindows[i];
      const bool in = tone ? (length >= w.toneMin && length <= w.toneMax)
                           : (length >= w.pauseMin && length <= w.pauseMax);
      match[i] = in ? static_cast<std::uint8_t>(match[i] + 1) : 0;
      if (match[i] > 2) events |= kCadenceEventBits[i];
    }
  };

  for (std::size_t k = 0; k < count; ++k) {
    const unsigned level = (samples[k] & 0x7Fu) ^ 0x55u;
    if (level > 19) {
      if (pauseHold > 0) {  // a short burst inside a pause
        --pauseHold;
        ++pauseLength;
        continue;
      }
      if (pauseLength > 0) {  // the pause ends here
        test(pauseLength, false);
        pauseLength = 0;
      }
      toneHold = kCadenceHoldSamples;
      ++toneLength;
    } else {
      if (toneHold > 0) {  // a short gap inside a tone
        --toneHold;
        ++toneLength;
        continue;
      }
      if (toneLength > 0) {  // the tone ends here
        test(toneLength, true);
        toneLength = 0;
      }
      pauseHold = kCadenceHoldSamples;
      ++pauseLength;
    }
  }

  a.ToneHold[c].store(toneHold, kRelaxed);
  a.PauseHold[c].store(pauseHold, kRelaxed);
  a.ToneLength[c].store(toneLength, kRelaxed);
  a.PauseLength[c].store(pauseLength, kRelaxed);
  for (int i = 0; i < 4; ++i) a.CadenceMatch[c * 4 + i].store(match[i], kRelaxed);
  if (events) a.ChannelLineEvents[c].fetch_or(events, kRelaxed);
}

// ---- request lists -------------------------------------------------------------------------------

void ClearNumberRecordRequests() {
  Guard g(RecordingStateLock());
  for (std::size_t i = 0; i < kRequestSlotCount; ++i) ClearNumberSlot(i);
}
void ClearNumberRecordRequest(std::uint8_t slot) {
  Guard g(RecordingStateLock());
  ClearNumberSlot(slot);
}

void ClearChannelRecordRequests() {
  Guard g(RecordingStateLock());
  for (std::size_t i = 0; i < kRequestSlotCount; ++i) ClearChannelSlot(i);
}
void ClearChannelRecordRequest(std::uint8_t slot) {
  Guard g(RecordingStateLock());
  ClearChannelSlot(slot);
}
void SetChannelRecordRequestChannel(std::uint8_t slot, std::uint16_t channel) {
  if (!ValidChannel(channel) && channel != 0) return;
  Atomics().ChannelRecordRequestChannel[slot].store(channel, kRelaxed);
}

void ClearAttributeRequests() {
  Guard g(RecordingStateLock());
  for (std::size_t i = 0; i < kRequestSlotCount; ++i) ClearAttributeSlot(i);
}
void ClearAttributeRequest(std::uint8_t slot) {
  Guard g(RecordingStateLock());
  ClearAttributeSlot(slot);
}

int AddNumberRecordRequest(const std::string& number, std::uint8_t action) {
  const std::string ansi = ToAnsi(number);
  const TDateTime now = Now();
  Guard g(RecordingStateLock());
  const std::size_t s = TakeRequestSlot(Image().NumberRequests);
  ClearNumberSlot(s);
  TNumberRecordRequest& r = Image().NumberRequests[s];
  r.Time = now;
  r.Number.SetRaw(ansi);
  Atomics().NumberRecordRequestAction[s].store(action, kRelaxed);
  return static_cast<int>(s);
}
int AddChannelRecordRequest(std::uint16_t channel, std::uint8_t action) {
  if (!ValidChannel(channel)) return -1;
  const TDateTime now = Now();
  Guard g(RecordingStateLock());
  const std::size_t s = TakeRequestSlot(Image().ChannelRequests);
  ClearChannelSlot(s);
  Image().ChannelRequests[s].Time = now;
  Atomics().ChannelRecordRequestChannel[s].store(channel, kRelaxed);
  Atomics().ChannelRecordRequestAction[s].store(action, kRelaxed);
  return static_cast<int>(s);
}
int AddAttributeRequest(const std::string& key, std::uint8_t value) {
  const std::string ansi = ToAnsi(key);
  const TDateTime now = Now();
  Guard g(RecordingStateLock());
  const std::size_t s = TakeRequestSlot(Image().AttributeRequests);
  ClearAttributeSlot(s);
  TAttributeRequest& r = Image().AttributeRequests[s];
  r.Time = now;
  r.Key.SetRaw(ansi);
  Atomics().AttributeRequestValue[s].store(value, kRelaxed);
  return static_cast<int>(s);
}

// ---- CTI station snapshot ------------------------------------------------------------------------
// The snapshot is a packed record sent whole, so every field of it, small or not, is read under
// the lock.

bool CompareTapiInfo(const TTapiInfo& info) {
  Guard g(RecordingStateLock());
  return std::memcmp(&info, &Image().Tapi, sizeof info) == 0;
}
void WriteTapiInfo(const TTapiInfo& info) {
  Guard g(RecordingStateLock());
  std::memcpy(static_cast<void*>(&Image().Tapi), &info, sizeof info);
}
void ReadTapiInfo(TTapiInfo& out) {
  Guard g(RecordingStateLock());
  std::memcpy(static_cast<void*>(&out), &Image().Tapi, sizeof out);
}

bool CompareTapiStation(std::uint16_t station, const TTapiStation& entry) {
  if (!ValidChannel(station)) return false;
  Guard g(RecordingStateLock());
  return std::memcmp(&Image().Tapi.TapiStations[station - 1], &entry, sizeof entry) == 0;
}

}  // namespace orv
