#include "platform/UsbReset.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"

namespace orv {
namespace {

// A device tree laid out as the kernel's: devices with ids and an authorisation switch, and an
// interface folder without ids.
void AddDevice(const test::TempDir& root, const std::string& name, const char* vid, const char* pid) {
  std::filesystem::create_directories(root / name);
  test::WriteText(root / (name + "/idVendor"), std::string(vid) + "\n");
  test::WriteText(root / (name + "/idProduct"), std::string(pid) + "\n");
  test::WriteText(root / (name + "/authorized"), "x");
}

TEST(UsbReset, RestartsOnlyTheDevicesWithTheGivenIds) {
  test::TempDir root;
  AddDevice(root, "1-1", "0403", "6001");
  AddDevice(root, "1-2", "0403", "6010");
  AddDevice(root, "2-1", "046d", "c52b");
  AddDevice(root, "3-4", "0403", "6001");
  std::filesystem::create_directories(root / "1-1:1.0");
  SysfsUsbReset usb(root.path());
  EXPECT_EQ(usb.RestartDevices(0x0403, 0x6001), 0);
  EXPECT_EQ(test::ReadText(root / "1-1/authorized"), "1");
  EXPECT_EQ(test::ReadText(root / "3-4/authorized"), "1");
  EXPECT_EQ(test::ReadText(root / "1-2/authorized"), "x");
  EXPECT_EQ(test::ReadText(root / "2-1/authorized"), "x");
  EXPECT_EQ(usb.RestartAllDevices(), 0);
  EXPECT_EQ(test::ReadText(root / "2-1/authorized"), "1");
}

TEST(UsbReset, ReportsAMissingTreeAndAFailedRestart) {
  SysfsUsbReset none("/nonexistent/usb");
  EXPECT_EQ(none.RestartDevices(0x0403, 0x6001), -1);
  test::TempDir root;
  std::filesystem::create_directories(root / "1-1");
  test::WriteText(root / "1-1/idVendor", "0403");
  test::WriteText(root / "1-1/idProduct", "6001");  // no authorisation switch
  SysfsUsbReset usb(root.path());
  EXPECT_GT(usb.RestartDevices(0x0403, 0x6001), 0);
}

}  // namespace
}  // namespace orv
