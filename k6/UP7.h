#pragma once
// P7 line control. P7 modules watch analogue subscriber lines and report each line's state
// (polarity A or B, a polarity change, ringing, idle) in 7-octet frames; the driver gathers the
// frames of up to 16 modules (UP7Driver.h). TP7 polls the driver every 250 ms, finds the checked
// frames in the octet stream, registers modules by their 12-bit address in the P7 module slots of
// the recording settings, keeps a line state per channel in the system status and starts or stops
// the recording of each channel whose control mode is one of the four P7 modes.
//
// TP7Core does the work of one pass and owns no thread: the tests feed it octets and step the
// manual clock. TP7 is the thin thread around it.
#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/ByteOrder.h"
#include "platform/ByteLink.h"
#include "platform/TThread.h"

namespace orv {

#pragma pack(push, 1)
struct P7Frame {
  std::uint8_t Start;    // kP7FrameStart
  std::uint8_t AddrHigh;  // module address bits 11-4
  std::uint8_t AddrLine;  // bits 7-4: module address bits 3-0; bits 3-0: line 0-15
  std::uint8_t Command;
  std::uint8_t Param1;   // 'T': module status
  std::uint8_t Param2;   // 'T': number of ports
  std::uint8_t Check;    // P7CheckOctet of the six before
};
#pragma pack(pop)
static_assert(sizeof(P7Frame) == 7);
static_assert(offsetof(P7Frame, AddrHigh) == 1);
static_assert(offsetof(P7Frame, AddrLine) == 2);
static_assert(offsetof(P7Frame, Command) == 3);
static_assert(offsetof(P7Frame, Param1) == 4);
static_assert(offsetof(P7Frame, Param2) == 5);
static_assert(offsetof(P7Frame, Check) == 6);

inline constexpr std::size_t kP7FrameSize = sizeof(P7Frame);
inline constexpr std::uint8_t kP7FrameStart = 0xD5;
inline constexpr std::uint8_t kP7LineMask = 0x0F;
inline constexpr unsigned kP7AddressShift = 4;  // of the big-endian word at offset 1

// Frame commands.
inline constexpr std::uint8_t kP7ModuleInfo = 'T';
inline constexpr std::uint8_t kP7PolarityA = 'A';
inline constexpr std::uint8_t kP7PolarityB = 'B';
inline constexpr std::uint8_t kP7PolarityChange = 'Z';
inline constexpr std::uint8_t kP7Idle = 'W';
inline constexpr std::uint8_t kP7Ringing = 'D';

// Line state of a channel (system status P7LineState): A and B replace each other and clear the
// other bits; the change and ring bits are added to what is there; 0 is idle.
inline constexpr std::uint8_t kP7LineA = 0x10;
inline constexpr std::uint8_t kP7LineB = 0x20;
inline constexpr std::uint8_t kP7LineChanged = 0x40;
inline constexpr std::uint8_t kP7LineRinging = 0x80;

// The control modes ("Sterowanie kanału") that P7 line states drive.
inline constexpr std::uint8_t kControlModeP7PolarityA = 1;        // "P7-Biegunowość A"
inline constexpr std::uint8_t kControlModeP7PolarityB = 2;        // "P7-Biegunowość B"
inline constexpr std::uint8_t kControlModeP7PolarityAorB = 3;     // "P7-Biegunowość A lub B"
inline constexpr std::uint8_t kControlModeP7PolarityChange = 4;   // "P7-Zmiana biegunowości"

inline constexpr std::uint32_t kP7PollMs = 250;
inline constexpr std::uint32_t kP7ReplyTimeoutMs = 40000;   // silence that reopens the driver
inline constexpr std::uint32_t kP7ModuleTimeoutMs = 40000;  // renewed by each frame of a module
inline constexpr std::uint32_t kP7RingHoldMs = 6000;        // ringing ends 6 s after the last 'D'
inline constexpr std::uint32_t kP7ReadWindowMs = 1000;      // one read asks for at most this long
inline constexpr std::size_t kP7ReadCapacity = 255;
// A driver that answers every request at once with a broken reply would hold a read for its whole
// second; the requests of one read are bounded as well (twice the full replies 255 octets take).
inline constexpr int kP7MaxRequestsPerRead = 64;

// System events.
inline constexpr std::uint8_t kEventP7Lost = 58;      // no communication with the module
inline constexpr std::uint8_t kEventP7Restored = 59;  // communication restored

// The check octet of a frame's first six octets: c = 0x55, then c = ((c + octet) mod 256) shr 1.
std::uint8_t P7CheckOctet(ByteSpan six);

// A 12-bit module address and line of a frame.
inline std::uint16_t P7FrameAddress(ByteSpan frame) {
  return static_cast<std::uint16_t>(LoadBe16(frame, 1) >> kP7AddressShift);
}
inline std::uint8_t P7FrameLine(ByteSpan frame) {
  return FieldFits(frame.size(), 2, 1) ? (frame[2] & kP7LineMask) : 0;
}

// Whether the recording of a channel in a P7 control mode starts, or stops, at this line state.
// Other modes neither start nor stop.
bool P7StartsRecording(std::uint8_t controlMode, std::uint8_t lineState);
bool P7StopsRecording(std::uint8_t controlMode, std::uint8_t lineState);

// Finds frames in the octet stream: a 7-octet window moves on one octet at a time and holds a
// frame when it starts with 0xD5 and its check octet is right. The window keeps its contents
// between feeds, so a frame split across two reads is found.
class TP7FrameFinder {
 public:
  // Puts one octet last in the window; true when the window now holds a checked frame.
  bool Push(std::uint8_t octet) {
    // The window is kept twice over, so it lies whole from its oldest octet on: the new octet
    // replaces the oldest in both copies, and no octet moves.
    ring_[oldest_] = ring_[oldest_ + kP7FrameSize] = octet;
    oldest_ = oldest_ + 1 == kP7FrameSize ? 0 : oldest_ + 1;
    const std::uint8_t* w = ring_ + oldest_;
    return w[0] == kP7FrameStart &&
           w[kP7FrameSize - 1] == P7CheckOctet(ByteSpan(w, kP7FrameSize - 1));
  }
  // Calls onFrame with each checked frame of the octets, in order; the count of frames.
  template <typename OnFrame>
  std::size_t Feed(ByteSpan octets, OnFrame&& onFrame) {
    std::size_t frames = 0;
    for (const std::uint8_t o : octets)
      if (Push(o)) {
        ++frames;
        onFrame(Window());
      }
    return frames;
  }
  // The last seven octets, oldest first.
  ByteSpan Window() const { return ByteSpan(ring_ + oldest_, kP7FrameSize); }
  void Reset() { *this = TP7FrameFinder(); }

