#include "core/URecordingState.h"

#include <atomic>
#include <cstring>

#include "core/LockedText.h"

namespace orv {
namespace {

using Guard = std::lock_guard<std::mutex>;

// Fields copied under the lock, kept apart from the atomics so one assignment clears them.
struct ChannelLocked {
  ShortString<255> recFileName;
  TDateTime recStartTime;
  TRecEventData recEventData;
  TDateTime dChannelTimeA;
  TDateTime dChannelTimeB;
  TDateTime ringStartTime;
  ShortString<16> clipName;
  ShortString<128> messageText;
};

struct Channel {
  ChannelLocked locked;
  std::atomic<std::uint8_t> recEventCode;
  std::atomic<std::int64_t> recFileHandle;
  std::atomic<std::uint32_t> recHoldOffDeadline;
  std::atomic<std::int64_t> playFileHandle;
  std::atomic<std::uint32_t> playDataLength;
  std::atomic<std::uint32_t> playStartTick;
  std::atomic<std::uint32_t> lineEvents;
  std::atomic<std::uint8_t> toneHold;
  std::atomic<std::uint8_t> pauseHold;
  std::atomic<std::uint32_t> pauseLength;
  std::atomic<std::uint32_t> toneLength;
  std::atomic<std::uint8_t> cadenceMatch[4];
  std::atomic<std::uint8_t> caseInfo0;
  std::atomic<std::uint8_t> caseInfo1;
  std::atomic<std::uint8_t> messageMode;
  std::atomic<std::uint32_t> clipSamples;
  std::atomic<std::uint8_t> dtmfMode;
  std::atomic<std::uint8_t> playing;
};

struct Module {
  ShortString<64> activePort;  // under the lock
  TK6Comm* comm;               // under the lock
  std::atomic<std::uint32_t> dChannelDeadlineA;
  std::atomic<std::uint32_t> dChannelDeadlineB;
  std::atomic<std::uint8_t> activeKind;
};

template <typename Key>
struct Request {
  TDateTime time;  // under the lock
  Key key;         // under the lock
  std::atomic<std::uint8_t> action;
};
using NumberRequest = Request<ShortString<16>>;
struct ChannelRequest {
  TDateTime time;  // under the lock
  std::atomic<std::uint16_t> channel;
  std::atomic<std::uint8_t> action;
};

struct Singles {
  TDateTime lastCleanupDate;
  TDateTime autoArchiveDate;
  TDateTime loginGroupSaveTime;
  TDateTime numberGroupSaveTime;
  TDateTime userGroupSaveTime;
  TDateTime rulesGroupSaveTime;
};

struct RecordingState {
  Channel channels[kChannelCount];
  Module modules[kK6ModuleCount];
  NumberRequest numberRequests[kRequestSlotCount];
  ChannelRequest channelRequests[kRequestSlotCount];
  NumberRequest attributeRequests[kRequestSlotCount];  // key and attribute value
  Singles singles;
  TTapiInfo tapi;
};

// Zero at process start without any code running: the block is constant-initialised.
constinit RecordingState gState{};

constexpr auto kRelaxed = std::memory_order_relaxed;

Channel* Ch(std::uint16_t channel) {
  return ValidChannel(channel) ? &gState.channels[channel - 1] : nullptr;
}
Module* Mod(std::uint8_t module) {
  return ValidK6Module(module) ? &gState.modules[module - 1] : nullptr;
}
const TTapiStation* Station(std::uint16_t station) {
  return ValidChannel(station) ? &gState.tapi.TapiStations[station - 1] : nullptr;
}

// A locked getter and setter of a date-time field of the channel.
template <TDateTime ChannelLocked::*Field>
TDateTime GetChannelTime(std::uint16_t channel) {
  Channel* c = Ch(channel);
  if (!c) return 0;
  Guard g(RecordingStateLock());
  return c->locked.*Field;
}
template <TDateTime ChannelLocked::*Field>
void SetChannelTime(std::uint16_t channel, TDateTime t) {
  Channel* c = Ch(channel);
  if (!c) return;
  Guard g(RecordingStateLock());
  c->locked.*Field = t;
}

template <TDateTime Singles::*Field>
TDateTime GetSingle() {
  Guard g(RecordingStateLock());
  return gState.singles.*Field;
}
template <TDateTime Singles::*Field>
void SetSingle(TDateTime t) {
  Guard g(RecordingStateLock());
  gState.singles.*Field = t;
}

void ClearChannel(Channel& c) {
  c.locked = ChannelLocked{};
  c.recEventCode.store(0, kRelaxed);
  c.recFileHandle.store(0, kRelaxed);
  c.recHoldOffDeadline.store(0, kRelaxed);
  c.playFileHandle.store(0, kRelaxed);
  c.playDataLength.store(0, kRelaxed);
  c.playing.store(0, kRelaxed);
  c.playStartTick.store(0, kRelaxed);
  c.lineEvents.store(0, kRelaxed);
  c.toneHold.store(0, kRelaxed);
  c.pauseHold.store(0, kRelaxed);
  c.pauseLength.store(0, kRelaxed);
  c.toneLength.store(0, kRelaxed);
  for (auto& m : c.cadenceMatch) m.store(0, kRelaxed);
  c.caseInfo0.store(0, kRelaxed);
  c.caseInfo1.store(0, kRelaxed);
  c.messageMode.store(0, kRelaxed);
  c.clipSamples.store(0, kRelaxed);
  c.dtmfMode.store(0, kRelaxed);
}

// Caller holds the lock.
void ClearNumberSlot(NumberRequest& r) {
  r.time = 0;
  r.key = ShortString<16>{};
  r.action.store(0, kRelaxed);
}
void ClearChannelSlot(ChannelRequest& r) {
  r.time = 0;
  r.channel.store(0, kRelaxed);
  r.action.store(0, kRelaxed);
}

// The slot a new request takes; caller holds the lock. The first free slot, else the slot with
// the smallest time, the first of equals: a clock set back never makes a slot unreachable.
template <typename Slot, typename ClearFn>
std::size_t TakeRequestSlot(Slot (&slots)[kRequestSlotCount], ClearFn clear) {
  for (std::size_t i = 0; i < kRequestSlotCount; ++i)
    if (slots[i].time == 0) return i;
  std::size_t oldest = 0;
  for (std::size_t i = 1; i < kRequestSlotCount; ++i)
    if (slots[i].time < slots[oldest].time) oldest = i;
  clear(slots[oldest]);
  return oldest;
}

}  // namespace

void ClearRecordingState() {
  Guard g(RecordingStateLock());
  for (auto& c : gState.channels) ClearChannel(c);
  for (auto& m : gState.modules) {
    m.activePort = ShortString<64>{};
    m.comm = nullptr;
    m.dChannelDeadlineA.store(0, kRelaxed);
    m.dChannelDeadlineB.store(0, kRelaxed);
    m.activeKind.store(0, kRelaxed);
  }
  for (auto& r : gState.numberRequests) ClearNumberSlot(r);
  for (auto& r : gState.channelRequests) ClearChannelSlot(r);
  for (auto& r : gState.attributeRequests) ClearNumberSlot(r);
  gState.singles = Singles{};
  std::memset(static_cast<void*>(&gState.tapi), 0, sizeof gState.tapi);
}

// ---- per channel ---------------------------------------------------------------------------------

std::string GetRecFileName(std::uint16_t channel) {
  Channel* c = Ch(channel);
  if (!c) return {};
  return GetLockedText(RecordingStateLock(), c->locked.recFileName);
}
void SetRecFileName(std::uint16_t channel, const std::string& name) {
  Channel* c = Ch(channel);
  if (!c) return;
  SetLockedText(RecordingStateLock(), c->locked.recFileName, name);
}
TDateTime GetRecStartTime(std::uint16_t ch) { return GetChannelTime<&ChannelLocked::recStartTime>(ch); }
void SetRecStartTime(std::uint16_t ch, TDateTime t) { SetChannelTime<&ChannelLocked::recStartTime>(ch, t); }

std::uint8_t GetRecEventCode(std::uint16_t channel) {
  Channel* c = Ch(channel);
  return c ? c->recEventCode.load(kRelaxed) : 0;
}
void SetRecEventCode(std::uint16_t channel, std::uint8_t code) {
  if (Channel* c = Ch(channel)) c->recEventCode.store(code, kRelaxed);
}
bool ReadRecEventData(std::uint16_t channel, TRecEventData& out) {
  Channel* c = Ch(channel);
  if (!c) return false;
  Guard g(RecordingStateLock());
  std::memcpy(&out, &c->locked.recEventData, sizeof out);
  return true;
}
bool WriteRecEventData(std::uint16_t channel, const TRecEventData& data) {
  Channel* c = Ch(channel);
  if (!c) return false;
  Guard g(RecordingStateLock());
  std::memcpy(&c->locked.recEventData, &data, sizeof data);
  return true;
}
std::int64_t GetRecFileHandle(std::uint16_t channel) {
  Channel* c = Ch(channel);
  return c ? c->recFileHandle.load(kRelaxed) : 0;
}
void SetRecFileHandle(std::uint16_t channel, std::int64_t handle) {
  if (Channel* c = Ch(channel)) c->recFileHandle.store(handle, kRelaxed);
}

TDateTime GetDChannelTimeA(std::uint16_t ch) { return GetChannelTime<&ChannelLocked::dChannelTimeA>(ch); }
void SetDChannelTimeA(std::uint16_t ch, TDateTime t) { SetChannelTime<&ChannelLocked::dChannelTimeA>(ch, t); }
TDateTime GetDChannelTimeB(std::uint16_t ch) { return GetChannelTime<&ChannelLocked::dChannelTimeB>(ch); }
void SetDChannelTimeB(std::uint16_t ch, TDateTime t) { SetChannelTime<&ChannelLocked::dChannelTimeB>(ch, t); }

#define ORV_CHANNEL_ORDINAL(Name, field, Type)                   \
  Type Get##Name(std::uint16_t channel) {                        \
    Channel* c = Ch(channel);                                    \
    return c ? c->field.load(kRelaxed) : Type{};                 \
  }                                                              \
  void Set##Name(std::uint16_t channel, Type v) {                \
    if (Channel* c = Ch(channel)) c->field.store(v, kRelaxed);   \
  }

