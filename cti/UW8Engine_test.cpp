// The W8 engine pass by pass with the test CTI plug-in: the CTI link states, the extension and
// trunk-line queues into the CRM state and the recording rules, the station table, client login
// expiry and the listening targets. The engine's waits are skipped; the clock is the manual one.
#include "cti/UW8.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>

#include "core/UChannelState.h"
#include "core/UListenSlots.h"
#include "core/URecordingSettings.h"
#include "core/URecordingState.h"
#include "core/USystemStatus.h"
#include "cti/UCtiPlugin.h"
#include "cti/UScriptProgram.h"
#include "tests/support/PluginKit.h"
#include "tests/support/ScriptFixture.h"
#include "tests/support/ScriptOpsRecorder.h"

namespace orv {
namespace {

// Overlapping hits count separately, because the search resumes one character after each hit:
// "aaa" holds "aa" twice.
int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Drives the engine on the test's own thread, one RunPass at a time, so a test can set plug-in
// answers between passes and look at the state right after one. Members are destroyed in reverse
// order, so w8_ goes before the plug-in handle, the recorder and the world it was set up with.
class W8EngineTest : public ::testing::Test {
 protected:
  W8EngineTest() {
    test::InstallPlugin(ORV_TEST_CTI_PLUGIN, world_.Folder(), "TestCti.cti");
    cti_ = std::make_unique<test::TestCti>(world_ / "TestCti.cti");
    cti_->Command("reset");
    SetCtiDriver("TestCti");
    SetCtiDatabaseLink(0);
    // The channel settings are reached through free functions and outlive a fixture, so each of
    // the channels is put back to no pairing, number or line and to control mode 1 before a test
    // sets its own.
    for (std::uint16_t c = 1; c <= kChannelCount; ++c) {
      SetChannelPabxPairing(c, 0);
      SetChannelNumber(c, "");
      SetChannelCtiLine(c, "");
      SetChannelControlMode(c, 1);
    }
    SetCtiResult(0);
    // The requested length is noted instead of waited for, which keeps the tests quick and lets
    // them check which waits were asked for and in what order.
    w8_.SetSleep([this](std::uint32_t ms) {
      slept_.push_back(ms);
      return true;
    });
  }
  ~W8EngineTest() override {
    // Only an engine that is still started is ended here; a test that ends it itself must clear
    // started_ first.
    if (started_) w8_.EndEngine();
    SetCtiDriver("");
    SetCtiLinkLost(0);
    SetCtiFailureCount(0);
    SetCtiResult(0);
    for (std::uint8_t s = 1; s <= 8; ++s) ClearSpySession(s);
  }
  void Start() {
    w8_.StartEngine();
    started_ = true;
  }
  void Passes(int n) {
    for (int i = 0; i < n; ++i) w8_.RunPass();
  }

