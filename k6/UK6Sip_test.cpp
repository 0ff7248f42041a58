// The supervisor's side of a VoIP module: the SIP decoder it gives each link and the SIP traffic
// it reports lost and back.
#include <gtest/gtest.h>

#include <vector>

#include "core/URecordingSettings.h"
#include "core/URecordingState.h"
#include "k6/UChannelRecording.h"
#include "k6/UK6.h"
#include "k6/USIPDecod.h"
#include "tests/support/RecordingBlocks.h"
#include "tests/support/TestSupport.h"

namespace orv {
namespace {

class NoStartK6 final : public TK6 {
 public:
  NoStartK6() {
    StartWaitMs = 20;
    StopWaitMs = 100;
    OnEvent = [this](std::uint8_t no, std::uint32_t p0, std::uint16_t p1) {
      if (no == kEventSipMissing || no == kEventSipPresent) events.push_back({no, p0, p1});
    };
  }
  struct Ev {
    std::uint8_t no;
    std::uint32_t p0;
    std::uint16_t p1;
    bool operator==(const Ev&) const = default;
  };
  std::vector<Ev> events;

 protected:
  bool LinkRun(TK6Comm&) const override { return true; }
  void LinkStart(TK6Comm&) override {}
};

class K6SipTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_.resize(kRecordingSettingsSize);
    ReadRecordingSettings(saved_.data());
    test::ResetRecordingBlocks();
    for (std::uint8_t m = 1; m <= 8; ++m) {
      SetModuleState(m, kK6StateUnused);
      SetModuleActiveKind(m, 0);
    }
  }
  void TearDown() override {
    for (std::uint8_t m = 1; m <= 8; ++m) SetModuleComm(m, nullptr);
    test::ResetRecordingBlocks();
    WriteRecordingSettings(saved_.data());
  }
  test::ManualClock clock_{EncodeDateTime(2026, 12, 17, 9, 0, 0), 1'000'000};
  std::vector<std::uint8_t> saved_;
};

TEST_F(K6SipTest, AVoipModulesLinkGetsItsDecoderAndReportsSipTrafficPerDirection) {
  // Module 3: VoIP lines on unit channels 8-15; module 2 has no VoIP channel.
  TInstConf conf{};
  conf.chVoIPStr = 8;
  conf.chVoIPCnt = 8;
  WriteModuleConfig(3, conf);
  for (std::uint8_t m : {2, 3}) SetModuleKind(m, kModuleKindUnit);
  for (std::uint16_t c = 64 + 9; c <= 64 + 16; ++c) SetChannelType(c, "VOIP 8");
  SetChannelVoipId(64 + 9, "*");
  NoStartK6 k6;
  k6.Prepare();
  ASSERT_TRUE(k6.ModuleVoip(3));
  ASSERT_FALSE(k6.ModuleVoip(2));
  k6.StartInstance(2);
  k6.StartInstance(3);
  TK6Comm* link = GetModuleComm(3);
  ASSERT_NE(link, nullptr);
  auto* sip = dynamic_cast<TSIPDecod*>(link->SIPDecod.get());
  ASSERT_NE(sip, nullptr);
  EXPECT_EQ(sip->Instance, 3);
  EXPECT_EQ(sip->VoOffset, 8);
  EXPECT_EQ(sip->VoCount, 8);
  ASSERT_TRUE(sip->OnReadUserId);
  EXPECT_EQ(sip->OnReadUserId(3, 8), "*");

  using Ev = NoStartK6::Ev;
  k6.PeriodHandler(2);
  EXPECT_TRUE(k6.events.empty()) << "no VoIP channel, no SIP supervision";
  k6.PeriodHandler(3);
  EXPECT_EQ(k6.events, (std::vector<Ev>{{kEventSipPresent, 3, 0}, {kEventSipPresent, 3, 1}}));
  k6.events.clear();
  clock_.Advance(5 * 60000 + 1000);
  k6.PeriodHandler(3);
  EXPECT_EQ(k6.events, (std::vector<Ev>{{kEventSipMissing, 3, 0}, {kEventSipMissing, 3, 1}}));
  k6.events.clear();
  const std::string options = "OPTIONS sip:x SIP/2.0\r\n";
  (void)sip->AddData(reinterpret_cast<const std::uint8_t*>(options.data()), kSipMaxPacket,
                     static_cast<std::uint16_t>(options.size()), true);
  k6.PeriodHandler(3);
  EXPECT_EQ(k6.events, (std::vector<Ev>{{kEventSipMissing, 3, 0}, {kEventSipPresent, 3, 1}}));
  k6.StopInstance(2);
  k6.StopInstance(3);
}

}  // namespace
}  // namespace orv
