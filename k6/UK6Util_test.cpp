#include "k6/UK6Util.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "core/USystemStatus.h"
#include "tests/support/K6Kit.h"
#include "tests/support/TestSupport.h"

namespace orv {
namespace {

using Bytes = std::vector<std::uint8_t>;
Bytes Seq(std::size_t n, std::uint8_t first = 0);
using k6test::ClockScope;
using k6test::CommandParser;
using k6test::SentCommand;
using k6test::SteppedCore;

// A reply as the unit frames it: system replies in envelopes of stream 7, card replies in their
// card's stream with its reply protocol (mask bytes 0 for command frames).
Bytes Reply(std::uint8_t stream, std::uint8_t rozk, std::uint8_t chan, const Bytes& data = {},
            std::uint8_t prot = 0) {
  Bytes inner{0xD5};
  if (prot == 8) inner.push_back(0);
  if (prot == 16) inner.insert(inner.end(), {0, 0});
  inner.insert(inner.end(), {rozk, chan});
  if (data.size() < 255) {
    inner.push_back(static_cast<std::uint8_t>(data.size()));
  } else {
    inner.insert(inner.end(), {255, static_cast<std::uint8_t>(data.size() >> 8),
                               static_cast<std::uint8_t>(data.size())});
  }
  inner.insert(inner.end(), data.begin(), data.end());
  Bytes out{0xD5, 0xF0, stream};
  if (inner.size() < 255) {
    out.push_back(static_cast<std::uint8_t>(inner.size()));
  } else {
    out.insert(out.end(), {255, static_cast<std::uint8_t>(inner.size() >> 8),
                           static_cast<std::uint8_t>(inner.size())});
  }
  out.insert(out.end(), inner.begin(), inner.end());
  return out;
}

Bytes WatchdogAnswer() { return Reply(7, 0xBB, 0); }

// Two analogue cards of 8 channels (protocol 0 and protocol 8), an ISDN card with a D-channel per
// pair, a card of whole-card D-channel, and an empty slot of protocol 16.
TInstConf Layout() {
  TInstConf c{};
  const std::uint8_t kinds[5] = {0x10, 0x11, 0x21, 0x31, 0x10};
  for (int s = 0; s < 4; ++s) {
    c.chCardStr[s] = static_cast<std::uint8_t>(8 * s);
    c.chCardCnt[s] = 8;
    c.chCardTyp[s] = kinds[s];
  }
  c.roSubProt[1] = c.ouSubProt[1] = 8;
  c.roSubProt[4] = c.ouSubProt[4] = 16;
  c.chCardTyp[4] = kinds[4];
  return c;
}

struct Fixture {
  ClockScope cs;
  SteppedCore core{cs.clock};
  std::vector<std::tuple<int, std::uint32_t, std::uint16_t, std::string>> events;
  std::vector<std::string> trace;
  Fixture() {
    core.Instance = 3;
    core.InstConf = Layout();
    core.OnSystemEvent = [this](std::uint8_t no, std::uint32_t p0, std::uint16_t p1, const std::string& t) {
      events.emplace_back(no, p0, p1, t);
    };
  }
  std::vector<SentCommand> Sent() { return CommandParser(core.InstConf).Parse(core.loop->TakeSent()); }
  // Runs passes until ms of clock time went by (each pass sleeps 1 ms, plus the step).
  void RunFor(std::uint64_t ms, std::uint64_t step = 9, bool answerWatchdog = false) {
    const std::uint64_t end = cs.clock.TickMs() + ms;
    while (cs.clock.TickMs() < end) {
      if (answerWatchdog) {
        if (!watch_) watch_ = std::make_unique<CommandParser>(core.InstConf);
        for (const auto& c : watch_->Parse(PeekSent()))
          if (c.stream == 5 && c.code == 0xAB) core.loop->Feed(WatchdogAnswer());
      }
      ASSERT_TRUE(core.Pass());
      cs.clock.Advance(step);
    }
  }
  // The bytes sent since the last look, kept for the caller.
  Bytes PeekSent() {
    std::lock_guard l(core.loop->m);
    Bytes b(core.loop->sent.begin() + peeked_, core.loop->sent.end());
    peeked_ = core.loop->sent.size();
    return b;
  }
  std::size_t peeked_ = 0;
  std::unique_ptr<CommandParser> watch_;  // one reader: it keeps a frame cut between looks
};

std::string Names(const std::vector<SentCommand>& cmds) {
  std::string s;
  for (const auto& c : cmds) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s%d:%02X", s.empty() ? "" : " ", c.stream, c.code);
    s += buf;
  }
  return s;
}

int CountOf(const std::vector<SentCommand>& cmds, int stream, int rozk) {
  int n = 0;
  for (const auto& c : cmds) n += c.stream == stream && c.code == rozk;
  return n;
}

TEST(K6Link, StartUpBurstInOrder) {
  Fixture f;
  f.core.WatchDog = true;
  int afterConn = 0;
  f.core.OnAfterConn = [&](std::uint8_t inst) {
    EXPECT_EQ(inst, 3);
    ++afterConn;
  };
  f.core.BeginExecute();
  EXPECT_TRUE(f.core.Conn);
  EXPECT_TRUE(f.core.Run);
  EXPECT_EQ(afterConn, 1);
  // Chunks of 512 bytes go out one per pass.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(f.core.Pass());
  const auto sent = f.Sent();
  // Stream 4 takes no commands (protocol 16); the instance number goes with 0xA8.
  EXPECT_EQ(Names(sent), "0:C0 1:C0 2:C0 3:C0 5:A8 5:AB 5:C1 0:C1 1:C1 2:C1 3:C1");
  ASSERT_GE(sent.size(), 5u);
  EXPECT_EQ(sent[4].data, Bytes{3});
}

TEST(K6Link, StageFlagsShowHowFarAPassWent) {
  Fixture f;
  f.core.loop->openOk = false;
  f.core.BeginExecute();
  ASSERT_TRUE(f.core.Pass());
  EXPECT_EQ(f.core.StageFlags.load(), 256u);
  f.core.loop->openOk = true;
  f.core.WatchDog = true;
  f.cs.clock.Advance(6000);
  ASSERT_TRUE(f.core.Pass());  // reopens
  EXPECT_EQ(f.core.StageFlags.load(), 256u | 1024 | 2048 | 4096 | 8192 | 65536 | 131072);
  ASSERT_TRUE(f.core.Pass());
  EXPECT_EQ(f.core.StageFlags.load(), 255u);
  EXPECT_EQ(f.core.SyncCount.load(), 3u);
  EXPECT_EQ(f.core.Trace.load(), 1u);
  // The module's status record shows the same.
  EXPECT_EQ(GetModuleErrorFlags(3), 255u);
}

TEST(K6Link, AudioChannelsFollowTheLayout) {
  Fixture f;
  f.core.InstConf.chCardCnt[1] = 0;  // a gap at channels 8-15
  f.core.InstConf.chVoIPStr = 250;
  f.core.InstConf.chVoIPCnt = 10;  // would pass channel 255: skipped
  f.core.BeginExecute();
  EXPECT_EQ(f.core.TotalChan(), 24u);
  EXPECT_TRUE(f.core.Granul());
  EXPECT_EQ(f.core.InstConf.TotalChan, 24);
  EXPECT_EQ(f.core.InstConf.Granul, 1);
  EXPECT_TRUE(f.core.CarriesAudio(7));
  EXPECT_FALSE(f.core.CarriesAudio(8));
  EXPECT_FALSE(f.core.CarriesAudio(250));
  // Other threads see the layout the link counted.
  EXPECT_EQ(f.core.InstConfCopy().TotalChan, 24);
  // D-channel queues: each even channel of the pair card, the first channel of the whole card.
  EXPECT_NE(f.core.BufDChan[16], nullptr);
  EXPECT_EQ(f.core.BufDChan[17], nullptr);
  EXPECT_NE(f.core.BufDChan[22], nullptr);
  EXPECT_NE(f.core.BufDChan[24], nullptr);
  EXPECT_EQ(f.core.BufDChan[26], nullptr);
  EXPECT_EQ(f.core.BufDChan[24]->DataSize(), 64536u);
}

TEST(K6Link, FailedFirstOpenStillRunsAfterConnectButSendsNothing) {
  Fixture f;
  f.core.WatchDog = true;
  f.core.loop->openOk = false;
  int afterConn = 0;
  f.core.OnAfterConn = [&](std::uint8_t) { ++afterConn; };
  f.core.BeginExecute();
  EXPECT_EQ(afterConn, 1);
  EXPECT_FALSE(f.core.Conn);
  EXPECT_FALSE(f.core.Run);
  EXPECT_EQ(f.core.OutPending(), 0u);
}

TEST(K6Link, WatchdogAndStatusPeriods) {
  Fixture f;
  f.core.WatchDog = true;
  f.core.CardStat = true;
  f.core.BeginExecute();
  f.core.loop->TakeSent();
  (void)f.PeekSent();
  f.peeked_ = 0;
  f.RunFor(10'000, 9, true);
  const auto sent = f.Sent();
  // One watchdog request a little over every second, one status round every 1.5 s.
  EXPECT_GE(CountOf(sent, 5, 0xAB), 9);
  EXPECT_LE(CountOf(sent, 5, 0xAB), 10);
  EXPECT_GE(CountOf(sent, 5, 0xC8), 6);
  EXPECT_LE(CountOf(sent, 5, 0xC8), 7);
  // Cards with channels are asked too, but the protocol-16 slot and empty slots stay silent.
  EXPECT_EQ(CountOf(sent, 0, 0xC8), CountOf(sent, 5, 0xC8));
  EXPECT_EQ(CountOf(sent, 3, 0xC8), CountOf(sent, 5, 0xC8));
  EXPECT_EQ(CountOf(sent, 4, 0xC8), 0);
  EXPECT_TRUE(f.core.Conn);  // answered watchdog: no reconnection
  EXPECT_EQ(f.core.Watchdog2Count, 0u);
}

// A core whose idle waits step the manual clock by the time asked for, as the link thread's
// wait in its byte link does when nothing comes.
class IdleStepCore final : public TK6CommCore {
 public:
  explicit IdleStepCore(test::ManualClock& clock) : clock_(clock) {
    LinkFactory = [this] { return std::make_unique<test::LoopLink>(loop); };
  }
  std::shared_ptr<test::LoopState> loop = std::make_shared<test::LoopState>();
  std::vector<std::uint32_t> idles;

 protected:
  bool LinkSleep(std::uint32_t ms) override {
    clock_.Advance(ms);
    return true;
  }
  bool LinkTerminated() const override { return false; }
  bool LinkIdle(std::uint32_t ms) override {
    idles.push_back(ms);
    clock_.Advance(ms);
    return true;
  }

 private:
  test::ManualClock& clock_;
};

// What a link sends and when (ms after the start), with the watchdog answered at once and one
// channel asking for recording again while no audio comes; and how many passes it took.
template <class Core>
std::pair<std::vector<std::string>, int> Schedule(Core& core, test::ManualClock& clock,
                                                  std::uint64_t ms) {
  core.Instance = 3;
  core.InstConf = Layout();
  core.WatchDog = true;
  core.CardStat = true;
  core.BeginExecute();
  core.RecOn(2);
  const std::uint64_t start = clock.TickMs();
  CommandParser parser(core.InstConf);
  std::vector<std::string> trace;
  int passes = 0;
  while (clock.TickMs() - start < ms) {
    EXPECT_TRUE(core.Pass());
    ++passes;
    for (const auto& c : parser.Parse(core.loop->TakeSent())) {
      char line[48];
      std::snprintf(line, sizeof line, "%llu %d:%02X",
                    static_cast<unsigned long long>(clock.TickMs() - start), c.stream, c.code);
      trace.push_back(line);
      if (c.stream == 5 && c.code == 0xAB) core.loop->Feed(WatchdogAnswer());
    }
  }
  return {trace, passes};
}

// A link that sleeps until its next due step sends the same commands at the same milliseconds as
// one that passes every millisecond, in a small fraction of the passes.
TEST(K6Link, IdleWaitsKeepTheScheduleOfMillisecondPasses) {
  std::vector<std::string> everyMs, idle;
  int passesEveryMs = 0, passesIdle = 0;
  {
    ClockScope cs;
    SteppedCore core(cs.clock);
    std::tie(everyMs, passesEveryMs) = Schedule(core, cs.clock, 12'000);
  }
  std::vector<std::uint32_t> waits;
  {
    ClockScope cs;
    IdleStepCore core(cs.clock);
    std::tie(idle, passesIdle) = Schedule(core, cs.clock, 12'000);
    waits = core.idles;
  }
  ASSERT_GT(everyMs.size(), 30u);
  EXPECT_EQ(idle, everyMs);
  // A pass every millisecond, but for the 4 ms after each watchdog answer came in.
  const auto answers = std::count_if(everyMs.begin(), everyMs.end(), [](const std::string& line) {
    return line.ends_with("5:AB");
  });
  EXPECT_GE(passesEveryMs + 3 * answers, 12'000);
  EXPECT_LT(passesEveryMs, 12'000);
  EXPECT_LT(passesIdle, 12 * 30);  // under 30 passes a second
  ASSERT_FALSE(waits.empty());
  EXPECT_LE(*std::max_element(waits.begin(), waits.end()), kK6IdleWaitMaxMs);
}

TEST(K6Link, StatusPollStartsOnlyWhatIsNotRunning) {
  struct Report {
    std::uint8_t stream;
    std::uint8_t state0;
  };
  struct Case {
    const char* name;
    std::vector<Report> reports;
    std::map<int, int> starts;  // by stream: start commands after the next poll
  } const cases[] = {
      // Bit 0x80 of the system's first byte, bit 0x40 of a card's, say it runs.
      {"system and card 0 stopped, card 2 running",
       {{7, 0x00}, {2, 0x40}, {0, 0x00}},
       {{5, 1}, {0, 1}, {2, 0}, {1, 0}}},
      {"everything running",
       {{7, 0x80}, {0, 0x40}, {1, 0x40}, {2, 0x40}, {3, 0x40}},
       {{5, 0}, {0, 0}, {1, 0}, {2, 0}, {3, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.core.CardStat = true;
    f.core.BeginExecute();
    f.RunFor(1600);
    (void)f.Sent();
    for (const Report& r : c.reports) {
      const Bytes state = r.stream == 7 ? Bytes{r.state0, 0, 0, 0} : Bytes{r.state0, 0, 0};
      f.core.loop->Feed(Reply(r.stream, 0xD8, 0, state, f.core.InstConf.roSubProt[r.stream]));
    }
    f.RunFor(1600);
    const auto sent = f.Sent();
    for (const auto& [stream, n] : c.starts) EXPECT_EQ(CountOf(sent, stream, 0xC1), n) << stream;
    EXPECT_EQ(CountOf(sent, 5, 0xC8), 1);  // and asked for its state again
  }
}

TEST(K6Link, SilenceReconnectsAndReplaysTheBurst) {
  Fixture f;
  f.core.WatchDog = true;
  int afterConn = 0;
  f.core.OnAfterConn = [&](std::uint8_t) { ++afterConn; };
  f.core.BeginExecute();
  f.RunFor(4900);
  EXPECT_EQ(f.core.loop->opens, 1);
  f.RunFor(200);
  // Closed, a 1-second pause, reopened, and the start-up burst once more.
  EXPECT_EQ(f.core.loop->closes, 1);
  EXPECT_EQ(f.core.loop->opens, 2);
  EXPECT_EQ(afterConn, 2);
  EXPECT_EQ(f.core.Watchdog2Count, 1u);
  EXPECT_TRUE(f.core.Run);
  f.RunFor(50);
  const auto sent = f.Sent();
  EXPECT_EQ(CountOf(sent, 5, 0xA8), 2);
}

TEST(K6Link, WriteAndReadFailuresReconnect) {
  for (bool write : {true, false}) {
    SCOPED_TRACE(write ? "write" : "read");
    Fixture f;
    f.core.WatchDog = true;
    f.core.BeginExecute();
    (write ? f.core.loop->failWrite : f.core.loop->failRead) = true;
    ASSERT_TRUE(f.core.Pass());
    EXPECT_EQ(f.core.loop->closes, 1);
    EXPECT_EQ(f.core.loop->opens, 2);
  }
}

class RecordingUsb final : public UsbReset {
 public:
  std::vector<std::string> calls;
  int RestartDevices(std::uint16_t v, std::uint16_t p) override {
    char b[32];
    std::snprintf(b, sizeof b, "ids %04x:%04x", v, p);
    calls.push_back(b);
    return 0;
  }
  int RestartAllDevices() override {
    calls.push_back("all");
    return 7;
  }
};

TEST(K6Link, BackOffAndUsbRestartsAtTheirFailureCounts) {
  for (bool all : {false, true}) {
    SCOPED_TRACE(all ? "restart all set" : "default");
    Fixture f;
    RecordingUsb usb;
    f.core.UsbRestart = &usb;
    f.core.RestartAllUsbDevices = all;
    f.core.WatchDog = true;
    f.core.loop->openOk = false;
    f.core.BeginExecute();
    // Attempt k comes k x 5 s after the one before: record when each attempt happened.
    std::vector<std::uint64_t> attempts;
    const std::uint64_t t0 = f.cs.clock.TickMs();
    int opens = f.core.loop->opens;
    while (f.cs.clock.TickMs() - t0 < 700'000) {
      ASSERT_TRUE(f.core.Pass());
      if (f.core.loop->opens != opens) {
        opens = f.core.loop->opens;
        attempts.push_back(f.cs.clock.TickMs() - t0);
      }
    }
    ASSERT_GE(attempts.size(), 15u);
    for (std::size_t k = 0; k < 14; ++k) {
      const std::uint64_t gap = attempts[k] - (k ? attempts[k - 1] : 0);
      const std::uint64_t want = 5000 * std::min<std::uint64_t>(k + 1, 14);
      EXPECT_GE(gap, want) << "attempt " << k + 1;
      EXPECT_LE(gap, want + 200) << "attempt " << k + 1;
    }
    EXPECT_EQ(f.core.ReconnectFailures(), 14);
    // Once each: the unit's own devices at the 9th failure, and at the 12th again those, or every
    // device when the setting asks for it.
    ASSERT_EQ(f.events.size(), 2u);
    EXPECT_EQ(std::get<0>(f.events[0]), 50);
    EXPECT_EQ(std::get<1>(f.events[0]), 0u);
    EXPECT_EQ(std::get<0>(f.events[1]), 51);
    EXPECT_EQ(std::get<1>(f.events[1]), all ? 7u : 0u);
    EXPECT_EQ(usb.calls, (std::vector<std::string>{"ids 0403:6001", all ? "all" : "ids 0403:6001"}));
    EXPECT_EQ(f.core.Watchdog2Count, attempts.size());
  }
}

TEST(K6Link, UsbRestartsComeAfterTheNinthAndTwelfthFailedReopening) {
  Fixture f;
  RecordingUsb usb;
  f.core.UsbRestart = &usb;
  f.core.WatchDog = true;
  f.core.loop->openOk = false;
  // When each event comes: the failed reopenings so far (the first open at start-up is none).
  std::vector<std::pair<int, int>> at;
  f.core.OnSystemEvent = [&](std::uint8_t no, std::uint32_t, std::uint16_t, const std::string&) {
    at.emplace_back(no, f.core.loop->opens - 1);
  };
  f.core.BeginExecute();
  while (f.core.loop->opens < 20) ASSERT_TRUE(f.core.Pass());
  EXPECT_EQ(at, (std::vector<std::pair<int, int>>{{kEventUsbFtdiReset, 9}, {kEventUsbAllReset, 12}}));
  EXPECT_EQ(usb.calls.size(), 2u);
  // A reopening that succeeds starts the count again: the next run of failures restarts anew.
  f.core.loop->openOk = true;
  while (!f.core.Conn) ASSERT_TRUE(f.core.Pass());
  EXPECT_EQ(f.core.ReconnectFailures(), 1);
}

TEST(K6Link, NoRestartInterfaceReportsMinusOne) {
  Fixture f;
  f.core.WatchDog = true;
  f.core.loop->openOk = false;
  f.core.BeginExecute();
  while (f.core.ReconnectFailures() < 10) ASSERT_TRUE(f.core.Pass());
  ASSERT_EQ(f.events.size(), 1u);
  EXPECT_EQ(std::get<1>(f.events[0]), static_cast<std::uint32_t>(-1));
}

TEST(K6Link, WithoutWatchdogALostLinkStaysClosed) {
  Fixture f;
  f.core.BeginExecute();
  f.core.loop->failWrite = true;
  f.core.loop->openOk = false;
  f.core.SendCommand(5, 0xC8, 0, 0, nullptr);
  ASSERT_TRUE(f.core.Pass());  // the failed write closes and tries once to reopen
  EXPECT_FALSE(f.core.Conn);
  const int opens = f.core.loop->opens;
  f.core.loop->openOk = true;
  f.RunFor(120'000, 100);
  EXPECT_EQ(f.core.loop->opens, opens);
  EXPECT_FALSE(f.core.Conn);
}

TEST(K6LinkConcurrency, WhatEndsTheThreadIsReportedAndTheLinkClosed) {
  TK6Comm comm;
  comm.Instance = 6;
  comm.Mode = kK6ModeUsb;
  comm.LinkFactory = []() -> std::unique_ptr<TByteLink> { throw std::runtime_error("port table gone"); };
  std::string fault;
  comm.OnLinkFault = [&](const std::string& text) { fault = text; };
  ASSERT_TRUE(comm.Start());
  ASSERT_TRUE(comm.WaitFor(5000));
  EXPECT_NE(fault.find("module 6"), std::string::npos) << fault;
  EXPECT_NE(fault.find("port table gone"), std::string::npos) << fault;
  EXPECT_FALSE(comm.Run);
  EXPECT_FALSE(comm.Conn);
}

TEST(K6Link, TerminateWhileNotConnectedEndsAtOnce) {
  Fixture f;
  f.core.loop->openOk = false;
  f.core.BeginExecute();
  f.core.terminated = true;
  EXPECT_FALSE(f.core.Pass());
  f.core.EndExecute();
  EXPECT_FALSE(f.core.Run);
}

TEST(K6Link, TerminateWhileConnectedStopsEverythingOnceAndEndsAfterFivePasses) {
  Fixture f;
  f.core.BeginExecute();
  ASSERT_TRUE(f.core.Pass());
  (void)f.Sent();
  f.core.terminated = true;
  int passes = 0;
  while (f.core.Pass()) ASSERT_LT(++passes, 10);
  EXPECT_EQ(passes + 1, 5);
  const auto sent = f.Sent();
  EXPECT_EQ(Names(sent), "0:C0 1:C0 2:C0 3:C0 5:C0");
  f.core.EndExecute();
  EXPECT_FALSE(f.core.Conn);
  EXPECT_EQ(f.core.loop->closes, 1);
  EXPECT_FALSE(f.core.CarriesAudio(0));
}

TEST(K6Link, RecordingIsAskedAgainWhileNoAudioComes) {
  Fixture f;
  f.core.BeginExecute();
  f.core.RecOn(9);  // card 1, channel 1
  f.RunFor(100);
  EXPECT_EQ(CountOf(f.Sent(), 1, 0x81), 1);
  f.RunFor(6300);
  // At the first periodic step (one a second) after 2.5 s without audio: at about 3 s and 6 s.
  EXPECT_EQ(CountOf(f.Sent(), 1, 0x81), 2);
  // Audio keeps it quiet.
  Bytes audio{0xD5, 0x02};
  for (int i = 0; i < 256; ++i) audio.push_back(0x10);
  for (int i = 0; i < 10; ++i) {
    Bytes env{0xD5, 0xF0, 1, 255, static_cast<std::uint8_t>(audio.size() >> 8),
              static_cast<std::uint8_t>(audio.size())};
    env.insert(env.end(), audio.begin(), audio.end());
    f.core.loop->Feed(env);
    f.RunFor(500);
  }
  EXPECT_EQ(CountOf(f.Sent(), 1, 0x81), 0);
}

TEST(K6Link, SendDataOnlyToProtocol8CardsAndWhole) {
  Fixture f;
  f.core.BeginExecute();
  (void)f.core.Pass();
  (void)f.core.loop->TakeSent();
  const Bytes audio{0xD5, 0x01, 0x11, 0x22};
  f.core.SendData(0, 4, audio.data());  // protocol 0: nothing
  f.core.SendData(4, 4, audio.data());  // protocol 16: nothing
  EXPECT_EQ(f.core.OutPending(), 0u);
  f.core.SendData(1, 4, audio.data());
  ASSERT_TRUE(f.core.Pass());
  EXPECT_EQ(f.core.loop->TakeSent(), (Bytes{0xD5, 0xF0, 1, 4, 0xD5, 0x01, 0x11, 0x22}));
  // A block that does not fit leaves no header behind.
  const Bytes big(65000, 0x10);
  f.core.SendCommand(5, 0x84, 0, 1000, big.data());
  while (f.core.OutPending() < 60000) f.core.SendCommand(5, 0x84, 0, 1000, big.data());
  const std::uint32_t before = f.core.OutPending();
  f.core.SendData(1, 6000, big.data());
  EXPECT_EQ(f.core.OutPending(), before);
}

TEST(K6Link, CommandsForAChannelOfAContinuingCardGoToTheCardBefore) {
  Fixture f;
  TInstConf& c = f.core.InstConf;
  c.chCardTyp[1] = kCardKindContinued;  // channels 8-15 continue card 0
  f.core.BeginExecute();
  std::uint8_t s = 9, ch = 9;
  ASSERT_TRUE(f.core.CommandTarget(10, s, ch));
  EXPECT_EQ(s, 0);
  EXPECT_EQ(ch, 10);  // 10 - 8 + 8
  ASSERT_TRUE(f.core.CommandTarget(3, s, ch));
  EXPECT_EQ(s, 0);
  EXPECT_EQ(ch, 3);
  ASSERT_TRUE(f.core.CommandTarget(17, s, ch));
  EXPECT_EQ(s, 2);
  EXPECT_EQ(ch, 1);
  EXPECT_FALSE(f.core.CommandTarget(40, s, ch));
  f.core.EndExecute();
}

TEST(K6Link, SecondsSinceTheLastWatchdogAnswer) {
  Fixture f;
  f.core.WatchDog = true;
  f.core.BeginExecute();
  f.core.loop->Feed(WatchdogAnswer());
  ASSERT_TRUE(f.core.Pass());
  f.cs.clock.Advance(3500);
  EXPECT_EQ(f.core.GetDeltaComm(), 3u);
}

// Each complete block goes to the consumer as it comes, in place; a channel outside the layout
// (here a mask bit past the card's eight channels) hands nothing on.
TEST(K6Link, AudioBlocksReachTheChannelConsumer) {
  Fixture f;
  f.core.InstConf.chCardCnt[1] = 7;  // card 1: channels 8-14
  f.core.BeginExecute();
  EXPECT_EQ(f.core.TotalChan(), 31u);
  std::vector<std::pair<int, Bytes>> blocks;
  f.core.OnAudio = [&](std::uint8_t inst, std::uint8_t ch, const std::uint8_t* data, std::uint16_t n) {
    EXPECT_EQ(inst, 3);
    blocks.emplace_back(ch, Bytes(data, data + n));
  };
  // Card 1 (protocol 8): slots 0 and 7 (channels 8 and 15), 256 samples each, interleaved.
  Bytes inner{0xD5, 0x81};
  Bytes audio;
  for (int i = 0; i < 256; ++i) {
    audio.push_back(static_cast<std::uint8_t>(i == 0xD5 ? 0x55 : i));
    inner.insert(inner.end(), {audio.back(), 0x10});
  }
  Bytes env{0xD5, 0xF0, 1, 255, static_cast<std::uint8_t>(inner.size() >> 8), static_cast<std::uint8_t>(inner.size())};
  env.insert(env.end(), inner.begin(), inner.end());
  f.core.loop->Feed(env);
  ASSERT_TRUE(f.core.Pass());
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].first, 8);
  EXPECT_EQ(blocks[0].second, audio);
}

TEST(K6Link, SerialCacheFileFillsTheSerialNumbers) {
  test::TempDir dir;
  test::WriteText(dir / "CmSer_3.qld", "SYS12345\r\nCARD0000xyz\r\n\r\n\r\n\r\n\r\nV6.1.0\r\nV5.0.2\r\n");
  Fixture f;
  f.core.WorkFolder = dir.path();
  f.core.BeginExecute();
  EXPECT_EQ(f.core.InstSerial.SystSerial.Get(), "SYS12345");
  EXPECT_EQ(f.core.InstSerial.CardSerial[0].Get(), "CARD0000");
  EXPECT_EQ(f.core.InstSerial.CardSerial[1].Get(), "");
  EXPECT_EQ(f.core.InstSerial.SystVersion.Get(), "V6.1.0");
  EXPECT_EQ(f.core.InstSerial.CardVersion[0].Get(), "V5.0.2");
  EXPECT_EQ(f.core.InstSerial.CardVersion[4].Get(), "");
}

// ---------------------------------------------------------------- dispatch

struct DispatchFixture : Fixture {
  DispatchFixture() { core.BeginExecute(); }
  // Feeds a reply; a second pass sends what the dispatch queued.
  void Feed(const Bytes& b) {
    core.loop->Feed(b);
    ASSERT_TRUE(core.Pass());
    ASSERT_TRUE(core.Pass());
  }
};

TEST(K6Dispatch, EventsOfCardReplies) {
  DispatchFixture f;
  std::vector<std::string> got;
  auto ev = [&](const char* n, int ch, int v) { got.push_back(std::string(n) + " " + std::to_string(ch) + " " + std::to_string(v)); };
  f.core.OnHook = [&](std::uint8_t, std::uint8_t ch, bool v) { ev("hook", ch, v); };
  f.core.OnRing = [&](std::uint8_t, std::uint8_t ch, bool v) { ev("ring", ch, v); };
  f.core.OnBusy = [&](std::uint8_t, std::uint8_t ch, bool v) { ev("busy", ch, v); };
  f.core.OnChange = [&](std::uint8_t, std::uint8_t ch) { ev("change", ch, 0); };
  f.core.OnDtmf = [&](std::uint8_t, std::uint8_t ch, char d) { ev("dtmf", ch, d); };
  f.core.OnRecStart = [&](std::uint8_t, std::uint8_t ch) { ev("recstart", ch, 0); };
  f.core.OnRecStop = [&](std::uint8_t, std::uint8_t ch, bool v) { ev("recstop", ch, v); };
  f.core.OnIsdn_B_Chan = [&](std::uint8_t, std::uint8_t ch, bool v) { ev("bchan", ch, v); };
  f.Feed(Reply(0, 0x99, 2));
  f.Feed(Reply(1, 0x9A, 3, {}, 8));
  f.Feed(Reply(1, 0x9B, 3, {}, 8));
  f.Feed(Reply(2, 0x9D, 1));
  f.Feed(Reply(0, 0x1B, 7));
  f.Feed(Reply(0, 0x1D, 4, {'5'}));
  f.Feed(Reply(0, 0x1D, 4, {'5', '6'}));  // two bytes: nothing
  f.Feed(Reply(3, 0x91, 0));
  f.Feed(Reply(3, 0x90, 0));
  f.Feed(Reply(2, 0x7C, 5));
  f.Feed(Reply(7, 0x99, 2));  // system stream: not a card event
  f.Feed({0xD5, 0x99, 0x02, 0x00});  // main stream: neither
  EXPECT_EQ(got, (std::vector<std::string>{"hook 2 1", "ring 11 1", "ring 11 0", "busy 17 1",
                                           "change 7 0", "dtmf 4 53", "recstart 24 0",
                                           "recstop 24 0", "bchan 21 1"}));
}

TEST(K6Dispatch, AnswersOfTheSynchronousOperations) {
  DispatchFixture f;
  // Configuration block read: from sub-stream 6 ignored; from 7 channel 5 fills block 1.
  Bytes block(2048);
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::uint8_t>(i * 3);
  f.Feed(Reply(6, 0xB2, 1, block));
  EXPECT_FALSE(f.core.FlgRdSystConf[1]);
  f.Feed(Reply(7, 0xB2, 5, block));
  EXPECT_TRUE(f.core.FlgRdSystConf[1]);
  EXPECT_EQ(std::memcmp(f.core.SystConfig[1], block.data(), 2048), 0);
  // Serial numbers: 7 bytes leave the fields alone; 8 bytes set the card's or the system's.
  f.Feed(Reply(7, 0xB5, 0, {'A', 'B', 'C', 'D', 'E', 'F', 'G'}));
  EXPECT_EQ(f.core.FldSystSerial.Get(), "");
  f.Feed(Reply(7, 0xB5, 0, {'1', '2', '3', '4', '5', '6', '7', '8'}));
  f.Feed(Reply(2, 0xB5, 0, {'C', '2', '3', '4', '5', '6', '7', '8'}));
  EXPECT_EQ(f.core.FldSystSerial.Get(), "12345678");
  EXPECT_EQ(f.core.FldCardSerial[2].Get(), "C2345678");
  // Card configuration only with exactly 32 bytes.
  f.Feed(Reply(0, 0xB2, 0, Bytes(31, 1)));
  EXPECT_FALSE(f.core.FlgRdCardConf[0]);
  f.Feed(Reply(0, 0xB2, 0, Bytes(32, 1)));
  EXPECT_TRUE(f.core.FlgRdCardConf[0]);
  // Watchdog, unlock, run state, busy, instance number.
  f.Feed(Reply(7, 0xBB, 0));
  EXPECT_TRUE(f.core.FlgSystWDog);
  f.Feed(Reply(3, 0xB0, 0));
  EXPECT_TRUE(f.core.FlgCardUnlock[3]);
  EXPECT_FALSE(f.core.FlgSystUnlock);
  f.Feed(Reply(5, 0xB0, 0));
  EXPECT_TRUE(f.core.FlgSystUnlock);
  f.Feed(Reply(7, 0xD1, 0));
  EXPECT_EQ(f.core.FlgSystRun, TBool3::bTrue);
  f.Feed(Reply(1, 0xD0, 0, {}, 8));
  EXPECT_EQ(f.core.FlgCardRun[1], TBool3::bFalse);
  f.Feed(Reply(7, 0xD6, 2));
  EXPECT_TRUE(f.core.FlgCardBusy[2]);
  f.Feed(Reply(7, 0xD6, 9));  // no such card slot
  f.Feed(Reply(7, 0xB8, 0));
  EXPECT_TRUE(f.core.FlgSystNum);
  f.Feed(Reply(7, 0xB4, 0, {'V', '5', '.', '0', '.', '1'}));
  EXPECT_EQ(f.core.FldCaVers.Get(), "V5.0.1");
  // The test entry acts as card slot 0 on the main stream: events yes, answers no.
  TRoDec d;
  f.core.DebugRozk(0xB0, nullptr, 0, d);
  EXPECT_FALSE(f.core.FlgCardUnlock[0]);
  int hooks = 0;
  f.core.OnHook = [&](std::uint8_t, std::uint8_t, bool) { ++hooks; };
  f.core.DebugRozk(0x98, nullptr, 0, d);
  EXPECT_EQ(hooks, 1);
}

TEST(K6Dispatch, CardBusyPausesPlaybackForATenthOfASecond) {
  DispatchFixture f;
  const auto t = static_cast<std::uint32_t>(f.cs.clock.TickMs());
  // From any stream, the channel byte naming the card.
  f.Feed(Reply(7, 0xD6, 2));
  EXPECT_TRUE(f.core.FlgCardBusy[2]);
  EXPECT_EQ(f.core.TimCardBusy[2].load(), t + 100);
  EXPECT_FALSE(f.core.FlgCardBusy[1]);
  f.Feed(Reply(1, 0xD7, 2, {}, 8));
  EXPECT_FALSE(f.core.FlgCardBusy[2]);
  EXPECT_EQ(f.core.TimCardBusy[2].load(), 0u);
  // A channel byte that names no card slot touches nothing.
  f.Feed(Reply(7, 0xD6, 5));
  for (int s = 0; s < kCardSlots; ++s) EXPECT_FALSE(f.core.FlgCardBusy[s]) << s;
}

TEST(K6Dispatch, DChannelAssembly) {
  DispatchFixture f;
  std::vector<int> data;
  f.core.OnData = [&](std::uint8_t, std::uint8_t ch) { data.push_back(ch); };
  // Card 2 (kind 0x21, channels 16-23): channel 3 of the card uses the FIFO of its pair at 18.
  f.Feed(Reply(2, 0x70, 3, Seq(100)));
  f.Feed(Reply(2, 0x70, 3, Seq(50, 100)));
  f.Feed(Reply(2, 0x72, 3, Seq(10, 150)));
  f.Feed(Reply(2, 0x75, 2, {0xAA, 0xBB}));  // end without pieces: its own data, marked, transmit
  ASSERT_EQ(data, (std::vector<int>{18, 18}));
  ASSERT_NE(f.core.BufDChan[18], nullptr);
  std::vector<std::uint8_t> buf(f.core.BufDChan[18]->MaxPacket());
  std::uint16_t info = 0;
  ASSERT_EQ(f.core.BufDChan[18]->RdPacket(buf.data(), info), 160);
  EXPECT_EQ(info, 0x101);
  EXPECT_EQ(Bytes(buf.begin(), buf.begin() + 160), Seq(160));
  ASSERT_EQ(f.core.BufDChan[18]->RdPacket(buf.data(), info), 2);
  EXPECT_EQ(info, 0x182);
  // Card 3 (kind 0x31): one D-channel at its first channel 24, info 0x200.
  f.Feed(Reply(3, 0x73, 0, {1, 2, 3}));
  ASSERT_NE(f.core.BufDChan[24], nullptr);
  ASSERT_EQ(f.core.BufDChan[24]->RdPacket(buf.data(), info), 3);
  EXPECT_EQ(info, 0x202);
  // Channel beyond the card, and an analogue card: ignored.
  f.Feed(Reply(2, 0x72, 9, {1}));
  f.Feed(Reply(0, 0x72, 0, {1}));
  EXPECT_EQ(data.size(), 3u);
}

TEST(K6Dispatch, DChannelFrameThatOutgrowsItsBufferIsDropped) {
  DispatchFixture f;
  int frames = 0;
  f.core.OnData = [&](std::uint8_t, std::uint8_t) { ++frames; };
  // Pieces of 2,000, 1,500 and 1,000 bytes: the third would pass 4,096.
  f.Feed(Reply(2, 0x70, 0, Bytes(2000, 1)));
  f.Feed(Reply(2, 0x70, 0, Bytes(1500, 2)));
  f.Feed(Reply(2, 0x70, 0, Bytes(1000, 3)));
  f.Feed(Reply(2, 0x72, 0, Bytes(10, 4)));
  EXPECT_EQ(frames, 0);
  EXPECT_EQ(f.core.BufDChan[16]->Count(), 0u);
  // The next frame is whole again.
  f.Feed(Reply(2, 0x70, 0, Bytes(20, 5)));
  f.Feed(Reply(2, 0x72, 0, Bytes(10, 6)));
  EXPECT_EQ(frames, 1);
  std::vector<std::uint8_t> buf(f.core.BufDChan[16]->MaxPacket());
  std::uint16_t info;
  EXPECT_EQ(f.core.BufDChan[16]->RdPacket(buf.data(), info), 30);
}

Bytes Levels(std::initializer_list<std::uint16_t> l) {
  Bytes b;
  for (auto v : l) {
    b.push_back(static_cast<std::uint8_t>(v >> 8));
    b.push_back(static_cast<std::uint8_t>(v));
  }
  while (b.size() < 16) b.push_back(0);
  return b;
}

struct LevelFixture : DispatchFixture {
  int resets() {
    EXPECT_TRUE(core.Pass());  // what the last report queued goes out
    int n = 0;
    for (const auto& c : Sent()) n += c.stream == 0 && c.code == 0xAF;
    return n;
  }
  explicit LevelFixture(const char* version) {
    core.InstSerial.CardVersion[0].SetRaw(version);
    core.InstSerial.CardSerial[0].SetRaw("CS000001");
    (void)Sent();
  }
  // Channel 0 at lev0; the other channels change at every report, so only channel 0 can freeze.
  void Report(std::uint16_t lev0, std::uint64_t afterMs) {
    cs.clock.Advance(afterMs);
    const std::uint16_t o = static_cast<std::uint16_t>(0x1000 + 0x100 * ++reports_);
    Feed(Reply(0, 0x7F, 0, Levels({lev0, o, o, o, o, o, o, o})));
  }
  int reports_ = 0;
};

TEST(K6Dispatch, FrozenLevelsResetTheCard) {
  struct Case {
    const char* name;
    const char* version;
    std::uint16_t second;  // level of the second report
    int resets;
  } const cases[] = {
      {"flicker 0x0300 to 0x02F0 does not renew", "V5.0.0", 0x02F0, 1},
      {"change 0x0300 to 0x0200 renews", "V5.0.0", 0x0200, 0},
      {"version past V5.0.3 is never reset", "V5.0.4", 0x0300, 0},
      {"V5.0.3 is reset", "V5.0.3", 0x0300, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LevelFixture f(c.version);
    f.Report(0x0300, 0);
    f.Report(c.second, 30'000);
    f.Report(c.second, 30'500);  // 60.5 s since the first report
    EXPECT_EQ(f.resets(), c.resets);
    if (c.resets) {
      ASSERT_EQ(f.events.size(), 1u);
      EXPECT_EQ(std::get<0>(f.events[0]), 112);
      EXPECT_EQ(std::get<1>(f.events[0]), 3u);
      EXPECT_EQ(std::get<2>(f.events[0]), 0);
      EXPECT_EQ(std::get<3>(f.events[0]), "CS000001");
    }
  }
}

TEST(K6Dispatch, LevelResetSendsUnlockWithTheSerialThenReset) {
  LevelFixture f("V5.0.2");
  std::vector<std::array<std::uint16_t, 8>> reports;
  f.core.OnAudioLev = [&](std::uint8_t, std::uint8_t ch, std::uint8_t chans, const std::array<std::uint16_t, 8>& l) {
    EXPECT_EQ(ch, 0);
    EXPECT_EQ(chans, 8);
    reports.push_back(l);
  };
  f.Report(0x0300, 0);
  f.Report(0x0300, 60'001);
  ASSERT_TRUE(f.core.Pass());
  const auto sent = f.Sent();
  EXPECT_EQ(Names(sent), "0:A0 0:AF");
  EXPECT_EQ(sent[0].data, (Bytes{'C', 'S', '0', '0', '0', '0', '0', '1'}));
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[1][0], 0x0300);
  // Its timer starts again from the next report.
  f.Report(0x0300, 1000);
  EXPECT_EQ(f.resets(), 0);
}

TEST(K6Dispatch, StateReports) {
  DispatchFixture f;
  std::vector<std::string> st;
  f.core.OnSysState = [&](std::uint8_t, std::uint8_t info, std::uint8_t a, std::uint8_t b, std::uint8_t c) {
    st.push_back(std::to_string(info) + ":" + std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(c));
  };
  f.Feed(Reply(1, 0xD8, 0, {0x40, 2, 3}, 8));
  f.Feed(Reply(1, 0xD8, 0, {0x40, 2}, 8));  // two bytes: stored, no event
  f.Feed(Reply(7, 0xD8, 0, {0x80, 1, 2, 3}));  // no VoIP channels: no event
  f.core.InstConf.chVoIPCnt = 4;
  f.Feed(Reply(7, 0xD8, 0, {0x80, 9}));
  EXPECT_EQ(st, (std::vector<std::string>{"1:64,2,3", "2:128,9,0"}));
  EXPECT_EQ(f.core.FlgCardState[1], TBool3::bTrue);
  EXPECT_EQ(f.core.FlgSystState, TBool3::bTrue);
}

class FakeSip final : public TSIPDecodIf {
 public:
  std::uint8_t cod = 0, chan = 0;
  bool active = false, addResult = true, syncResult = false;
  int clears = 0;
  std::uint8_t mix[kSipAudioBlock] = {};
  bool AddData(const std::uint8_t*, std::uint16_t, std::uint16_t, bool) override { return addResult; }
  bool RTPAddLostInfo(const std::uint8_t*, std::uint16_t, std::uint16_t, bool) override { return true; }
  bool RTPCheckSync(const std::uint8_t*, std::uint16_t len, std::uint8_t, std::uint8_t Pay, std::uint16_t Sequ,
                    std::uint32_t Stamp, std::uint32_t Ssrc, bool) override {
    lastLen = len;
    lastPay = Pay;
    lastSequ = Sequ;
    lastStamp = Stamp;
    lastSsrc = Ssrc;
    return syncResult;
  }
  // Hands out the lengths in `blocks`, one a call; after RTPFlush those in `flushBlocks`.
  std::uint16_t RTPNextBlock(std::uint8_t) override {
    std::vector<std::uint16_t>& q = flushed ? flushBlocks : blocks;
    if (q.empty()) return 0;
    const std::uint16_t n = q.front();
    q.erase(q.begin());
    return n;
  }
  void RTPFlush(std::uint8_t line) override {
    flushed = true;
    flushLine = line;
  }
  std::uint8_t GetDispCod() override { return cod; }
  void ClrDispCod(std::uint8_t bits) override { cod &= static_cast<std::uint8_t>(~bits); }
  std::uint8_t GetDispChan() override { return chan; }
  std::uint16_t GetDispRTPPort() override { return 0x1234; }
  std::uint16_t GetDispRTPRxPort() override { return 0x1111; }
  std::uint16_t GetDispRTPTxPort() override { return 0x2222; }
  bool GetCallActivity(std::uint8_t) override { return active; }
  void SIPClear(std::uint8_t) override { ++clears; }
  const std::uint8_t* Sumas(std::uint8_t) override { return mix; }
  bool Temporary() override { return temporary; }
  bool CheckSipRxFolow() const override { return false; }
  bool CheckSipTxFolow() const override { return false; }
  bool temporary = false;
  int lastLen = -1, lastPay = -1, lastSequ = -1;
  std::uint32_t lastStamp = 0, lastSsrc = 0;
  std::vector<std::uint16_t> blocks, flushBlocks;
  bool flushed = false;
  int flushLine = -1;
};

// A unit with a SIP decoder stand-in and VoIP lines from channel 24; the recording events it
// raises, as text.
struct SipFixture : DispatchFixture {
  SipFixture() {
    auto sip = std::make_unique<FakeSip>();
    fake = sip.get();
    core.SIPDecod = std::move(sip);
    core.InstConf.chVoIPStr = 24;
    core.OnRecStart = [this](std::uint8_t, std::uint8_t ch) { ev.push_back("start " + std::to_string(ch)); };
    core.OnRecStop = [this](std::uint8_t, std::uint8_t ch, bool c) {
      ev.push_back("stop " + std::to_string(ch) + " " + std::to_string(c));
    };
    core.OnAudio = [this](std::uint8_t, std::uint8_t ch, const std::uint8_t*, std::uint16_t n) {
      ev.push_back("audio " + std::to_string(ch) + " " + std::to_string(n));
    };
    (void)Sent();
  }
  FakeSip* fake;
  std::vector<std::string> ev;
};

TEST(K6Dispatch, SipPacketsDriveCaptureAndCallEvents) {
  SipFixture f;
  FakeSip& s = *f.fake;
  std::vector<std::string>& ev = f.ev;
  s.chan = 2;
  s.cod = kSipDispRtpPort1 | kSipDispRtpPort2 | kSipDispCallStart;
  f.Feed(Reply(7, 0x50, 2, {'I', 'N', 'V'}));
  auto sent = f.Sent();
  ASSERT_EQ(Names(sent), "5:24 5:25");
  EXPECT_EQ(sent[0].chan, 2);
  EXPECT_EQ(sent[0].data, (Bytes{0x12, 0x34}));
  EXPECT_EQ(ev, std::vector<std::string>{"start 26"});
  EXPECT_TRUE(f.core.FlgReadSIPRx);
  // A call end on a line that is no longer active keeps its bit for the next packet.
  s.cod = kSipDispCallEnd;
  f.Feed(Reply(7, 0x51, 2, {'B', 'Y', 'E'}));
  EXPECT_EQ(s.cod, kSipDispCallEnd);
  EXPECT_TRUE(f.Sent().empty());
  EXPECT_FALSE(s.flushed);
  // The audio still in the line's window reaches the recording before it stops.
  s.active = true;
  s.flushBlocks = {4096, 1000};
  ev.clear();
  f.Feed(Reply(7, 0x51, 2, {'B', 'Y', 'E'}));
  EXPECT_EQ(s.cod, 0);
  EXPECT_EQ(Names(f.Sent()), "5:26");
  EXPECT_EQ(s.clears, 1);
  EXPECT_EQ(s.flushLine, 2);
  EXPECT_EQ(ev, (std::vector<std::string>{"audio 26 4096", "audio 26 1000", "stop 26 1"}));
}

TEST(K6Link, SipCallWhoseTimeOutPassedIsReleased) {
  SipFixture f;
  FakeSip& s = *f.fake;
  std::vector<std::string>& ev = f.ev;
  // A call whose time-out has not passed stays.
  s.chan = 3;
  s.cod = kSipDispCallEnd | kSipDispRtpPort1;
  ASSERT_TRUE(f.core.Pass());
  ASSERT_TRUE(f.core.Pass());
  EXPECT_TRUE(f.Sent().empty());
  EXPECT_TRUE(ev.empty());
  // Once it has, the link puts what the line's window holds into the recording, releases the
  // VoIP channel, ends the recording as a call end and clears every display bit.
  s.temporary = true;
  s.flushBlocks = {300};
  ASSERT_TRUE(f.core.Pass());
  ASSERT_TRUE(f.core.Pass());
  const auto sent = f.Sent();
  ASSERT_EQ(Names(sent), "5:26");
  EXPECT_EQ(sent[0].chan, 3);
  EXPECT_EQ(ev, (std::vector<std::string>{"audio 27 300", "stop 27 1"}));
  EXPECT_EQ(s.clears, 1);
  EXPECT_EQ(s.cod, 0);
  // Without the call-end bit a time-out report does nothing.
  s.cod = kSipDispRtpPort2;
  ASSERT_TRUE(f.core.Pass());
  EXPECT_TRUE(f.Sent().empty());
  EXPECT_EQ(s.clears, 1);
}

TEST(K6Dispatch, RtpPacketsPassTheHeaderFieldsAndMixedAudio) {
  DispatchFixture f;
  auto sip = std::make_unique<FakeSip>();
  FakeSip& s = *sip;
  f.core.SIPDecod = std::move(sip);
  f.core.InstConf.chVoIPStr = 24;  // card 3's channels double as VoIP lines here
  std::vector<std::uint32_t> audio;
  f.core.OnAudio = [&](std::uint8_t, std::uint8_t ch, const std::uint8_t* data, std::uint16_t n) {
    EXPECT_EQ(ch, 25);
    EXPECT_EQ(data, s.Sumas(1));  // the line's mix itself, not a copy
    audio.push_back(n);
  };
  // One CSRC word: header 16 bytes.
  Bytes rtp{0x81, 8, 0x01, 0x02, 0xA0, 0xB0, 0xC0, 0xD0, 0x11, 0x22, 0x33, 0x44, 0, 0, 0, 2, 0xAA, 0xBB, 0xCC};
  s.syncResult = true;
  // A pause in the stream: the block of the packet and two more of silence.
  s.blocks = {kSipAudioBlock, kSipAudioBlock};
  f.Feed(Reply(7, 0x54, 1, rtp));
  EXPECT_EQ(s.lastLen, 3);
  EXPECT_EQ(s.lastPay, 8);
  EXPECT_EQ(s.lastSequ, 0x0102);
  EXPECT_EQ(s.lastStamp, 0xA0B0C0D0u);
  EXPECT_EQ(s.lastSsrc, 0x11223344u);
  EXPECT_EQ(audio, (std::vector<std::uint32_t>{kSipAudioBlock, kSipAudioBlock, kSipAudioBlock}));
  EXPECT_TRUE(f.core.FlgReadRTPRx);

  // The header's extension and padding are no audio; what is no RTP is not passed on.
  struct Case {
    const char* name;
    Bytes datagram;
    int len;  // payload length passed on, -1 none
  };
  const std::vector<Case> cases = {
      {"extension of one word", {0x90, 8, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0xBE, 0xDE, 0, 1, 1, 2, 3, 4, 0xAA}, 1},
      {"padding of two bytes", {0xA0, 8, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0xAA, 0xBB, 0, 2}, 2},
      {"shorter than its CSRC words", Bytes(rtp.begin(), rtp.begin() + 14), -1},
      {"5-byte keep-alive", {0x80, 0, 0, 0, 0}, -1},
      {"version 0 (ZRTP)", {0x10, 0, 0, 1, 0x5A, 0x52, 0x54, 0x50, 0, 0, 0, 1, 0, 0}, -1},
      {"version 1", {0x40, 8, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0xAA}, -1},
      {"RTCP sender report", {0x80, 200, 0, 6, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0}, -1},
      {"extension past the end", {0x90, 8, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0xBE, 0xDE, 0, 9, 1}, -1},
      {"padding longer than the payload", {0xA0, 8, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0xAA, 9}, -1},
  };
  s.syncResult = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    s.lastLen = -1;
    f.Feed(Reply(7, 0x54, 1, c.datagram));
    EXPECT_EQ(s.lastLen, c.len);
  }
}

TEST(K6Dispatch, PacketLogRecords) {
  test::TempDir dir;
  DispatchFixture f;
  f.core.OnGetSIPDeb = [&] { return dir.path(); };
  f.core.OnGetLANDeb = [] { return std::string(); };  // empty: no log
  f.Feed(Reply(7, 0x51, 4, {'a', 'b', 'c'}));
  f.Feed(Reply(7, 0x51, 4, {}));
  f.Feed(Reply(7, 0x5E, 4, {'x'}));
  const Bytes log = test::ReadFile(dir / "SIP_Tx_3_04.log");
  ASSERT_EQ(log.size(), 10u + 3 + 10);
  double t;
  std::memcpy(&t, log.data(), 8);
  EXPECT_NEAR(t, Now(), 1.0 / 86400);
  EXPECT_EQ(log[8], 3);
  EXPECT_EQ(log[9], 0);
  EXPECT_EQ(Bytes(log.begin() + 10, log.begin() + 13), (Bytes{'a', 'b', 'c'}));
  EXPECT_EQ(log[13 + 8], 0);
  EXPECT_EQ(log[13 + 9], 0);
  EXPECT_TRUE(f.core.FlgSystRAWRx);
}

Bytes Seq(std::size_t n, std::uint8_t first) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(first + i);
  return b;
}

}  // namespace
}  // namespace orv
