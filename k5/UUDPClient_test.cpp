// The datagram client and the broadcast client, on loopback only: the broadcast address is
// pointed at 127.0.0.1 and the modules' port at a receiver of the test's own.
#include "k5/UUDPClient.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Socket.h"

namespace orv::test {
namespace {

// A stand-in IP module: it receives the finder's request and answers with fixed-size records.
class ModuleStandIn {
 public:
  ModuleStandIn() { EXPECT_EQ(socket_.Bind("127.0.0.1", 0), 0); }
  std::uint16_t Port() const { return socket_.LocalPort(); }
  // Receives one datagram and sends each answer back to where it came from.
  std::string Answer(const std::vector<std::string>& answers, std::uint32_t waitMs = 2000) {
    std::string from;
    std::uint16_t fromPort = 0;
    char buf[2048];
    const ssize_t n = socket_.RecvFrom(buf, sizeof buf, waitMs, &from, &fromPort);
    if (n < 0) return {};
    for (const auto& a : answers) (void)socket_.SendTo(a.data(), a.size(), from, fromPort);
    return std::string(buf, static_cast<std::size_t>(n));
  }

 private:
  UdpSocket socket_;
};

class K5Udp : public ::testing::Test {
 protected:
  void SetUp() override { SetK5UdpBroadcastTarget("127.0.0.1", module_.Port()); }
  void TearDown() override {
    (void)K5UdpFree();
    SetK5UdpBroadcastTarget(kK5UdpBroadcastAddress, kK5IpModuleUdpPort);
  }
  ModuleStandIn module_;
};

TEST(K5UdpClient, InactiveClient) {
  TUDPClient c;
  EXPECT_FALSE(c.Activated());
  EXPECT_EQ(c.Deactivate(), -2);
  std::uint8_t buf[8] = {1, 2, 3};
  EXPECT_EQ(c.WriteBuf(buf, 3, "127.0.0.1", 9), -3);
  EXPECT_EQ(c.ReadBuf(buf, sizeof buf, 8, 8, 10), -3);
  EXPECT_EQ(c.BroadcastBuf(buf, 3, kK5IpModuleUdpPort), -3);
  std::string line = "x";
  EXPECT_EQ(c.ReadLn(line, 10), -3);
  EXPECT_TRUE(line.empty());
  EXPECT_EQ(c.Activate(), 0);
  EXPECT_TRUE(c.Activated());
  EXPECT_EQ(c.Activate(), 0);  // already active
  EXPECT_EQ(c.Deactivate(), 0);
  EXPECT_EQ(c.Deactivate(), -2);
}

TEST(K5UdpClient, DefaultsAreTheModulesBroadcast) {
  EXPECT_EQ(K5UdpBroadcastAddress(), "255.255.255.255");
  EXPECT_EQ(K5UdpBroadcastPort(), 9084);
}

TEST_F(K5Udp, WriteAndLinesReachThePeer) {
  TUDPClient c;
  ASSERT_EQ(c.Activate(), 0);
  const std::uint8_t req[4] = {'F', 'I', 'N', 'D'};
  EXPECT_EQ(c.WriteBuf(req, 4, "127.0.0.1", module_.Port()), 4);
  EXPECT_EQ(module_.Answer({"hello\n"}), "FIND");
  std::string line;
  EXPECT_EQ(c.ReadLn(line, 1000), 6);
  EXPECT_EQ(line, "hello\n");
  // A line gets its line feed; an empty text is a lone line feed.
  EXPECT_EQ(c.WriteLn("abc", "127.0.0.1", module_.Port()), 4);
  EXPECT_EQ(module_.Answer({}), "abc\n");
  EXPECT_EQ(c.WriteLn("", "127.0.0.1", module_.Port()), 1);
  EXPECT_EQ(module_.Answer({}), "\n");
  EXPECT_EQ(c.BroadcastLn("x\n", module_.Port()), 2);
  EXPECT_EQ(module_.Answer({}), "x\n");
}

TEST_F(K5Udp, BroadcastAndAnswersBackToBack) {
  const std::uint8_t req[3] = {0x5A, 0x45, 0x52};
  EXPECT_EQ(K5UdpBroadcast(req, 3, module_.Port()), -1);  // no client yet
  std::vector<std::uint8_t> buf(8224);
  EXPECT_EQ(K5UdpRead(buf.data(), buf.size(), 8224, 8224, 100), -1);
  ASSERT_EQ(K5UdpCreate(), 0);
  ASSERT_EQ(K5UdpCreate(), 0);  // one client only
  EXPECT_EQ(K5UdpBroadcast(req, 3, module_.Port()), 3);
  const std::string a(514, 'a'), b(514, 'b');
  EXPECT_EQ(module_.Answer({a, b}), "ZER");
  EXPECT_EQ(K5UdpRead(buf.data(), buf.size(), 1028, 8224, 1000), 1028);
  EXPECT_EQ(std::string(buf.begin(), buf.begin() + 1028), a + b);
  // Nothing more: the wait ends with nothing.
  EXPECT_EQ(K5UdpRead(buf.data(), buf.size(), 8224, 8224, 50), 0);

  // The caller's room is never exceeded: the second answer is cut to what is left.
  EXPECT_EQ(K5UdpBroadcast(req, 3, module_.Port()), 3);
  EXPECT_EQ(module_.Answer({a, b}), "ZER");
  std::vector<std::uint8_t> small(600, 0);
  EXPECT_EQ(K5UdpRead(small.data(), small.size(), 8224, 8224, 1000), 600);
  EXPECT_EQ(std::string(small.begin(), small.end()), a + b.substr(0, 86));
  EXPECT_EQ(K5UdpFree(), 0);
  EXPECT_EQ(K5UdpFree(), 0);
}

TEST_F(K5Udp, BroadcastGoesToTheModulesPortOnly) {
  ASSERT_EQ(K5UdpCreate(), 0);
  const std::uint8_t req[1] = {1};
  EXPECT_EQ(K5UdpBroadcast(req, 1, static_cast<std::uint16_t>(module_.Port() + 1)), -3);
  EXPECT_EQ(K5UdpBroadcast(req, 1, 53), -3);
  EXPECT_EQ(module_.Answer({}, 100).size(), 0u);  // nothing arrived
}

}  // namespace
}  // namespace orv::test
