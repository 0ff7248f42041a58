// The simulated recorder on its own: what it takes as a request and what the Lumo side of its
// TCP port answers, as the K5 link's tests and the data-stream tests rely on them.
#include "tests/peers/K5Sim.h"

#include <gtest/gtest.h>

#include "platform/Socket.h"

namespace orv::peers {
namespace {

std::vector<std::uint8_t> Frame(std::uint8_t b1, std::uint8_t cmd, std::vector<std::uint8_t> data,
                                std::uint8_t seq) {
  std::vector<std::uint8_t> f;
  f.push_back(0xD5);
  f.push_back(b1);
  f.push_back(cmd);
  f.push_back(static_cast<std::uint8_t>(data.size()));
  for (auto b : data) f.push_back(b);
  f.push_back(seq);
  std::uint8_t sum = 0x55;
  for (auto b : f) sum = static_cast<std::uint8_t>(sum + b);
  f.push_back(sum);
  return f;
}

TEST(K5SimRecorder, TakesWholeCheckedFramesOnly) {
  K5SimRecorder rec;
  rec.SetSequence(0x20);
  auto good = Frame(3, 0x20, {}, 1);
  std::vector<std::uint8_t> in = {0x00, 0x13, 0xD5, 0x01};  // noise and a false start
  in.insert(in.end(), good.begin(), good.end());
  auto bad = Frame(4, 0x20, {}, 2);
  bad.back() ^= 1;
  in.insert(in.end(), bad.begin(), bad.end());
  // Fed one byte at a time, as a slow line would deliver it.
  std::vector<std::uint8_t> out;
  for (auto b : in) {
    const auto r = rec.Feed(&b, 1);
    out.insert(out.end(), r.begin(), r.end());
  }
  ASSERT_EQ(out.size(), 38u);
  EXPECT_EQ(out[1], 3);
  EXPECT_EQ(out[2], 0xA0);
  EXPECT_EQ(out[3], 32);
  EXPECT_EQ(out[36], 0x20);
  ASSERT_EQ(rec.Requests().size(), 1u);
  EXPECT_EQ(rec.Requests()[0], good);
  // An unknown command gets no reply and leaves a waiting fault for the next known one.
  rec.SetFault(K5SimFault::Cut, 1);
  const auto unknown = Frame(0, 0x55, {}, 3);
  EXPECT_TRUE(rec.Feed(unknown.data(), unknown.size()).empty());
  const auto beep = Frame(0, 0x71, {}, 4);
  EXPECT_EQ(rec.Feed(beep.data(), beep.size()).size(), 5u);
  EXPECT_TRUE(rec.Beeper());
}

TEST(K5SimLumo, DataCountAndGet) {
  K5Sim sim;
  ASSERT_TRUE(sim.StartTcp());
  sim.AddLumoData({10, 20, 30});
  TcpSocket s;
  ASSERT_EQ(s.Connect("127.0.0.1", sim.TcpPort(), 2000), 0);
  auto line = [&] {
    std::string l;
    char c;
    while (s.RecvExact(&c, 1, 2000) == 1) {
      l += c;
      if (l.size() >= 2 && l.compare(l.size() - 2, 2, "\r\n") == 0) return l.substr(0, l.size() - 2);
    }
    return std::string("<time-out>");
  };
  ASSERT_TRUE(s.SendText("DATACNT\r\n", 1000));
  EXPECT_EQ(line(), "3");
  // More than waits: that many zero bytes, and the ring stays as it was.
  ASSERT_TRUE(s.SendText("DATAGET 5\r\n", 1000));
  std::uint8_t buf[8] = {1, 1, 1, 1, 1};
  ASSERT_EQ(s.RecvExact(buf, 5, 2000), 5u);
  EXPECT_EQ(std::vector<std::uint8_t>(buf, buf + 5), std::vector<std::uint8_t>(5, 0));
  ASSERT_TRUE(s.SendText("DATAGET 2\r\nDATACNT\r\n", 1000));
  ASSERT_EQ(s.RecvExact(buf, 2, 2000), 2u);
  EXPECT_EQ(buf[0], 10);
  EXPECT_EQ(buf[1], 20);
  EXPECT_EQ(line(), "1");
  ASSERT_TRUE(s.SendText("DATACNF\r\nDATASET1;9600;8;0\r\n", 1000));
  EXPECT_EQ(line(), "0;0;0;0");
  EXPECT_EQ(line(), "OK");
  s.Close();
  sim.Stop();
}

}  // namespace
}  // namespace orv::peers
