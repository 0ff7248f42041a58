#include "core/URecordingState.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>
#include "tests/support/TestSupport.h"

namespace orv {
namespace {

class RecordingStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearRecordingState();
  }
  test::ManualClock clock_{46000.5, 1000};
};

// ---- tone cadence --------------------------------------------------------------------------------

// A-law bytes whose level ((s & 0x7F) ^ 0x55) is loud (0x7F ^ 0x55 = 42) or quiet (0x55 ^ 0x55 = 0).
constexpr std::uint8_t kLoud = 0x7F;
constexpr std::uint8_t kQuiet = 0x55;

std::vector<std::uint8_t> Periods(std::uint32_t tone, std::uint32_t pause, int repeats) {
  std::vector<std::uint8_t> s;
  for (int r = 0; r < repeats; ++r) {
    s.insert(s.end(), tone, kLoud);
    s.insert(s.end(), pause, kQuiet);
  }
  return s;
}

TEST_F(RecordingStateTest, SampleLevelThresholdIsAboveNineteen) {
  // Level 19 is quiet, 20 is tone: a pause of level-19 samples ends no tone before its hold.
  const std::uint8_t level19 = 19 ^ 0x55, level20 = 20 ^ 0x55;
  std::vector<std::uint8_t> s(100, level20);
  FeedToneCadence(1, s.data(), s.size());
  EXPECT_EQ(GetToneLength(1), 100u);
  EXPECT_EQ(GetToneHold(1), kCadenceHoldSamples);
  s.assign(40, level19);
  FeedToneCadence(1, s.data(), s.size());
  // 16 quiet samples held as tone, the 17th ends the tone and starts the pause.
  EXPECT_EQ(GetToneLength(1), 0u);
  EXPECT_EQ(GetPauseLength(1), 40u - kCadenceHoldSamples);
}