ORV_CHANNEL_ORDINAL(RecHoldOffDeadline, recHoldOffDeadline, std::uint32_t)
ORV_CHANNEL_ORDINAL(PlayFileHandle, playFileHandle, std::int64_t)
ORV_CHANNEL_ORDINAL(PlayDataLength, playDataLength, std::uint32_t)
ORV_CHANNEL_ORDINAL(PlayStartTick, playStartTick, std::uint32_t)
ORV_CHANNEL_ORDINAL(ChannelPlaying, playing, std::uint8_t)
ORV_CHANNEL_ORDINAL(ChannelLineEvents, lineEvents, std::uint32_t)
ORV_CHANNEL_ORDINAL(ToneHold, toneHold, std::uint8_t)
ORV_CHANNEL_ORDINAL(PauseHold, pauseHold, std::uint8_t)
ORV_CHANNEL_ORDINAL(PauseLength, pauseLength, std::uint32_t)
ORV_CHANNEL_ORDINAL(ToneLength, toneLength, std::uint32_t)
ORV_CHANNEL_ORDINAL(ChannelCaseInfo0, caseInfo0, std::uint8_t)
ORV_CHANNEL_ORDINAL(ChannelCaseInfo1, caseInfo1, std::uint8_t)
ORV_CHANNEL_ORDINAL(ChannelMessageMode, messageMode, std::uint8_t)
ORV_CHANNEL_ORDINAL(ChannelClipSamples, clipSamples, std::uint32_t)
ORV_CHANNEL_ORDINAL(ChannelDtmfMode, dtmfMode, std::uint8_t)
#undef ORV_CHANNEL_ORDINAL

