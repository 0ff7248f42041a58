// The driver of the simulated modules against the simulated module program's server (the peer
// tests/peers/K6UsbSim, written apart from it): the bus, opening, writes, what waits, reads; and
// a program that answers beyond the limits.
#include "platform/SimDriver.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <thread>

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

// A socket path too long for a socket address is a missing library; an answer longer than the
// program ever gives (over 1 MiB) is not read: the connection is dropped and the driver unbound.
TEST(UsbDrivers, SimulatedModulesBeyondTheLimits) {
  test::TempDir dir;
  EXPECT_EQ(TSimDriver(dir.path() + std::string(120, 'x')).Bind(), TBindResult::Missing);
  const std::string path = dir.path() + "k6.sock";
  const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::memcpy(a.sun_path, path.data(), path.size());
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(::listen(listener, 1), 0);
  std::thread program([listener] {
    const int fd = ::accept(listener, nullptr, nullptr);
    std::uint8_t request[9];
    std::size_t got = 0;
    while (got < sizeof request) {
      const ssize_t n = ::read(fd, request + got, sizeof request - got);
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    // Status 0 and 2 MiB of body, all sent: only the limit keeps the driver from taking it.
    std::vector<std::uint8_t> answer(8 + (2u << 20));
    answer[6] = 0x20;
    for (std::size_t at = 0; at < answer.size();) {
      const ssize_t n = ::send(fd, answer.data() + at, answer.size() - at, MSG_NOSIGNAL);
      if (n <= 0) break;  // the driver hung up
      at += static_cast<std::size_t>(n);
    }
    ::close(fd);
  });
  TSimDriver driver(path);
  ASSERT_EQ(driver.Bind(), TBindResult::Bound);
  std::uint32_t waiting = 0;
  EXPECT_FALSE(driver.Status(1, waiting));
  EXPECT_FALSE(driver.Bound());
  program.join();
  ::close(listener);
}

}  // namespace
}  // namespace orv
