// The K6 link against the simulated unit over a pseudo-terminal. Most tests run the link's pass
// from the test thread with a manual clock (the unit answers in real time, so each pass also
// sleeps a millisecond for real); one runs the real link thread.
#include "tests/peers/K6Sim.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/K6Kit.h"
#include "tests/support/K6UnitKit.h"
#include "k6/UK6Util.h"
#include "tests/support/TestSupport.h"

namespace orv {
namespace {

using peers::K6Sim;
using peers::K6SimOptions;

TInstConf ConfOf(const K6SimOptions& o) { return k6test::SimInstConf(o); }

std::string Names(const std::vector<peers::K6SimCommand>& cmds) {
  std::string s;
  for (const auto& c : cmds) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%s%d:%02X", s.empty() ? "" : " ", c.stream, c.code);
    s += buf;
  }
  return s;
}

struct SimFixture {
  k6test::ClockScope cs;
  K6SimOptions opt;
  K6Sim sim;
  k6test::SteppedCore core{cs.clock};
  std::vector<std::tuple<int, std::uint32_t>> events;

  explicit SimFixture(K6SimOptions o = {}) : opt(o), sim(o) {
    EXPECT_TRUE(sim.Start());
    core.Instance = 2;
    core.InstConf = ConfOf(opt);
    core.realSleepMs = 1;
    const std::string path = sim.DevicePath();
    core.LinkFactory = [path] { return MakeK6SerialLink(path); };
    core.OnSystemEvent = [this](std::uint8_t no, std::uint32_t p0, std::uint16_t, const std::string&) {
      events.emplace_back(no, p0);
    };
  }
  // Runs passes, stepping the manual clock by step ms each, until pred holds or realMs passed.
  bool PumpUntil(const std::function<bool()>& pred, int realMs = 15000, std::uint64_t step = 0) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(realMs);
    while (std::chrono::steady_clock::now() < end) {
      if (pred()) return true;
      if (!core.Pass()) return pred();
      cs.clock.Advance(step);
    }
    return pred();
  }
  // Runs passes for ms of manual time.
  void RunFor(std::uint64_t ms, std::uint64_t step) {
    const std::uint64_t end = cs.clock.TickMs() + ms;
    while (cs.clock.TickMs() < end) {
      ASSERT_TRUE(core.Pass());
      cs.clock.Advance(step);
    }
  }
};

TEST(K6SimLink, StartUpBurstInExactOrderAndItsAnswers) {
  SimFixture f;
  f.core.WatchDog = true;
  f.core.BeginExecute();
  ASSERT_TRUE(f.core.Run);
  ASSERT_TRUE(f.PumpUntil([&] { return f.sim.CountCommands(3, 0xC1) == 1; }));
  // Slot 4 takes no commands (protocol 16), so it gets neither stop nor start.
  EXPECT_EQ(Names(f.sim.Commands()), "0:C0 1:C0 2:C0 3:C0 5:A8 5:AB 5:C1 0:C1 1:C1 2:C1 3:C1");
  EXPECT_EQ(f.sim.Commands()[4].data, std::vector<std::uint8_t>{2});
  ASSERT_TRUE(f.PumpUntil([&] { return f.core.FlgSystRun == TBool3::bTrue && f.core.FlgSystWDog && f.core.FlgSystNum; }));
  EXPECT_TRUE(f.sim.SystemRunning());
  EXPECT_EQ(f.core.FlgCardRun[2], TBool3::bTrue);
}