TDateTime GetChannelRingStartTime(std::uint16_t ch) { return GetChannelTime<&ChannelLocked::ringStartTime>(ch); }
void SetChannelRingStartTime(std::uint16_t ch, TDateTime t) { SetChannelTime<&ChannelLocked::ringStartTime>(ch, t); }

void OrChannelLineEvents(std::uint16_t channel, std::uint32_t bits) {
  // Detectors, the ISDN decoder and the scripts meet here: an atomic OR loses no bit.
  if (Channel* c = Ch(channel)) c->lineEvents.fetch_or(bits, kRelaxed);
}

std::string GetChannelClipName(std::uint16_t channel) {
  Channel* c = Ch(channel);
  if (!c) return {};
  return GetLockedText(RecordingStateLock(), c->locked.clipName);
}
void SetChannelClipName(std::uint16_t channel, const std::string& name) {
  Channel* c = Ch(channel);
  if (!c) return;
  SetLockedText(RecordingStateLock(), c->locked.clipName, name);
}
std::string GetChannelMessageText(std::uint16_t channel) {
  Channel* c = Ch(channel);
  if (!c) return {};
  return GetLockedText(RecordingStateLock(), c->locked.messageText);
}
void SetChannelMessageText(std::uint16_t channel, const std::string& text) {
  Channel* c = Ch(channel);
  if (!c) return;
  SetLockedText(RecordingStateLock(), c->locked.messageText, text);
}

