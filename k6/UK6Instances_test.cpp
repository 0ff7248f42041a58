#include "k6/UK6Instances.h"

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/URecordingSettings.h"
#include "core/URecordingState.h"
#include "core/USystemStatus.h"
#include "k6/UChannelRecording.h"
#include "tests/peers/K6Sim.h"
#include "tests/support/K6UnitKit.h"
#include "tests/support/TestSupport.h"

namespace orv {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::string Python(const std::vector<std::string>& args) {
  std::string out;
  EXPECT_EQ(test::RunPythonFile(test::SourceDir() + "k6/testdata/k6_blocks.py", args, &out), 0);
  return out;
}

// The settings and state blocks are saved and put back around each test.
class K6InstancesTest : public ::testing::Test {
 protected:
  void TearDown() override { SetUnitRecordCommands(nullptr, nullptr); }
  k6test::RecordingBlocksScope blocks_;
  test::TempDir dir_;
};

TEST_F(K6InstancesTest, OnlyConfiguredSlotsArePrepared) {
  for (std::uint8_t m = 1; m <= 8; ++m) SetModuleIdentity(m, "");
  SetModuleIdentity(3, "K6S00001--10.0.0.5:4000");
  SetModuleKind(3, 'R');
  PrepareK6Instances();
  for (std::uint8_t m = 1; m <= 8; ++m) EXPECT_EQ(GetModuleState(m), m == 3 ? 0 : 255) << int(m);
  EXPECT_EQ(GetModuleActivePort(3), std::string("K6S00001--10.0.0.5:4000") + '\0');
  EXPECT_EQ(GetModuleActiveKind(3), 'R');
}

// Unit 2 whose VoIP channels start at index 16, eight of them.
TInstConf VoipLayout() {
  TInstConf c{};
  c.chVoIPStr = 16;
  c.chVoIPCnt = 8;
  return c;
}

TEST_F(K6InstancesTest, VoipEntriesMapToTheirChannels) {
  const TInstConf conf = VoipLayout();
  EXPECT_EQ(K6VoipChannel(2, conf, 0), 49);
  EXPECT_EQ(K6VoipChannel(2, conf, 7), 56);
  for (std::uint16_t ch = 49; ch <= 56; ++ch) {
    SetChannelVoipProtocol(ch, static_cast<std::uint8_t>(ch));
    SetChannelVoipCtlPort1(ch, static_cast<std::uint16_t>(5060 + ch));
    SetChannelVoipCtlPort2(ch, static_cast<std::uint16_t>(0x1234));
    SetChannelVoipCtlVlan(ch, 0);
    SetChannelVoipAudioVlan(ch, 0);
    for (std::uint8_t i = 0; i < 4; ++i) SetChannelVoipAudioIp4Byte(ch, i, static_cast<std::uint8_t>(10 + i));
  }
  SetChannelVoipCtlVlan(49, 0xABC);
  SetChannelVoipAudioVlan(49, 0x123);
  std::uint8_t block[kK6ConfigBlock] = {};
  PutK6VoipSettings(2, conf, block);
  EXPECT_EQ(block[0], 49);
  EXPECT_EQ(block[1], 0xA1);
  EXPECT_EQ(block[62], 0xBC);
  EXPECT_EQ(block[63], 0x23);
  EXPECT_EQ(block[7 * 64], 56);
  const std::string path = dir_ / "block2.bin";
  test::WriteFile(path, block, sizeof block);
  const std::string read = Python({"voip", path, "8"});
  EXPECT_NE(read.find("0:prot=49 ptra=0 pchk=0 pmac=000000000000 pip4=00000000"), std::string::npos) << read;
  EXPECT_NE(read.find("pr1=5109 pr2=4660"), std::string::npos) << read;
  EXPECT_NE(read.find("aip4=0a0b0c0d"), std::string::npos) << read;
  EXPECT_NE(read.find("pvlan=2748 avlan=291"), std::string::npos) << read;
  EXPECT_NE(read.find("7:prot=56"), std::string::npos) << read;
  EXPECT_NE(read.find("rest_zero=1"), std::string::npos) << read;
  // And back unchanged.
  for (std::uint16_t ch = 49; ch <= 56; ++ch) {
    SetChannelVoipCtlVlan(ch, 0);
    SetChannelVoipAudioVlan(ch, 0);
    SetChannelVoipProtocol(ch, 0);
  }
  TakeK6VoipSettings(2, conf, block);
  EXPECT_EQ(GetChannelVoipCtlVlan(49), 0xABC);
  EXPECT_EQ(GetChannelVoipAudioVlan(49), 0x123);
  EXPECT_EQ(GetChannelVoipProtocol(56), 56);
  EXPECT_EQ(GetChannelVoipCtlPort1(50), 5110);
}

TEST_F(K6InstancesTest, NetworkFieldsCrossRead) {
  std::uint8_t unit = 4;
  for (std::uint8_t i = 0; i < 6; ++i) SetVoipModuleNetMac(unit, i, static_cast<std::uint8_t>(0xA0 + i));
  for (std::uint8_t i = 0; i < 4; ++i) {
    SetVoipModuleNet4IP(unit, i, static_cast<std::uint8_t>(192 - i));
    SetVoipModuleNet4Gate(unit, i, static_cast<std::uint8_t>(1 + i));
  }
  for (std::uint8_t i = 0; i < 16; ++i) SetVoipModuleNet6IP(unit, i, i < 5 ? "K6LAN"[i] : 0);
  SetVoipModuleNet6Suffix(unit, 15, 0x77);
  SetVoipModuleNetOption1(unit, 64);
  SetVoipModuleNetOption2(unit, 1);
  SetVoipModuleNetMode(unit, 3);
  SetVoipModuleNetPort(unit, 0x1F90);
  SetVoipModuleLcdMode(unit, 2);
  SetVoipModuleLanTx(unit, 9);
  std::uint8_t block[kK6ConfigBlock];
  std::memset(block, 0xEE, sizeof block);
  PutK6NetSettings(unit, block);
  const std::string path = dir_ / "block1.bin";
  test::WriteFile(path, block, sizeof block);
  const std::string read = Python({"net", path});
  for (const char* want : {"NetMac=a0a1a2a3a4a5", "NetCardMode=ee", "Net4IP=c0bfbebd", "Net4Gate=01020304",
                           "Net6Sur=40", "NetDhcp=01", "NetNam=4b364c414e0000000000000000000000",
                           "Net6IP=00000000000000000000000000000077", "NetPort=8080", "LcdMode=02",
                           "LanTx=09", "NetOption262=03"})
    EXPECT_NE(read.find(std::string(want) + "\n"), std::string::npos) << want << "\n" << read;
  SetVoipModuleNetPort(unit, 0);
  SetVoipModuleNetMode(unit, 0);
  TakeK6NetSettings(unit, block);
  EXPECT_EQ(GetVoipModuleNetPort(unit), 0x1F90);
  EXPECT_EQ(GetVoipModuleNetMode(unit), 3);
}

TEST_F(K6InstancesTest, LayoutRecordCrossRead) {
  TInstConf c = VoipLayout();
  c.chCardTyp[0] = 0x10;
  c.chCardCnt[0] = 8;
  c.roSubProt[0] = 8;
  c.TotalChan = 9;
  c.Granul = 1;
  (void)c.ChanType[0].SetRaw("ANAL RW");
  (void)c.ChanType[16].SetRaw("VOIP");
  const std::string path = dir_ / "instconf.bin";
  test::WriteFile(path, &c, sizeof c);
  EXPECT_EQ(Python({"instconf", path}),
            "roSubProt=0800000000000000\nouSubProt=0000000000000000\nchCardStr=0000000000000000\n"
            "chCardCnt=0800000000000000\nchCardTyp=1000000000000000\nchVoIPStr=16\nchVoIPCnt=8\n"
            "TotalChan=9\nGranul=1\nChanType[0]=ANAL RW\nChanType[16]=VOIP\n");
}

// Import and export against the simulated unit through a running link of unit 2.
TEST_F(K6InstancesTest, ImportThenExportLeavesTheUnitsBlocksAsTheyWere) {
  peers::K6SimOptions o;
  o.voipFirst = 16;
  o.voipCount = 8;
  o.cards = {{{0x10, 8, 8, 0, 8}, {0, 0, 16, 0, 0}, {0, 0, 16, 0, 0}, {0, 0, 16, 0, 0}, {0, 0, 16, 0, 0}}};
  peers::K6Sim sim(o);
  ASSERT_TRUE(sim.Start());
  // The waits for answers step a manual clock, 10 ms for each real millisecond, so the time-outs
  // of a silent unit pass quickly.
  test::ManualClock clock(46000.0, 1'000'000);
  k6test::FastWaits fast(clock);
  // The unit's own block 1 has a card mode and bytes no setting carries.
  Bytes b1 = sim.ConfigBlock(1);
  b1[6] = 2;
  b1[129] = 0x1F;
  sim.SetConfigBlock(1, b1);
  const std::string path = sim.DevicePath();
  auto link = [&](std::uint8_t voipCount) {
    auto c = std::make_unique<TK6Comm>();
    c->Instance = 2;
    c->InstConf.chCardTyp[0] = 0x10;
    c->InstConf.chCardCnt[0] = 8;
    c->InstConf.roSubProt[0] = c->InstConf.ouSubProt[0] = 8;
    c->InstConf.chVoIPStr = 16;
    c->InstConf.chVoIPCnt = voipCount;
    c->LinkFactory = [path] { return MakeK6SerialLink(path); };
    return c;
  };
  EXPECT_FALSE(ImportK6UnitConfig(2));  // no link object yet
  auto none = link(0);
  SetModuleComm(2, none.get());
  ASSERT_TRUE(none->Start());
  EXPECT_FALSE(ImportK6UnitConfig(2));  // the link knows no VoIP channels
  SetModuleComm(2, nullptr);
  EXPECT_TRUE(none->StopLink(5000));
  auto comm = link(8);
  SetModuleComm(2, comm.get());
  ASSERT_TRUE(comm->Start());
  for (int i = 0; i < 500 && !comm->Run; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ASSERT_TRUE(comm->Run);
  const Bytes b2 = sim.ConfigBlock(2);
  ASSERT_TRUE(ImportK6UnitConfig(2));
  EXPECT_EQ(GetVoipModuleNetPort(2), static_cast<std::uint16_t>(b1[128] | b1[129] << 8));
  EXPECT_EQ(GetChannelVoipProtocol(49), b2[0]);
  ASSERT_TRUE(ExportK6UnitConfig(2));
  EXPECT_EQ(sim.ConfigBlock(1), b1);
  EXPECT_EQ(sim.ConfigBlock(2), b2);
  // The raw pair: as read, and written back as given.
  std::uint8_t r1[kK6ConfigBlock], r2[kK6ConfigBlock];
  ASSERT_TRUE(ReadK6ConfigBlocks(2, r1, r2));
  EXPECT_EQ(Bytes(r1, r1 + kK6ConfigBlock), b1);
  r1[500] ^= 1;
  ASSERT_TRUE(WriteK6ConfigBlocks(2, r1, r2));
  EXPECT_EQ(sim.ConfigBlock(1), Bytes(r1, r1 + kK6ConfigBlock));
  // A unit that does not answer: nothing read, nothing changed.
  sim.SetSilent(true);
  std::uint8_t keep[kK6ConfigBlock];
  std::memset(keep, 0x31, sizeof keep);
  std::memcpy(r1, keep, sizeof keep);
  EXPECT_FALSE(ReadK6ConfigBlocks(2, r1, r2));
  EXPECT_EQ(std::memcmp(r1, keep, sizeof keep), 0);
  SetVoipModuleNetPort(2, 77);
  EXPECT_FALSE(ImportK6UnitConfig(2));
  EXPECT_EQ(GetVoipModuleNetPort(2), 77);
  EXPECT_FALSE(ExportK6UnitConfig(2));
  SetModuleComm(2, nullptr);
  EXPECT_TRUE(comm->StopLink(5000));
}

TEST_F(K6InstancesTest, NoDirectUsbDiscovery) {
  EXPECT_EQ(ScanK6UsbD2xx(), -1);
  EXPECT_EQ(QueryK6UsbD2xx(1), -1);
}

}  // namespace
}  // namespace orv
