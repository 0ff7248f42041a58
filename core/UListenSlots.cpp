#include "core/UListenSlots.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "core/DateTime.h"
#include "core/ShortString.h"
#include "core/URecordingState.h"
#include "platform/Mutex.h"

namespace orv {
namespace {

using Guard = MutexLock;
constexpr auto kRelaxed = std::memory_order_relaxed;

struct SpyLocked {
  ShortString<21> owner;
  ShortString<16> target;
  std::uint8_t audio[kSpyAudioSize];
  std::uint8_t ring[kSpyRingBlocks][kSpyBlockBytes];
  std::uint8_t writeIndex;
  std::uint8_t readIndex;
  alignas(8) std::uint8_t encoder[kSpyEncoderContextSize];
};

struct SpySlot {
  SpyLocked locked;
  std::atomic<std::uint32_t> deadline;
  std::atomic<std::uint8_t> mode;
  std::atomic<std::uint16_t> sourceChannel;
  std::atomic<std::uint16_t> audioCount;
  std::atomic<std::uint16_t> blockCount;
  std::atomic<std::uint8_t> encoderVariant;
};

constinit SpySlot gSlots[kSpySlotCount]{};

SpySlot* Slot(std::uint8_t slot) {
  return (slot >= 1 && slot <= kSpySlotCount) ? &gSlots[slot - 1] : nullptr;
}

std::uint32_t Tick32() { return static_cast<std::uint32_t>(TickMs()); }

// A 32-bit tick deadline has passed; right across the wrap of the tick count.
bool DeadlinePassed(std::uint32_t deadline, std::uint32_t now) {
  return static_cast<std::int32_t>(now - deadline) > 0;
}

// Caller holds the lock.
void ZeroSlot(SpySlot& s) {
  std::memset(static_cast<void*>(&s.locked), 0, sizeof s.locked);
  s.deadline.store(0, kRelaxed);
  s.mode.store(0, kRelaxed);
  s.sourceChannel.store(0, kRelaxed);
  s.audioCount.store(0, kRelaxed);
  s.blockCount.store(0, kRelaxed);
  s.encoderVariant.store(0, kRelaxed);
}

// The owner's text as the slot stores it (ANSI, cut to 21), so a long owner still finds its slot.
std::string StoredOwner(const std::string& owner) {
  ShortString<21> s{};
  s.Set(owner);
  return std::string(s.Raw());
}

// Caller holds the lock.
bool PutBlockLocked(SpySlot& s, const std::uint8_t* block) {
  const std::uint16_t n = s.blockCount.load(kRelaxed);
  if (n >= kSpyRingBlocks) return false;
  std::memcpy(s.locked.ring[s.locked.writeIndex], block, kSpyBlockBytes);
  ++s.locked.writeIndex;  // wraps from 255 to 0
  s.blockCount.store(static_cast<std::uint16_t>(n + 1), kRelaxed);
  return true;
}

}  // namespace

void ClearSpySession(std::uint8_t slot) {
  SpySlot* s = Slot(slot);
  if (!s) return;
  Guard g(RecordingStateLock());
  ZeroSlot(*s);
}

std::string GetSpyOwner(std::uint8_t slot) {
  SpySlot* s = Slot(slot);
  if (!s) return {};
  Guard g(RecordingStateLock());
  return s->locked.owner.Get();
}
void SetSpyOwner(std::uint8_t slot, const std::string& owner) {
  SpySlot* s = Slot(slot);
  if (!s) return;
  const std::string ansi = ToAnsi(owner);
  Guard g(RecordingStateLock());
  s->locked.owner.SetRaw(ansi);
}
std::uint32_t GetSpyDeadline(std::uint8_t slot) {
  SpySlot* s = Slot(slot);
  return s ? s->deadline.load(kRelaxed) : 0;
}
void SetSpyDeadline(std::uint8_t slot, std::uint32_t tick) {
  if (SpySlot* s = Slot(slot)) s->deadline.store(tick, kRelaxed);
}
std::uint8_t GetSpyMode(std::uint8_t slot) {
  SpySlot* s = Slot(slot);
  return s ? s->mode.load(kRelaxed) : 0;
}
void SetSpyMode(std::uint8_t slot, std::uint8_t mode) {
  if (SpySlot* s = Slot(slot)) s->mode.store(mode, kRelaxed);
}
std::string GetSpyTarget(std::uint8_t slot) {
  SpySlot* s = Slot(slot);
  if (!s) return {};
  Guard g(RecordingStateLock());
  return s->locked.target.Get();
}
void SetSpyTarget(std::uint8_t slot, const std::string& target) {
  SpySlot* s = Slot(slot);
  if (!s) return;
  const std::string ansi = ToAnsi(target);
  Guard g(RecordingStateLock());
  s->locked.target.SetRaw(ansi);
}
std::uint16_t GetSpySourceChannel(std::uint8_t slot) {
  SpySlot* s = Slot(slot);
  return s ? s->sourceChannel.load(kRelaxed) : 0;
}
void SetSpySourceChannel(std::uint8_t slot, std::uint16_t channel) {
  SpySlot* s = Slot(slot);
  if (s && (channel == 0 || ValidChannel(channel))) s->sourceChannel.store(channel, kRelaxed);
}

bool AppendSpyAudio(std::uint8_t slot, const void* data, std::uint16_t len) {
  SpySlot* s = Slot(slot);
  if (!s || (!data && len)) return false;
  Guard g(RecordingStateLock());
  const std::uint16_t c = s->audioCount.load(kRelaxed);
  if (static_cast<std::uint32_t>(c) + len > kSpyAudioSize) return false;
  if (len) std::memcpy(s->locked.audio + c, data, len);
  return true;
}
bool PeekSpyAudio(std::uint8_t slot, std::uint16_t offset, void* dest, std::uint16_t count) {
  SpySlot* s = Slot(slot);
  if (!s || (!dest && count)) return false;
  if (static_cast<std::uint32_t>(offset) + count > kSpyAudioSize) return false;
  Guard g(RecordingStateLock());
  if (count) std::memcpy(dest, s->locked.audio + offset, count);
  return true;
}
bool DropSpyAudio(std::uint8_t slot, std::uint16_t n) {
  SpySlot* s = Slot(slot);
  if (!s) return false;
  Guard g(RecordingStateLock());
  const std::uint16_t c = s->audioCount.load(kRelaxed);
  if (static_cast<std::uint32_t>(n) + c > kSpyAudioSize) return false;
  std::memmove(s->locked.audio, s->locked.audio + n, c);
  return true;
}
bool AddSpyAudioCount(std::uint8_t slot, std::uint16_t n) {
  SpySlot* s = Slot(slot);
  if (!s) return false;
  std::uint16_t c = s->audioCount.load(kRelaxed);
  do {
    if (static_cast<std::uint32_t>(c) + n > kSpyAudioSize) return false;
  } while (!s->audioCount.compare_exchange_weak(c, static_cast<std::uint16_t>(c + n), kRelaxed));
  return true;
}
bool SubSpyAudioCount(std::uint8_t slot, std::uint16_t n) {
  SpySlot* s = Slot(slot);
  if (!s) return false;
  std::uint16_t c = s->audioCount.load(kRelaxed);
  do {
    if (n > c) return false;
  } while (!s->audioCount.compare_exchange_weak(c, static_cast<std::uint16_t>(c - n), kRelaxed));
  return true;
}
std::uint16_t GetSpyAudioCount(std::uint8_t slot) {
  SpySlot* s = Slot(slot);
  return s ? s->audioCount.load(kRelaxed) : 0;
}

bool PutSpyBlock(std::uint8_t slot, const std::uint8_t* block) {
  SpySlot* s = Slot(slot);
  if (!s || !block) return false;
  Guard g(RecordingStateLock());
  return PutBlockLocked(*s, block);
}
bool GetSpyBlock(std::uint8_t slot, std::uint8_t* block) {
  SpySlot* s = Slot(slot);
  if (!s || !block) return false;
  Guard g(RecordingStateLock());
  const std::uint16_t n = s->blockCount.load(kRelaxed);
  if (n == 0) return false;
  std::memcpy(block, s->locked.ring[s->locked.readIndex], kSpyBlockBytes);
  ++s->locked.readIndex;  // wraps from 255 to 0
  s->blockCount.store(static_cast<std::uint16_t>(n - 1), kRelaxed);
  return true;
}
std::uint16_t GetSpyBlockCount(std::uint8_t slot) {
  SpySlot* s = Slot(slot);
  return s ? s->blockCount.load(kRelaxed) : 0;
}
std::uint8_t GetSpyEncoderVariant(std::uint8_t slot) {
  SpySlot* s = Slot(slot);
  return s ? s->encoderVariant.load(kRelaxed) : 0;
}
void SetSpyEncoderVariant(std::uint8_t slot, std::uint8_t variant) {
  if (SpySlot* s = Slot(slot)) s->encoderVariant.store(variant, kRelaxed);
}

// Opening is one hold of the lock: two clients opening at once never get the same slot.
int OpenSpySession(const std::string& owner, std::uint8_t mode, const std::string& target,
                   std::uint16_t channel) {
  if (owner.empty() || mode > 2) return 0;
  if (mode == 0 && !ValidChannel(channel)) return 0;
  const std::string key = StoredOwner(owner);
  const std::string ansiTarget = ToAnsi(target);
  const std::uint32_t now = Tick32();
  Guard g(RecordingStateLock());
  for (auto& s : gSlots)
    if (s.locked.owner.Raw() == key) ZeroSlot(s);
  for (std::uint8_t i = 0; i < kSpySlotCount; ++i) {
    SpySlot& s = gSlots[i];
    const bool inUse = s.locked.owner.Length() > 0 && !DeadlinePassed(s.deadline.load(kRelaxed), now);
    if (inUse) continue;
    ZeroSlot(s);
    s.locked.owner.SetRaw(key);
    s.locked.target.SetRaw(ansiTarget);
    s.deadline.store(now + kSpyLeaseMs, kRelaxed);
    s.mode.store(mode, kRelaxed);
    s.sourceChannel.store(mode == 0 ? channel : 0, kRelaxed);
    s.encoderVariant.store(0, kRelaxed);
    return i + 1;
  }
  return 0;
}

bool FetchSpyBlocks(const std::string& owner, std::vector<std::uint8_t>& out) {
  if (owner.empty()) return false;
  const std::string key = StoredOwner(owner);
  const std::uint32_t now = Tick32();
  Guard g(RecordingStateLock());
  for (auto& s : gSlots) {
    if (s.locked.owner.Raw() != key) continue;
    s.deadline.store(now + kSpyLeaseMs, kRelaxed);
    std::uint16_t n = s.blockCount.load(kRelaxed);
    out.reserve(out.size() + n * kSpyBlockBytes);
    for (; n > 0; --n) {
      const std::uint8_t* b = s.locked.ring[s.locked.readIndex];
      out.insert(out.end(), b, b + kSpyBlockBytes);
      ++s.locked.readIndex;
    }
    s.blockCount.store(0, kRelaxed);
    return true;
  }
  return false;
}

bool CloseSpySession(const std::string& owner) {
  if (owner.empty()) return false;
  const std::string key = StoredOwner(owner);
  Guard g(RecordingStateLock());
  bool found = false;
  for (auto& s : gSlots) {
    if (s.locked.owner.Raw() != key) continue;
    ZeroSlot(s);
    found = true;
  }
  return found;
}

void FeedSpyAudio(std::uint16_t channel, const std::uint8_t* data, std::uint16_t len,
                  const TSpyEncoder& encoder) {
  if (!ValidChannel(channel) || (!data && len)) return;
  for (auto& s : gSlots) {
    if (s.sourceChannel.load(kRelaxed) != channel) continue;
    // One hold per slot: a session closed meanwhile is either fed whole or not at all.
    Guard g(RecordingStateLock());
    if (s.sourceChannel.load(kRelaxed) != channel) continue;
    std::uint16_t count = s.audioCount.load(kRelaxed);
    if (len > 0 && static_cast<std::uint32_t>(count) + len <= kSpyAudioSize) {
      std::memcpy(s.locked.audio + count, data, len);
      count = static_cast<std::uint16_t>(count + len);
    }
    const int mode = s.encoderVariant.load(kRelaxed) == 0 ? 1 : 2;
    std::uint16_t consumed = 0;
    std::uint8_t block[kSpyBlockBytes];
    while (count - consumed >= kSpyFrameBytes) {
      if (encoder.Encode(s.locked.encoder, mode, s.locked.audio + consumed, block))
        PutBlockLocked(s, block);  // a full ring keeps its waiting blocks
      consumed = static_cast<std::uint16_t>(consumed + kSpyFrameBytes);
    }
    if (consumed > 0) {
      count = static_cast<std::uint16_t>(count - consumed);
      std::memmove(s.locked.audio, s.locked.audio + consumed, count);
    }
    s.audioCount.store(count, kRelaxed);
  }
}

}  // namespace orv
