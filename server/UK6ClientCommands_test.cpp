// The K6 monitor and unit commands and the forced reboot word over a real session, with a test
// client written from the protocol's description.
#include "server/UK6ClientCommands.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/Ansi.h"
#include "core/UFiles.h"
#include "core/UMonitorQueues.h"
#include "core/UNetUsers.h"
#include "core/USafeConfig.h"
#include "core/USettingsStore.h"
#include "core/USystemStatus.h"
#include "platform/Power.h"
#include "platform/Socket.h"
#include "server/UAccounts.h"
#include "server/UClientSession.h"
#include "server/UForcedReboot.h"
#include "server/UK6Registration.h"
#include "server/UServer.h"
#include "server/UStartup.h"
#include "tests/peers/K6Sim.h"
#include "tests/peers/KeyReaderSim.h"
#include "tests/support/ClientPeer.h"
#include "tests/support/ClientServerRun.h"
#include "tests/support/EngineRun.h"
#include "tests/support/TestSupport.h"

namespace orv {
namespace {

using test::ClientPeer;

class K6CommandsTest : public test::ClientServerSuite {
 protected:
  void SetUp() override {
    ClientServerSuite::SetUp();
    saved_ = GetK6DiscoveryOptions();
    TK6DiscoveryOptions o = saved_;
    o.usbSysRoot = scratch_.path();  // no USB serial device at all
    o.usbDevFolder = scratch_.path();
    SetK6DiscoveryOptions(o);
    SipMonitorQueue().Reset();
  }
  void TearDown() override { SetK6DiscoveryOptions(saved_); }

  // A logged-in session whose account has the right KonfK6 (and KonfAdm when asked).
  std::unique_ptr<ClientPeer> Session(bool konfK6 = true, bool konfAdm = false) {
    std::vector<std::uint8_t TKontoD::*> rights;
    if (konfK6) rights.push_back(&TKontoD::KonfK6);
    if (konfAdm) rights.push_back(&TKontoD::KonfAdm);
    return LoggedIn(rights);
  }