 private:
  std::uint8_t ring_[2 * kP7FrameSize] = {};
  std::size_t oldest_ = 0;
};

// One pass of the P7 thread after another, on the process clock.
class TP7Core {
 public:
  TP7Core();
  ~TP7Core();
  TP7Core(const TP7Core&) = delete;
  TP7Core& operator=(const TP7Core&) = delete;

  // ---- Set by the owner before Begin.
  // Makes the driver link; by default the P7 driver (TP7Driver).
  std::function<std::unique_ptr<TByteLink>()> LinkFactory;
  // Coded events; by default the event log.
  std::function<void(std::uint8_t, std::uint32_t, std::uint16_t, const std::string&)> OnSystemEvent;
  // Asked between the requests of a read, so that a stop does not wait for the read's second.
  std::function<bool()> StopRequested;

  // Start of the thread: line states and ring ends cleared, every module's time-out renewed, the
  // driver opened.
  void Begin();
  // One pass: read, find and handle frames, report 59 when data came, or 58 when the driver is
  // shut or no data came for 40 s; end rings; apply the recording rules.
  void Pass();
  // End of the thread: line states and ring ends cleared, the driver closed.
  void End();

  // Opens the driver when it is closed; true when it opened it now.
  bool OpenP7Device();
  void CloseP7Device();
  bool DeviceOpen() const { return link_ && link_->IsOpen(); }
  // Reads what the driver holds into buffer, in requests of up to 8 octets, for at most a second;
  // after 40 s without data it first reopens the driver, which clears every line state. The count
  // of octets placed.
  std::size_t ReadP7Bytes(std::uint8_t* buffer, std::size_t capacity);
  // Finds and handles the frames of the octets.
  void HandleOctets(ByteSpan octets);
  // Handles one checked frame.
  void HandleFrame(ByteSpan frame);
  // Ends the rings whose 6 s have passed and starts or stops recordings by the line states.
  void ApplyLineStates();

  // The tick of the last pass that read data or of the last opening; 0 while the driver is shut.
  std::uint32_t ReplyTick() const { return replyTick_; }

 private:
  void Event(std::uint8_t No);
  void ClearLines();
  bool ReplyStale(std::uint32_t now) const;

  std::unique_ptr<TByteLink> link_;
  TP7FrameFinder finder_;
  std::uint32_t replyTick_ = 0;
  // The tick of the last pass that read data (or of Begin). Reopening the driver renews the reply
  // tick, so it alone would never let a driver that opens but stays silent be reported lost.
  std::uint32_t lastDataTick_ = 0;
  // Ring_Temp: the monotonic tick at which a channel's ringing ends (0: none).
  std::uint64_t ringEnd_[256] = {};
};

// The P7 thread; the engine start creates it when P7 line control is on and the stop ends it.
class TP7 final : public TThread {
 public:
  explicit TP7(std::uint32_t pollMs = kP7PollMs) : pollMs_(pollMs) {
    Core.StopRequested = [this] { return Terminated(); };
  }
  ~TP7() override { Stop(); }

  // Set up before Start; the thread alone touches it while it runs.
  TP7Core Core;

 protected:
  void Execute() override;

 private:
  std::uint32_t pollMs_;
};

}  // namespace orv
