// Which way each operation on a module goes, by the module's active kind: kind 'R' to the unit on
// its link thread, the record operations of kind 'P' to the record layer, everything else to the
// modules the build reaches directly (installed by the x86 variant; here a recorder), or nowhere
// without them.
#include "k6/UK6Module.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/URecordingSettings.h"
#include "core/URecordingState.h"
#include "k6/UChannelLine.h"
#include "k6/UChannelRecording.h"
#include "k6/UK6.h"
#include "k6/UK6Instances.h"
#include "tests/support/RecordingBlocks.h"
#include "tests/support/TestSupport.h"

namespace orv {
namespace {

// Every call it gets, as "Name number" lines.
class RecordingModules final : public TK6Module {
 public:
  void Start(TK6&, std::uint8_t m) override { Note("Start", m); }
  void Serve(TK6&, std::uint8_t m) override { Note("Serve", m); }
  void Restart(TK6&, std::uint8_t m) override { Note("Restart", m); }
  void Stop(TK6&, std::uint8_t m) override { Note("Stop", m); }
  // Answers differently from the base for an idle module, which lets RoundSleepMs show whose
  // Steady was asked.
  bool Steady(std::uint8_t state) const override { return state != kK6StateIdle; }
  void RecOn(std::uint16_t c) override { Note("RecOn", c); }
  void RecOff(std::uint16_t c) override { Note("RecOff", c); }
  void RecOffWithInfo(std::uint16_t c, const TMailRequest&, std::uint8_t) override { Note("RecOffWithInfo", c); }
  void LineCommand(std::uint16_t c, std::uint8_t) override { Note("LineCommand", c); }
  void DialDtmf(std::uint16_t c, const std::string&) override { Note("DialDtmf", c); }
  void PlayOn(std::uint16_t c, const std::string&) override { Note("PlayOn", c); }
  void PlayOff(std::uint16_t c) override { Note("PlayOff", c); }
  // The call concerns no single module, so it is noted with 0.
  void PrepareInstances() override { Note("PrepareInstances", 0); }
  std::int32_t ScanUnits() override { return 7; }
  // The module number is part of the answer, which shows that it arrived: module 2 gives 42.
  std::int32_t QueryUnit(std::uint8_t m) override { return 40 + m; }

  // Empties the list as it returns it, so each expectation sees just the calls since the previous
  // Take.
  std::vector<std::string> Take() {
    std::lock_guard l(m_);
    return std::exchange(calls_, {});
  }

 private:
  void Note(const char* name, unsigned n) {
    std::lock_guard l(m_);
    calls_.push_back(std::string(name) + ' ' + std::to_string(n));
  }
  std::mutex m_;
  std::vector<std::string> calls_;
};

// SetUnitRecordCommands is given plain functions, which have no fixture to write to, so the unit's
// commands are collected in a global that SetUp and each case clear.
std::vector<std::string> g_unit;
void UnitOn(std::uint16_t c) { g_unit.push_back("on " + std::to_string(c)); }
void UnitOff(std::uint16_t c) { g_unit.push_back("off " + std::to_string(c)); }

class K6ModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_.resize(kRecordingSettingsSize);
    // The copy is taken before the blocks are reset, and TearDown writes it back after its own
    // reset, so the settings found here survive the test.
    ReadRecordingSettings(saved_.data());
    test::ResetRecordingBlocks();
    SetUnitRecordCommands(&UnitOn, &UnitOff);
    g_unit.clear();
  }
  void TearDown() override {
    // usb_ is a member of the fixture and dies with it, so the global pointer has to let go of it
    // here. Left installed, it would dangle in the next test.
    SetK6UsbModules(nullptr);
    SetUnitRecordCommands(nullptr, nullptr);
    test::CloseOpenRecordingFiles();
    test::ResetRecordingBlocks();
    WriteRecordingSettings(saved_.data());
  }
  RecordingModules usb_;
  std::vector<std::uint8_t> saved_;
};

// Every channel operation on channel 33 (module 2, an "RW" channel without a playback).
void EveryChannelOperation() {
  ChannelRecOn(33);
  ChannelRecOff(33);
  ChannelRecOffWithInfo(33, TMailRequest{}, 1);
  ChannelLineCommand(33, 129);
  ChannelDialDtmf(33, "12");
  ChannelPlayOn(33, "/nonexistent.wav");
  ChannelPlayOff(33);
}