  test::ScriptWorld world_;
  test::ScriptOpsRecorder ops_;
  std::unique_ptr<test::TestCti> cti_;
  TW8 w8_;
  bool started_ = false;
  std::vector<std::uint32_t> slept_;
};

TEST_F(W8EngineTest, StartSequence) {
  Start();
  EXPECT_EQ(GetW8Running(), 1);
  ASSERT_FALSE(slept_.empty());
  // No pass has run yet, so this wait of 5000 ms was asked for by StartEngine itself.
  EXPECT_EQ(slept_.front(), 5000u);
  const std::string log = cti_->Log();
  EXPECT_LT(log.find("CTISetup"), log.find("CTIConnect")) << log;
  Passes(1);
  EXPECT_EQ(slept_.back(), kW8CycleMs);
  EXPECT_EQ(GetW8LoopCount(), 1u);
  w8_.EndEngine();
  started_ = false;
  EXPECT_EQ(GetW8Running(), 0);
  EXPECT_FALSE(CtiEntryBound(CtiEntry::Process));
}

TEST_F(W8EngineTest, LinkFailsSixTimesThenIsLostThenComesBack) {
  // Answers are used up in order. The seven failing polls cover the first pass, where the link is
  // up, and the six failing passes after it. For connect, 0 answers the one in Start and the two
  // 5s fail the first two reconnects; the third finds the list used up and succeeds.
  cti_->Command("result process 1 1 1 1 1 1 1");
  cti_->Command("result connect 0 5 5");
  Start();
  const auto lost = [&] { return ops_.EventsOf(64).size(); };
  const auto back = [&] { return ops_.EventsOf(65).size(); };
  Passes(1);  // up: the poll fails
  EXPECT_EQ(GetCtiResult(), 1);
  // The first time the link is up is reported as event 65 too, but script bit 0x8 is kept for a
  // return after a loss: the events of channel 1 are still 0 six passes later.
  EXPECT_EQ(back(), 1u);
  Passes(6);  // failing: one poll per pass
  EXPECT_EQ(GetCtiFailureCount(), 6);
  // Six failures in a row do not yet make the link lost; the next pass does.
  EXPECT_EQ(lost(), 0u);
  EXPECT_EQ(GetScriptEvents(1), 0u);
  Passes(1);  // lost
  EXPECT_EQ(lost(), 1u);
  EXPECT_EQ(GetCtiLinkLost(), 1);
  // Channels 1 and 256 are the two ends of the range, so together they show that the bit reaches
  // the first and the last channel.
  EXPECT_EQ(GetScriptEvents(1), 0x1u);
  EXPECT_EQ(GetScriptEvents(256), 0x1u);
  EXPECT_NE(std::find(slept_.begin(), slept_.end(), 500u), slept_.end());
  // Cleared by hand, so that a bit set again by the next lost passes would show.
  SetScriptEvents(1, 0);
  Passes(2);  // a reconnect in each pass; the bit once only
  EXPECT_EQ(lost(), 3u);
  EXPECT_EQ(GetScriptEvents(1), 0u);
  EXPECT_EQ(Count(cti_->Log(), "CTIDisconnect"), 3);
  EXPECT_EQ(GetCtiResult(), 0) << "the third connect holds";
  Passes(1);  // up again
  EXPECT_EQ(GetCtiLinkLost(), 0);
  EXPECT_EQ(GetCtiFailureCount(), 0);
  EXPECT_EQ(GetScriptEvents(1), 0x8u);
  EXPECT_EQ(back(), 2u);
  Passes(1);
  EXPECT_EQ(GetScriptEvents(1), 0x8u) << "bit 0x8 once";
}

TEST_F(W8EngineTest, ExtensionChangesAndStationTable) {
  SetChannelPabxPairing(3, 2);
  SetChannelNumber(3, "101");
  SetChannelPabxPairing(4, 6);
  SetChannelNumber(4, "101");  // the same extension: only channel 3 takes it
  SetChannelPabxPairing(6, 6);  // automatic without a number: not published
  SetChannelPabxPairing(9, 6);
  SetChannelNumber(9, "DISA0109");
  Start();
  cti_->Command("ext 101 hook=1 ring=0 conn=1 numb=12345678901234567890 connid=C7 ctiid=44 calls=2 time=45000.25");
  cti_->Command("queue ext again");
  cti_->Command("queue ext 101");
  Passes(1);
  EXPECT_EQ(GetCrmNumber(3), "12345678901234567890");
  EXPECT_EQ(GetCrmActive(3), 1);
  EXPECT_EQ(GetCrmConnected(3), 1);
  // The direction follows the extension's flags: hook=1 gives 1 here, ring=1 without hook gives 2
  // further down, and all flags at 0 give 0.
  EXPECT_EQ(GetCrmDirection(3), 1);
  EXPECT_DOUBLE_EQ(GetCrmStateTime(3), 45000.25);
  EXPECT_EQ(GetCtiConnId(3), 44u);
  EXPECT_EQ(GetCtiExtConnId(3), "C7");
  EXPECT_EQ(GetCtiExtCalls(3), 2);
  EXPECT_EQ(GetCrmNumber(4), "");
  TTapiInfo info{};
  ReadTapiInfo(info);
  // Stations count from 0 and channels from 1, so channel 3 is entry 2, channel 6 entry 5 and
  // channel 9 entry 8.
  EXPECT_EQ(info.TapiStations[2].Type, 2);
  EXPECT_EQ(info.TapiStations[2].Port.Get(), "101");
  EXPECT_EQ(info.TapiStations[2].Number.Get(), "5678901234567890") << "the last 16 digits";
  EXPECT_EQ(info.TapiStations[2].Dir, 1);
  const TTapiStation zero{};
  EXPECT_EQ(std::memcmp(&info.TapiStations[5], &zero, sizeof zero), 0);
  // The station's port drops the zero that follows DISA: "DISA0109" is shown as "DISA109".
  EXPECT_EQ(info.TapiStations[8].Port.Get(), "DISA109");
  EXPECT_EQ(+w8_.TapiInfoEx.TapiStationsEx[2].ConnId, 44);  // packed: a copy
  EXPECT_EQ(+w8_.TapiInfoEx.TapiStationsEx[5].ConnId, 0);
  const TDateTime changed = info.LastChange;
  // The clock has to move, or an unchanged LastChange could not be told from one stamped again
  // with the same time.
  world_.Clock().Advance(1000);
  Passes(1);
  EXPECT_DOUBLE_EQ(GetTapiLastChange(), changed) << "nothing changed: only the server time";
  EXPECT_GT(GetTapiServerTime(), changed);
  // A busy extension keeps its id when the plug-in reports 0; idle takes it.
  cti_->Command("ext 101 hook=0 ring=1 conn=0 numb=- ctiid=0");
  cti_->Command("queue ext 101");
  Passes(1);
  EXPECT_EQ(GetCtiConnId(3), 44u);
  EXPECT_EQ(GetCrmDirection(3), 2);
  cti_->Command("ext 101 hook=0 ring=0 conn=0 ctiid=0");
  cti_->Command("queue ext 101");
  Passes(1);
  EXPECT_EQ(GetCtiConnId(3), 0u);
  EXPECT_EQ(GetCrmDirection(3), 0);
}

TEST_F(W8EngineTest, RecordingRulesByControlMode) {
  struct Case {
    std::uint8_t mode;
    const char* state;
    bool recording;
    const char* call;  // "" for none
  };
  // Modes 16 and 19 start on hook alone, 17 waits for conn as well, and 20 and 22 start on conn
  // even with hook=0. A channel already recording gets no second recon. Recording stops once hook,
  // ring and conn are all 0, so a ringing extension keeps it going. Modes 1 and 18 lead to no call
  // in the states tried.
  const Case cases[] = {
      {16, "hook=1 ring=0 conn=0", false, "recon"},  {19, "hook=1 ring=0 conn=0", false, "recon"},
      {17, "hook=1 ring=0 conn=0", false, ""},       {17, "hook=1 ring=0 conn=1", false, "recon"},
      {20, "hook=0 ring=0 conn=1", false, "recon"},  {22, "hook=0 ring=0 conn=1", false, "recon"},
      {16, "hook=1 ring=0 conn=0", true, ""},        {16, "hook=0 ring=0 conn=0", true, "recoff"},
      {19, "hook=0 ring=0 conn=0", true, "recoff"},  {16, "hook=0 ring=1 conn=0", true, ""},
      {1, "hook=0 ring=0 conn=0", true, ""},         {18, "hook=1 ring=0 conn=1", false, ""},
  };
  // 256 is the highest channel and does not fit in a byte, where it would turn into 0, so this
  // channel shows a number cut short on its way to the recorder.
  SetChannelPabxPairing(256, 2);
  SetChannelNumber(256, "200");
  Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + " " + c.state);
    // Mode, recording flag, release time and recorded calls are all set anew for each case, so no
    // case depends on the one before it.
    SetChannelControlMode(256, c.mode);
    SetChannelRecordingActive(256, c.recording);
    SetCallReleaseTime(256, 1.0);
    ops_.calls.clear();
    cti_->Command(std::string("ext 200 ") + c.state);
    cti_->Command("queue ext 200");
    Passes(1);
    const std::vector<std::string> expected =
        *c.call ? std::vector<std::string>{std::string(c.call) + " 256"} : std::vector<std::string>{};
    EXPECT_EQ(ops_.calls, expected) << "channel 256 stays 256";
    if (std::string(c.call) == "recoff") {
      // Stopping in mode 19 clears the release time, while mode 16 leaves the 1.0 set above.
      EXPECT_EQ(GetCallReleaseTime(256), c.mode == 19 ? 0.0 : 1.0);
    }
  }
}