void AddChannelClipSamples(std::uint16_t channel, std::uint32_t n) {
  if (Channel* c = Ch(channel)) c->clipSamples.fetch_add(n, kRelaxed);
}

// ---- tone cadence --------------------------------------------------------------------------------

void DecToneHold(std::uint16_t channel) {
  if (Channel* c = Ch(channel)) c->toneHold.fetch_sub(1, kRelaxed);
}
void DecPauseHold(std::uint16_t channel) {
  if (Channel* c = Ch(channel)) c->pauseHold.fetch_sub(1, kRelaxed);
}
void IncPauseLength(std::uint16_t channel) {
  if (Channel* c = Ch(channel)) c->pauseLength.fetch_add(1, kRelaxed);
}
void IncToneLength(std::uint16_t channel) {
  if (Channel* c = Ch(channel)) c->toneLength.fetch_add(1, kRelaxed);
}
void IncCadenceMatch(std::uint16_t channel, int cadence) {
  Channel* c = Ch(channel);
  if (c && cadence >= 1 && cadence <= 4) c->cadenceMatch[cadence - 1].fetch_add(1, kRelaxed);
}
std::uint8_t GetCadenceMatch(std::uint16_t channel, int cadence) {
  Channel* c = Ch(channel);
  return (c && cadence >= 1 && cadence <= 4) ? c->cadenceMatch[cadence - 1].load(kRelaxed) : 0;
}
void SetCadenceMatch(std::uint16_t channel, int cadence, std::uint8_t v) {
  Channel* c = Ch(channel);
  if (c && cadence >= 1 && cadence <= 4) c->cadenceMatch[cadence - 1].store(v, kRelaxed);
}

void FeedToneCadence(std::uint16_t channel, const std::uint8_t* samples, std::size_t count) {
  Channel* c = Ch(channel);
  if (!c || !samples) return;
  // The channel's audio handler is the only writer, so the state is worked in locals and stored
  // back once per block; the line-event OR stays atomic as other threads clear it.
  std::uint8_t toneHold = c->toneHold.load(kRelaxed);
  std::uint8_t pauseHold = c->pauseHold.load(kRelaxed);
  std::uint32_t toneLength = c->toneLength.load(kRelaxed);
  std::uint32_t pauseLength = c->pauseLength.load(kRelaxed);
  std::uint8_t match[4];
  for (int i = 0; i < 4; ++i) match[i] = c->cadenceMatch[i].load(kRelaxed);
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

  c->toneHold.store(toneHold, kRelaxed);
  c->pauseHold.store(pauseHold, kRelaxed);
  c->toneLength.store(toneLength, kRelaxed);
  c->pauseLength.store(pauseLength, kRelaxed);
  for (int i = 0; i < 4; ++i) c->cadenceMatch[i].store(match[i], kRelaxed);
  if (events) c->lineEvents.fetch_or(events, kRelaxed);
}

