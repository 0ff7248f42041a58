#include "cti/UMorvel.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <random>
#include <sstream>

#include "tests/support/MorvelBox.h"
#include "tests/support/TestSupport.h"

namespace orv {
namespace {

std::string Hex(const std::uint8_t* p, std::size_t n) {
  static const char* d = "0123456789ABCDEF";
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += {d[p[i] >> 4], d[p[i] & 15]};
  return s;
}

TEST(WordCrc32Test, KnownValues) {
  std::uint8_t zeros[16] = {};
  std::uint8_t abc[16] = {'a', 'b', 'c'};
  EXPECT_EQ(WordCrc32(zeros, 4), 0xC704DD7Bu);
  EXPECT_EQ(WordCrc32(zeros, 16), 0x552D22C8u);
  EXPECT_EQ(WordCrc32(abc, 16), 0xC8B56C30u);
  for (std::size_t n : {0, 1, 3}) EXPECT_EQ(WordCrc32(abc, n), 0xFFFFFFFFu) << n;
  EXPECT_EQ(WordCrc32(abc, 7), WordCrc32(abc, 4)) << "the length is cut to whole words";
}

// Python's crcmod "crc-32-mpeg" (the same polynomial and start, most significant bit first) over
// each word's bytes reversed, for random data of random lengths.
TEST(WordCrc32Test, AgreesWithCrcmod) {
  std::mt19937 rng(7);
  std::ostringstream script, want;
  script << "import crcmod.predefined\n"
            "f = crcmod.predefined.mkCrcFun('crc-32-mpeg')\n";
  for (int i = 0; i < 20; ++i) {
    std::vector<std::uint8_t> data(rng() % 70);
    for (auto& b : data) b = static_cast<std::uint8_t>(rng());
    script << "d = bytes.fromhex('" << Hex(data.data(), data.size()) << "')\n"
           << "w = b''.join(d[i:i+4][::-1] for i in range(0, len(d) // 4 * 4, 4))\n"
           << "print('%08X' % f(w))\n";
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08X\n", WordCrc32(data.data(), data.size()));
    want << buf;
  }
  test::TempDir dir;
  test::WriteText(dir / "crc.py", script.str());
  std::string out;
  ASSERT_EQ(test::RunPythonFile(dir / "crc.py", {}, &out), 0) << out;
  EXPECT_EQ(out, want.str());
}

TEST(MorvelFrameTest, LayoutAndCuts) {
  const TMorvelCommand c = MakeMorvelCommand("box", 4001, "abc", "12", 0x5A);
  EXPECT_EQ(c.TriesLeft, 5);
  EXPECT_EQ(std::uint32_t{c.PasswordCheck}, 0xC8B56C30u);
  const auto f = MorvelFrame(c);
  EXPECT_EQ(Hex(f.data(), f.size()), "D5100DC8B56C305A3132000000000000");

  // A password is cut to 16, outputs to 8 and a host to 64 characters.
  const std::string longPass = "0123456789abcdefXYZ", longHost(70, 'h');
  const TMorvelCommand cut = MakeMorvelCommand(longHost, 1, longPass, "ABCDEFGHIJ", 1);
  EXPECT_EQ(std::uint32_t{cut.PasswordCheck}, WordCrc32(longPass.data(), 16));
  EXPECT_EQ(cut.Host.Raw(), std::string(64, 'h'));
  EXPECT_EQ(cut.Outputs.Raw(), "ABCDEFGH");
  const auto g = MorvelFrame(cut);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(g.data()) + 8, 8), "ABCDEFGH");
}