TEST_F(W8EngineTest, TrunkChangesAndCallerNumbers) {
  SetChannelPabxPairing(10, 3);
  SetChannelCtiLine(10, "co1");
  SetChannelAnalogClip(10, 1);
  SetChannelClip(10, "600700800");
  SetChannelPabxPairing(3, 2);
  SetChannelNumber(3, "101");
  SetCtiDatabaseLink(0);
  Start();
  // The trunk and the extension report the same connid, X1, and the extension has no number of its
  // own. The line command gives no time, so the state time expected for channel 10 is the clock's
  // 45001.0.
  cti_->Command("line co1 hook=0 ring=1 conn=0 connid=X1");
  cti_->Command("queue line co1");
  cti_->Command("ext 101 hook=0 ring=1 conn=0 connid=X1 numb=-");
  cti_->Command("queue ext 101");
  world_.Clock().Set(45001.0);
  Passes(1);
  EXPECT_EQ(GetCrmRinging(10), 1);
  EXPECT_EQ(GetCrmDirection(10), 2);
  EXPECT_DOUBLE_EQ(GetCrmStateTime(10), 45001.0);
  EXPECT_EQ(GetCrmNumber(3), "600700800") << "the ringing extension takes the trunk's caller";
}

TEST_F(W8EngineTest, ScriptsAskTheExchangeThroughThePlugin) {
  {
    std::ofstream f(world_ / ChannelProgramFileName(2), std::ios::binary);
    f << "cti_ext_dial('101','555')\r\ncti_ext_on('102')\r\ncti_ext_exec('103','x',263)\r\n";
  }
  // One answer for each of the three script lines, in order. The 4 does not stop the script, and
  // the last answer, -3, is what remains as its result.
  cti_->Command("result setab 4 0 -3");
  Start();
  Passes(1);
  const std::string log = cti_->Log();
  EXPECT_NE(log.find("CTISetAbState 101 555 2"), std::string::npos) << log;
  EXPECT_NE(log.find("CTISetAbState 102 - 1"), std::string::npos) << log;
  // The last argument arrives as its low byte: 263 - 256 = 7.
  EXPECT_NE(log.find("CTISetAbState 103 x 7"), std::string::npos) << log;
  EXPECT_EQ(GetScriptResult(2), -3) << "the plug-in's answer; the script tests it";
  EXPECT_EQ(GetScriptError(2), 0);
  EXPECT_EQ(GetScriptRunning(2), 0) << "ran to its end";
}

