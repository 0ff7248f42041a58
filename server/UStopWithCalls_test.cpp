// A stop of the engine while a SIP call and an ISDN call are in progress, on a simulated unit on
// a pseudo-terminal: the stop ends both calls and registers each of them once, with its numbers
// from the signalling and all the audio the unit had handed over, also what a SIP call's RTP
// window still held.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "billing/URegisters.h"
#include "core/URecordingSettings.h"
#include "core/URecordingState.h"
#include "core/URozRecEx.h"
#include "core/USystemStatus.h"
#include "k6/UK6.h"
#include "server/UEngineControl.h"
#include "tests/peers/K6Sim.h"
#include "tests/peers/K6SimCalls.h"
#include "tests/support/EngineRun.h"
#include "tests/support/K6UnitKit.h"
#include "tests/support/RegisterKit.h"
#include "tests/support/TestSupport.h"

namespace orv {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The simulated run's unit: VoIP channels 8-15 (channel 9 is user 202 at 127.0.0.1) and a
// basic-rate ISDN card on 16-23, whose first D-channel carries the calls of channel 17.
constexpr std::uint16_t kVoipChannel = 9;
constexpr std::uint16_t kIsdnChannel = 17;
constexpr std::uint8_t kIsdnUnitChannel = kIsdnChannel - 1;
constexpr std::uint32_t kPhoneIp = 0x7F000001, kOtherIp = 0x7F000002;
constexpr std::uint16_t kPhoneRtp = 40000, kOtherRtp = 50000;
// One RTP packet: 20 ms of A-law.
constexpr std::uint32_t kPacketSamples = 160;

peers::K6SimOptions UnitOptions() {
  peers::K6SimOptions o;
  o.cards[1] = {0, 0, 16, 0, 0};
  o.voipFirst = 8;
  o.voipCount = 8;
  return o;
}

// The settings file of the data folder: the unit on port 1 of ports.map, the two signalled
// channels registering their calls alone, recording stopped until the test starts it.
void WriteSettings(const std::string& folder, const peers::K6SimOptions& unit) {
  std::vector<std::uint8_t> zero(kRecordingSettingsSize, 0);
  WriteRecordingSettings(zero.data());
  for (const char* sub : {"rec", "buffer"}) std::filesystem::create_directories(folder + sub);
  SetRecMainDir(folder + "rec/");
  SetRecBufferDir(folder + "buffer/");
  SetModuleKind(1, 'R');
  SetModuleIdentity(1, "~~1");
  WriteModuleConfig(1, k6test::SimInstConf(unit));
  const std::uint8_t phone[4] = {127, 0, 0, 1};
  SetChannelNumber(kVoipChannel, "202");
  SetChannelVoipId(kVoipChannel, "202");
  ASSERT_TRUE(WriteChannelVoipCtlIp4(phone, kVoipChannel));
  SetChannelControlMode(kVoipChannel, 7);
  SetChannelIsdnVoipData(kVoipChannel, 1);
  SetChannelNumber(kIsdnChannel, "203");
  SetChannelControlMode(kIsdnChannel, 6);
  SetChannelIsdnVoipData(kIsdnChannel, 1);
  ASSERT_TRUE(SaveRecordingSettings(folder + kRecordingSettingsFile));
}

template <class Pred>
bool WaitFor(Pred pred) {
  for (int i = 0; i < 1000 && !pred(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return pred();
}

Bytes RtpPacket(std::uint16_t seq, std::uint32_t stamp, std::uint32_t ssrc, std::uint8_t fill) {
  Bytes p = {0x80, 8, static_cast<std::uint8_t>(seq >> 8), static_cast<std::uint8_t>(seq)};
  for (int s = 24; s >= 0; s -= 8) p.push_back(static_cast<std::uint8_t>(stamp >> s));
  for (int s = 24; s >= 0; s -= 8) p.push_back(static_cast<std::uint8_t>(ssrc >> s));
  p.resize(p.size() + kPacketSamples, fill);
  return p;
}

// The samples of the A-law WAV image that a register record names in its day file; -1 when
// the record names none or the image is not there.
long ImageSamples(const std::string& recFolder, const TRozRecEx& r) {
  if (r.RecSize == 0 || r.RecSize == 0xFFFFFFFFu) return -1;
  for (const auto& e : std::filesystem::directory_iterator(recFolder)) {
    const Bytes day = test::ReadFile(e.path());
    const std::uint64_t at = static_cast<std::uint64_t>(r.RecPosEx) << 32 | r.RecPos;
    if (at + r.RecSize > day.size() || std::memcmp(&day[at], "RIFF", 4) != 0) continue;
    // The chunks after "WAVE": the audio is the "data" chunk.
    for (std::uint64_t c = at + 12; c + 8 <= at + r.RecSize;) {
      std::uint32_t size;
      std::memcpy(&size, &day[c + 4], 4);
      if (std::memcmp(&day[c], "data", 4) == 0) return size;
      c += 8 + size + (size & 1);
    }
  }
  return -1;
}

TEST(StopWithCalls, SipAndIsdnCallsInProgressAreRegisteredWithTheirAudioSoFar) {
  const peers::K6SimOptions options = UnitOptions();
  peers::K6Sim unit(options);
  ASSERT_TRUE(unit.Start());
  unit.SetChannelTone(kIsdnUnitChannel, 425, -10);
  test::EngineRun engine([&](const std::string& folder) {
    WriteSettings(folder, options);
    test::WriteText(folder + "ports.map", "1=" + unit.DevicePath() + "\n");
  });
  ASSERT_EQ(engine.result(), EngineStart::Started);
  SetK6Enabled(1);
  ASSERT_EQ(StartRecording(0), kStartRecordingOk);
  ASSERT_TRUE(WaitFor([] { return GetModuleState(1) == kK6StateRunning; }));

  // The phone calls out; once answered the call records on channel 9.
  peers::K6SimSipDialog d;
  d.user = "202";
  d.number = "0127654321";
  d.callId = "stop-1";
  d.phoneRtp = kPhoneRtp;
  d.otherRtp = kOtherRtp;
  auto sip = [&](const std::string& text, bool fromPhone) { unit.SendSip(Bytes(text.begin(), text.end()), fromPhone); };
  sip(d.Invite(), true);
  ASSERT_TRUE(unit.WaitForRtpPort(kPhoneRtp, 10000));
  sip(d.Response(100), false);
  sip(d.Response(180), false);
  sip(d.Response(200), false);
  ASSERT_TRUE(unit.WaitForRtpPort(kOtherRtp, 10000));
  sip(d.Ack(), true);
  // A second of RTP each way: less than the window holds before it releases its first block.
  constexpr int kPackets = 50;
  for (int i = 0; i < kPackets; ++i) {
    const auto seq = static_cast<std::uint16_t>(100 + i);
    const std::uint32_t stamp = 8000 + i * kPacketSamples;
    (void)unit.SendRtp(kPhoneIp, kPhoneRtp, kOtherIp, kOtherRtp, RtpPacket(seq, stamp, 0x1111, 0x9A));
    (void)unit.SendRtp(kOtherIp, kOtherRtp, kPhoneIp, kPhoneRtp, RtpPacket(seq, stamp, 0x2222, 0x1B));
  }
  // Then the ISDN call: its frames come after the RTP on the unit's one stream, so once its
  // recording runs the link has taken every RTP packet.
  peers::K6SimIsdnCall isdn;
  isdn.dChannel = kIsdnUnitChannel;
  isdn.calling = "0121112233";
  isdn.called = "203";
  for (const peers::K6SimIsdnFrame& f : peers::K6SimIsdnSetup(isdn, 5))
    unit.SendDChannel(isdn.dChannel, f.bytes, !f.fromNetwork);
  ASSERT_TRUE(WaitFor([] { return GetChannelRecordedSamples(kIsdnChannel) >= 4000; }));
  const std::uint32_t isdnSoFar = GetChannelRecordedSamples(kIsdnChannel);
  ASSERT_TRUE(GetChannelRecordingActive(kVoipChannel));
  ASSERT_EQ(GetChannelRecordedSamples(kVoipChannel), 0u) << "the window released audio already";

  engine.Shutdown();
  unit.Stop();

  const std::vector<TRozRecEx> calls = regtest::ReadRecords(engine / kMainRegisterName);
  ASSERT_EQ(calls.size(), 2u) << "each call registered once";
  int sipCalls = 0, isdnCalls = 0;
  for (const TRozRecEx& r : calls) {
    const std::string id = r.IdRecord.Get(), dialled = r.NumerWybrany.Get();
    const long samples = ImageSamples(engine / "rec/", r);
    if (id.rfind("stop-1", 0) == 0) {
      ++sipCalls;
      EXPECT_EQ(dialled, "0127654321");
      EXPECT_GE(samples, long{kPackets * kPacketSamples}) << "the RTP window was not flushed";
    } else if (id == "TEI=40 CRV=5") {
      ++isdnCalls;
      EXPECT_EQ(dialled, "0121112233");
      EXPECT_GE(samples, long{isdnSoFar});
    } else {
      ADD_FAILURE() << "a call not made: " << id;
    }
  }
  EXPECT_EQ(sipCalls, 1);
  EXPECT_EQ(isdnCalls, 1);
}

}  // namespace
}  // namespace orv
