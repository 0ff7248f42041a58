// K6 unit discovery and registration against simulated units: on USB through a fake sysfs tree
// and the port map (pseudo-terminals), on the LAN over loopback datagrams. The direct
// enumeration's tries pass on the manual clock.
#include "server/UK6Registration.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/UNetUsers.h"
#include "core/URecordingSettings.h"
#include "core/URecordingState.h"
#include "core/USystemStatus.h"
#include "core/UTypy.h"
#include "platform/ByteLink.h"
#include "tests/peers/K6Sim.h"
#include "tests/peers/K6SimLan.h"
#include "tests/support/K6UnitKit.h"
#include "tests/support/TestSupport.h"

namespace orv {
namespace {

namespace fs = std::filesystem;
using peers::K6Sim;
using peers::K6SimOptions;

// The blocks, the data folder and the options of a test; recording stopped.
class DiscoveryScope {
 public:
  DiscoveryScope() : savedFolder_(GetDataFolder()) {
    (void)LoadWorkFolderFrom(dir.path());
    saved_ = GetK6DiscoveryOptions();
    TK6DiscoveryOptions o;
    o.usbSysRoot = dir / "sys/";
    o.usbDevFolder = dir / "dev/";
    o.lanLocalAddress = "127.0.0.1";
    o.lanLocalPort = 0;
    o.linkRunWaitMs = 3000;
    o.linkStopWaitMs = 5000;
    o.readK5Versions = [this](std::uint8_t inst, std::string& v, std::string& s) {
      ++versionReads;
      v = "V1.00." + std::to_string(inst) + "A";
      s = "S000000" + std::to_string(inst);
      return 0;
    };
    SetK6DiscoveryOptions(o);
    fs::create_directories(dir / "sys/class/tty");
    fs::create_directories(dir / "dev");
    SetSystemStopped(1);
  }
  ~DiscoveryScope() {
    SetK6DiscoveryOptions(saved_);
    if (!savedFolder_.empty()) (void)LoadWorkFolderFrom(savedFolder_);
  }

  // A unit on USB: its tty under an FTDI converter in sysfs, its device and its port number.
  void AddUsbUnit(K6Sim& sim, int port) {
    const std::string tty = "ttyUSB" + std::to_string(port);
    const std::string sys = dir / "sys/";
    const std::string usb = sys + "devices/pci0/usb" + std::to_string(port) + "/" + std::to_string(port) + "-1";
    const std::string iface = usb + "/" + std::to_string(port) + "-1:1.0/" + tty;
    fs::create_directories(iface);
    test::WriteText(usb + "/idVendor", "0403\n");
    test::WriteText(usb + "/idProduct", "6001\n");
    fs::create_directories(sys + "class/tty/" + tty);
    fs::create_directory_symlink(iface, sys + "class/tty/" + tty + "/device");
    fs::create_symlink(sim.DevicePath(), dir / ("dev/" + tty));
    portMap += std::to_string(port) + "=" + (dir / ("dev/" + tty)) + "\n";
    test::WriteText(dir / "ports.map", portMap);
  }

  test::KeepCurrentFolder keep;
  test::TempDir dir;
  k6test::RecordingBlocksScope blocks;
  std::atomic<int> versionReads{0};
  std::string portMap;

 private:
  std::string savedFolder_;
  TK6DiscoveryOptions saved_;
};

// Counts the pauses of the direct enumeration (waits without a descriptor of 2,500 ms) and lets
// every other wait pass in real time.
class PauseCounter {
 public:
  PauseCounter() {
    SetLinkWaitHook([this](int fd, std::uint32_t ms) {
      if (fd < 0 && ms == kK6DirectPauseMs) {
        pausedMs += ms;
        return 0;
      }
      return Real(fd, ms);
    });
  }
  ~PauseCounter() { SetLinkWaitHook(nullptr); }
  std::atomic<std::uint64_t> pausedMs{0};