// ---- per module ----------------------------------------------------------------------------------

std::uint32_t GetModuleDChannelDeadlineA(std::uint8_t module) {
  Module* m = Mod(module);
  return m ? m->dChannelDeadlineA.load(kRelaxed) : 0;
}
void SetModuleDChannelDeadlineA(std::uint8_t module, std::uint32_t tick) {
  if (Module* m = Mod(module)) m->dChannelDeadlineA.store(tick, kRelaxed);
}
std::uint32_t GetModuleDChannelDeadlineB(std::uint8_t module) {
  Module* m = Mod(module);
  return m ? m->dChannelDeadlineB.load(kRelaxed) : 0;
}
void SetModuleDChannelDeadlineB(std::uint8_t module, std::uint32_t tick) {
  if (Module* m = Mod(module)) m->dChannelDeadlineB.store(tick, kRelaxed);
}
std::string GetModuleActivePort(std::uint8_t module) {
  Module* m = Mod(module);
  if (!m) return {};
  return GetLockedText(RecordingStateLock(), m->activePort);
}
void SetModuleActivePort(std::uint8_t module, const std::string& port) {
  Module* m = Mod(module);
  if (!m) return;
  SetLockedText(RecordingStateLock(), m->activePort, port);
}
std::uint8_t GetModuleActiveKind(std::uint8_t module) {
  Module* m = Mod(module);
  return m ? m->activeKind.load(kRelaxed) : 0;
}
void SetModuleActiveKind(std::uint8_t module, std::uint8_t kind) {
  if (Module* m = Mod(module)) m->activeKind.store(kind, kRelaxed);
}
TK6Comm* GetModuleComm(std::uint8_t module) {
  Module* m = Mod(module);
  if (!m) return nullptr;
  Guard g(RecordingStateLock());
  return m->comm;
}
void SetModuleComm(std::uint8_t module, TK6Comm* comm) {
  Module* m = Mod(module);
  if (!m) return;
  Guard g(RecordingStateLock());
  m->comm = comm;
}

// ---- request lists -------------------------------------------------------------------------------

void ClearNumberRecordRequests() {
  Guard g(RecordingStateLock());
  for (auto& r : gState.numberRequests) ClearNumberSlot(r);
}
void ClearNumberRecordRequest(std::uint8_t slot) {
  Guard g(RecordingStateLock());
  ClearNumberSlot(gState.numberRequests[slot]);
}
TDateTime GetNumberRecordRequestTime(std::uint8_t slot) {
  Guard g(RecordingStateLock());
  return gState.numberRequests[slot].time;
}
void SetNumberRecordRequestTime(std::uint8_t slot, TDateTime t) {
  Guard g(RecordingStateLock());
  gState.numberRequests[slot].time = t;
}
std::string GetNumberRecordRequestNumber(std::uint8_t slot) {
  return GetLockedText(RecordingStateLock(), gState.numberRequests[slot].key);
}
void SetNumberRecordRequestNumber(std::uint8_t slot, const std::string& number) {
  SetLockedText(RecordingStateLock(), gState.numberRequests[slot].key, number);
}
std::uint8_t GetNumberRecordRequestAction(std::uint8_t slot) {
  return gState.numberRequests[slot].action.load(kRelaxed);
}
void SetNumberRecordRequestAction(std::uint8_t slot, std::uint8_t action) {
  gState.numberRequests[slot].action.store(action, kRelaxed);
}

