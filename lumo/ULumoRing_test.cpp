#include "lumo/ULumoRing.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

namespace orv {
namespace {

std::string Drain(TLumoRing& ring) {
  std::string s(ring.Count(), '\0');
  s.resize(ring.Read(s.data(), static_cast<std::uint32_t>(s.size())));
  return s;
}

TEST(LumoRing, AReplyThatFailedGoesBackToTheFrontInOrder) {
  TLumoRing ring(16);
  ASSERT_EQ(ring.Write("abcdefgh", 8), 8u);
  char reply[5];
  ASSERT_TRUE(ring.Take(reply, 5));
  EXPECT_EQ(ring.Count(), 3u);
  EXPECT_EQ(ring.InFlight(), 5u);
  // While the reply is out its bytes keep their room: the ring takes 8 more, not 13.
  EXPECT_EQ(ring.Room(), 8u);
  EXPECT_EQ(ring.Write("ijklmnopqrst", 12), 8u);
  EXPECT_FALSE(ring.WriteWhole("x", 1));
  ring.Unsent(reply, 5);
  EXPECT_EQ(ring.InFlight(), 0u);
  EXPECT_EQ(Drain(ring), "abcdefghijklmnop");
}

TEST(LumoRing, ASentReplyIsGoneAndTakeIsAllOrNothing) {
  TLumoRing ring(16);
  ASSERT_EQ(ring.Write("abcdef", 6), 6u);
  char reply[8];
  EXPECT_FALSE(ring.Take(reply, 7));  // fewer queued: nothing taken
  EXPECT_FALSE(ring.Take(reply, 0));
  EXPECT_EQ(ring.Count(), 6u);
  ASSERT_TRUE(ring.Take(reply, 6));
  ring.Sent(6);
  EXPECT_EQ(ring.Count(), 0u);
  EXPECT_EQ(ring.InFlight(), 0u);
  EXPECT_EQ(ring.Room(), 16u);
}

TEST(LumoRing, FullRingTakesAFailedReplyBack) {
  TLumoRing ring(8);
  ASSERT_EQ(ring.Write("01234567", 8), 8u);
  char reply[8];
  ASSERT_TRUE(ring.Take(reply, 8));
  EXPECT_EQ(ring.Write("x", 1), 0u);  // the room is the reply's
  ring.Unsent(reply, 8);
  EXPECT_EQ(Drain(ring), "01234567");
}

// A source writes a numbered stream while one session takes replies and sees every other one
// fail: what the client finally receives is the stream, whole and in order.
TEST(LumoRing, ConcurrencyFailedRepliesKeepTheStreamWhole) {
  TLumoRing ring(4096);
  constexpr int kBytes = 200000;
  std::thread writer([&] {
    int next = 0;
    char piece[97];
    while (next < kBytes) {
      const int n = std::min<int>(sizeof(piece), kBytes - next);
      for (int k = 0; k < n; ++k) piece[k] = static_cast<char>((next + k) % 253);
      next += static_cast<int>(ring.Write(piece, static_cast<std::uint32_t>(n)));
      if (ring.Room() == 0) std::this_thread::yield();
    }
  });
  std::string received;
  char reply[300];
  int turn = 0;
  while (received.size() < static_cast<std::size_t>(kBytes)) {
    const std::uint32_t n = std::min<std::uint32_t>(ring.Count(), sizeof(reply));
    if (n == 0 || !ring.Take(reply, n)) {
      std::this_thread::yield();
      continue;
    }
    if (++turn % 2 == 0) {
      ring.Unsent(reply, n);
    } else {
      received.append(reply, n);
      ring.Sent(n);
    }
  }
  writer.join();
  ASSERT_EQ(received.size(), static_cast<std::size_t>(kBytes));
  int wrong = 0;
  for (int i = 0; i < kBytes; ++i) wrong += received[i] != static_cast<char>(i % 253);
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(ring.Count(), 0u);
}

}  // namespace
}  // namespace orv