TEST_F(RecordingStateTest, CadenceCases) {
  struct Case {
    const char* name;
    std::uint32_t tone, pause;
    std::uint32_t expectBits;
  };
  const Case cases[] = {
      {"cadence 1 (4000/4000)", 4000, 4000, 4},
      {"cadence 2 (2000/2000)", 2000, 2000, 8},
      {"cadence 3 (2400/2400)", 2400, 2400, 512},
      {"cadence 4 (1600/4000)", 1600, 4000, 1024},
      {"1600/1600 matches nothing", 1600, 1600, 0},
      {"continuous tone", 40000, 0, 0},
      {"3000/3000 between windows", 3000, 3000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearRecordingState();
    const auto s = Periods(c.tone, c.pause, 4);
    FeedToneCadence(7, s.data(), s.size());
    EXPECT_EQ(GetChannelLineEvents(7), c.expectBits);
  }
}

TEST_F(RecordingStateTest, CadenceBitSetWhenThirdMatchingPeriodEnds) {
  // Tone 1 ends (match 1), pause 1 ends (2), tone 2 ends (3 > 2): the bit appears then.
  auto tone = std::vector<std::uint8_t>(4000, kLoud);
  auto pause = std::vector<std::uint8_t>(4000, kQuiet);
  FeedToneCadence(3, tone.data(), tone.size());
  FeedToneCadence(3, pause.data(), pause.size());  // ends tone 1
  EXPECT_EQ(GetCadenceMatch1(3), 1);
  FeedToneCadence(3, tone.data(), tone.size());  // ends pause 1
  EXPECT_EQ(GetCadenceMatch1(3), 2);
  EXPECT_EQ(GetChannelLineEvents(3), 0u);
  FeedToneCadence(3, pause.data(), 17);  // the 17th quiet sample ends tone 2
  EXPECT_EQ(GetCadenceMatch1(3), 3);
  EXPECT_EQ(GetChannelLineEvents(3), 4u);
  EXPECT_EQ(GetChannelLineEvents(4), 0u);  // other channels untouched
}

TEST_F(RecordingStateTest, CadenceSplitIntoSmallBlocksMatchesOneBlock) {
  const auto s = Periods(1600, 4000, 4);
  for (std::size_t i = 0; i < s.size(); i += 160)
    FeedToneCadence(9, s.data() + i, std::min<std::size_t>(160, s.size() - i));
  FeedToneCadence(10, s.data(), s.size());
  EXPECT_EQ(GetChannelLineEvents(9), GetChannelLineEvents(10));
  EXPECT_EQ(GetChannelLineEvents(9), 1024u);
  EXPECT_EQ(GetCadenceMatch4(9), GetCadenceMatch4(10));
}

TEST_F(RecordingStateTest, CadenceKeepsOtherLineEventBits) {
  SetChannelLineEvents(5, 0x10000);
  const auto s = Periods(4000, 4000, 3);
  FeedToneCadence(5, s.data(), s.size());
  EXPECT_EQ(GetChannelLineEvents(5), 0x10000u | 4u);
}

// ---- request lists -------------------------------------------------------------------------------

TEST_F(RecordingStateTest, RequestTakesFirstFreeSlot) {
  EXPECT_EQ(AddNumberRecordRequest("101", 1), 0);
  EXPECT_EQ(AddNumberRecordRequest("102", 0), 1);
  ClearNumberRecordRequest(0);
  EXPECT_EQ(AddNumberRecordRequest("103", 1), 0);
  EXPECT_EQ(GetNumberRecordRequestNumber(0), "103");
  EXPECT_EQ(GetNumberRecordRequestAction(0), 1);
  EXPECT_EQ(GetNumberRecordRequestTime(0), clock_.Now());
}

TEST_F(RecordingStateTest, FullRequestListReplacesOldest) {
  struct Case {
    const char* name;
    int oldest;          // slot given the smallest time
    int tieWith;         // a second slot with the same smallest time, -1 none
    int expect;
  };
  const Case cases[] = {
      {"oldest in the middle", 77, -1, 77},
      {"oldest last", 255, -1, 255},
      {"tie goes to the lower slot", 200, 30, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearChannelRecordRequests();
    for (int s = 0; s < 256; ++s) {
      clock_.Set(46000.0 + s * kOneSecond + 1.0);
      ASSERT_EQ(AddChannelRecordRequest(1 + s % 256, 1), s);
    }
    SetChannelRecordRequestTime(static_cast<std::uint8_t>(c.oldest), 45000.0);
    if (c.tieWith >= 0) SetChannelRecordRequestTime(static_cast<std::uint8_t>(c.tieWith), 45000.0);
    clock_.Set(46001.0);
    EXPECT_EQ(AddChannelRecordRequest(42, 0), c.expect);
    EXPECT_EQ(GetChannelRecordRequestChannel(static_cast<std::uint8_t>(c.expect)), 42);
    EXPECT_EQ(GetChannelRecordRequestAction(static_cast<std::uint8_t>(c.expect)), 0);
    EXPECT_EQ(GetChannelRecordRequestTime(static_cast<std::uint8_t>(c.expect)), 46001.0);
  }
}

TEST_F(RecordingStateTest, OldestRequestFoundAfterClockWentBack) {
  // Every slot stamped later than now: the smallest time is still the one replaced.
  for (int s = 0; s < 256; ++s) {
    clock_.Set(47000.0 + (s == 12 ? 0 : 1 + s));
    AddAttributeRequest("k" + std::to_string(s), 3);
  }
  clock_.Set(46000.0);
  EXPECT_EQ(AddAttributeRequest("new", 9), 12);
  EXPECT_EQ(GetAttributeRequestKey(12), "new");
  EXPECT_EQ(GetAttributeRequestValue(12), 9);
}

TEST_F(RecordingStateTest, RequestClearAllAndOutOfRangeChannel) {
  AddNumberRecordRequest("5", 1);
  AddAttributeRequest("x", 2);
  EXPECT_EQ(AddChannelRecordRequest(0, 1), -1);
  EXPECT_EQ(AddChannelRecordRequest(257, 1), -1);
  ClearNumberRecordRequests();
  ClearAttributeRequests();
  EXPECT_EQ(GetNumberRecordRequestTime(0), 0);
  EXPECT_EQ(GetNumberRecordRequestNumber(0), "");
  EXPECT_EQ(GetAttributeRequestTime(0), 0);
  EXPECT_EQ(GetChannelRecordRequestTime(0), 0);
}

// ---- fields --------------------------------------------------------------------------------------

TEST_F(RecordingStateTest, StringsAreCutToTheirCapacity) {
  const std::string s300(300, 'a');
  SetRecFileName(1, s300);
  EXPECT_EQ(GetRecFileName(1), std::string(255, 'a'));
  SetChannelClipName(2, "Kowalski-Nowak Anna");
  EXPECT_EQ(GetChannelClipName(2), "Kowalski-Nowak A");
  SetChannelMessageText(3, std::string(200, 'm'));
  EXPECT_EQ(GetChannelMessageText(3).size(), 128u);
  SetModuleActivePort(8, "--" + std::string(80, '1'));
  EXPECT_EQ(GetModuleActivePort(8).size(), 64u);
  // Characters of the code page survive the round trip.
  SetChannelClipName(256, "Żółć");
  EXPECT_EQ(GetChannelClipName(256), "Żółć");
}

TEST_F(RecordingStateTest, OutOfRangeIndexesAreRefused) {
  for (std::uint16_t ch : {0, 257, 65535}) {
    SCOPED_TRACE(ch);
    SetRecFileName(ch, "x");
    SetRecStartTime(ch, 1.0);
    SetChannelLineEvents(ch, 1);
    OrChannelLineEvents(ch, 2);
    SetRecFileHandle(ch, 5);
    EXPECT_EQ(GetRecFileName(ch), "");
    EXPECT_EQ(GetRecStartTime(ch), 0);
    EXPECT_EQ(GetChannelLineEvents(ch), 0u);
    EXPECT_EQ(GetRecFileHandle(ch), 0);
    TRecEventData d{};
    EXPECT_FALSE(WriteRecEventData(ch, d));
    EXPECT_FALSE(ReadRecEventData(ch, d));
    EXPECT_EQ(GetTapiStationType(ch), 0);
    TTapiStation st{};
    EXPECT_FALSE(CompareTapiStation(ch, st));
  }
  std::uint8_t samples[4] = {kLoud, kLoud, kLoud, kLoud};
  FeedToneCadence(0, samples, 4);
  SetCadenceMatch(1, 5, 7);
  EXPECT_EQ(GetCadenceMatch(1, 5), 0);
  for (std::uint8_t m : {0, 9, 255}) {
    SetModuleActivePort(m, "~~COM3");
    SetModuleDChannelDeadlineA(m, 99);
    EXPECT_EQ(GetModuleActivePort(m), "");
    EXPECT_EQ(GetModuleDChannelDeadlineA(m), 0u);
    EXPECT_EQ(GetModuleComm(m), nullptr);
  }
  // Neighbours untouched.
  EXPECT_EQ(GetRecFileName(1), "");
  EXPECT_EQ(GetRecFileName(256), "");
}

TEST_F(RecordingStateTest, EventDataRoundTrip) {
  TRecEventData d{};
  for (std::size_t i = 0; i < sizeof d.Block; ++i) d.Block[i] = static_cast<std::uint8_t>(i * 7);
  d.Value = 0xBEEF;
  d.Flag = 3;
  ASSERT_TRUE(WriteRecEventData(200, d));
  TRecEventData back{};
  ASSERT_TRUE(ReadRecEventData(200, back));
  EXPECT_EQ(std::memcmp(&d, &back, sizeof d), 0);
}

TEST_F(RecordingStateTest, ModuleLinkReference) {
  // The block keeps the reference only; any address stands for a link here.
  alignas(8) static char fakeLink[8];
  auto* comm = reinterpret_cast<TK6Comm*>(fakeLink);
  SetModuleComm(3, comm);
  EXPECT_EQ(GetModuleComm(3), comm);
  SetModuleComm(3, nullptr);
  EXPECT_EQ(GetModuleComm(3), nullptr);
}

TEST_F(RecordingStateTest, SaveTimeDueOnlyWhenSetAndCome) {
  struct Case {
    const char* name;
    TDateTime save, now;
    bool due;
  };
  const Case cases[] = {
      {"zero is never acted on", 0, 46000, false},
      {"in the past", 45999.9, 46000, true},
      {"exactly now", 46000, 46000, true},
      {"in the future", 46000.1, 46000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetRulesGroupSaveTime(c.save);
    EXPECT_EQ(SaveTimeDue(GetRulesGroupSaveTime(), c.now), c.due);
  }
}

// ---- CTI snapshot --------------------------------------------------------------------------------

TEST_F(RecordingStateTest, TapiSnapshotCompareAndFields) {
  TTapiInfo info{};
  info.ServerTime = 46000.25;
  info.LastChange = 46000.125;
  TTapiStation& st = info.TapiStations[9];  // station 10
  st.Port.Set("P10");
  st.Type = 2;
  st.Number.Set("123456789012345678");  // the engine keeps the last 16; here it is cut as given
  st.MessageMode = 1;
  st.Dir = 1;
  st.Lecturer = 0x01020304;
  st.OnTime = 46000.0;
  st.OnRing = 1;
  st.OnHook = 0;
  st.OnConn = 1;
  WriteTapiInfo(info);
  EXPECT_TRUE(CompareTapiInfo(info));
  EXPECT_EQ(GetTapiServerTime(), 46000.25);
  EXPECT_EQ(GetTapiLastChange(), 46000.125);
  EXPECT_EQ(GetTapiStationPort(10), "P10");
  EXPECT_EQ(GetTapiStationNumber(10), "1234567890123456");
  EXPECT_EQ(GetTapiStationType(10), 2);
  EXPECT_EQ(GetTapiStationDir(10), 1);
  EXPECT_EQ(GetTapiStationLecturer(10), 0x01020304u);
  EXPECT_EQ(GetTapiStationOnTime(10), 46000.0);
  EXPECT_EQ(GetTapiStationOnRing(10), 1);
  EXPECT_EQ(GetTapiStationOnHook(10), 0);
  EXPECT_EQ(GetTapiStationOnConn(10), 1);
  EXPECT_TRUE(CompareTapiStation(10, st));
  EXPECT_FALSE(CompareTapiStation(11, st));

  // A snapshot that differs only in ServerTime is not equal; the engine copies the shared times
  // into its new snapshot first.
  TTapiInfo next = info;
  next.ServerTime = 46000.5;
  EXPECT_FALSE(CompareTapiInfo(next));
  next.ServerTime = GetTapiServerTime();
  next.LastChange = GetTapiLastChange();
  EXPECT_TRUE(CompareTapiInfo(next));

  TTapiInfo out{};
  ReadTapiInfo(out);
  EXPECT_EQ(std::memcmp(&out, &info, sizeof out), 0);
  // Station 10's entry sits at 16 + 9 * 44 in the block sent to clients.
  const auto* raw = reinterpret_cast<const std::uint8_t*>(&out);
  EXPECT_EQ(raw[16 + 9 * 44 + 9], 2);
  EXPECT_EQ(raw[16 + 9 * 44 + 29], 0x04);
}

// ---- concurrency ---------------------------------------------------------------------------------

TEST(RecordingStateConcurrency, FieldsSharedBetweenThreads) {
  ClearRecordingState();
  constexpr int kThreads = 4;
  constexpr int kRounds = 2000;
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &go] {
      while (!go.load()) std::this_thread::yield();
      const std::string mine(10 + t, static_cast<char>('a' + t));
      for (int i = 0; i < kRounds; ++i) {
        OrChannelLineEvents(1, 1u << t);                  // one shared mask
        SetChannelClipName(2, mine);                       // one shared text
        const std::string seen = GetChannelClipName(2);
        // A text is always one writer's whole text.
        ASSERT_TRUE(seen.size() >= 10 && seen.size() <= 13);
        ASSERT_EQ(seen, std::string(seen.size(), seen[0]));
        SetRecStartTime(3, t + i);
        AddChannelClipSamples(4, 1);
        AddNumberRecordRequest(mine, 1);
        TTapiInfo info{};
        info.ServerTime = t;
        WriteTapiInfo(info);
        (void)CompareTapiInfo(info);
        FeedToneCadence(static_cast<std::uint16_t>(10 + t), reinterpret_cast<const std::uint8_t*>(mine.data()),
                        mine.size());
      }
    });
  }
  go = true;
  for (auto& th : threads) th.join();
  EXPECT_EQ(GetChannelLineEvents(1), (1u << kThreads) - 1);
  EXPECT_EQ(GetChannelClipSamples(4), static_cast<std::uint32_t>(kThreads * kRounds));
}

}  // namespace
}  // namespace orv