void ClearChannelRecordRequests() {
  Guard g(RecordingStateLock());
  for (auto& r : gState.channelRequests) ClearChannelSlot(r);
}
void ClearChannelRecordRequest(std::uint8_t slot) {
  Guard g(RecordingStateLock());
  ClearChannelSlot(gState.channelRequests[slot]);
}
TDateTime GetChannelRecordRequestTime(std::uint8_t slot) {
  Guard g(RecordingStateLock());
  return gState.channelRequests[slot].time;
}
void SetChannelRecordRequestTime(std::uint8_t slot, TDateTime t) {
  Guard g(RecordingStateLock());
  gState.channelRequests[slot].time = t;
}
std::uint16_t GetChannelRecordRequestChannel(std::uint8_t slot) {
  return gState.channelRequests[slot].channel.load(kRelaxed);
}
void SetChannelRecordRequestChannel(std::uint8_t slot, std::uint16_t channel) {
  if (!ValidChannel(channel) && channel != 0) return;
  gState.channelRequests[slot].channel.store(channel, kRelaxed);
}
std::uint8_t GetChannelRecordRequestAction(std::uint8_t slot) {
  return gState.channelRequests[slot].action.load(kRelaxed);
}
void SetChannelRecordRequestAction(std::uint8_t slot, std::uint8_t action) {
  gState.channelRequests[slot].action.store(action, kRelaxed);
}

void ClearAttributeRequests() {
  Guard g(RecordingStateLock());
  for (auto& r : gState.attributeRequests) ClearNumberSlot(r);
}
void ClearAttributeRequest(std::uint8_t slot) {
  Guard g(RecordingStateLock());
  ClearNumberSlot(gState.attributeRequests[slot]);
}
TDateTime GetAttributeRequestTime(std::uint8_t slot) {
  Guard g(RecordingStateLock());
  return gState.attributeRequests[slot].time;
}
void SetAttributeRequestTime(std::uint8_t slot, TDateTime t) {
  Guard g(RecordingStateLock());
  gState.attributeRequests[slot].time = t;
}
std::string GetAttributeRequestKey(std::uint8_t slot) {
  return GetLockedText(RecordingStateLock(), gState.attributeRequests[slot].key);
}
void SetAttributeRequestKey(std::uint8_t slot, const std::string& key) {
  SetLockedText(RecordingStateLock(), gState.attributeRequests[slot].key, key);
}
std::uint8_t GetAttributeRequestValue(std::uint8_t slot) {
  return gState.attributeRequests[slot].action.load(kRelaxed);
}
void SetAttributeRequestValue(std::uint8_t slot, std::uint8_t value) {
  gState.attributeRequests[slot].action.store(value, kRelaxed);
}

int AddNumberRecordRequest(const std::string& number, std::uint8_t action) {
  const std::string ansi = ToAnsi(number);
  const TDateTime now = Now();
  Guard g(RecordingStateLock());
  const std::size_t s = TakeRequestSlot(gState.numberRequests, ClearNumberSlot);
  NumberRequest& r = gState.numberRequests[s];
  r.time = now;
  r.key.SetRaw(ansi);
  r.action.store(action, kRelaxed);
  return static_cast<int>(s);
}
int AddChannelRecordRequest(std::uint16_t channel, std::uint8_t action) {
  if (!ValidChannel(channel)) return -1;
  const TDateTime now = Now();
  Guard g(RecordingStateLock());
  const std::size_t s = TakeRequestSlot(gState.channelRequests, ClearChannelSlot);
  ChannelRequest& r = gState.channelRequests[s];
  r.time = now;
  r.channel.store(channel, kRelaxed);
  r.action.store(action, kRelaxed);
  return static_cast<int>(s);
}
int AddAttributeRequest(const std::string& key, std::uint8_t value) {
  const std::string ansi = ToAnsi(key);
  const TDateTime now = Now();
  Guard g(RecordingStateLock());
  const std::size_t s = TakeRequestSlot(gState.attributeRequests, ClearNumberSlot);
  NumberRequest& r = gState.attributeRequests[s];
  r.time = now;
  r.key.SetRaw(ansi);
  r.action.store(value, kRelaxed);
  return static_cast<int>(s);
}