  test::TempDir scratch_;
  TK6DiscoveryOptions saved_;
};

TEST_F(K6CommandsTest, FeedReadsSendThePacketWordAndItsBytes) {
  auto c = Session();
  c->SendLine("K6V4VOSIPGET");
  EXPECT_EQ(c->Line(), "0");
  const std::string packet(500, 'p');
  ASSERT_TRUE(SipMonitorQueue().WrPacket(packet.data(), 500, 1));
  c->SendLine("K6V4VOSIPGET");
  EXPECT_EQ(c->Line(), "66036");
  EXPECT_EQ(c->Bytes(500), packet);
  c->SendLine("K6V4VORTPGET");
  EXPECT_EQ(c->Line(), "0");
  // Switching a unit without a link answers "OK" all the same.
  for (const char* w : {"K6V4VOSIPON3", "K6V4VOSIPOFF3", "K6V4VORTPON1", "K6V4VORTPOFF1", "K6V4VORAWON2",
                        "K6V4VORAWOFF2", "K6V4K6V4RDCNF1", "K6V4K6V4WRCNF1"}) {
    c->SendLine(w);
    EXPECT_EQ(c->Line(), "OK") << w;
  }
}

TEST_F(K6CommandsTest, UnitCommandsForAnAbsentUnit) {
  auto c = Session();
  c->SendLine("K6V4RDSETUP1");
  EXPECT_EQ(c->Line(), "0");
  c->SendLine("K6V4RESET1");
  EXPECT_EQ(c->Line(), "ER");
  c->SendLine("K6V4SCAN");
  EXPECT_EQ(c->Line(), "0");
  // A size other than 4096: "ER" and no bytes read, so what follows is served as a line.
  c->SendLine("K6V4WRSETUP1");
  c->SendLine("2048");
  EXPECT_EQ(c->Line(), "ER");
  c->SendLine("K6V4VOSIPGET");
  EXPECT_EQ(c->Line(), "0");
  // The right size to a unit that is not there: the bytes are taken, then "ER".
  c->SendLine("K6V4WRSETUP1");
  c->SendLine("4096");
  c->Send(std::string(4096, 'x'));
  EXPECT_EQ(c->Line(), "ER");
  c->SendLine("K6V4VOSIPGET");
  EXPECT_EQ(c->Line(), "0");
}

TEST_F(K6CommandsTest, RecogRegistersTheUnitOnAUsbPort) {
  peers::K6Sim sim;
  ASSERT_TRUE(sim.Start());
  test::WriteText(engine_->folder() + "ports.map", "6=" + sim.DevicePath() + "\n");
  SetSystemStopped(1);
  auto c = Session();
  c->SendLine("K6V4RECOG002~~6");
  EXPECT_EQ(c->Line(10000), "1");
  EXPECT_EQ(GetModuleIdentity(2), "K6S00001 ~~6");
  c->SendLine("K6V4RECOG003nothing");
  EXPECT_EQ(c->Line(), "0");
  EXPECT_EQ(GetModuleIdentity(3), "");
  SetModuleIdentity(2, "");
  std::filesystem::remove(engine_->folder() + "ports.map");
}

TEST_F(K6CommandsTest, WithoutTheRightTheCommandsAnswerErrorAndDrain) {
  auto c = Session(false);
  c->SendLine("K6V4VOSIPGET");
  EXPECT_EQ(c->Line(), "ERROR");
  c->SendLine("K6V4WRSETUP1");
  c->SendLine("4");
  c->Send("abcd");
  EXPECT_EQ(c->Line(), "ERROR");
  c->SendLine("~\tREBOOT");
  EXPECT_EQ(c->Line(), "ERROR");
  EXPECT_FALSE(ForcedRebootArmed());
}

// Without the installation's switch (Power.cfg "allow_reboot=1") a right alone restarts nothing:
// recording goes on, the outputs stay dark, no reboot is armed, the refusal is journalled with
// the client's address and the client gets "ERROR".
TEST_F(K6CommandsTest, RebootWhereTheInstallationDoesNotAllowItIsRefusedAndStopsNothing) {
  sim::KeyReaderSim reader;
  reader.SetMemory({});
  SetRebootHandler(nullptr);
  std::filesystem::remove(engine_->folder() + "Power.cfg");
  ASSERT_FALSE(MachineRebootAllowed(engine_->folder()));
  const std::uint8_t stopped = GetSystemStopped();
  SetSystemStopped(0);  // as while recording runs
  auto c = Session(false, true);
  c->SendLine("~\tREBOOT");
  EXPECT_EQ(c->Line(), "ERROR");
  EXPECT_EQ(GetSystemStopped(), 0) << "recording must go on";
  SetSystemStopped(stopped);
  EXPECT_FALSE(ForcedRebootArmed());
  EXPECT_TRUE(reader.RequestLog().empty());
  EXPECT_FALSE(reader.Output(1) || reader.Output(2) || reader.Output(3));
  const std::string journal = test::ReadText(engine_->folder() + kOvlJournalName);
  EXPECT_NE(journal.find(ToAnsi("odrzucony: niedozwolony w tej instalacji")), std::string::npos);
  EXPECT_NE(journal.find("127.0.0.1:"), std::string::npos);
  // The session goes on.
  c->SendLine("STATUS");
  EXPECT_EQ(c->Line(), "SE");
}

TEST_F(K6CommandsTest, RebootStopsRecordingLightsTheOutputsAndRebootsThirtySecondsLater) {
  sim::KeyReaderSim reader;
  reader.SetMemory({});
  int reboots = 0;
  SetRebootHandler([&] { ++reboots; });
  test::ManualClock clock(46000.0, 5'000'000);
  auto c = Session(false, true);
  c->SendLine("~\tREBOOT");
  EXPECT_EQ(c->Line(), "OK");
  EXPECT_NE(GetSystemStopped(), 0);
  EXPECT_TRUE(reader.Output(1) && reader.Output(2) && reader.Output(3));
  ASSERT_TRUE(ForcedRebootArmed());
  clock.Advance(29999);
  EXPECT_FALSE(PollForcedReboot());
  EXPECT_EQ(reboots, 0);
  clock.Advance(1);
  EXPECT_TRUE(PollForcedReboot());
  EXPECT_EQ(reboots, 1);
  EXPECT_FALSE(reader.Output(1) || reader.Output(2) || reader.Output(3));
  EXPECT_FALSE(PollForcedReboot());  // once
  EXPECT_EQ(reboots, 1);
  EXPECT_NE(test::ReadText(engine_->folder() + kOvlJournalName).find("Wymuszony restart"), std::string::npos);
  SetRebootHandler(nullptr);
}

}  // namespace
}  // namespace orv