 private:
  static int Real(int fd, std::uint32_t ms) {
    if (fd < 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(ms));
      return 0;
    }
    fd_set set;
    FD_ZERO(&set);
    FD_SET(fd, &set);
    timeval tv{static_cast<time_t>(ms / 1000), static_cast<suseconds_t>((ms % 1000) * 1000)};
    return ::select(fd + 1, &set, nullptr, nullptr, &tv) > 0 ? 1 : 0;
  }
};

TEST(K6Discovery, WhileRecordingRunsNothingHappens) {
  DiscoveryScope scope;
  PauseCounter pauses;
  SetChannelType(1, "kept");
  SetSystemStopped(0);
  EXPECT_EQ(DiscoverK6Units(0), 0);
  EXPECT_EQ(RegisterK6Unit(1, "~~1"), 0);
  EXPECT_EQ(GetChannelType(1), "kept");
  EXPECT_EQ(pauses.pausedMs.load(), 0u);
  EXPECT_EQ(scope.versionReads.load(), 0);
  SetSystemStopped(1);
}

TEST(K6Discovery, ModesChooseTheStepsAndTheDirectTriesRunOnTheClock) {
  struct Case {
    std::uint8_t mode;
    std::uint64_t paused;
    bool typesKept, idsKept;
  };
  const Case cases[] = {{0, 25000, false, false}, {1, 25000, true, true}, {2, 0, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.mode));
    DiscoveryScope scope;
    PauseCounter pauses;
    SetRecorderProfile(2, 1);
    SetChannelType(200, "K6 old");
    SetK5ATRecorderId(2, "v1&v2");
    SetK5ATRecorderId(3, "old");
    EXPECT_EQ(DiscoverK6Units(c.mode), 0);
    EXPECT_EQ(pauses.pausedMs.load(), c.paused);
    EXPECT_EQ(GetChannelType(200), c.typesKept ? "K6 old" : "");
    if (c.idsKept) {
      EXPECT_EQ(GetK5ATRecorderId(2), "v1&v2");
      EXPECT_EQ(GetK5ATRecorderId(3), "old");
    } else {
      // Only an instance with a billing profile is asked. Two 8-character texts and "&" are 17
      // characters; the stored field holds 16, so the last one is lost as in the original file.
      EXPECT_EQ(GetK5ATRecorderId(2), "V1.00.2A&S000000");
      EXPECT_EQ(GetK5ATRecorderId(3), "");
      EXPECT_EQ(scope.versionReads.load(), 1);
    }
    SetRecorderProfile(2, 0);
  }
}

TEST(K6Discovery, AUnitOnUsbIsBoundToItsSlotWithItsChannelTypes) {
  DiscoveryScope scope;
  PauseCounter pauses;
  K6Sim sim;
  ASSERT_TRUE(sim.Start());
  scope.AddUsbUnit(sim, 5);
  SetModuleIdentity(1, "K6S00009 ~~3");  // another unit's slot stays
  std::vector<std::string> list;
  EXPECT_EQ(ScanK6Usb(list), 1);
  EXPECT_EQ(list, std::vector<std::string>{"5"});

  ASSERT_EQ(DiscoverK6Units(2), 0);
  EXPECT_EQ(GetModuleIdentity(1), "K6S00009 ~~3");
  EXPECT_EQ(GetModuleIdentity(2), "K6S00001 ~~5");
  EXPECT_EQ(GetModuleKind(2), 'R');
  EXPECT_EQ(GetModuleState(2), 0);
  EXPECT_EQ(ReadModuleConfig(2).TotalChan, 32);
  EXPECT_FALSE(GetChannelType(33).empty());
  EXPECT_FALSE(GetChannelType(64).empty());
  EXPECT_TRUE(GetChannelType(65).empty());
  // Found again on the same port: the same slot.
  ASSERT_EQ(DiscoverK6Units(2), 0);
  EXPECT_EQ(GetModuleIdentity(3), "");
}

