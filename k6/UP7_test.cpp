#include "k6/UP7.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/URecordingControl.h"
#include "core/URecordingSettings.h"
#include "core/URecordingState.h"
#include "core/USystemStatus.h"
#include "k6/UChannelRecording.h"
#include "k6/UP7Driver.h"
#include "k6/URecordingSlots.h"
#include "tests/peers/P7Sim.h"
#include "tests/support/RecordingBlocks.h"
#include "tests/support/TestSupport.h"

namespace orv {
namespace {

using Bytes = std::vector<std::uint8_t>;
using peers::P7Sim;
using peers::P7SimModule;

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

struct Events {
  std::mutex m;
  std::vector<std::uint8_t> numbers;
  void Add(std::uint8_t No) {
    std::lock_guard l(m);
    numbers.push_back(No);
  }
  std::vector<std::uint8_t> Take() {
    std::lock_guard l(m);
    return std::exchange(numbers, {});
  }
};

void IgnoreRecordingEvent(std::uint8_t, std::uint32_t, std::uint16_t, const std::string&) {}

// The shared blocks the P7 thread reads and writes are reset around each test, the recording
// settings saved and restored whole. The simulated driver stands behind the device name.
class P7Test : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_.resize(kRecordingSettingsSize);
    ReadRecordingSettings(saved_.data());
    test::ResetRecordingBlocks();
    for (std::uint8_t m = 1; m <= kRecP7Modules; ++m) SetP7ModuleId(m, 0);
    SetRecBufferDir(buffer_.path());
    SetRecordingEventSink(&IgnoreRecordingEvent);
    core_.OnSystemEvent = [this](std::uint8_t No, std::uint32_t, std::uint16_t,
                                 const std::string&) { events_.Add(No); };
  }

  void TearDown() override {
    test::CloseOpenRecordingFiles();
    SetRecordingEventSink(nullptr);
    test::ResetRecordingBlocks();
    WriteRecordingSettings(saved_.data());
  }

  // A module known, active, its line 0 on channel first + 1.
  static std::uint8_t Activate(std::uint16_t address, std::uint8_t first) {
    const std::uint8_t slot = FindOrTakeP7ModuleSlot(address);
    SetP7ModuleActive(slot, 1);
    SetP7ModuleFirstChannel(slot, first);
    return slot;
  }

  // One pass of the thread over what the modules sent, then the thread's pause.
  void Pass(const Bytes& octets = {}) {
    if (!octets.empty()) sim_.Queue(octets);
    core_.Pass();
    clock_.Advance(kP7PollMs);
  }

  static int UsedSlots() {
    int n = 0;
    for (int i = 0; i < kRecordingSlots; ++i) {
      TRecordingSlot s;
      if (ReadRecordingSlot(i, s) && s.Used) ++n;
    }
    return n;
  }

  test::ManualClock clock_{EncodeDateTime(2024, 5, 6, 10, 0, 0), 5'000'000};
  test::TempDir buffer_;
  std::vector<std::uint8_t> saved_;
  P7Sim sim_;
  Events events_;
  TP7Core core_;
};

