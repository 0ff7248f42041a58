#include "core/UIsdnCallTable.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>
#include "tests/support/TestSupport.h"

namespace orv {
namespace {

class IsdnCallTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearIsdnCallTables();
  }
  test::ManualClock clock_{46000.5, 0};
};

TEST_F(IsdnCallTableTest, StartStateIsAllFree) {
  for (std::uint16_t ch : {1, 128, 256}) {
    for (std::uint8_t t = 0; t < kIsdnTeiEntries; ++t) {
      EXPECT_EQ(GetIsdnTei(ch, t), kIsdnTeiFree);
      EXPECT_EQ(GetIsdnTeiTime(ch, t), 0);
      TIsdnCall c{};
      ASSERT_TRUE(ReadIsdnCall(ch, t, 31, c));
      EXPECT_EQ(+c.Crv, kIsdnCrvFree);
      EXPECT_EQ(c.CalledNumber.Length(), 0u);
    }
    EXPECT_EQ(GetDChannelCallFlag(ch), 0);
  }
}

TEST_F(IsdnCallTableTest, TeiEntryChoice) {
  EXPECT_EQ(SelectIsdnTei(4, 64), 0);
  clock_.Set(clock_.Now() + kOneSecond);
  EXPECT_EQ(SelectIsdnTei(4, 65), 1);
  clock_.Set(clock_.Now() + kOneSecond);
  EXPECT_EQ(SelectIsdnTei(4, 64), 0);  // the entry that holds the TEI
  EXPECT_EQ(GetIsdnTeiTime(4, 0), clock_.Now());
  for (std::uint8_t t = 66; t < 72; ++t) {
    clock_.Set(clock_.Now() + kOneSecond);
    SelectIsdnTei(4, t);
  }
  // All 8 taken: entry 1 (TEI 65) was heard of longest ago.
  clock_.Set(clock_.Now() + kOneSecond);
  EXPECT_EQ(SelectIsdnTei(4, 90), 1);
  EXPECT_EQ(GetIsdnTei(4, 1), 90);
  // Broadcast stamps every entry and changes no TEI.
  clock_.Set(clock_.Now() + kOneSecond);
  EXPECT_EQ(SelectIsdnTei(4, kIsdnTeiBroadcast), kIsdnAllTeiEntries);
  for (std::uint8_t t = 0; t < kIsdnTeiEntries; ++t) EXPECT_EQ(GetIsdnTeiTime(4, t), clock_.Now());
  EXPECT_EQ(GetIsdnTei(4, 0), 64);
  // Equal times: the lowest entry.
  EXPECT_EQ(SelectIsdnTei(4, 91), 0);
  EXPECT_EQ(SelectIsdnTei(0, 1), -1);
  EXPECT_EQ(SelectIsdnTei(4, kIsdnTeiFree), -1);
}