TEST(K6Discovery, AUnitThatFindsNoFreeSlotEndsTheSearch) {
  DiscoveryScope scope;
  PauseCounter pauses;
  K6Sim first, second;
  ASSERT_TRUE(first.Start());
  ASSERT_TRUE(second.Start());
  scope.AddUsbUnit(first, 1);
  scope.AddUsbUnit(second, 2);
  for (std::uint8_t s = 1; s <= 8; ++s) SetModuleIdentity(s, "K6S0010" + std::to_string(s) + " ~~9");
  EXPECT_EQ(DiscoverK6Units(2), kK6NoFreeSlot);
  // The scan probed both; after the first found no slot the second was not asked its serial.
  EXPECT_EQ(first.CountCommands(5, 0xA6), 1);
  EXPECT_EQ(second.CountCommands(5, 0xA6), 1);
  EXPECT_EQ(first.CountCommands(5, 0xA5), 1);
  EXPECT_EQ(second.CountCommands(5, 0xA5), 0);
  for (std::uint8_t s = 1; s <= 8; ++s) EXPECT_EQ(GetModuleIdentity(s), "K6S0010" + std::to_string(s) + " ~~9");
}

TEST(K6Registration, OverTheLanAndTheRefusals) {
  DiscoveryScope scope;
  peers::K6SimLan lan;
  ASSERT_TRUE(lan.Start());
  const std::string conn = "--127.0.0.1:" + std::to_string(lan.Port());
  EXPECT_EQ(RegisterK6Unit(4, conn), 1);
  EXPECT_EQ(GetModuleIdentity(4), "K6S00001 " + conn);
  EXPECT_EQ(GetModuleKind(4), 'R');
  EXPECT_EQ(ReadModuleConfig(4).TotalChan, 32);
  EXPECT_FALSE(GetChannelType(97).empty());

  // The same serial in slot 5 already: -1 and slot 3 as it was.
  SetModuleIdentity(5, "K6S00001 ~~7");
  SetModuleIdentity(3, "");
  SetChannelType(65, "before");
  EXPECT_EQ(RegisterK6Unit(3, conn), kK6SerialBoundElsewhere);
  EXPECT_EQ(GetModuleIdentity(3), "");
  EXPECT_EQ(GetChannelType(65), "before");
  EXPECT_EQ(ReadModuleConfig(3).TotalChan, 0);

  for (const char* bad : {"--::1:5000", "7", "", "--127.0.0.1"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(RegisterK6Unit(6, bad), 0);
    EXPECT_EQ(GetModuleIdentity(6), "");
  }
  for (std::uint8_t slot : {0, 9, 250}) EXPECT_EQ(RegisterK6Unit(slot, conn), 0);
}

TEST(K6Registration, AUnitThatDoesNotAnswerGivesZero) {
  DiscoveryScope scope;
  peers::K6SimLan lan;
  ASSERT_TRUE(lan.Start());
  lan.SetDeaf(true);
  auto o = GetK6DiscoveryOptions();
  o.linkRunWaitMs = 300;
  SetK6DiscoveryOptions(o);
  EXPECT_EQ(RegisterK6Unit(2, "--127.0.0.1:" + std::to_string(lan.Port())), 0);
  EXPECT_EQ(GetModuleIdentity(2), "");
}

TEST(K6UnitTransfers, SlotsWithoutALinkFail) {
  DiscoveryScope scope;
  std::uint8_t b1[kK6ConfigBlock] = {}, b2[kK6ConfigBlock] = {};
  for (std::uint8_t slot : {0, 1, 8, 9, 250}) {
    EXPECT_FALSE(ReadK6UnitConfig(slot));
    EXPECT_FALSE(WriteK6UnitConfig(slot));
    EXPECT_FALSE(ReadK6NetworkSetup(slot, b1, b2));
    EXPECT_FALSE(WriteK6NetworkSetup(slot, b1, b2));
    EXPECT_FALSE(ResetK6Unit(slot));
  }
}

}  // namespace
}  // namespace orv