// ---- single fields -------------------------------------------------------------------------------

TDateTime GetLastCleanupDate() { return GetSingle<&Singles::lastCleanupDate>(); }
void SetLastCleanupDate(TDateTime t) { SetSingle<&Singles::lastCleanupDate>(t); }
TDateTime GetAutoArchiveDate() { return GetSingle<&Singles::autoArchiveDate>(); }
void SetAutoArchiveDate(TDateTime t) { SetSingle<&Singles::autoArchiveDate>(t); }
TDateTime GetLoginGroupSaveTime() { return GetSingle<&Singles::loginGroupSaveTime>(); }
void SetLoginGroupSaveTime(TDateTime t) { SetSingle<&Singles::loginGroupSaveTime>(t); }
TDateTime GetNumberGroupSaveTime() { return GetSingle<&Singles::numberGroupSaveTime>(); }
void SetNumberGroupSaveTime(TDateTime t) { SetSingle<&Singles::numberGroupSaveTime>(t); }
TDateTime GetUserGroupSaveTime() { return GetSingle<&Singles::userGroupSaveTime>(); }
void SetUserGroupSaveTime(TDateTime t) { SetSingle<&Singles::userGroupSaveTime>(t); }
TDateTime GetRulesGroupSaveTime() { return GetSingle<&Singles::rulesGroupSaveTime>(); }
void SetRulesGroupSaveTime(TDateTime t) { SetSingle<&Singles::rulesGroupSaveTime>(t); }

// ---- CTI station snapshot ------------------------------------------------------------------------
// The snapshot is a packed record sent whole, so every field of it, small or not, is read under
// the lock.

TDateTime GetTapiServerTime() {
  Guard g(RecordingStateLock());
  return gState.tapi.ServerTime;
}
void SetTapiServerTime(TDateTime t) {
  Guard g(RecordingStateLock());
  gState.tapi.ServerTime = t;
}
TDateTime GetTapiLastChange() {
  Guard g(RecordingStateLock());
  return gState.tapi.LastChange;
}
bool CompareTapiInfo(const TTapiInfo& info) {
  Guard g(RecordingStateLock());
  return std::memcmp(&info, &gState.tapi, sizeof info) == 0;
}
void WriteTapiInfo(const TTapiInfo& info) {
  Guard g(RecordingStateLock());
  std::memcpy(static_cast<void*>(&gState.tapi), &info, sizeof info);
}
void ReadTapiInfo(TTapiInfo& out) {
  Guard g(RecordingStateLock());
  std::memcpy(static_cast<void*>(&out), &gState.tapi, sizeof out);
}

#define ORV_TAPI_FIELD(Name, Type, expr)       \
  Type GetTapiStation##Name(std::uint16_t n) { \
    const TTapiStation* s = Station(n);        \
    if (!s) return Type{};                     \
    Guard g(RecordingStateLock());              \
    return expr;                               \
  }

ORV_TAPI_FIELD(Port, std::string, s->Port.Get())
ORV_TAPI_FIELD(Number, std::string, s->Number.Get())
ORV_TAPI_FIELD(OnTime, TDateTime, s->OnTime)
ORV_TAPI_FIELD(Type, std::uint8_t, s->Type)
ORV_TAPI_FIELD(Dir, std::uint8_t, s->Dir)
ORV_TAPI_FIELD(Lecturer, std::uint32_t, s->Lecturer)
ORV_TAPI_FIELD(OnRing, std::uint8_t, s->OnRing)
ORV_TAPI_FIELD(OnHook, std::uint8_t, s->OnHook)
ORV_TAPI_FIELD(OnConn, std::uint8_t, s->OnConn)
#undef ORV_TAPI_FIELD

bool CompareTapiStation(std::uint16_t station, const TTapiStation& entry) {
  const TTapiStation* s = Station(station);
  if (!s) return false;
  Guard g(RecordingStateLock());
  return std::memcmp(s, &entry, sizeof entry) == 0;
}

}  // namespace orv