TEST(K6SimLink, WatchdogAndStatusPeriods) {
  SimFixture f;
  f.core.WatchDog = true;
  f.core.CardStat = true;
  f.core.BeginExecute();
  f.RunFor(10'000, 9);
  // A request a little over every second and a status round every 1.5 s; the unit answers, so
  // the link stays up.
  // The unit reads in its own time: the last commands may still be on their way.
  f.sim.WaitForCommand(5, 0xAB, 9, 5000);
  f.sim.WaitForCommand(5, 0xC8, 6, 5000);
  EXPECT_GE(f.sim.CountCommands(5, 0xAB), 9);
  EXPECT_LE(f.sim.CountCommands(5, 0xAB), 11);
  EXPECT_GE(f.sim.CountCommands(5, 0xC8), 6);
  EXPECT_LE(f.sim.CountCommands(5, 0xC8), 7);
  EXPECT_EQ(f.sim.CountCommands(3, 0xC8), f.sim.CountCommands(5, 0xC8));
  EXPECT_EQ(f.core.Watchdog2Count, 0u);
  EXPECT_LE(f.core.GetDeltaComm(), 1u);
}

TEST(K6SimLink, ReconnectsAfterSilence) {
  SimFixture f;
  f.core.WatchDog = true;
  f.core.BeginExecute();
  f.RunFor(2000, 9);
  f.sim.SetSilent(true);
  f.sim.ClearCommands();
  // The last answer came within the second before the silence.
  f.RunFor(3900, 9);
  EXPECT_EQ(f.core.Watchdog2Count, 0u);
  f.RunFor(2300, 9);
  // Five seconds without an answer: closed, a pause, reopened, and the start-up burst again.
  EXPECT_EQ(f.core.Watchdog2Count, 1u);
  ASSERT_TRUE(f.sim.WaitForCommand(5, 0xA8, 1, 10000));
  f.sim.SetSilent(false);
  f.RunFor(4000, 9);
  const std::uint32_t reconnects = f.core.Watchdog2Count;
  f.RunFor(8000, 9);
  EXPECT_EQ(f.core.Watchdog2Count, reconnects);  // answered again: the link stays
  EXPECT_TRUE(f.core.Run);
}

TEST(K6SimLink, UnpluggedUnitBacksOffAndRestartsItsUsbDevices) {
  SimFixture f;
  struct Usb final : UsbReset {
    std::vector<std::string> calls;
    int RestartDevices(std::uint16_t, std::uint16_t) override {
      calls.push_back("own");
      return 0;
    }
    int RestartAllDevices() override {
      calls.push_back("all");
      return 0;
    }
  } usb;
  f.core.UsbRestart = &usb;
  f.core.WatchDog = true;
  f.core.realSleepMs = 0;
  f.core.BeginExecute();
  f.RunFor(500, 9);
  f.sim.Stop();  // the device disappears
  f.RunFor(1'000'000, 50);
  EXPECT_FALSE(f.core.Conn);
  EXPECT_EQ(f.core.ReconnectFailures(), 14);
  ASSERT_EQ(f.events.size(), 2u);
  EXPECT_EQ(std::get<0>(f.events[0]), 50);
  EXPECT_EQ(std::get<0>(f.events[1]), 51);
  EXPECT_EQ(usb.calls, (std::vector<std::string>{"own", "own"}));
}

TEST(K6SimLink, StopSequence) {
  SimFixture f;
  f.core.WatchDog = true;
  f.core.BeginExecute();
  f.RunFor(300, 9);
  // The unit reads in its own time: let the start-up burst arrive before forgetting it.
  ASSERT_TRUE(f.sim.WaitForCommand(3, 0xC1, 1, 10000));
  f.sim.ClearCommands();
  f.core.terminated = true;
  int passes = 0;
  while (f.core.Pass()) ++passes;
  EXPECT_EQ(passes, 4);
  f.core.EndExecute();
  ASSERT_TRUE(f.sim.WaitForCommand(5, 0xC0, 1, 10000));
  EXPECT_EQ(Names(f.sim.Commands()), "0:C0 1:C0 2:C0 3:C0 5:C0");
  EXPECT_FALSE(f.core.Conn);
  EXPECT_FALSE(f.core.Run);
}

// An 8 kHz mono A-law WAV of the given samples.
std::vector<std::uint8_t> AlawWav(const std::vector<std::uint8_t>& samples) {
  std::vector<std::uint8_t> w;
  auto put32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) w.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  auto put16 = [&](std::uint16_t v) {
    w.push_back(static_cast<std::uint8_t>(v));
    w.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  w.insert(w.end(), {'R', 'I', 'F', 'F'});
  put32(static_cast<std::uint32_t>(36 + samples.size()));
  w.insert(w.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  put32(16);
  put16(6);
  put16(1);
  put32(8000);
  put32(8000);
  put16(1);
  put16(8);
  w.insert(w.end(), {'d', 'a', 't', 'a'});
  put32(static_cast<std::uint32_t>(samples.size()));
  w.insert(w.end(), samples.begin(), samples.end());
  return w;
}

TEST(K6SimLink, AudioOfRecordingChannelsReachesTheirConsumer) {
  test::TempDir dir;
  std::vector<std::uint8_t> pattern(1000);
  for (std::size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<std::uint8_t>((i * 7) % 0xD0);
  const auto wav = AlawWav(pattern);
  test::WriteFile(dir / "a.wav", wav.data(), wav.size());
  SimFixture f;
  ASSERT_TRUE(f.sim.SetChannelWav(3, dir / "a.wav"));  // protocol-8 card 0
  f.sim.SetChannelTone(20, 1020, -10);                 // protocol-16 card 2
  std::vector<int> recStarts;
  f.core.OnRecStart = [&](std::uint8_t, std::uint8_t ch) { recStarts.push_back(ch); };
  std::vector<std::uint8_t> got[32];
  f.core.OnAudio = [&](std::uint8_t inst, std::uint8_t ch, const std::uint8_t* data, std::uint16_t n) {
    EXPECT_EQ(inst, 2);
    EXPECT_EQ(n, kK6AudioBlock);
    if (ch < 32) got[ch].insert(got[ch].end(), data, data + n);
  };
  f.core.BeginExecute();
  f.core.RecOn(3);
  f.core.RecOn(20);
  ASSERT_TRUE(f.PumpUntil([&] { return got[3].size() >= 1024 && got[20].size() >= 1024; }, 3000, 1));
  EXPECT_EQ(recStarts, (std::vector<int>{3, 20}));
  for (std::size_t i = 0; i < 1024; ++i) ASSERT_EQ(got[3][i], pattern[i % pattern.size()]) << i;
  // Other channels of the same cards carry nothing.
  EXPECT_TRUE(got[2].empty());
  EXPECT_TRUE(got[21].empty());
  // The tone is a tone: its A-law bytes vary and hold no 0xD5.
  int distinct = 0;
  bool seen[256] = {};
  for (std::size_t i = 0; i < 1024; ++i) {
    const std::uint8_t b = got[20][i];
    EXPECT_NE(b, 0xD5);
    distinct += !seen[b];
    seen[b] = true;
  }
  EXPECT_GT(distinct, 10);
}

TEST(K6SimLink, LineEventsAndDChannelFrames) {
  SimFixture f;
  std::vector<std::string> got;
  f.core.OnHook = [&](std::uint8_t inst, std::uint8_t ch, bool v) {
    EXPECT_EQ(inst, 2);
    got.push_back("hook " + std::to_string(ch) + " " + std::to_string(v));
  };
  f.core.OnRing = [&](std::uint8_t, std::uint8_t ch, bool v) { got.push_back("ring " + std::to_string(ch) + " " + std::to_string(v)); };
  f.core.OnDtmf = [&](std::uint8_t, std::uint8_t ch, char d) { got.push_back("dtmf " + std::to_string(ch) + " " + d); };
  int frames = 0;
  f.core.OnData = [&](std::uint8_t, std::uint8_t ch) {
    EXPECT_EQ(ch, 16);
    ++frames;
  };
  f.core.BeginExecute();
  f.sim.Hook(5, true);
  f.sim.Ring(9, true);
  f.sim.Dtmf(9, '7');
  std::vector<std::uint8_t> frame(300);
  for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<std::uint8_t>(i);
  f.sim.SendDChannel(17, frame, false, 64);
  ASSERT_TRUE(f.PumpUntil([&] { return frames == 1 && got.size() == 3; }));
  EXPECT_EQ(got, (std::vector<std::string>{"hook 5 1", "ring 9 1", "dtmf 9 7"}));
  std::vector<std::uint8_t> buf(f.core.BufDChan[16]->MaxPacket());
  std::uint16_t info = 0;
  ASSERT_EQ(f.core.BufDChan[16]->RdPacket(buf.data(), info), 300);
  EXPECT_EQ(info, 0x101);
  EXPECT_EQ(std::vector<std::uint8_t>(buf.begin(), buf.begin() + 300), frame);
}

// The unit's copies of the phones' LAN traffic as whole frames, only while the server asks for
// them; each read back here as Ethernet, IPv4 and UDP without the unit's code.
TEST(K6SimLink, RawLanFramesOnlyWhileAskedForAndWhole) {
  SimFixture f;
  std::vector<std::pair<bool, std::vector<std::uint8_t>>> raw;
  f.core.OnReadRAW = [&](bool tx, std::uint8_t, std::uint8_t, const std::uint8_t* d, std::uint16_t n) {
    raw.emplace_back(tx, std::vector<std::uint8_t>(d, d + n));
  };
  f.core.BeginExecute();
  const std::uint32_t phone = 0x7F000001, other = 0x7F000002;
  EXPECT_FALSE(f.sim.SendLanFrame(phone, 5060, other, 5060, {1, 2, 3}, true));
  f.core.LanRawOn();
  ASSERT_TRUE(f.PumpUntil([&] { return f.sim.RawLanOn(); }));
  const std::size_t sizes[] = {0, 1, 172, 1400};
  for (std::size_t n : sizes) {
    std::vector<std::uint8_t> payload(n);
    for (std::size_t i = 0; i < n; ++i) payload[i] = static_cast<std::uint8_t>(i * 13);
    EXPECT_TRUE(f.sim.SendLanFrame(n % 2 ? other : phone, 40000, n % 2 ? phone : other, 50002, payload, n % 2 == 0));
  }
  ASSERT_TRUE(f.PumpUntil([&] { return raw.size() == std::size(sizes); }));
  auto u16 = [](const std::vector<std::uint8_t>& b, std::size_t at) { return b[at] << 8 | b[at + 1]; };
  for (std::size_t k = 0; k < raw.size(); ++k) {
    SCOPED_TRACE(sizes[k]);
    const auto& [tx, b] = raw[k];
    EXPECT_EQ(tx, sizes[k] % 2 == 0) << "the phone's own frames are the sent ones";
    ASSERT_EQ(b.size(), 14 + 20 + 8 + sizes[k]);
    EXPECT_EQ(u16(b, 12), 0x0800);
    EXPECT_EQ(b[14], 0x45);
    EXPECT_EQ(u16(b, 16), 20 + 8 + static_cast<int>(sizes[k]));
    EXPECT_EQ(b[23], 17);
    std::uint32_t sum = 0;
    for (std::size_t i = 14; i < 34; i += 2) sum += static_cast<std::uint32_t>(u16(b, i));
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    EXPECT_EQ(sum, 0xFFFFu) << "the IPv4 header checksum holds";
    EXPECT_EQ(b[29], sizes[k] % 2 ? 2 : 1) << "source address";
    EXPECT_EQ(u16(b, 34), 40000);
    EXPECT_EQ(u16(b, 36), 50002);
    EXPECT_EQ(u16(b, 38), 8 + static_cast<int>(sizes[k]));
    for (std::size_t i = 0; i < sizes[k]; ++i) ASSERT_EQ(b[42 + i], static_cast<std::uint8_t>(i * 13));
  }
  f.core.LanRawOff();
  ASSERT_TRUE(f.PumpUntil([&] { return !f.sim.RawLanOn(); }));
  EXPECT_FALSE(f.sim.SendLanFrame(phone, 5060, other, 5060, {1}, true));
}

TEST(K6SimLink, DamagedFramesDoNotStopTheLink) {
  K6SimOptions o;
  o.streamAll = true;
  SimFixture f(o);
  int hooks = 0;
  f.core.OnHook = [&](std::uint8_t, std::uint8_t, bool) { ++hooks; };
  f.core.BeginExecute();
  f.sim.SetDamaged(true);
  for (int i = 0; i < 50; ++i) {
    f.sim.Hook(static_cast<std::uint8_t>(i % 32), true);
    f.sim.SendDChannel(17, std::vector<std::uint8_t>(100, 0x11), false, 40);
    f.RunFor(10, 1);
  }
  f.sim.SetDamaged(false);
  // Whatever the damage left half-decoded, the stream finds its frames again.
  const int before = hooks;
  ASSERT_TRUE(f.PumpUntil([&] {
    f.sim.Hook(1, false);
    return hooks > before + 2;
  }, 5000, 1));
  EXPECT_TRUE(f.core.Conn);
}

TEST(K6SimLink, RealLinkThreadRunsAndStops) {
  K6Sim sim;
  ASSERT_TRUE(sim.Start());
  auto comm = std::make_unique<TK6Comm>();
  comm->Instance = 1;
  comm->WatchDog = true;
  comm->CardStat = true;
  comm->InstConf = ConfOf(K6SimOptions{});
  const std::string path = sim.DevicePath();
  comm->LinkFactory = [path] { return MakeK6SerialLink(path); };
  std::atomic<int> watchdogs{0};
  comm->OnWatchDog = [&](std::uint8_t) { ++watchdogs; };
  ASSERT_TRUE(comm->Start());
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(4);
  while (watchdogs < 2 && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_GE(watchdogs.load(), 2);
  EXPECT_TRUE(comm->Run);
  sim.ClearCommands();
  ASSERT_TRUE(comm->StopLink(2000));
  EXPECT_TRUE(sim.WaitForCommand(5, 0xC0, 1, 1000));
  EXPECT_FALSE(comm->Run);
  StopAndFreeK6Comm(comm, 1000);
  EXPECT_EQ(comm, nullptr);
}

TEST(K6LinkConcurrency, OtherThreadsSendAndPollWhileTheLinkRuns) {
  K6SimOptions o;
  o.streamAll = true;
  K6Sim sim(o);
  ASSERT_TRUE(sim.Start());
  auto comm = std::make_unique<TK6Comm>();
  comm->Instance = 4;
  comm->WatchDog = true;
  comm->CardStat = true;
  comm->InstConf = ConfOf(o);
  const std::string path = sim.DevicePath();
  comm->LinkFactory = [path] { return MakeK6SerialLink(path); };
  std::atomic<long> audio{0};
  comm->OnAudio = [&](std::uint8_t, std::uint8_t, const std::uint8_t*, std::uint16_t n) { audio += n; };
  ASSERT_TRUE(comm->Start());
  std::atomic<bool> done{false};
  std::vector<std::thread> others;
  for (int t = 0; t < 3; ++t) {
    others.emplace_back([&, t] {
      while (!done) {
        comm->RecOn(static_cast<std::uint8_t>(t * 8 + 1));
        const std::uint8_t digits[3] = {'1', '2', '3'};
        comm->SendCommand(static_cast<std::uint8_t>(t), 0x84, 1, 3, digits);
        comm->SendCommand(5, 0xA5, 0, 0, nullptr);
        (void)comm->FlgSystWDog.load();
        (void)comm->GetDeltaComm();
        {
          std::lock_guard l(comm->FieldLock);
          (void)comm->FldSystSerial.Get();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    });
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  done = true;
  for (auto& t : others) t.join();
  EXPECT_TRUE(comm->StopLink(3000));
  EXPECT_GT(audio.load(), 0);
  EXPECT_GT(sim.CountCommands(0, 0x84), 0);
  std::lock_guard l(comm->FieldLock);
  EXPECT_EQ(comm->FldSystSerial.Get(), "K6S00001");
}

TEST(K6SimALaw, KnownCodes) {
  EXPECT_EQ(peers::K6SimALaw(32767), 0xAA);
  EXPECT_EQ(peers::K6SimALaw(-32768), 0x2A);
  EXPECT_EQ(peers::K6SimALaw(0), 0x55);  // 0xD5 never goes out as audio
  EXPECT_EQ(peers::K6SimALaw(-1), 0x55);
}

}  // namespace
}  // namespace orv