TEST_F(W8EngineTest, ClientLoginExpiry) {
  Start();
  const TDateTime now = world_.Clock().Now();
  SetPeerKey(5, "0123456789ABCDEF");
  SetPeerIp(5, "10.0.0.5");
  // Times are in days, so 0.001 lies about 86 seconds in the past and the login has already
  // expired.
  SetPeerExpiry(5, now - 0.001);
  SetPeerKey(6, "");
  SetPeerExpiry(6, now - 0.001);
  SetLoginGroupSaveTime(0);
  Passes(1);
  EXPECT_EQ(GetPeerKey(5), "");
  EXPECT_EQ(GetPeerPrevKey(5), "0123456789ABCDEF");
  EXPECT_EQ(GetPeerIp(5), "");
  EXPECT_EQ(GetPeerExpiry(5), 0.0);
  EXPECT_EQ(GetScriptEvents(5), kEventCrmTmpLog);
  // The save is put off by three minutes, 3/1440 of a day; the tolerance of 1e-6 day is under a
  // tenth of a second.
  EXPECT_NEAR(GetLoginGroupSaveTime(), now + 3.0 / 1440, 1e-6);
  EXPECT_DOUBLE_EQ(GetPeerExpiry(6), now - 0.001) << "no key: untouched";
  EXPECT_EQ(GetScriptEvents(6), 0u);
}

TEST_F(W8EngineTest, ListeningTargets) {
  // A trunk whose channel is switched off: the connected extension's channel.
  SetChannelPabxPairing(10, 3);
  SetChannelCtiLine(10, "co1");
  SetChannelControlMode(10, 0);
  SetChannelPabxPairing(3, 2);
  SetChannelNumber(3, "101");
  SetChannelControlMode(3, 16);
  SetSpyOwner(1, "client");
  SetSpyMode(1, 2);
  SetSpyTarget(1, "co1");
  // An extension whose channel records: itself.
  SetSpyOwner(2, "client");
  SetSpyMode(2, 1);
  SetSpyTarget(2, "101");
  // An extension without a channel of its own: the trunk of its connection.
  SetChannelPabxPairing(11, 2);
  SetChannelNumber(11, "102");
  SetChannelControlMode(11, 0);
  SetChannelPabxPairing(12, 3);
  SetChannelCtiLine(12, "co2");
  SetChannelControlMode(12, 16);
  SetSpyOwner(3, "client");
  SetSpyMode(3, 1);
  SetSpyTarget(3, "102");
  Start();
  // Connection 1 joins extension 101 to co1, which leads session 1 to channel 3. Connection 2
  // joins 102 to co2, which leads session 3 to channel 12.
  cti_->Command("conn 1 co1 state=2 start=45000 ext1=101:A co1=co1:B");
  cti_->Command("conn 2 102 state=2 start=45000 ext1=102:A co1=co2:B");
  Passes(1);
  EXPECT_EQ(GetSpySourceChannel(1), 3);
  EXPECT_EQ(GetSpySourceChannel(2), 3);
  EXPECT_EQ(GetSpySourceChannel(3), 12);
  // Only the state changes, from 2 to 1, so the source must be worked out again in a later pass
  // and not kept from the first match.
  cti_->Command("conn 1 co1 state=1 start=45000 ext1=101:A co1=co1:B");
  Passes(1);
  EXPECT_EQ(GetSpySourceChannel(1), 0) << "not connected: no source";
}

}  // namespace
}  // namespace orv