TEST(P7Frames, CheckOctetAndFrameFinding) {
  struct Case {
    const char* name;
    Bytes octets;
    std::size_t frames;
  };
  const Case cases[] = {
      {"polarity A of module 0x123 line 4", {0xD5, 0x12, 0x34, 0x41, 0x00, 0x00, 0x0C}, 1},
      {"wrong check octet", {0xD5, 0x12, 0x34, 0x41, 0x00, 0x00, 0x0D}, 0},
      {"module information of module 1", {0xD5, 0x00, 0x10, 0x54, 0x01, 0x10, 0x14}, 1},
      {"garbage before and between",
       {0x00, 0xD5, 0xD5, 0xD5, 0x12, 0x34, 0x41, 0x00, 0x00, 0x0C, 0x77, 0xD5, 0x00, 0x10, 0x54,
        0x01, 0x10, 0x14},
       2},
      {"six octets only", {0xD5, 0x12, 0x34, 0x41, 0x00, 0x00}, 0},
  };
  for (const Case& c : cases) {
    TP7FrameFinder finder;
    std::vector<Bytes> found;
    const std::size_t n =
        finder.Feed(c.octets, [&](ByteSpan f) { found.emplace_back(f.begin(), f.end()); });
    EXPECT_EQ(n, c.frames) << c.name;
    EXPECT_EQ(found.size(), c.frames) << c.name;
    for (const Bytes& f : found) {
      EXPECT_EQ(f[0], 0xD5) << c.name;
      EXPECT_EQ(f[6], P7CheckOctet(ByteSpan(f.data(), 6))) << c.name;
    }
  }
  const Bytes a = {0xD5, 0x12, 0x34, 0x41, 0x00, 0x00, 0x0C};
  EXPECT_EQ(P7FrameAddress(a), 0x123);
  EXPECT_EQ(P7FrameLine(a), 4);
  // The peer's frames, built apart, are found by the finder.
  EXPECT_EQ(P7SimModule(0x123).Line(4, 'A'), a);
  EXPECT_EQ(P7SimModule(1).Info(1, 16), (Bytes{0xD5, 0x00, 0x10, 0x54, 0x01, 0x10, 0x14}));
}

TEST(P7Frames, FrameSplitAcrossFeedsIsFound) {
  const Bytes f = P7SimModule(0xABC).Line(15, 'B');
  for (std::size_t cut = 1; cut < f.size(); ++cut) {
    TP7FrameFinder finder;
    std::size_t n = finder.Feed(ByteSpan(f.data(), cut), [](ByteSpan) {});
    n += finder.Feed(ByteSpan(f.data() + cut, f.size() - cut), [](ByteSpan) {});
    EXPECT_EQ(n, 1u) << cut;
  }
}

