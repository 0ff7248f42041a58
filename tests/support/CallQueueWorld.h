#pragma once
// The shared blocks the pairing reads, set to a blank state for one test and restored after it:
// recording settings, status, channel state, dynamic groups, recording and pending slots, the text
// settings and a manual clock. Cuts and stops of the pairing are recorded instead of reaching the
// record layer.
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/UChannelState.h"
#include "core/URecordingSettings.h"
#include "core/USettingsStore.h"
#include "core/USystemStatus.h"
#include "core/UTextSetting.h"
#include "k5/UCallQueue.h"
#include "k6/URecordingSlots.h"
#include "tests/support/TestSupport.h"

namespace orv::test {

// What the pairing did to recordings: ('B', channel) for a cut, ('O', channel) for a stop.
class PairingActions {
 public:
  static std::vector<std::pair<char, int>> Take() {
    std::lock_guard<std::mutex> g(Mutex());
    return std::exchange(List(), {});
  }
  static void Cut(std::uint16_t c) { Add('B', c); }
  static void Off(std::uint16_t c) { Add('O', c); }

 private:
  static void Add(char what, int c) {
    std::lock_guard<std::mutex> g(Mutex());
    List().emplace_back(what, c);
  }
  static std::mutex& Mutex() {
    static std::mutex m;
    return m;
  }
  static std::vector<std::pair<char, int>>& List() {
    static std::vector<std::pair<char, int>> l;
    return l;
  }
};

class CallQueueWorld {
 public:
  // manualClock: a stepped clock for the test's life (sockets in real time want the system one).
  explicit CallQueueWorld(bool manualClock = true)
      : settings_(kRecordingSettingsSize), text_(TextSettings()) {
    if (manualClock) clock_ = std::make_unique<ManualClock>(EncodeDateTime(2024, 5, 6, 12, 0, 0));
    ReadRecordingSettings(settings_.data());
    const std::vector<std::uint8_t> zero(kRecordingSettingsSize, 0);
    WriteRecordingSettings(zero.data());
    Blank();
    SetPairingRecordingActions(&PairingActions::Cut, &PairingActions::Off);
    (void)PairingActions::Take();
  }
  ~CallQueueWorld() {
    SetPairingRecordingActions(nullptr, nullptr);
    Blank();
    MutableTextSettings() = text_;
    WriteRecordingSettings(settings_.data());
  }
  CallQueueWorld(const CallQueueWorld&) = delete;
  CallQueueWorld& operator=(const CallQueueWorld&) = delete;

  ManualClock& Clock() { return *clock_; }

  // A channel as the stages see it: settings, recording flag and the live call.
  struct Channel {
    std::uint8_t control = 0, pairing = 0, k5Line = 0;
    std::string number{}, cti{}, type{};
    bool recording = true;
    bool incoming = false;
    std::string called{}, calling{};
    std::uint8_t bChannel = 0;
  };
  static void SetChannel(std::uint16_t c, const Channel& ch) {
    SetChannelControlMode(c, ch.control);
    SetChannelPabxPairing(c, ch.pairing);
    SetChannelK5Line(c, ch.k5Line);
    SetChannelNumber(c, ch.number);
    SetChannelCtiLine(c, ch.cti);
    SetChannelType(c, ch.type);
    SetChannelRecordingActive(c, ch.recording ? 1 : 0);
    SetSignalIncoming(c, ch.incoming ? 1 : 0);
    SetSignalCalledNumber(c, ch.called);
    SetSignalCallingNumber(c, ch.calling);
    SetSignalBChannel(c, ch.bChannel);
  }

 private:
  static void Blank() {
    InitSystemStatus();
    ClearChannelState();
    ClearDynGroups();
    ClearRecordingSlotsUsed();
    ClearPendingCallSlotsUsed();
    StopBilMonitor();
  }

  std::vector<std::uint8_t> settings_;
  TTextSettings text_;
  std::unique_ptr<ManualClock> clock_;
};

}  // namespace orv::test
