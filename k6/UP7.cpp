#include "k6/UP7.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <exception>

#include "core/DateTime.h"
#include "core/ULogSys.h"
#include "core/URecordingControl.h"
#include "core/URecordingSettings.h"
#include "core/URecordingState.h"
#include "core/USystemStatus.h"
#include "k6/UChannelRecording.h"
#include "k6/UP7Driver.h"

namespace orv {

namespace {

constexpr std::uint8_t kP7CheckSeed = 0x55;

// Tick counts as the status block and the driver's users keep them: 32 bits, wrapping.
std::uint32_t Tick32() { return static_cast<std::uint32_t>(TickMs()); }

}  // namespace

std::uint8_t P7CheckOctet(ByteSpan six) {
  std::uint8_t c = kP7CheckSeed;
  for (const std::uint8_t o : six) c = static_cast<std::uint8_t>(c + o) >> 1;
  return c;
}

bool P7StartsRecording(std::uint8_t controlMode, std::uint8_t lineState) {
  switch (controlMode) {
    case kControlModeP7PolarityA:
      return lineState == kP7LineA;
    case kControlModeP7PolarityB:
      return lineState == kP7LineB;
    case kControlModeP7PolarityAorB:
      return lineState == kP7LineA || lineState == kP7LineB ||
             lineState == (kP7LineA | kP7LineChanged) || lineState == (kP7LineB | kP7LineChanged);
    case kControlModeP7PolarityChange:
      return (lineState & kP7LineChanged) != 0;
    default:
      return false;
  }
}

bool P7StopsRecording(std::uint8_t controlMode, std::uint8_t lineState) {
  return controlMode >= kControlModeP7PolarityA && controlMode <= kControlModeP7PolarityChange &&
         lineState == 0;
}

// ---- TP7Core

TP7Core::TP7Core() = default;
TP7Core::~TP7Core() = default;

void TP7Core::Event(std::uint8_t No) {
  if (OnSystemEvent)
    OnSystemEvent(No, 0, 0, std::string());
  else
    ReportSystemEvent(No, 0, 0, std::string());
}

void TP7Core::ClearLines() {
  for (std::uint16_t ch = 1; ch <= kChannelCount; ++ch) SetP7LineState(ch, 0);
}

bool TP7Core::ReplyStale(std::uint32_t now) const {
  return !DeviceOpen() || static_cast<std::uint32_t>(now - replyTick_) > kP7ReplyTimeoutMs;
}

bool TP7Core::OpenP7Device() {
  if (DeviceOpen()) return false;
  if (!link_) link_ = LinkFactory ? LinkFactory() : std::make_unique<TP7Driver>();
  return link_ && link_->Open();
}

void TP7Core::CloseP7Device() {
  if (link_) link_->Close();
}

void TP7Core::Begin() {
  ClearLines();
  for (std::uint64_t& end : ringEnd_) end = 0;
  finder_.Reset();
  const std::uint32_t now = Tick32();
  for (std::uint8_t m = 1; m <= kStatusP7Modules; ++m) SetP7ModuleTimeout(m, now + kP7ModuleTimeoutMs);
  replyTick_ = OpenP7Device() ? now : 0;
  SetP7ReplyTick(replyTick_);
  lastDataTick_ = now;
}

void TP7Core::End() {
  ClearLines();
  for (std::uint64_t& end : ringEnd_) end = 0;
  CloseP7Device();
  replyTick_ = 0;
  SetP7ReplyTick(0);
}

std::size_t TP7Core::ReadP7Bytes(std::uint8_t* buffer, std::size_t capacity) {
  if (ReplyStale(Tick32())) {
    CloseP7Device();
    ClearLines();
    replyTick_ = OpenP7Device() ? Tick32() : 0;
    SetP7ReplyTick(replyTick_);
  }
  if (!DeviceOpen() || buffer == nullptr) return 0;
  const std::uint64_t start = TickMs();
  std::size_t n = 0;
  for (int request = 0; request < kP7MaxRequestsPerRead; ++request) {
    if (n + kP7MaxReplyData > capacity) break;
    if (TickMs() - start >= kP7ReadWindowMs) break;
    if (StopRequested && StopRequested()) break;
    const long r = link_->Read(buffer + n, kP7MaxReplyData);
    if (r == -EBADMSG) continue;  // a broken reply is dropped; the driver may hold more
    if (r <= 0) break;
    n += static_cast<std::size_t>(r);
  }
  return n;
}

void TP7Core::HandleOctets(ByteSpan octets) {
  finder_.Feed(octets, [this](ByteSpan frame) { HandleFrame(frame); });
}

void TP7Core::HandleFrame(ByteSpan frame) {
  if (frame.size() < kP7FrameSize) return;
  const std::uint16_t address = P7FrameAddress(frame);
  if (address == 0) return;
  const std::uint8_t module = FindOrTakeP7ModuleSlot(address);
  if (module == 0) return;  // 16 other modules are known
  SetP7ModuleTimeout(module, Tick32() + kP7ModuleTimeoutMs);
  const std::uint8_t command = frame[offsetof(P7Frame, Command)];
  if (command == kP7ModuleInfo) {
    SetP7ModuleStatus(module, frame[offsetof(P7Frame, Param1)]);
    SetP7ModulePortCount(module, frame[offsetof(P7Frame, Param2)]);
    return;
  }
  if (!GetP7ModuleActive(module)) return;
  const unsigned channel = GetP7ModuleFirstChannel(module) + P7FrameLine(frame) + 1u;
  if (channel > kChannelCount) return;
  const auto ch = static_cast<std::uint16_t>(channel);
  switch (command) {
    case kP7PolarityA:
      SetP7LineState(ch, kP7LineA);
      break;
    case kP7PolarityB:
      SetP7LineState(ch, kP7LineB);
      break;
    case kP7Idle:
      SetP7LineState(ch, 0);
      break;
    case kP7PolarityChange:
      SetP7LineState(ch, GetP7LineState(ch) | kP7LineChanged);
      break;
    case kP7Ringing:
      SetP7LineState(ch, GetP7LineState(ch) | kP7LineRinging);
      ringEnd_[ch - 1] = TickMs() + kP7RingHoldMs;
      // A new call rings when the line did not ring yet.
      ChannelRingOn(ch, Now(), Tick32() + kP7RingHoldMs, false);
      break;
    default:
      break;
  }
}

void TP7Core::ApplyLineStates() {
  const std::uint64_t now = TickMs();
  for (std::uint16_t ch = 1; ch <= kChannelCount; ++ch) {
    std::uint64_t& ringEnd = ringEnd_[ch - 1];
    if (ringEnd != 0 && now >= ringEnd) {
      ringEnd = 0;
      SetP7LineState(ch, GetP7LineState(ch) & ~kP7LineRinging);
    }
    const std::uint8_t mode = GetChannelControlMode(ch);
    const std::uint8_t state = GetP7LineState(ch);
    if (P7StartsRecording(mode, state)) {
      if (!GetChannelRecordingActive(ch)) ChannelRecOn(ch);
    } else if (P7StopsRecording(mode, state)) {
      if (GetChannelRecordingActive(ch)) ChannelRecOff(ch);
    }
  }
}

void TP7Core::Pass() {
  std::uint8_t buffer[kP7ReadCapacity];
  const std::size_t n = ReadP7Bytes(buffer, sizeof buffer);
  const std::uint32_t now = Tick32();
  if (n != 0) {
    replyTick_ = now;
    lastDataTick_ = now;
    SetP7ReplyTick(now);
    Event(kEventP7Restored);
    HandleOctets(ByteSpan(buffer, n));
  } else if (!DeviceOpen() ||
             static_cast<std::uint32_t>(now - lastDataTick_) > kP7ReplyTimeoutMs) {
    Event(kEventP7Lost);
  }
  ApplyLineStates();
}

// ---- TP7

void TP7::Execute() {
  Core.Begin();
  try {
    while (!Terminated()) {
      Core.Pass();
      if (!Sleep(pollMs_)) break;
      IncP7LoopCount();
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "P7 thread: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "P7 thread: unknown exception\n");
  }
  Core.End();
}

}  // namespace orv