TEST_F(K6ModuleTest, ChannelOperationsGoWhereTheKindSays) {
  const std::vector<std::string> all{"RecOn 33",   "RecOff 33", "RecOffWithInfo 33", "LineCommand 33",
                                     "DialDtmf 33", "PlayOn 33", "PlayOff 33"};
  // "off 33" stands twice for the unit because ChannelRecOff and ChannelRecOffWithInfo both end in
  // UnitOff. The unit's line, dial and play calls leave no entry, as just the two record commands
  // are hooked.
  struct Case {
    const char* name;
    std::uint8_t kind;
    bool installed;
    std::vector<std::string> usb, unit;
  } cases[] = {
      {"a unit: its link's record commands, never the USB modules", 'R', true, {}, {"on 33", "off 33", "off 33"}},
      {"kind 'P': the record layer records, the USB module does the rest", 'P', true,
       {"LineCommand 33", "DialDtmf 33", "PlayOn 33", "PlayOff 33"}, {}},
      {"kind 'N': all on the USB module", 'N', true, all, {}},
      {"kind 'O' and a kind letter nobody knows alike", '?', true, all, {}},
      {"kind 'N' without the x86 variant: nowhere", 'N', false, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetK6UsbModules(c.installed ? &usb_ : nullptr);
    // Channel 33 belongs to module 2, so the active kind of slot 2 decides where its operations
    // go.
    SetModuleActiveKind(2, c.kind);
    SetChannelType(33, "ANAL RW");
    SetChannelControlMode(33, kControlModeOff);  // kind 'P' opens no file
    // Raised anew in each case, so that a flag found at 0 afterwards was dropped by this case's
    // own ChannelPlayOff.
    SetChannelPlaying(33, 1);
    EveryChannelOperation();
    EXPECT_EQ(usb_.Take(), c.usb);
    EXPECT_EQ(g_unit, c.unit);
    // Unlike usb_.Take, reading g_unit does not empty it. Without this the unit's three entries
    // would show up in the next case.
    g_unit.clear();
    // A module the build cannot reach still drops the playing flag of a channel without playback.
    EXPECT_EQ(GetChannelPlaying(33), c.kind == 'R' || c.installed ? 1 : 0);
  }
  ChannelLineCommand(0, 129);
  ChannelPlayOff(257);
  EXPECT_TRUE(usb_.Take().empty()) << "channels out of range reach no module";
}

TEST_F(K6ModuleTest, TheSupervisorStepsAModuleWithoutALinkThroughItsObject) {
  SetK6UsbModules(&usb_);
  TK6 k6;
  std::vector<std::uint8_t> events;
  k6.OnEvent = [&](std::uint8_t no, std::uint32_t, std::uint16_t) { events.push_back(no); };
  // With the other slots unused, a round has module 3 alone to step, and each list below can be
  // compared with a single entry.
  for (std::uint8_t m = 1; m <= 8; ++m) SetModuleState(m, kK6StateUnused);
  // Sets the configured kind only. The supervisor's start step makes it the active kind, which is
  // checked after the round.
  SetModuleKind(3, 'N');
  SetModuleComm(3, nullptr);
  SetModuleState(3, kK6StateStart);
  k6.Round();
  EXPECT_EQ(usb_.Take(), std::vector<std::string>{"Start 3"});
  EXPECT_EQ(GetModuleActiveKind(3), 'N');
  EXPECT_EQ(k6.RoundSleepMs(), kK6SteadyRoundSleepMs) << "the module's own Steady says so";
  // The recorder just notes its calls and changes no state, so the test moves the module on by
  // hand.
  SetModuleState(3, kK6StateIdle);
  k6.Round();
  EXPECT_EQ(usb_.Take(), std::vector<std::string>{"Serve 3"});
  // The list was not cleared after the first round, so it covers both the start and the idle
  // visit: the restored event comes once over the two.
  EXPECT_EQ(events, std::vector<std::uint8_t>{kEventK6CommRestored});
  // Idle is not steady to the recorder, so the supervisor keeps its ordinary pause where the base
  // class would have allowed the long one.
  EXPECT_EQ(k6.RoundSleepMs(), kK6RoundSleepMs);
  events.clear();
  SetModuleState(3, kK6StateRestartRequested);
  k6.Round();
  EXPECT_EQ(usb_.Take(), std::vector<std::string>{"Restart 3"});
  EXPECT_TRUE(events.empty()) << "a restart reports what its module says";
  k6.StopInstance(3);
  EXPECT_EQ(usb_.Take(), std::vector<std::string>{"Stop 3"});
  EXPECT_EQ(GetModuleState(3), kK6StateStart);
  // StopInstance leaves the module in the start state, in which a further round would call Start
  // on it again.
  SetModuleState(3, kK6StateUnused);
}

TEST_F(K6ModuleTest, SlotPreparationAndDiscoveryAreTheDirectModules) {
  EXPECT_EQ(ScanK6UsbD2xx(), -1);
  EXPECT_EQ(QueryK6UsbD2xx(2), -1);
  // Clears the identities so that slot 4 is the one slot the base preparation has to set up.
  for (std::uint8_t m = 1; m <= 8; ++m) SetModuleIdentity(m, "");
  SetModuleIdentity(4, "K6U00004");
  SetModuleKind(4, 'N');
  PrepareK6Instances();
  EXPECT_EQ(GetModuleState(4), 0) << "without them every slot with an identity is to start";
  EXPECT_EQ(GetModuleActiveKind(4), 'N');
  // A slot without an identity is marked 255 rather than 0.
  EXPECT_EQ(GetModuleState(5), 255);
  SetK6UsbModules(&usb_);
  // Put back to 255 by hand: the base preparation would turn it to 0 again, so an unchanged 255
  // proves that the installed object replaced it.
  SetModuleState(4, 255);
  PrepareK6Instances();
  EXPECT_EQ(usb_.Take(), std::vector<std::string>{"PrepareInstances 0"});
  EXPECT_EQ(GetModuleState(4), 255) << "the slots are theirs to prepare";
  EXPECT_EQ(ScanK6UsbD2xx(), 7);
  EXPECT_EQ(QueryK6UsbD2xx(2), 42);
}

}  // namespace
}  // namespace orv
