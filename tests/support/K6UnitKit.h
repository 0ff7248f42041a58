#pragma once
// Test pieces for the K6 unit operations: the layout record of a simulated unit, a LAN link to a
// simulated unit, waits that step a manual clock, and the process-wide blocks kept for a test.
// Header only: used by the K6 link's tests.
#include <chrono>
#include <thread>
#include <vector>

#include "core/URecordingSettings.h"
#include "core/URecordingState.h"
#include "core/USystemStatus.h"
#include "k6/UK6Util.h"
#include "platform/ByteLink.h"
#include "tests/peers/K6Sim.h"
#include "tests/peers/K6SimLan.h"
#include "tests/support/TestSupport.h"

namespace orv::k6test {

// The layout record the link holds for a simulated unit of these options.
inline TInstConf SimInstConf(const peers::K6SimOptions& o) {
  TInstConf c{};
  for (int s = 0; s < 5; ++s) {
    c.chCardTyp[s] = o.cards[s].kind;
    c.roSubProt[s] = o.cards[s].replyProt;
    c.ouSubProt[s] = o.cards[s].cmdProt;
    c.chCardStr[s] = o.cards[s].first;
    c.chCardCnt[s] = o.cards[s].count;
  }
  c.chVoIPStr = o.voipFirst;
  c.chVoIPCnt = o.voipCount;
  return c;
}

// A link set up for the simulated unit's LAN side on loopback (not started).
inline void SetLanLink(TK6CommCore& c, const peers::K6SimLan& lan, std::uint8_t instance) {
  c.Instance = instance;
  c.Mode = kK6ModeLan;
  (void)c.Ip.SetRaw("127.0.0.1");
  c.UdpPort = lan.Port();
  c.LanLocalAddress = "127.0.0.1";
  c.LanLocalPort = 0;
}

// While it lives, every link wait moves the manual clock on by its time and takes one real
// millisecond: answers that come in real time still come, and time-outs pass ten times faster.
class FastWaits {
 public:
  explicit FastWaits(test::ManualClock& clock) {
    SetLinkWaitHook([&clock](int, std::uint32_t ms) {
      clock.Advance(ms);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      return 0;
    });
  }
  ~FastWaits() { SetLinkWaitHook(nullptr); }
  FastWaits(const FastWaits&) = delete;
  FastWaits& operator=(const FastWaits&) = delete;
};

// The recording settings block saved and put back, the status and recording state blocks fresh
// before and after.
class RecordingBlocksScope {
 public:
  RecordingBlocksScope() : saved_(kRecordingSettingsSize) {
    ReadRecordingSettings(saved_.data());
    InitSystemStatus();
    ClearRecordingState();
  }
  ~RecordingBlocksScope() {
    for (std::uint8_t m = 1; m <= 8; ++m) SetModuleComm(m, nullptr);
    ClearRecordingState();
    InitSystemStatus();
    WriteRecordingSettings(saved_.data());
  }
  RecordingBlocksScope(const RecordingBlocksScope&) = delete;
  RecordingBlocksScope& operator=(const RecordingBlocksScope&) = delete;

 private:
  std::vector<char> saved_;
};

}  // namespace orv::k6test
