// The port driver's service steps and the port write, over the real backend pointed at a plain
// file (its byte n stands for port n, as in /dev/port), over the simulation, and on the paths of
// a device that is missing, a process without the capability and a driver that does not start.
#include "cti/UPortDio.h"

#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <thread>
#include <vector>

#include "core/UTypy.h"
#include "platform/PortDevice.h"
#include "tests/support/TestSupport.h"

namespace orv {
namespace {

class PortDriverTest : public ::testing::Test {
 protected:
  PortDriverTest() {
    RemovePortDevice();
    test::WriteFile(ports_, std::vector<std::uint8_t>(0x400, 0).data(), 0x400);
  }
  ~PortDriverTest() override {
    RemovePortDevice();
    SetPortDeviceOverride(std::nullopt);
    ClearPortDeviceRequests();
  }
  // The real backend over the plain file.
  TPortDeviceOptions Real(bool checkRawIo = false) const {
    TPortDeviceOptions o;
    o.Path = ports_;
    o.CheckRawIo = checkRawIo;
    return o;
  }
  std::uint8_t PortByte(std::size_t port) const { return test::ReadFile(ports_).at(port); }

  test::TempDir dir_;
  const std::string ports_ = dir_ / "port";
};

TEST_F(PortDriverTest, TheRealBackendWritesTheByteAtThePortsOffset) {
  SetPortDeviceOverride(Real());
  ASSERT_FALSE(PortDeviceInstalled());
  auto device = OpenPortDriver();  // installs and starts the driver
  ASSERT_NE(device, nullptr);
  EXPECT_TRUE(PortDeviceInstalled());
  EXPECT_TRUE(WritePort(*device, kParallelPort, 0xA5));
  EXPECT_TRUE(WritePort(*device, 0x37A, 0x0C));
  EXPECT_EQ(PortByte(0x378), 0xA5);
  EXPECT_EQ(PortByte(0x37A), 0x0C);
  EXPECT_EQ(PortByte(0x379), 0x00);
  // Any other request is refused.
  const std::uint8_t two[2] = {0x78, 0x03};
  std::size_t got = 0;
  EXPECT_FALSE(device->Control(kPortDioWriteCode, two, 2, nullptr, 0, got));
  const std::uint8_t three[3] = {0x78, 0x03, 0x01};
  EXPECT_FALSE(device->Control(0x808, three, 3, nullptr, 0, got));
  EXPECT_EQ(PortByte(0x378), 0xA5);

  // Removed while the script still holds its handle: the handle keeps working until released,
  // a new open starts the driver again.
  RemovePortDriver();
  EXPECT_FALSE(PortDeviceInstalled());
  EXPECT_TRUE(WritePort(*device, kParallelPort, 0x5A));
  EXPECT_EQ(PortByte(0x378), 0x5A);
  device.reset();
  EXPECT_NE(OpenPortDriver(), nullptr);
}

TEST_F(PortDriverTest, AMissingDeviceIsNeverInstalled) {
  TPortDeviceOptions o = Real();
  o.Path = dir_ / "no-such-device";
  SetPortDeviceOverride(o);
  EXPECT_EQ(OpenPortDriver(), nullptr);
  EXPECT_FALSE(PortDeviceInstalled());
  EXPECT_EQ(InstallPortDevice(o), kPortDeviceMissing);
  o.Path = dir_.path();  // a folder is no device either
  EXPECT_EQ(InstallPortDevice(o), kPortDeviceMissing);
}

// The capability is the calling thread's: a thread that gives it up (or a process that never had
// it) cannot install the driver, and nothing reaches the port.
TEST_F(PortDriverTest, WithoutCapSysRawioTheDriverIsNotInstalled) {
  SetPortDeviceOverride(Real(true));
  int installed = 99;
  bool opened = true, capable = true;
  std::thread t([&] {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (::syscall(SYS_capget, &header, data) == 0) {
      data[CAP_SYS_RAWIO / 32].effective &= ~(1u << (CAP_SYS_RAWIO % 32));
      (void)::syscall(SYS_capset, &header, data);
    }
    capable = HasRawIoCapability();
    installed = InstallPortDevice(Real(true));
    RemovePortDevice();
    opened = OpenPortDriver() != nullptr;
  });
  t.join();
  EXPECT_FALSE(capable);
  EXPECT_EQ(installed, kPortDeviceNoCapability);
  EXPECT_FALSE(opened);
  EXPECT_FALSE(PortDeviceInstalled());
  EXPECT_EQ(PortByte(0x378), 0x00);
}

TEST_F(PortDriverTest, ADriverThatDoesNotStartIsRemovedAndInstalledAnewNextTime) {
  SetPortDeviceOverride(Real());
  ASSERT_TRUE(InstallPortDriver());
  std::filesystem::remove(ports_);  // gone between the install and the start
  StartPortDriver();
  EXPECT_FALSE(PortDeviceInstalled());
  EXPECT_EQ(OpenDevice(kPortDioDeviceName), nullptr);
  EXPECT_EQ(StartPortDevice(), kPortDeviceNotInstalled);
  test::WriteFile(ports_, std::vector<std::uint8_t>(0x400, 0).data(), 0x400);
  auto device = OpenPortDriver();
  ASSERT_NE(device, nullptr);
  EXPECT_TRUE(WritePort(*device, kParallelPort, 0x33));
  EXPECT_EQ(PortByte(0x378), 0x33);
}

TEST_F(PortDriverTest, ThePortMapChoosesTheSimulationWhoseRingIsBounded) {
  const TPortDeviceOptions plain = PortDeviceOptionsFromMap("1=/dev/ttyUSB0\n");
  EXPECT_FALSE(plain.Simulated);
  EXPECT_EQ(plain.Path, kPortDevicePath);
  EXPECT_TRUE(plain.CheckRawIo);
  EXPECT_FALSE(PortDeviceOptionsFromMap("PortDIO=simulated\n").Simulated);
  EXPECT_TRUE(PortDeviceOptionsFromMap("1=/dev/ttyUSB0\r\nPortDIO=sim\r\n").Simulated);

  test::WriteText(dir_ / "ports.map", "PortDIO=sim\n");
  EXPECT_TRUE(PortDeviceOptionsFor(dir_.path()).Simulated);
  {
    test::KeepCurrentFolder keep;
    ASSERT_EQ(::chdir(dir_.path().c_str()), 0);
    // The data folder is not set in these tests: the map is read from the working folder.
    ASSERT_EQ(GetDataFolder(), "");
    auto device = OpenPortDriver();
    ASSERT_NE(device, nullptr);
    ClearPortDeviceRequests();
    for (int i = 0; i < 300; ++i)
      ASSERT_TRUE(WritePort(*device, kParallelPort, static_cast<std::uint8_t>(i)));
  }
  const auto r = PortDeviceRequests();
  ASSERT_EQ(r.size(), kPortSimRingSize);
  EXPECT_EQ(PortDeviceRequestsDropped(), 300u - kPortSimRingSize);
  EXPECT_EQ(r.front().Input, (std::array<std::uint8_t, 3>{0x78, 0x03, 300 - 256}));
  EXPECT_EQ(r.back().Input, (std::array<std::uint8_t, 3>{0x78, 0x03, 299 & 0xFF}));
  EXPECT_EQ(PortByte(0x378), 0x00) << "the simulation writes no port";
}

}  // namespace
}  // namespace orv