TEST_F(IsdnCallTableTest, SlotReuseWithEqualAndOldestTimes) {
  struct Case {
    const char* name;
    std::vector<int> oldest;  // slots given the one smallest time
    int expect;
  };
  const Case cases[] = {
      {"single oldest", {17}, 17},
      {"two equal oldest: the lower", {20, 9}, 9},
      {"all equal: slot 0", {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearIsdnCallTables();
    clock_.Set(46000.5);
    for (std::uint16_t crv = 1; crv <= 32; ++crv) {
      if (!c.oldest.empty()) clock_.Set(clock_.Now() + kOneSecond);
      ASSERT_EQ(SelectIsdnCall(10, 2, crv, 0), crv - 1);
    }
    for (int s : c.oldest) SetIsdnCallTime(10, 2, static_cast<std::uint8_t>(s), 45000.0);
    clock_.Set(46001.0);
    EXPECT_EQ(SelectIsdnCall(10, 2, 500, 1), c.expect);
    EXPECT_EQ(GetIsdnCallCrv(10, 2, static_cast<std::uint8_t>(c.expect)), 500);
    EXPECT_EQ(GetIsdnCallTime(10, 2, static_cast<std::uint8_t>(c.expect)), 46001.0);
  }
}

TEST_F(IsdnCallTableTest, OldestChoiceSurvivesClockGoingBack) {
  // Entries and slots stamped while the clock was ahead: every time is later than now. The
  // smallest still loses its place; it is not always entry 0.
  for (std::uint8_t t = 0; t < kIsdnTeiEntries; ++t) {
    clock_.Set(47000.0 + (t == 5 ? 0 : 1 + t));
    SelectIsdnTei(1, static_cast<std::uint8_t>(t + 1));
  }
  for (std::uint16_t crv = 0; crv < 32; ++crv) {
    clock_.Set(47000.0 + (crv == 22 ? 0 : 1 + crv));
    SelectIsdnCall(1, 0, crv, 0);
  }
  clock_.Set(46000.0);
  EXPECT_EQ(SelectIsdnTei(1, 100), 5);
  EXPECT_EQ(SelectIsdnCall(1, 0, 777, 0), 22);
}

TEST_F(IsdnCallTableTest, ReleasedSlotAndReusedSlot) {
  ASSERT_EQ(SelectIsdnCall(2, 0, 7, 1), 0);
  SetIsdnCallBChannel(2, 0, 0, 2);
  SetIsdnCallIncoming(2, 0, 0, 1);
  SetIsdnCallCalledNumber(2, 0, 0, "12345678901234567890");
  SetIsdnCallCallingNumber(2, 0, 0, "600100200");
  SetIsdnCallConnectedNumber(2, 0, 0, "601");
  SetIsdnCallConnected(2, 0, 0, 1);
  SetIsdnCallStateTime(2, 0, 0, 46000.75);
  EXPECT_EQ(GetIsdnCallCalledNumber(2, 0, 0), "1234567890123456");  // first 16 of 20

  TIsdnCall c{};
  ASSERT_TRUE(ReadIsdnCall(2, 0, 0, c));
  EXPECT_EQ(+c.Crv, 7);
  EXPECT_EQ(+c.CrvFlag, 1);
  EXPECT_EQ(+c.BChannel, 2);
  EXPECT_EQ(+c.Incoming, 1);
  EXPECT_EQ(c.CallingNumber.Get(), "600100200");
  EXPECT_EQ(c.ConnectedNumber.Get(), "601");
  EXPECT_EQ(+c.Connected, 1);
  EXPECT_EQ(+c.StateTime, 46000.75);
  EXPECT_EQ(+c.Time, 46000.5);

  // Release: time 0 first, then the slot is cleared and keeps that time.
  SetIsdnCallTime(2, 0, 0, 0);
  ClearIsdnCall(2, 0, 0);
  ASSERT_TRUE(ReadIsdnCall(2, 0, 0, c));
  EXPECT_EQ(+c.Crv, kIsdnCrvFree);
  EXPECT_EQ(+c.Connected, 0);
  EXPECT_EQ(c.CalledNumber.Length(), 0u);
  EXPECT_EQ(+c.StateTime, 0);
  // ClearIsdnCall leaves the last-use time as it is.
  SetIsdnCallTime(2, 0, 1, 123.0);
  ClearIsdnCall(2, 0, 1);
  EXPECT_EQ(GetIsdnCallTime(2, 0, 1), 123.0);

  // A slot taken over from another call starts clean.
  for (std::uint16_t crv = 100; crv < 132; ++crv) {
    clock_.Set(clock_.Now() + kOneSecond);
    SelectIsdnCall(3, 1, crv, 0);
  }
  SetIsdnCallConnected(3, 1, 0, 1);
  SetIsdnCallCallingNumber(3, 1, 0, "999");
  clock_.Set(clock_.Now() + kOneSecond);
  ASSERT_EQ(SelectIsdnCall(3, 1, 5000, 0), 0);
  EXPECT_EQ(GetIsdnCallConnected(3, 1, 0), 0);
  EXPECT_EQ(GetIsdnCallCallingNumber(3, 1, 0), "");
  // The same CRV again keeps what the call has.
  SetIsdnCallConnected(3, 1, 0, 1);
  ASSERT_EQ(SelectIsdnCall(3, 1, 5000, 0), 0);
  EXPECT_EQ(GetIsdnCallConnected(3, 1, 0), 1);
}

TEST_F(IsdnCallTableTest, OutOfRangeNumbersAreRefused) {
  struct Case {
    const char* name;
    std::uint16_t ch;
    std::uint8_t tei, slot;
  };
  const Case cases[] = {
      {"channel 0", 0, 0, 0}, {"channel 257", 257, 0, 0}, {"entry 8", 1, 8, 0}, {"slot 32", 1, 0, 32}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetIsdnCallCrv(c.ch, c.tei, c.slot, 5);
    SetIsdnCallCalledNumber(c.ch, c.tei, c.slot, "1");
    EXPECT_EQ(GetIsdnCallCrv(c.ch, c.tei, c.slot), kIsdnCrvFree);
    EXPECT_EQ(GetIsdnCallCalledNumber(c.ch, c.tei, c.slot), "");
    TIsdnCall out{};
    EXPECT_FALSE(ReadIsdnCall(c.ch, c.tei, c.slot, out));
    EXPECT_EQ(SelectIsdnCall(c.ch, c.tei, 1, 0), c.slot >= 32 ? 0 : -1);
  }
  EXPECT_EQ(SelectIsdnCall(1, 0, kIsdnCrvFree, 0), -1);
  SetDChannelCallFlag(300, 1);
  EXPECT_EQ(GetDChannelCallFlag(300), 0);
  SetDChannelCallFlag(256, 1);
  EXPECT_EQ(GetDChannelCallFlag(256), 1);
}

TEST(IsdnCallTableConcurrency, DecoderAndPairingOnOneChannel) {
  ClearIsdnCallTables();
  std::atomic<bool> go{false};
  std::thread decoder([&] {
    while (!go) std::this_thread::yield();
    for (int i = 0; i < 3000; ++i) {
      const int t = SelectIsdnTei(9, static_cast<std::uint8_t>(64 + i % 10));
      ASSERT_GE(t, 0);
      const int s = SelectIsdnCall(9, static_cast<std::uint8_t>(t), static_cast<std::uint16_t>(i % 40), 0);
      ASSERT_GE(s, 0);
      SetIsdnCallCalledNumber(9, static_cast<std::uint8_t>(t), static_cast<std::uint8_t>(s), std::to_string(i));
      TIsdnCall c{};
      ReadIsdnCall(9, static_cast<std::uint8_t>(t), static_cast<std::uint8_t>(s), c);
    }
  });
  std::thread pairing([&] {
    while (!go) std::this_thread::yield();
    for (int i = 0; i < 3000; ++i) {
      SetIsdnCallStateTime(9, static_cast<std::uint8_t>(i % 8), static_cast<std::uint8_t>(i % 32), i);
      (void)GetIsdnCallCrv(9, static_cast<std::uint8_t>(i % 8), static_cast<std::uint8_t>(i % 32));
    }
  });
  go = true;
  decoder.join();
  pairing.join();
}

}  // namespace
}  // namespace orv
