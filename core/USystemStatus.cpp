#include "core/USystemStatus.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "core/LockedText.h"
#include "core/UConvert.h"
#include "core/URecordingControl.h"
#include "core/USettingsStore.h"
#include "core/UTextSetting.h"

namespace orv {
namespace {

// The integer and flag fields, each a naturally aligned atomic. Constant-initialised to zero.
struct Live {
  ORV_RECORD_TSystemStatus(ORV_TABLE_LIVE, _)
};
using StatusBlock = record::Block<TSystemStatus, Live, SystemStatusLockTag>;
struct MemoryLive {
  ORV_RECORD_TStatusMemory(ORV_TABLE_LIVE, _)
};
using MemoryBlock = record::Block<TStatusMemory, MemoryLive, SystemStatusLockTag>;

// The packed image holds the texts and date-times; its integer and flag slots are not used in
// memory but written into each copy from the atomics.
constinit StatusBlock gStatus{};
constinit MemoryBlock gMemory{};

constexpr auto kRelaxed = std::memory_order_relaxed;
using Guard = MutexLock;

bool ChannelOk(std::uint16_t c) { return c >= 1 && c <= kStatusChannels; }

// Where channel c's DTMF digits and CRM number lie in the image.
constexpr std::size_t DtmfAt(std::uint16_t c) {
  return offsetof(TSystemStatus, Dtmf) + (c - 1u) * sizeof(ShortString<32>);
}
constexpr std::size_t CrmNumberAt(std::uint16_t c) {
  return offsetof(TSystemStatus, CrmNumber) + (c - 1u) * sizeof(ShortString<31>);
}

// The stored form of a digit string given in ANSI: packed when the setting asks for it.
std::string StoredDigits(std::string ansi) {
  if (ansi.size() > 255) ansi.resize(255);
  return SpecialPackDtmf() ? NumberToBCD(ansi) : ansi;
}

template <std::size_t N>
std::string ShownDigits(const ShortString<N>& field) {
  const ShortString<N> copy = CopyLockedText(gStatus.Lock(), field);
  if (SpecialPackDtmf()) return FromAnsi(BCDToNumber(copy.Raw()));
  return copy.Get();
}

template <std::size_t N>
void SetDigits(ShortString<N>& field, std::string_view utf8) {
  const std::string stored = StoredDigits(ToAnsi(utf8));
  Guard lock(gStatus.Lock());
  field.SetRaw(stored);
}

}  // namespace

ORV_RECORD_TSystemStatus(ORV_TABLE_DEFINE, gStatus)
ORV_RECORD_TStatusMemory(ORV_TABLE_DEFINE, gMemory)

void ClearChannelLineMemory() {
  Guard lock(gMemory.Lock());
  std::memset(static_cast<void*>(&gMemory.ImageLocked()), 0, sizeof(TStatusMemory));
  ORV_RECORD_TStatusMemory(ORV_TABLE_CLEAR, gMemory)
}

void InitSystemStatus() {
  Guard lock(gStatus.Lock());
  TSystemStatus& image = gStatus.ImageLocked();
  std::memset(static_cast<void*>(&image), 0, sizeof image);
  ORV_RECORD_TSystemStatus(ORV_TABLE_CLEAR, gStatus)
  gStatus.live.SystemStopped[0].store(1, kRelaxed);
  for (auto& m : gStatus.live.ChannelPhoneModel) m.store(255, kRelaxed);
  for (auto& lines : image.PhoneLcd)
    for (auto& line : lines) line.SetRaw(std::string(kPhoneLcdWidth, ' '));
  gStatus.live.K5LinkState[0].store(-4, kRelaxed);
  std::memset(static_cast<void*>(&gMemory.ImageLocked()), 0, sizeof(TStatusMemory));
  ORV_RECORD_TStatusMemory(ORV_TABLE_CLEAR, gMemory)
}

void ReadSystemStatus(void* buffer) {
  auto* image = static_cast<unsigned char*>(buffer);
  Guard lock(gStatus.Lock());
  std::memcpy(image, gStatus.Bytes(), sizeof(TSystemStatus));
  ORV_RECORD_TSystemStatus(ORV_TABLE_TO_IMAGE, gStatus)
}

// ---- Fields with more than a copy ----------------------------------------------------------

void AddK6BytesReceivedAll(std::uint32_t n) {
  AddK6BytesReceived(n);
  AddK6WindowBytesReceived(n);
}
void AddK6BytesSentAll(std::uint32_t n) {
  AddK6BytesSent(n);
  AddK6WindowBytesSent(n);
}

bool CloseK6RateWindow(std::uint32_t nowTick) {
  // The lock keeps two closers (a client session and the system window) from closing the same
  // window twice. The elapsed time is taken by wrapping subtraction, so the window keeps its
  // length across the 32-bit wrap of the tick count.
  Guard lock(gStatus.Lock());
  Live& live = gStatus.live;
  const std::uint32_t start = live.K6RateTick[0].load(kRelaxed);
  const std::uint32_t elapsed = nowTick - start;
  if (elapsed <= 1000) return false;
  // Taking the window counts with an exchange loses no byte that a link adds meanwhile.
  const std::uint32_t received = live.K6WindowBytesReceived[0].exchange(0, kRelaxed);
  const std::uint32_t sent = live.K6WindowBytesSent[0].exchange(0, kRelaxed);
  live.K6ReceiveRate[0].store(received / elapsed, kRelaxed);
  live.K6SendRate[0].store(sent / elapsed, kRelaxed);
  live.K6RateTick[0].store(nowTick, kRelaxed);
  return true;
}

void AddChannelLevel(std::uint16_t channel, std::uint16_t level) {
  if (!ChannelOk(channel)) return;
  const std::size_t i = channel - 1u;
  Live& live = gStatus.live;
  live.ChannelRecLevel[i].store(level, kRelaxed);
  std::uint16_t max = live.ChannelLevelMax[i].load(kRelaxed);
  while (level > max && !live.ChannelLevelMax[i].compare_exchange_weak(max, level, kRelaxed)) {
  }
  live.ChannelLevelSum[i].fetch_add(level, kRelaxed);
  live.ChannelLevelCount[i].fetch_add(1, kRelaxed);
}

std::uint8_t GetChannelPlaybackActive(std::uint16_t channel) {
  return ChannelOk(channel)
             ? gStatus.live.ChannelPlaybackActive[channel - 1].load(std::memory_order_acquire)
             : 0;
}
void SetChannelPlaybackActive(std::uint16_t channel, std::uint8_t v) {
  if (ChannelOk(channel))
    gStatus.live.ChannelPlaybackActive[channel - 1].store(v, std::memory_order_release);
}

void AppendChannelDtmf(std::uint16_t channel, std::string_view digits) {
  if (!ChannelOk(channel)) return;
  const std::string added = ToAnsi(digits);
  const bool packed = SpecialPackDtmf();
  // Unpack, append and pack again in one hold of the lock, so two handlers appending to the same
  // channel lose no digit.
  Guard lock(gStatus.Lock());
  ShortString<32>& field = gStatus.ImageLocked().Dtmf[channel - 1];
  std::string text = packed ? BCDToNumber(field.Raw()) : std::string(field.Raw());
  text += added;
  if (text.size() > 255) text.resize(255);
  field.SetRaw(packed ? NumberToBCD(text) : text);  // cut to the capacity: the oldest digits stay
}
std::string GetChannelDtmf(std::uint16_t channel) {
  if (!ChannelOk(channel)) return {};
  return ShownDigits(gStatus.FieldAt<ShortString<32>>(DtmfAt(channel)));
}
void SetChannelDtmf(std::uint16_t channel, std::string_view text) {
  if (ChannelOk(channel)) SetDigits(gStatus.FieldAt<ShortString<32>>(DtmfAt(channel)), text);
}
std::string GetCrmNumber(std::uint16_t channel) {
  if (!ChannelOk(channel)) return {};
  return ShownDigits(gStatus.FieldAt<ShortString<31>>(CrmNumberAt(channel)));
}
void SetCrmNumber(std::uint16_t channel, std::string_view text) {
  if (ChannelOk(channel)) SetDigits(gStatus.FieldAt<ShortString<31>>(CrmNumberAt(channel)), text);
}

// ---- Per-channel views ---------------------------------------------------------------------

TChannelRing ReadChannelRing(std::uint16_t channel) {
  TChannelRing r;
  if (!ChannelOk(channel)) return r;
  const std::size_t i = channel - 1u;
  Guard lock(gStatus.Lock());
  r.Ringing = gStatus.live.ChannelPhoneRing[i].load(kRelaxed);
  r.Count = gStatus.live.ChannelRingCount[i].load(kRelaxed);
  r.StartTime = gMemory.ImageLocked().Lines[i].RingStartTime;
  r.Deadline = GetChannelRingDeadline(channel);
  return r;
}

void ChannelRingOn(std::uint16_t channel, TDateTime now, std::uint32_t deadline,
                   bool newCallEachRing) {
  if (!ChannelOk(channel)) return;
  const std::size_t i = channel - 1u;
  Guard lock(gStatus.Lock());
  if (newCallEachRing || gStatus.live.ChannelPhoneRing[i].load(kRelaxed) != 255) {
    TChannelLineMemory& line = gMemory.ImageLocked().Lines[i];
    gStatus.ImageLocked().Clip[i].Clear();
    line.ClipName.Clear();
    gMemory.live.ChannelClipSamples[i].store(0, kRelaxed);
    gStatus.live.ChannelRingCount[i].store(1, kRelaxed);
    line.RingStartTime = now;
  }
  gStatus.live.ChannelPhoneRing[i].store(255, kRelaxed);
  SetChannelRingDeadline(channel, deadline);
}

void ChannelRingOff(std::uint16_t channel, std::uint8_t count) {
  if (!ChannelOk(channel)) return;
  Guard lock(gStatus.Lock());
  gStatus.live.ChannelPhoneRing[channel - 1].store(0, kRelaxed);
  gStatus.live.ChannelRingCount[channel - 1].store(count, kRelaxed);
}

TChannelCallerId ReadChannelCallerId(std::uint16_t channel) {
  TChannelCallerId id;
  if (!ChannelOk(channel)) return id;
  const std::size_t i = channel - 1u;
  ShortString<16> number, name;
  {
    Guard lock(gStatus.Lock());
    number = gStatus.ImageLocked().Clip[i];
    name = gMemory.ImageLocked().Lines[i].ClipName;
    id.Samples = gMemory.live.ChannelClipSamples[i].load(kRelaxed);
  }
  id.Number = number.Get();
  id.Name = name.Get();
  return id;
}

void SetChannelCallerId(std::uint16_t channel, std::string_view number, std::string_view name,
                        std::uint32_t samples) {
  if (!ChannelOk(channel)) return;
  const std::size_t i = channel - 1u;
  const std::string numberAnsi = ToAnsi(number);
  const std::string nameAnsi = ToAnsi(name);
  Guard lock(gStatus.Lock());
  gStatus.ImageLocked().Clip[i].SetRaw(numberAnsi);
  gMemory.ImageLocked().Lines[i].ClipName.SetRaw(nameAnsi);
  gMemory.live.ChannelClipSamples[i].store(samples, kRelaxed);
}

TChannelLevels ReadChannelLevels(std::uint16_t channel) {
  TChannelLevels v;
  if (!ChannelOk(channel)) return v;
  const std::size_t i = channel - 1u;
  const Live& live = gStatus.live;
  v.Level = live.ChannelRecLevel[i].load(kRelaxed);
  v.Max = live.ChannelLevelMax[i].load(kRelaxed);
  v.Count = live.ChannelLevelCount[i].load(kRelaxed);
  v.Sum = live.ChannelLevelSum[i].load(kRelaxed);
  return v;
}

void ClearChannelLevels(std::uint16_t channel) {
  if (!ChannelOk(channel)) return;
  const std::size_t i = channel - 1u;
  Live& live = gStatus.live;
  live.ChannelRecLevel[i].store(0, kRelaxed);
  live.ChannelLevelMax[i].store(0, kRelaxed);
  live.ChannelLevelCount[i].store(0, kRelaxed);
  live.ChannelLevelSum[i].store(0, kRelaxed);
}

void WriteK5LineStates(const std::uint8_t (&states)[256]) {
  Guard lock(gStatus.Lock());
  std::memcpy(gStatus.ImageLocked().K5LineState, states, sizeof states);
}

void PrepareSystemStatusCopy(const TStatusCopySources& sources, void* buffer) {
  CloseK6RateWindow(sources.tick);
  SetRecordingSlotsUsed(0);
  AddRecordingSlotsUsed(sources.recordingSlotsUsed);
  SetPendingCallSlotsUsed(0);
  AddPendingCallSlotsUsed(sources.pendingCallSlotsUsed);
  SetFinishedCallSlotsUsed(0);
  AddFinishedCallSlotsUsed(sources.finishedCallSlotsUsed);
  SetSystemStatusTime(sources.now);
  SetSystemStatusHeaderId(kSystemStatusRecordKind);
  SetSystemStatusHeaderSize(sizeof(TSystemStatus));
  // One alarm line per copy: the line taken from the ring counts as delivered.
  std::string line;
  if (sources.takeAlarmLine && sources.takeAlarmLine(line))
    SetStatusAlarmLine(line);
  else
    SetStatusAlarmLine("");
  if (sources.moduleLinkQuality) {
    for (std::uint8_t m = 1; m <= kStatusK6Modules; ++m) {
      std::uint32_t quality = 0;
      if (sources.moduleLinkQuality(m, quality)) SetModuleLinkQuality(m, quality);
    }
  }
  ReadSystemStatus(buffer);
}

}  // namespace orv