TEST(P7Frames, RecordingRulesByControlModeAndLineState) {
  struct Case {
    std::uint8_t mode, state;
    bool starts, stops;
  };
  const Case cases[] = {
      {1, 0x10, true, false},  {1, 0x50, false, false}, {1, 0x20, false, false},
      {1, 0x90, false, false}, {1, 0x00, false, true},  {2, 0x20, true, false},
      {2, 0x60, false, false}, {2, 0x10, false, false}, {3, 0x10, true, false},
      {3, 0x20, true, false},  {3, 0x50, true, false},  {3, 0x60, true, false},
      {3, 0x90, false, false}, {3, 0x40, false, false}, {3, 0x00, false, true},
      {4, 0x40, true, false},  {4, 0x50, true, false},  {4, 0xC0, true, false},
      {4, 0x10, false, false}, {4, 0x80, false, false}, {4, 0x00, false, true},
      {0, 0x10, false, false}, {0, 0x00, false, false}, {5, 0x00, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(P7StartsRecording(c.mode, c.state), c.starts) << int(c.mode) << " " << int(c.state);
    EXPECT_EQ(P7StopsRecording(c.mode, c.state), c.stops) << int(c.mode) << " " << int(c.state);
  }
}

TEST(P7Driver, ReplyParsing) {
  struct Case {
    const char* name;
    Bytes reply;
    P7ReplyKind kind;
    Bytes data;
  };
  const Case cases[] = {
      {"nothing", {}, P7ReplyKind::Nothing, {}},
      {"count octet only", {0}, P7ReplyKind::Nothing, {}},
      {"lone count octet of 3", {3}, P7ReplyKind::Nothing, {}},
      {"two octets", {2, 0xAA, 0xBB, 0, 0, 0, 0, 0, 0}, P7ReplyKind::Data, {0xAA, 0xBB}},
      {"eight octets", {8, 1, 2, 3, 4, 5, 6, 7, 8}, P7ReplyKind::Data, {1, 2, 3, 4, 5, 6, 7, 8}},
      {"shorter than its count", {8, 1, 2, 3}, P7ReplyKind::Data, {1, 2, 3}},
      {"count 0 with octets", {0, 1, 2, 3, 4, 5, 6, 7, 8}, P7ReplyKind::BadCount, {}},
      {"count 9", {9, 1, 2, 3, 4, 5, 6, 7, 8}, P7ReplyKind::BadCount, {}},
      {"count 255", {255, 1}, P7ReplyKind::BadCount, {}},
  };
  for (const Case& c : cases) {
    const P7Reply r = ParseP7Reply(c.reply);
    EXPECT_EQ(r.kind, c.kind) << c.name;
    EXPECT_EQ(Bytes(r.data.begin(), r.data.end()), c.data) << c.name;
  }
}

TEST_F(P7Test, FrameOfAnActiveModuleSetsItsChannel) {
  Activate(0x123, 10);
  core_.Begin();
  Pass({0xD5, 0x12, 0x34, 0x41, 0x00, 0x00, 0x0D});  // wrong check octet
  EXPECT_EQ(GetP7LineState(15), 0);
  Pass({0xD5, 0x12, 0x34, 0x41, 0x00, 0x00, 0x0C});
  EXPECT_EQ(GetP7LineState(15), kP7LineA) << "first channel 10 + line 4 + 1";
  EXPECT_EQ(GetP7LineState(14), 0);
  EXPECT_EQ(GetP7LineState(16), 0);
  const P7SimModule m(0x123);
  struct Step {
    char command;
    std::uint8_t state;
  };
  for (const Step s : {Step{'B', 0x20}, Step{'Z', 0x60}, Step{'A', 0x10}, Step{'D', 0x90},
                       Step{'Q', 0x90}, Step{'W', 0x00}, Step{'Z', 0x40}}) {
    Pass(m.Line(4, s.command));
    EXPECT_EQ(GetP7LineState(15), s.state) << s.command;
  }
}

TEST_F(P7Test, NewAddressRegistersAnInactiveModule) {
  core_.Begin();
  const std::uint32_t tick = static_cast<std::uint32_t>(clock_.TickMs());
  Pass({0xD5, 0x00, 0x10, 0x54, 0x01, 0x10, 0x14});
  ASSERT_EQ(GetP7ModuleId(1), 1);
  EXPECT_EQ(GetP7ModuleActive(1), 0);
  EXPECT_EQ(GetP7ModuleFirstChannel(1), 0);
  EXPECT_EQ(GetP7ModuleStatus(1), 1);
  EXPECT_EQ(GetP7ModulePortCount(1), 16);
  EXPECT_EQ(GetP7ModuleTimeout(1), tick + 40000);
  // Its lines are not followed until the operator activates it.
  Pass(P7SimModule(1).Line(0, 'A'));
  EXPECT_EQ(GetP7LineState(1), 0);
  SetP7ModuleActive(1, 1);
  Pass(P7SimModule(1).Line(0, 'A'));
  EXPECT_EQ(GetP7LineState(1), kP7LineA);
  EXPECT_EQ(GetP7ModuleTimeout(1), tick + 2 * kP7PollMs + 40000) << "renewed by each frame";
  // Address 0 is nobody.
  Pass(P7SimModule::Frame(0, 0, 'T', 1, 8));
  EXPECT_EQ(GetP7ModuleId(2), 0);
}

TEST_F(P7Test, SeventeenthModuleIsIgnored) {
  core_.Begin();
  Bytes all;
  for (std::uint16_t a = 1; a <= 16; ++a) all = Join({all, P7SimModule(0x100 + a).Info(0, 4)});
  Pass(all);
  for (std::uint8_t m = 1; m <= 16; ++m) ASSERT_EQ(GetP7ModuleId(m), 0x100 + m);
  clock_.Advance(1000);
  Pass(P7SimModule(0x200).Info(7, 9));
  for (std::uint8_t m = 1; m <= 16; ++m) {
    EXPECT_EQ(GetP7ModuleId(m), 0x100 + m);
    EXPECT_EQ(GetP7ModuleStatus(m), 0);
  }
  EXPECT_EQ(GetP7ModuleTimeout(0), 0u);
  EXPECT_EQ(GetP7ModuleTimeout(17), 0u);
}

TEST_F(P7Test, ChannelsOutsideTheRangeAreIgnored) {
  Activate(0x010, 250);
  Activate(0x020, 255);
  core_.Begin();
  Pass(Join({P7SimModule(0x010).Line(5, 'A'), P7SimModule(0x010).Line(6, 'A'),
             P7SimModule(0x020).Line(0, 'B'), P7SimModule(0x020).Line(1, 'B')}));
  EXPECT_EQ(GetP7LineState(256), kP7LineB) << "255 + 0 + 1";
  EXPECT_EQ(GetP7LineState(255), 0);
  EXPECT_EQ(GetP7LineState(1), 0) << "nothing wraps round";
}

TEST_F(P7Test, RingingKeepsAModeOneRecordingAndClearsAfterSixSeconds) {
  const std::uint16_t ch = 3;
  Activate(0x345, 0);
  SetChannelControlMode(ch, kControlModeP7PolarityA);
  const P7SimModule m(0x345);
  core_.Begin();
  Pass(m.Line(2, 'A'));
  ASSERT_EQ(GetChannelRecordingActive(ch), 1);
  SetChannelClip(ch, "500600700");
  SetChannelClipName(ch, "Kowalski");
  SetChannelClipSamples(ch, 900);
  const TDateTime ringAt = clock_.Now();
  const std::uint32_t tick = static_cast<std::uint32_t>(clock_.TickMs());
  Pass(m.Line(2, 'D'));
  EXPECT_EQ(GetP7LineState(ch), kP7LineA | kP7LineRinging);
  EXPECT_EQ(GetChannelRecordingActive(ch), 1) << "the ring bit keeps the state from 0";
  EXPECT_EQ(GetChannelPhoneRing(ch), 255);
  EXPECT_EQ(GetChannelRingCount(ch), 1);
  EXPECT_EQ(GetChannelClip(ch), "");
  EXPECT_EQ(GetChannelClipName(ch), "");
  EXPECT_EQ(GetChannelClipSamples(ch), 0u);
  EXPECT_DOUBLE_EQ(GetChannelRingStartTime(ch), ringAt);
  EXPECT_EQ(GetChannelRingDeadline(ch), tick + 6000);

  // A second ring of the same call: the ring goes on, nothing of the call is reset.
  SetChannelRingCount(ch, 3);
  clock_.Advance(1000);
  const std::uint32_t tick2 = static_cast<std::uint32_t>(clock_.TickMs());
  Pass(m.Line(2, 'D'));
  EXPECT_EQ(GetChannelRingCount(ch), 3);
  EXPECT_DOUBLE_EQ(GetChannelRingStartTime(ch), ringAt);
  EXPECT_EQ(GetChannelRingDeadline(ch), tick2 + 6000);

  // The bit clears 6 s after the last 'D', not after the first.
  for (int i = 0; i < 23; ++i) Pass();
  EXPECT_EQ(GetP7LineState(ch) & kP7LineRinging, kP7LineRinging);
  Pass();
  EXPECT_EQ(GetP7LineState(ch), kP7LineA);
  EXPECT_EQ(GetChannelRecordingActive(ch), 1);
}

TEST_F(P7Test, RingingAloneStartsNoModeOneToThreeRecording) {
  Activate(0x345, 0);
  for (std::uint16_t ch = 1; ch <= 4; ++ch)
    SetChannelControlMode(ch, static_cast<std::uint8_t>(ch));
  const P7SimModule m(0x345);
  core_.Begin();
  Pass(Join({m.Line(0, 'D'), m.Line(1, 'D'), m.Line(2, 'D'), m.Line(3, 'D')}));
  for (std::uint16_t ch = 1; ch <= 4; ++ch) EXPECT_EQ(GetChannelRecordingActive(ch), 0) << ch;
}

TEST_F(P7Test, PolarityChangeFollowedByPolarityInOneReadIsLost) {
  Activate(0x777, 20);
  SetChannelControlMode(21, kControlModeP7PolarityChange);
  SetChannelControlMode(22, kControlModeP7PolarityChange);
  const P7SimModule m(0x777);
  core_.Begin();
  Pass(Join({m.Line(0, 'Z'), m.Line(0, 'A')}));
  EXPECT_EQ(GetP7LineState(21), kP7LineA);
  EXPECT_EQ(GetChannelRecordingActive(21), 0);
  Pass(m.Line(1, 'Z'));
  EXPECT_EQ(GetP7LineState(22), kP7LineChanged);
  EXPECT_EQ(GetChannelRecordingActive(22), 1) << "in the pass that read it";
}

TEST_F(P7Test, PolarityAWithChangeStartsModesThreeAndFourNotOne) {
  Activate(0x050, 0);
  const std::uint8_t modes[] = {kControlModeP7PolarityA, kControlModeP7PolarityAorB,
                                kControlModeP7PolarityChange};
  const P7SimModule m(0x050);
  Bytes octets;
  for (std::uint8_t line = 0; line < 3; ++line) {
    SetChannelControlMode(line + 1, modes[line]);
    octets = Join({octets, m.Line(line, 'A'), m.Line(line, 'Z')});
  }
  core_.Begin();
  Pass(octets);
  for (std::uint16_t ch = 1; ch <= 3; ++ch) EXPECT_EQ(GetP7LineState(ch), 0x50) << ch;
  EXPECT_EQ(GetChannelRecordingActive(1), 0);
  EXPECT_EQ(GetChannelRecordingActive(2), 1);
  EXPECT_EQ(GetChannelRecordingActive(3), 1);
  // Idle stops them, and the stops finish the files into slots.
  Pass(Join({m.Line(0, 'W'), m.Line(1, 'W'), m.Line(2, 'W')}));
  EXPECT_EQ(GetChannelRecordingActive(2), 0);
  EXPECT_EQ(GetChannelRecordingActive(3), 0);
  EXPECT_EQ(UsedSlots(), 2);
}

TEST_F(P7Test, FortySecondsOfSilenceReopensTheDriverAndStopsEveryP7Recording) {
  Activate(0x0A0, 100);
  SetChannelControlMode(101, kControlModeP7PolarityA);
  SetChannelControlMode(102, kControlModeP7PolarityAorB);
  SetChannelControlMode(103, 5);  // "Kontrola Audio": not the P7 thread's
  const P7SimModule m(0x0A0);
  core_.Begin();
  ASSERT_EQ(sim_.Opens(), 1);
  Pass(Join({m.Line(0, 'A'), m.Line(1, 'B')}));
  ChannelRecOn(103);
  ASSERT_EQ(GetChannelRecordingActive(101), 1);
  ASSERT_EQ(GetChannelRecordingActive(102), 1);
  EXPECT_EQ(events_.Take(), (std::vector<std::uint8_t>{kEventP7Restored}));
  // 40 s after the last data nothing has changed yet.
  for (int i = 0; i < 160; ++i) Pass();
  EXPECT_EQ(sim_.Opens(), 1);
  EXPECT_EQ(GetChannelRecordingActive(101), 1);
  EXPECT_TRUE(events_.Take().empty());
  Pass();
  EXPECT_EQ(sim_.Opens(), 2);
  EXPECT_EQ(GetP7LineState(101), 0);
  EXPECT_EQ(GetP7LineState(102), 0);
  EXPECT_EQ(GetChannelRecordingActive(101), 0);
  EXPECT_EQ(GetChannelRecordingActive(102), 0);
  EXPECT_EQ(GetChannelRecordingActive(103), 1);
  EXPECT_EQ(GetP7ReplyTick(), static_cast<std::uint32_t>(clock_.TickMs() - kP7PollMs))
      << "the reopening renews the reply tick";
  EXPECT_EQ(events_.Take(), (std::vector<std::uint8_t>{kEventP7Lost}))
      << "an open driver that stays silent is lost communication";
  // Data again: restored.
  Pass(m.Line(0, 'A'));
  EXPECT_EQ(GetChannelRecordingActive(101), 1);
  EXPECT_EQ(events_.Take(), (std::vector<std::uint8_t>{kEventP7Restored}));
  ChannelRecOff(103);
}

TEST_F(P7Test, MissingDriverIsTriedEachPassAndReportedLost) {
  sim_.SetAbsent(true);
  core_.Begin();
  EXPECT_FALSE(core_.DeviceOpen());
  EXPECT_EQ(GetP7ReplyTick(), 0u);
  Pass();
  Pass();
  EXPECT_EQ(events_.Take(), (std::vector<std::uint8_t>{kEventP7Lost, kEventP7Lost}));
  sim_.SetAbsent(false);
  Activate(0x300, 0);
  Pass(P7SimModule(0x300).Line(0, 'B'));
  EXPECT_TRUE(core_.DeviceOpen());
  EXPECT_EQ(GetP7LineState(1), kP7LineB);
  EXPECT_EQ(events_.Take(), (std::vector<std::uint8_t>{kEventP7Restored}));
  core_.End();
  EXPECT_FALSE(core_.DeviceOpen());
  EXPECT_EQ(GetP7LineState(1), 0);
  EXPECT_EQ(GetP7ReplyTick(), 0u);
}

TEST_F(P7Test, ReadTakesWhatTheDriverHoldsWithinItsBounds) {
  core_.Begin();
  std::uint8_t buf[kP7ReadCapacity];
  Bytes many(300);
  for (std::size_t i = 0; i < many.size(); ++i) many[i] = static_cast<std::uint8_t>(i);

  sim_.Queue(many);
  EXPECT_EQ(core_.ReadP7Bytes(buf, sizeof buf), 248u) << "stops when fewer than 8 places remain";
  EXPECT_EQ(buf[247], 247);
  EXPECT_EQ(core_.ReadP7Bytes(buf, sizeof buf), 52u);
  EXPECT_EQ(buf[0], 248);

  sim_.SetChunk(3);
  sim_.Queue({1, 2, 3, 4, 5, 6, 7});
  EXPECT_EQ(core_.ReadP7Bytes(buf, sizeof buf), 7u);

  sim_.SetChunk(8);
  sim_.Queue({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  sim_.GarbleNext(2);
  EXPECT_EQ(core_.ReadP7Bytes(buf, sizeof buf), 10u) << "broken replies are dropped, not fatal";
  EXPECT_EQ(buf[0], 1);

  sim_.Queue({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  sim_.CutNext(4);
  EXPECT_EQ(core_.ReadP7Bytes(buf, sizeof buf), 5u) << "3 octets of the cut reply, then 9 and 10";
  EXPECT_EQ((Bytes{buf, buf + 5}), (Bytes{1, 2, 3, 9, 10}));

  // A driver that answers every request with a broken reply, on a clock that stands still,
  // still lets the read end.
  sim_.Queue({1});
  sim_.GarbleNext(1'000'000);
  const int before = sim_.Requests();
  EXPECT_EQ(core_.ReadP7Bytes(buf, sizeof buf), 0u);
  EXPECT_EQ(sim_.Requests() - before, kP7MaxRequestsPerRead);
  sim_.GarbleNext(0);

  sim_.SetFailing(true);
  EXPECT_EQ(core_.ReadP7Bytes(buf, sizeof buf), 0u);
  sim_.SetFailing(false);
  sim_.SetSilent(true);
  EXPECT_EQ(core_.ReadP7Bytes(buf, sizeof buf), 0u);
}

TEST_F(P7Test, ReadStopsAfterOneSecond) {
  // A link whose every read takes 300 ms of the clock.
  struct SlowLink final : TByteLink {
    test::ManualClock* clock;
    int reads = 0;
    bool Open() override { return true; }
    void Close() override {}
    bool IsOpen() const override { return true; }
    long Write(const std::uint8_t*, std::size_t) override { return -EOPNOTSUPP; }
    long Waiting() override { return 8; }
    long Read(std::uint8_t* data, std::size_t len) override {
      clock->Advance(300);
      ++reads;
      std::fill(data, data + len, 0);
      return static_cast<long>(len);
    }
    int WaitReadable(std::uint32_t) override { return 1; }
  };
  TP7Core core;
  SlowLink* link = nullptr;
  core.LinkFactory = [&] {
    auto l = std::make_unique<SlowLink>();
    l->clock = &clock_;
    link = l.get();
    return l;
  };
  core.OnSystemEvent = [](std::uint8_t, std::uint32_t, std::uint16_t, const std::string&) {};
  core.Begin();
  std::uint8_t buf[kP7ReadCapacity];
  EXPECT_EQ(core.ReadP7Bytes(buf, sizeof buf), 32u);
  EXPECT_EQ(link->reads, 4);
  core.End();
}

// ---- the thread with the simulated module

bool WaitUntil(const std::function<bool()>& done) {
  for (int i = 0; i < 5000; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return done();
}

using P7ThreadConcurrency = P7Test;

TEST_F(P7ThreadConcurrency, RingOffHookAndHangUpRecordTheMappedChannel) {
  const std::uint16_t ch = 42;
  SetChannelControlMode(ch, kControlModeP7PolarityAorB);
  const P7SimModule module(0x5A1);
  TP7 thread(2);
  thread.Core.OnSystemEvent = [this](std::uint8_t No, std::uint32_t, std::uint16_t,
                                     const std::string&) { events_.Add(No); };
  ASSERT_TRUE(thread.Start());
  auto passes = [] { return GetP7LoopCount(); };
  auto settle = [&] {  // two passes after the queue ran dry
    ASSERT_TRUE(WaitUntil([&] { return sim_.Queued() == 0; }));
    const std::uint32_t p = passes();
    ASSERT_TRUE(WaitUntil([&] { return passes() >= p + 2; }));
  };

  sim_.Queue(module.Info(1, 8));
  ASSERT_TRUE(WaitUntil([&] { return GetP7ModuleId(1) == 0x5A1; }));
  EXPECT_EQ(GetP7ModulePortCount(1), 8);
  SetP7ModuleFirstChannel(1, 40);  // line 1 on channel 42
  SetP7ModuleActive(1, 1);

  sim_.Queue(module.Line(1, 'D'));
  settle();
  EXPECT_EQ(GetChannelPhoneRing(ch), 255);
  EXPECT_EQ(GetChannelRecordingActive(ch), 0);

  sim_.Queue(module.Line(1, 'A'));  // off hook
  ASSERT_TRUE(WaitUntil([&] { return GetChannelRecordingActive(ch) == 1; }));
  EXPECT_EQ(GetP7LineState(ch), kP7LineA);

  sim_.Queue(module.Line(1, 'W'));  // hang-up
  // The recording stops first and its slot is filled after: wait for both.
  ASSERT_TRUE(WaitUntil([&] { return GetChannelRecordingActive(ch) == 0 && UsedSlots() == 1; }));
  TRecordingSlot slot;
  for (int i = 0; i < kRecordingSlots; ++i)
    if (ReadRecordingSlot(i, slot) && slot.Used) break;
  EXPECT_EQ(static_cast<std::uint16_t>(slot.Channel), ch);

  thread.Terminate();
  EXPECT_TRUE(thread.WaitFor(1000));
  EXPECT_EQ(GetP7ReplyTick(), 0u);
  EXPECT_EQ(GetP7LineState(ch), 0);
}

TEST_F(P7ThreadConcurrency, StopEndsTheThreadWithinOnePoll) {
  // The driver breaks every reply and the clock stands still: only the bounds end a read.
  sim_.Queue({1});
  sim_.GarbleNext(1'000'000'000);
  TP7 thread;  // the real 250 ms pause
  thread.Core.OnSystemEvent = [](std::uint8_t, std::uint32_t, std::uint16_t, const std::string&) {};
  ASSERT_TRUE(thread.Start());
  ASSERT_TRUE(WaitUntil([&] { return sim_.Requests() > 0; }));
  thread.Terminate();
  // Within one poll; the margin is for a loaded machine, not for a read that could hang.
  EXPECT_TRUE(thread.WaitFor(4 * kP7PollMs));
}

}  // namespace
}  // namespace orv