class MorvelTest : public ::testing::Test {
 protected:
  MorvelTest() {
    TMorvelTimeouts t;
    t.ConnectMs = 1000, t.ReplyMs = 100, t.IdleMs = 5;
    MorvelInit(t);
    // The journal of a refused command goes to the current folder.
    (void)::chdir(dir_.path().c_str());
  }
  ~MorvelTest() override { MorvelDone(); }
  static void WaitEmpty() {
    for (int i = 0; i < 1000 && MorvelQueued() != 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  test::KeepCurrentFolder keep_;
  test::TempDir dir_;
};

TEST_F(MorvelTest, CommandsShareAConnectionAndAnotherBoxReconnects) {
  test::MorvelBox a, b;
  ASSERT_NE(a.Port(), 0);
  ASSERT_EQ(MorvelSend("127.0.0.1", a.Port(), "abc", "12", 0x5A), MorvelSendResult::Queued);
  ASSERT_EQ(MorvelSend("127.0.0.1", a.Port(), "abc", "3", 1), MorvelSendResult::Queued);
  ASSERT_EQ(MorvelSend("127.0.0.1", b.Port(), "", "X", 2), MorvelSendResult::Queued);
  ASSERT_EQ(MorvelSend("127.0.0.1", a.Port(), "abc", "4", 3), MorvelSendResult::Queued);
  WaitEmpty();
  EXPECT_EQ(a.WaitLog(5), (std::vector<std::string>{
                              "conn 1",
                              "frame 1 D5100DC8B56C305A3132000000000000",
                              "frame 1 D5100DC8B56C30013300000000000000",
                              "conn 2",
                              "frame 2 D5100DC8B56C30033400000000000000"}));
  EXPECT_EQ(b.WaitLog(2), (std::vector<std::string>{"conn 1", "frame 1 D5100D552D22C8025800000000000000"}));
}

TEST_F(MorvelTest, SilenceAndJunkGiveFiveTriesThenTheNextCommand) {
  for (const char* mode : {"silent", "junk"}) {
    SCOPED_TRACE(mode);
    test::MorvelBox box;
    box.SetMode(mode);
    ASSERT_EQ(MorvelSend("127.0.0.1", box.Port(), "", "1", 1), MorvelSendResult::Queued);
    // Five tries, each on a new connection after the failed one was dropped.
    const auto log = box.WaitLog(10);
    box.SetMode("ok");
    ASSERT_EQ(MorvelSend("127.0.0.1", box.Port(), "", "2", 2), MorvelSendResult::Queued);
    WaitEmpty();
    const auto all = box.WaitLog(12);
    ASSERT_EQ(all.size(), 12u);
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(all[2 * i], "conn " + std::to_string(i + 1));
      EXPECT_EQ(all[2 * i + 1].substr(0, 8), "frame " + std::to_string(i + 1) + " ");
    }
    EXPECT_EQ(all[11].substr(0, 7), "frame 6");
    EXPECT_EQ(all[11].substr(8 + 14, 4), "0232");  // the second command
  }
}

TEST_F(MorvelTest, UnreachableBoxesAndEmptyOutputsAreDroppedAfterFiveTurns) {
  test::MorvelBox box;
  // A port that nobody listens on: the listener of a socket closed at once.
  std::uint16_t dead;
  {
    TcpListener l;
    ASSERT_EQ(l.Listen("127.0.0.1", 0), 0);
    dead = l.LocalPort();
  }
  ASSERT_EQ(MorvelSend("127.0.0.1", dead, "", "1", 1), MorvelSendResult::Queued);
  ASSERT_EQ(MorvelSend("127.0.0.1", box.Port(), "", "", 1), MorvelSendResult::Queued);
  ASSERT_EQ(MorvelSend("127.0.0.1", box.Port(), "", "9", 9), MorvelSendResult::Queued);
  WaitEmpty();
  const auto log = box.WaitLog(2);
  ASSERT_EQ(log.size(), 2u);  // the empty outputs were never sent
  EXPECT_EQ(log[1].substr(0, 7), "frame 1");
  EXPECT_EQ(log[1].substr(8 + 14, 4), "0939");
}

TEST_F(MorvelTest, AFullQueueRefusesTheNewCommandAndKeepsTheWaitingOnes) {
  test::MorvelBox box;
  box.SetMode("silent");
  // The first command keeps the sender busy (five silent tries) while the ring fills behind it.
  std::size_t queued = 0;
  MorvelSendResult last = MorvelSendResult::Queued;
  for (int i = 0; i < 300 && last == MorvelSendResult::Queued; ++i) {
    last = MorvelSend("127.0.0.1", box.Port(), "", "1", static_cast<std::uint8_t>(i));
    if (last == MorvelSendResult::Queued) ++queued;
  }
  EXPECT_EQ(last, MorvelSendResult::QueueFull);
  EXPECT_GE(queued, kMorvelQueueSize);
  EXPECT_EQ(MorvelQueued(), kMorvelQueueSize);
  EXPECT_NE(test::ReadText(dir_ / "Parvo32.OVL").find("Morvel"), std::string::npos);
}

TEST_F(MorvelTest, NothingIsQueuedBeforeTheStartOrAfterTheEnd) {
  MorvelDone();
  EXPECT_EQ(MorvelSend("127.0.0.1", 1, "", "1", 1), MorvelSendResult::NotReady);
}

}  // namespace
}  // namespace orv

namespace orv {
namespace {

// The engine thread fills the ring while the sender empties it: every command arrives whole, once
// and in order (a full ring is waited out here, as a test of the hand-over, not of the refusal).
TEST_F(MorvelTest, ConcurrencyCommandsArriveWholeOnceAndInOrder) {
  test::MorvelBox box;
  constexpr int kCommands = 300;
  for (int i = 0; i < kCommands; ++i) {
    MorvelSendResult r;
    while ((r = MorvelSend("127.0.0.1", box.Port(), "abc", "Q", static_cast<std::uint8_t>(i))) ==
           MorvelSendResult::QueueFull)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(r, MorvelSendResult::Queued);
  }
  WaitEmpty();
  const auto log = box.WaitLog(kCommands + 1, 20000);
  ASSERT_EQ(log.size(), static_cast<std::size_t>(kCommands + 1));
  EXPECT_EQ(log[0], "conn 1");
  for (int i = 0; i < kCommands; ++i) {
    char want[64];
    std::snprintf(want, sizeof want, "frame 1 D5100DC8B56C30%02X5100000000000000", i & 0xFF);
    EXPECT_EQ(log[i + 1], want);
  }
}

}  // namespace
}  // namespace orv
