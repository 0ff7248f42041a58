// The driver of the simulated modules against the simulated module program's server (the peer
// tests/peers/K6UsbSim, written apart from it): the bus, opening, writes, what waits, reads.
#include "platform/SimDriver.h"

#include <gtest/gtest.h>

#include "tests/peers/K6UsbSim.h"
#include "tests/support/TestSupport.h"

namespace orv {
namespace {

TEST(UsbDrivers, SimulatedModulesOverTheirSocket) {
  test::TempDir dir;
  const std::string path = dir.path() + "k6.sock";
  TSimDriver driver(path);
  EXPECT_EQ(driver.Bind(), TBindResult::Missing) << "nobody serves the socket yet";
  peers::K6UsbSimOptions o;
  o.serial = "K6SOCK01";
  peers::K6UsbSimModule module(o);
  peers::K6UsbSimServer server;
  server.Add(&module);
  ASSERT_TRUE(server.Start(path));
  ASSERT_EQ(driver.Bind(), TBindResult::Bound);
  std::uint32_t n = 0;
  ASSERT_TRUE(driver.DeviceCount(n));
  ASSERT_EQ(n, 1u);
  std::string text;
  ASSERT_TRUE(driver.Description(0, text));
  EXPECT_EQ(text, "K6 Digital Record");
  ASSERT_TRUE(driver.Serial(0, text));
  EXPECT_EQ(text, "K6SOCK01");
  const std::int32_t h = driver.Open("K6SOCK01");
  ASSERT_NE(h, kNoHandle);
  EXPECT_EQ(driver.Open("K6SOCK01"), kNoHandle) << "not shared";
  const std::uint8_t watchdog[] = {0xD5, 0xFF, 0x8B};
  std::uint32_t written = 0, waiting = 0, got = 0;
  ASSERT_TRUE(driver.Write(h, watchdog, 3, written));
  EXPECT_EQ(written, 3u);
  ASSERT_TRUE(driver.Status(h, waiting));
  EXPECT_EQ(waiting, 6u) << "each byte of 0x9B behind a module-stream header";
  std::uint8_t buf[16];
  ASSERT_TRUE(driver.Read(h, buf, sizeof buf, got));
  EXPECT_EQ(std::vector<std::uint8_t>(buf, buf + got),
            (std::vector<std::uint8_t>{0xB0, 0xD5, 0xB0, 0x00, 0xB0, 0x9B}));
  driver.Close(h);
  EXPECT_FALSE(driver.Write(h, watchdog, 3, written));
  server.Stop();
}

}  // namespace
}  // namespace orv
