// The demultiplexer and frame cutter of a USB module's stream.
#include <bit>

#include "x86/UUsbModules.h"

namespace orv::x86 {
namespace {

constexpr std::uint8_t kHeaderMask = 0xA0;
constexpr std::uint8_t kHeaderFlags = 0x1F;
constexpr std::uint8_t kCardFlags = 0x0F;
constexpr int kKindAddressModule = 255;

template <std::size_t N>
void SkipToSync(TByteRing<N>& r) {
  while (r.count > 0 && r.Peek(0) != kSync) r.Drop(1);
}

}  // namespace

// Commands that concern the module as a whole: they are taken from any stream, without a channel.
bool IsModuleCommand(std::uint8_t command) {
  switch (command) {
    case 0x1D:
    case 0x51:
    case 0x53:
    case 0x54:
    case 0x55:
    case 0x56:
    case 0x58:
    case 0x59:
    case 0x98:
    case 0x99:
    case 0x9A:
    case 0x9B:
    case 0x9C:
    case 0x9D:
    case 0x9E:
    case 0x9F: return true;
    default: return false;
  }
}

TUsbReceiver::TUsbReceiver()
    : ringStore_(std::make_unique<std::array<TByteRing<kFrameRingBytes>, 5>>()),
      subStore_(std::make_unique<std::array<TByteRing<kSubRingBytes>, 16>>()),
      rings_(*ringStore_),
      subs_(*subStore_) {}

void TUsbReceiver::Clear() {
  for (auto& r : rings_) r.Clear();
  for (auto& s : subs_) s.Clear();
  header_ = false;
  flags_ = 0;
  announced_ = 0;
  address_ = -1;
  windowResyncs = 0;
  windowFrameErrors = 0;
}

void TUsbReceiver::Configure(std::uint8_t kind, std::uint16_t base, std::uint8_t ports) {
  kind_ = kind;
  base_ = base;
  ports_ = ports;
}

void TUsbReceiver::Deliver(int ring, std::uint8_t b) {
  if (rings_[ring - 1].Put(b))
    ++counts.bytes;
  else
    ++counts.bufferFull;
}

void TUsbReceiver::DeliverSub(int card, int k, std::uint8_t b) {
  if (subs_[(card - 1) * 4 + k].Put(b))
    ++counts.bytes;
  else
    ++counts.bufferFull;
}

void TUsbReceiver::Demultiplex(const std::uint8_t* data, std::size_t len) {
  if (kind_ == 'N' || kind_ == 'P') {
    const bool pri = kind_ == 'P';
    for (std::size_t i = 0; i < len; ++i) {
      const std::uint8_t b = data[i];
      if (!header_) {
        if ((b & kHeaderMask) != kHeaderMask) {
          ++counts.syncErrors;
          continue;
        }
        flags_ = b & kHeaderFlags;
        announced_ = static_cast<std::uint8_t>(std::popcount(static_cast<unsigned>(flags_ & kCardFlags)));
        header_ = flags_ != 0;
        continue;
      }
      if (announced_ == 0) {  // the module flag alone: one byte of the module's own stream
        Deliver(kModuleRing, b);
        header_ = false;
        continue;
      }
      if (pri) {
        Deliver(1, b);
      } else {
        const int top = std::bit_width(static_cast<unsigned>(flags_ & kCardFlags)) - 1;  // 3 = 0x08
        flags_ = static_cast<std::uint8_t>(flags_ & ~(1u << top));
        Deliver(4 - top, b);
      }
      if (--announced_ == 0) header_ = false;
    }
  } else if (kind_ == 'O') {
    for (std::size_t i = 0; i < len; ++i) {
      const std::uint8_t b = data[i];
      if (address_ < 0) {
        if (b < 32 || b == kKindAddressModule)
          address_ = b;
        else
          ++counts.syncErrors;
        continue;
      }
      const int a = address_;
      address_ = -1;
      if (a == kKindAddressModule) {
        Deliver(kModuleRing, b);
        continue;
      }
      const int card = a / 8 + 1;
      if (ports_ & (1u << (card - 1)))
        DeliverSub(card, (a % 8) / 2, b);
      else
        Deliver(card, b);
    }
  }
  // Any other kind sends nothing the server reads: the bytes are dropped.
}

void TUsbReceiver::Resync(std::uint64_t now) {
  ++counts.resyncs;
  ++windowResyncs;
  windowEnd = now + kErrorWindowMs;
}

void TUsbReceiver::ParseSub(int card, int k) {
  auto& s = subs_[(card - 1) * 4 + k];
  auto& dst = rings_[card - 1];
  while (s.count > 2) {
    SkipToSync(s);
    if (s.count <= 2) break;
    std::uint32_t len = 3;
    switch (FrameClassOf(s.Peek(2))) {
      case TFrameClass::Length:
        if (s.count < 4) return;
        len = s.Peek(3) + 4u;
        break;
      case TFrameClass::Short: break;
      case TFrameClass::Unknown:
        // Without a step the sub-stream would stand still here for good: the byte is passed over.
        ++counts.resyncs;
        s.Drop(1);
        continue;
    }
    if (s.count < len) return;
    s.Poke(1, static_cast<std::uint8_t>(s.Peek(1) + 2 * k));
    if (dst.count + len > kFrameRingBytes) {
      ++counts.bufferFull;
    } else {
      for (std::uint32_t i = 0; i < len; ++i) (void)dst.Put(s.Peek(i));
    }
    s.Drop(len);
  }
}

void TUsbReceiver::CutRing(int ring, std::uint64_t now, const TFrameSink& sink) {
  auto& r = rings_[ring - 1];
  while (r.count > 2) {
    if (r.Peek(0) != kSync) {
      Resync(now);
      SkipToSync(r);
      continue;
    }
    const std::uint8_t command = r.Peek(2);
    std::uint32_t len = 3;
    switch (FrameClassOf(command)) {
      case TFrameClass::Length:
        if (r.count < 4) return;
        len = r.Peek(3) + 4u;
        break;
      case TFrameClass::Short: break;
      case TFrameClass::Unknown:
        Resync(now);
        r.Drop(1);
        SkipToSync(r);
        continue;
    }
    if (r.count < len) return;
    ++counts.commands;
    for (std::uint32_t i = 0; i < len; ++i) frame_[i] = r.Peek(i);
    r.Drop(len);
    const bool module = IsModuleCommand(command);
    std::uint16_t channel = 0;
    bool take = true;
    if (ring != kModuleRing) {
      const unsigned c = frame_[1] + base_ + (ring - 1u) * 8u + 1u;
      if (c <= base_ + 32u)
        channel = static_cast<std::uint16_t>(c);
      else
        take = module;
    } else {
      take = module;
    }
    if (take) {
      if (sink) sink(static_cast<std::uint8_t>(ring), channel, std::span<const std::uint8_t>(frame_.data(), len));
    } else {
      // A channel frame for a channel its module does not have.
      ++counts.frameErrors;
      ++windowFrameErrors;
      windowEnd = now + kErrorWindowMs;
    }
    if (r.count > 0 && r.Peek(0) != kSync) {
      ++counts.frameErrors;
      ++windowFrameErrors;
      windowEnd = now + kErrorWindowMs;
      SkipToSync(r);
    }
  }
}

void TUsbReceiver::Cut(std::uint64_t now, const TFrameSink& sink) {
  if (kind_ == 'O')
    for (int card = 1; card <= 4; ++card)
      if (ports_ & (1u << (card - 1)))
        for (int k = 0; k < 4; ++k) ParseSub(card, k);
  for (auto& r : rings_) SkipToSync(r);
  for (int ring = 1; ring <= kModuleRing; ++ring) CutRing(ring, now, sink);
}

}  // namespace orv::x86
