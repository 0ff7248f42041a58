// The unit operations of the K6 link against the simulated unit: over its pseudo-terminal with
// the link's passes run from the test's waits on a manual clock, and over the LAN with the real
// link thread.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <pty.h>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "k6/UK6Util.h"
#include "tests/peers/K6Sim.h"
#include "tests/peers/K6SimLan.h"
#include "tests/support/K6Kit.h"
#include "tests/support/K6UnitKit.h"
#include "tests/support/TestSupport.h"

namespace orv {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using peers::K6Sim;
using peers::K6SimCommand;
using peers::K6SimOptions;

using k6test::SimInstConf;

// "stream:code:chan" of each command, as the unit read them.
std::string Trace(const std::vector<K6SimCommand>& cmds, bool systemOnly = false) {
  std::string s;
  for (const auto& c : cmds) {
    if (systemOnly && c.stream != 5) continue;
    if (c.code == 0xAB || c.code == 0xC8 || c.code == 0xC1 || c.code == 0xC0) continue;
    char buf[24];
    std::snprintf(buf, sizeof buf, "%s%d:%02X:%d", s.empty() ? "" : " ", c.stream, c.code, c.chan);
    s += buf;
  }
  return s;
}

// The link core over the simulated unit's pseudo-terminal. The synchronous operations wait
// through the link wait: each of their waits moves the manual clock and runs one pass of the link.
struct UnitFixture {
  k6test::ClockScope cs;
  test::TempDir dir;
  K6SimOptions opt;
  K6Sim sim;
  k6test::SteppedCore core{cs.clock};
  bool inPass = false;

  explicit UnitFixture(K6SimOptions o = {}) : opt(o), sim(o) {
    EXPECT_TRUE(sim.Start());
    core.Instance = 2;
    core.InstConf = SimInstConf(opt);
    core.WorkFolder = dir.path();
    core.realSleepMs = 1;
    const std::string path = sim.DevicePath();
    core.LinkFactory = [path] { return MakeK6SerialLink(path); };
    SetLinkWaitHook([this](int, std::uint32_t ms) {
      cs.clock.Advance(ms);
      if (!inPass) {
        inPass = true;
        (void)core.Pass();
        inPass = false;
      }
      return 0;
    });
    core.BeginExecute();
  }
  ~UnitFixture() {
    core.EndExecute();
    SetLinkWaitHook(nullptr);
  }
  // Runs passes until the unit has read what was queued.
  void Flush() {
    for (int i = 0; i < 50 && core.OutPending() > 0; ++i) (void)core.Pass();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
};

// Card slot 0 of 8 channels; slot 1 at 8-15 of the kind in the argument.
TInstConf TwoCards(std::uint8_t kind1) {
  TInstConf c{};
  c.chCardTyp[0] = 0x10;
  c.chCardCnt[0] = 8;
  c.chCardTyp[1] = kind1;
  c.chCardStr[1] = 8;
  c.chCardCnt[1] = 8;
  c.ouSubProt[4] = 16;
  return c;
}

TEST(K6UnitCommands, LineCommandsReachTheCardStream) {
  struct Case {
    const char* name;
    std::uint8_t kind1;
    std::function<void(TK6CommCore&)> op;
    const char* sent;
  };
  const Case cases[] = {
      {"a continuing card: the card before it, channel counted on", 0x30, [](TK6CommCore& c) { c.RecOn(10); }, "0:81:10"},
      {"a card of its own: its stream", 0x11, [](TK6CommCore& c) { c.RecOn(10); }, "1:81:2"},
      {"record off", 0x11, [](TK6CommCore& c) { c.RecOff(3); }, "0:80:3"},
      {"hook on seizes", 0x11, [](TK6CommCore& c) { c.HookOn(9); }, "1:89:1"},
      {"hook off releases", 0x11, [](TK6CommCore& c) { c.HookOff(9); }, "1:88:1"},
      {"flash of 1 to 9 tenths only", 0x11,
       [](TK6CommCore& c) {
         c.Flash(1, 0);
         c.Flash(1, 10);
         c.Flash(1, 9);
       },
       "0:85:1"},
      {"DTMF only with digits", 0x11,
       [](TK6CommCore& c) {
         c.Dtmf(2, "");
         c.Dtmf(2, "12#");
       },
       "0:84:2"},
      {"a channel outside every card: nothing", 0x11, [](TK6CommCore& c) { c.HookOn(20); }, ""},
      {"raw LAN copies on and off", 0x11,
       [](TK6CommCore& c) {
         c.LanRawOn();
         c.LanRawOff();
       },
       "5:C3:0 5:C3:0"},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.name);
    k6test::ClockScope cs;
    k6test::SteppedCore core(cs.clock);
    core.InstConf = TwoCards(t.kind1);
    core.BeginExecute();
    (void)core.loop->TakeSent();
    t.op(core);
    (void)core.Pass();
    const auto cmds = k6test::CommandParser(core.InstConf).Parse(core.loop->TakeSent());
    EXPECT_EQ(Trace(cmds), t.sent);
    core.EndExecute();
  }
  // Record-on marks the channel also when no card has it; record-off clears the mark.
  k6test::ClockScope cs;
  k6test::SteppedCore core(cs.clock);
  core.InstConf = TwoCards(0x11);
  core.RecOn(20);
  EXPECT_TRUE(core.InterRecOn[20]);
  core.RecOff(20);
  EXPECT_FALSE(core.InterRecOn[20]);
}

TEST(K6UnitCommands, StreamAndSlotOfPlayback) {
  k6test::ClockScope cs;
  k6test::SteppedCore core(cs.clock);
  core.InstConf = TwoCards(0x21);
  core.InstConf.chCardCnt[0] = 12;
  core.BeginExecute();
  std::uint8_t stream = 9, slot = 9;
  EXPECT_TRUE(core.GetStreamAndSlot(3, stream, slot));
  EXPECT_EQ(stream, 0);
  EXPECT_EQ(slot, 8);
  EXPECT_TRUE(core.GetStreamAndSlot(9, stream, slot));
  EXPECT_EQ(slot, 0);  // channels 8 and above have no slot bit
  EXPECT_FALSE(core.GetStreamAndSlot(13, stream, slot));  // an ISDN card takes no playback
  EXPECT_EQ(stream, 1);
  EXPECT_FALSE(core.GetStreamAndSlot(30, stream, slot));
  EXPECT_EQ(stream, 0);
  EXPECT_EQ(slot, 0);
  // Card busy: refused for 100 ms, then taken again; or until the card is ready.
  TRoDec d;
  d.roChan = 0;
  core.DebugRozk(0xD6, nullptr, 0, d);
  EXPECT_FALSE(core.GetStreamAndSlot(3, stream, slot));
  cs.clock.Advance(100);
  EXPECT_FALSE(core.GetStreamAndSlot(3, stream, slot));
  cs.clock.Advance(1);
  EXPECT_TRUE(core.GetStreamAndSlot(3, stream, slot));
  EXPECT_FALSE(core.FlgCardBusy[0]);
  core.DebugRozk(0xD6, nullptr, 0, d);
  EXPECT_FALSE(core.GetStreamAndSlot(3, stream, slot));
  core.DebugRozk(0xD7, nullptr, 0, d);
  EXPECT_TRUE(core.GetStreamAndSlot(3, stream, slot));
  core.EndExecute();
}

TEST(K6UnitConfiguration, ReadsBlocksOneAndTwoOrAll) {
  UnitFixture f;
  f.sim.ClearCommands();
  ASSERT_TRUE(f.core.ReadConfig(false));
  EXPECT_EQ(Trace(f.sim.Commands(), true), "5:A2:1 5:A2:2");
  f.sim.ClearCommands();
  ASSERT_TRUE(f.core.ReadConfig(true));
  EXPECT_EQ(Trace(f.sim.Commands(), true), "5:A2:0 5:A2:1 5:A2:2 5:A2:3");
  for (int b = 0; b < 4; ++b) {
    std::uint8_t block[kK6ConfigBlock];
    ASSERT_TRUE(f.core.ReadSystConfig(static_cast<std::uint8_t>(b), block));
    EXPECT_EQ(Bytes(block, block + kK6ConfigBlock), f.sim.ConfigBlock(b)) << b;
  }
  // WatchDog and CardStat come back as they were.
  f.core.WatchDog = true;
  f.core.CardStat = true;
  ASSERT_TRUE(f.core.ReadConfig(false));
  EXPECT_TRUE(f.core.WatchDog);
  EXPECT_TRUE(f.core.CardStat);
}

TEST(K6UnitConfiguration, WritesEachBlockAfterItsOwnUnlock) {
  UnitFixture f;
  Bytes blocks[4];
  for (int b = 0; b < 4; ++b) {
    blocks[b].assign(kK6ConfigBlock, static_cast<std::uint8_t>(0x40 + b));
    ASSERT_TRUE(f.core.WriteSystConfig(static_cast<std::uint8_t>(b), blocks[b].data()));
  }
  f.sim.ClearCommands();
  ASSERT_TRUE(f.core.WriteConfig(true));
  EXPECT_EQ(Trace(f.sim.Commands(), true),
            "5:A5:0 5:A0:0 5:A1:0 5:A0:0 5:A1:1 5:A0:0 5:A1:2 5:A0:0 5:A1:3");
  for (int b = 0; b < 4; ++b) EXPECT_EQ(f.sim.ConfigBlock(b), blocks[b]) << b;
  // The unlock carries the system's serial number.
  for (const auto& c : f.sim.Commands())
    if (c.code == 0xA0) {
      EXPECT_EQ(std::string(c.data.begin(), c.data.end()), "K6S00001");
    }
  f.sim.ClearCommands();
  ASSERT_TRUE(f.core.WriteConfig(false));
  EXPECT_EQ(Trace(f.sim.Commands(), true), "5:A5:0 5:A0:0 5:A1:1 5:A0:0 5:A1:2");
}

TEST(K6UnitConfiguration, WriteStopsAtTheFirstRefusedUnlock) {
  K6SimOptions o;
  o.unlocksGranted = 2;
  UnitFixture f(o);
  const Bytes before2 = f.sim.ConfigBlock(2);
  std::uint8_t block[kK6ConfigBlock];
  std::memset(block, 0x77, sizeof block);
  for (std::uint8_t b = 0; b < 4; ++b) ASSERT_TRUE(f.core.WriteSystConfig(b, block));
  f.sim.ClearCommands();
  EXPECT_FALSE(f.core.WriteConfig(true));
  EXPECT_EQ(Trace(f.sim.Commands(), true), "5:A5:0 5:A0:0 5:A1:0 5:A0:0 5:A1:1 5:A0:0");
  EXPECT_EQ(f.sim.ConfigBlock(1), Bytes(kK6ConfigBlock, 0x77));  // written blocks stay written
  EXPECT_EQ(f.sim.ConfigBlock(2), before2);
}

TEST(K6UnitConfiguration, ResetAfterUnlock) {
  UnitFixture f;
  EXPECT_TRUE(f.core.ResetSystem());
  f.Flush();
  // The unit logs a command before it acts on it: wait for the act.
  for (int i = 0; i < 200 && f.sim.Resets() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(f.sim.Resets(), 1);
  f.sim.SetSilent(true);
  EXPECT_FALSE(f.core.ResetSystem());
}

TEST(K6UnitInventory, LayoutSerialsVersionsAndChannelTypes) {
  // Slot 0: an analogue card at 0-7; slot 1 continues it at 8-15; slot 2 an analogue card at
  // 20-23 (a gap before it); the unit answers the channel types of the first 18 channels only
  // (0-15, 20 and 21).
  K6SimOptions o;
  o.cards = {{{0x10, 8, 8, 0, 8}, {0x30, 16, 16, 8, 8}, {0x11, 8, 8, 20, 4}, {0, 0, 16, 0, 0}, {0, 0, 16, 0, 0}}};
  o.cardSerial = {"K6C00010", "K6C00011", "K6C00012", "", ""};
  o.cardVersion = {"V5.0.2", "V5.9.9", "V4.3.0", "", ""};
  o.typeAnswers = 18;
  UnitFixture f(o);
  f.core.InstConf = TInstConf{};  // the link knows nothing of the unit yet,
  f.core.ResetProtocols();        // and frames and decodes by that
  TInstConf info{};
  std::string serial;
  ASSERT_TRUE(f.core.CheckSystem(info, serial));
  EXPECT_EQ(serial, "K6S00001");
  EXPECT_EQ(info.chCardTyp[1], 0x30);
  EXPECT_EQ(info.chCardStr[2], 20);
  EXPECT_EQ(info.chCardCnt[2], 4);
  EXPECT_EQ(info.roSubProt[0], 8);
  EXPECT_EQ(info.ouSubProt[1], 16);
  EXPECT_EQ(std::string(info.ChanType[0].Raw()), "ANAL" + std::string(26, ' '));
  EXPECT_EQ(std::string(info.ChanType[21].Raw()).substr(0, 4), "ANAL");
  EXPECT_EQ(std::string(info.ChanType[22].Raw()), "?");
  EXPECT_EQ(std::string(info.ChanType[23].Raw()), "?");
  EXPECT_EQ(info.ChanType[16].Length(), 0u);
  EXPECT_EQ(info.TotalChan, 20);
  EXPECT_EQ(info.Granul, 1);
  // The continuing card's questions go to the card before it, with its channels counted on.
  int typeQuestions = 0;
  for (const auto& c : f.sim.Commands())
    if (c.code == 0xA3) {
      EXPECT_NE(c.stream, 1);
      if (typeQuestions == 8) {
        EXPECT_EQ(c.chan, 8);
      }
      ++typeQuestions;
    }
  EXPECT_EQ(typeQuestions, 20);
  // The serial cache file: a continuing card keeps an empty serial number and the version of the
  // card before it.
  const std::string cache = test::ReadText(f.dir / "CmSer_2.qld");
  EXPECT_EQ(cache,
            "K6S00001\r\nK6C00010\r\n\r\nK6C00012\r\n\r\n\r\nV6.2.1\r\nV5.0.2\r\nV5.0.2\r\nV4.3.0\r\n\r\n\r\n");
  // The outputs follow the layout found.
  EXPECT_TRUE(f.core.CarriesAudio(23));
  EXPECT_FALSE(f.core.CarriesAudio(17));
}

TEST(K6UnitInventory, SilentUnitChangesNothing) {
  UnitFixture f;
  f.sim.SetSilent(true);
  TInstConf info{};
  info.chCardCnt[0] = 99;
  std::string serial = "old";
  EXPECT_FALSE(f.core.CheckSystem(info, serial));
  EXPECT_EQ(info.chCardCnt[0], 99);
  EXPECT_EQ(serial, "");
  EXPECT_FALSE(fs::exists(f.dir / "CmSer_2.qld"));
}

TEST(K6UnitProbes, AnswersRead) {
  auto answer = [](std::uint8_t code, Bytes data) {
    Bytes b{0xD5, 0xF0, 0x07, 0x0C, 0xD5, code, 0x00, 0x08};
    b.insert(b.end(), data.begin(), data.end());
    return b;
  };
  struct Case {
    const char* name;
    Bytes read;
    bool params;
    std::string serial;
  };
  const Case cases[] = {
      {"parameters 'A'", answer(0xB6, {'A', 1, 2, 3, 4, 5, 6, 7}), true, ""},
      {"parameters 0xF3", answer(0xB6, {0xF3, 1, 2, 3, 4, 5, 6, 7}), true, ""},
      {"parameters 0x40", answer(0xB6, {0x40, 1, 2, 3, 4, 5, 6, 7}), false, ""},
      {"serial number", answer(0xB5, {'K', '6', 'S', '0', '0', '0', '0', '9'}), false, "K6S00009"},
      {"short", Bytes{0xD5, 0xF0, 0x07, 0x0C, 0xD5, 0xB6, 0x00, 0x08, 'A'}, false, ""},
      {"another stream", [&] { auto b = answer(0xB5, Bytes(8, 'x')); b[2] = 6; return b; }(), false, ""},
      {"nothing", Bytes{}, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsK6ParamsAnswer(c.read), c.params);
    EXPECT_EQ(K6SerialFromAnswer(c.read), c.serial);
  }
}

// A port map of the data folder that gives each port number its device.
void WritePortMap(const std::string& folder, const std::vector<std::pair<int, std::string>>& ports) {
  std::string text;
  for (const auto& [n, dev] : ports) text += std::to_string(n) + "=" + dev + "\n";
  test::WriteText(folder + "ports.map", text);
}

TEST(K6UnitProbes, TestUsbAndSerialOverUsb) {
  for (const auto& [kind, ok] : {std::pair<std::uint8_t, bool>{0x41, true}, {0xF3, true}, {0x40, false}}) {
    K6SimOptions o;
    o.paramsKind = kind;
    K6Sim sim(o);
    ASSERT_TRUE(sim.Start());
    test::TempDir dir;
    WritePortMap(dir.path(), {{7, sim.DevicePath()}});
    TK6Comm comm;
    comm.WorkFolder = dir.path();
    EXPECT_EQ(comm.TestUsb(7), ok) << int(kind);
    EXPECT_EQ(comm.RdSerialUSB(7), "K6S00001");
    EXPECT_FALSE(comm.TestUsb(8));  // no such device
    EXPECT_EQ(comm.RdSerialUSB(0), "");
  }
}

TEST(K6UnitProbes, ScanUsbWalksTheUsbSerialPorts) {
  // Two simulated units and a port where nobody answers, as sysfs lists them: ttyACM0 with the
  // unit's own id, ttyUSB0 and ttyUSB1 behind FTDI converters, ttyS0 on no USB device.
  K6Sim own, ftdi;
  ASSERT_TRUE(own.Start());
  ASSERT_TRUE(ftdi.Start());
  int master = -1, slave = -1;
  char name[256] = {};
  ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
  test::TempDir dir;
  const std::string sys = dir / "sys/", dev = dir / "dev/";
  auto usbTty = [&](const std::string& tty, const char* vendor, const char* product, int bus) {
    const std::string usb = sys + "devices/pci0/usb" + std::to_string(bus) + "/" + std::to_string(bus) + "-1";
    const std::string iface = usb + "/" + std::to_string(bus) + "-1:1.0/" + tty;
    fs::create_directories(iface);
    test::WriteText(usb + "/idVendor", std::string(vendor) + "\n");
    test::WriteText(usb + "/idProduct", std::string(product) + "\n");
    fs::create_directories(sys + "class/tty/" + tty);
    fs::create_directory_symlink(iface, sys + "class/tty/" + tty + "/device");
  };
  usbTty("ttyACM0", "2341", "1574", 1);
  usbTty("ttyUSB0", "0403", "6001", 2);
  usbTty("ttyUSB1", "0403", "6001", 3);
  fs::create_directories(sys + "class/tty/ttyS0");
  fs::create_directories(dev);
  fs::create_symlink(own.DevicePath(), dev + "ttyACM0");
  fs::create_symlink(ftdi.DevicePath(), dev + "ttyUSB0");
  fs::create_symlink(name, dev + "ttyUSB1");
  WritePortMap(dir.path(), {{3, dev + "ttyUSB0"}, {5, dev + "ttyACM0"}, {4, dev + "ttyUSB1"}});
  TK6Comm comm;
  comm.WorkFolder = dir.path();
  comm.UsbSysRoot = sys;
  comm.UsbDevFolder = dev;
  std::vector<std::string> list;
  EXPECT_EQ(comm.ScanUsb(list, true), 2);
  EXPECT_EQ(list, (std::vector<std::string>{"5", "3"}));  // the unit's own id first
  EXPECT_EQ(own.CountCommands(5, 0xA6), 1);
  EXPECT_EQ(ftdi.CountCommands(5, 0xA6), 1);
  // A second scan with the list already holding a port does not ask it again.
  list = {"5"};
  EXPECT_EQ(comm.ScanUsb(list, true), 2);
  EXPECT_EQ(own.CountCommands(5, 0xA6), 1);
  ::close(master);
  ::close(slave);
}

TEST(K6UnitLan, SerialNumberOverTheLan) {
  peers::K6SimLan lan;
  ASSERT_TRUE(lan.Start());
  TK6Comm comm;
  comm.LanLocalAddress = "127.0.0.1";
  comm.LanLocalPort = 0;
  EXPECT_EQ(comm.RdSerialLAN("127.0.0.1", lan.Port()), "K6S00001");
  // A deaf unit: the 2.5 s pass on a manual clock, 10 ms for each real millisecond.
  lan.SetDeaf(true);
  test::ManualClock clock(46000.0, 1'000'000);
  {
    k6test::FastWaits fast(clock);
    EXPECT_EQ(comm.RdSerialLAN("127.0.0.1", lan.Port()), "");
  }
}

// The real link thread in LAN mode against the unit's LAN side: it connects, keeps the watchdog
// answered, and the inventory and configuration transfer run over it.
TEST(K6UnitLan, LinkThreadRunsTheUnitOverDatagrams) {
  peers::K6SimLan lan;
  ASSERT_TRUE(lan.Start());
  test::TempDir dir;
  TK6Comm comm;
  k6test::SetLanLink(comm, lan, 4);
  comm.WorkFolder = dir.path();
  comm.WatchDog = true;
  comm.CardStat = true;
  std::atomic<int> watchdogs{0};
  comm.OnWatchDog = [&](std::uint8_t) { ++watchdogs; };
  ASSERT_TRUE(comm.Start());
  auto until = [](const std::function<bool()>& p, int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end && !p()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return p();
  };
  ASSERT_TRUE(until([&] { return comm.Run.load() && watchdogs >= 2; }, 5000));
  EXPECT_TRUE(lan.Unit().SystemRunning());
  TInstConf info{};
  std::string serial;
  ASSERT_TRUE(comm.CheckSystem(info, serial));
  EXPECT_EQ(serial, "K6S00001");
  EXPECT_EQ(info.chCardCnt[3], 8);
  EXPECT_EQ(info.TotalChan, 32);
  EXPECT_TRUE(comm.WatchDog);
  ASSERT_TRUE(comm.ReadConfig(true));
  std::uint8_t block[kK6ConfigBlock];
  ASSERT_TRUE(comm.ReadSystConfig(3, block));
  EXPECT_EQ(Bytes(block, block + kK6ConfigBlock), lan.Unit().ConfigBlock(3));
  block[100] ^= 0xFF;
  ASSERT_TRUE(comm.WriteSystConfig(1, block));
  ASSERT_TRUE(comm.WriteConfig(false));
  EXPECT_EQ(lan.Unit().ConfigBlock(1), Bytes(block, block + kK6ConfigBlock));
  // Repeats count as rejections: a datagram of the unit acknowledging one of the link's while
  // its own is still unanswered goes out again. Some are expected, not most.
  EXPECT_LT(comm.ReadErrQuality(), 50);
  EXPECT_TRUE(comm.StopLink(5000));
}

}  // namespace
}  // namespace orv

namespace orv {
namespace {

// The LAN link thread and its receiver at work while other threads queue line commands, ask for
// playback slots and the link figures, swap the monitor handler that raw frames raise, and run
// the inventory, which hands a new layout to the link thread.
TEST(K6LanConcurrency, OperationsWhileTheLinkRuns) {
  peers::K6SimOptions o;
  o.streamAll = true;
  peers::K6SimLan lan(o);
  ASSERT_TRUE(lan.Start());
  TK6Comm comm;
  k6test::SetLanLink(comm, lan, 5);
  test::TempDir dir;
  comm.WorkFolder = dir.path();
  comm.WatchDog = true;
  std::atomic<int> raised{0};
  ASSERT_TRUE(comm.Start());
  for (int i = 0; i < 1000 && !comm.Run; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ASSERT_TRUE(comm.Run);
  std::atomic<bool> stop{false};
  // Raw LAN frames from the unit, in its system stream.
  std::thread unit([&] {
    const Bytes raw{0xD5, 0xF0, 0x07, 0x07, 0xD5, 0x5E, 0x00, 0x03, 1, 2, 3};
    while (!stop) {
      lan.Unit().SendRaw(raw);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  std::thread swapper([&] {
    for (int i = 0; !stop; ++i) {
      if (i & 1)
        comm.OnReadRAW = [&raised](bool, std::uint8_t, std::uint8_t, const std::uint8_t*, std::uint16_t) { ++raised; };
      else
        comm.OnReadRAW = nullptr;
      std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
  });
  std::thread commands([&] {
    std::uint8_t s, slot;
    for (int i = 0; !stop; ++i) {
      comm.RecOn(static_cast<std::uint8_t>(i % 32));
      comm.HookOff(static_cast<std::uint8_t>(i % 32));
      (void)comm.GetStreamAndSlot(static_cast<std::uint8_t>(i % 32), s, slot);
      (void)comm.ReadErrQuality();
      (void)comm.ReadTim();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  TInstConf info{};
  std::string serial;
  EXPECT_TRUE(comm.CheckSystem(info, serial));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  stop = true;
  unit.join();
  swapper.join();
  commands.join();
  EXPECT_TRUE(comm.StopLink(5000));
  EXPECT_GT(raised.load(), 0);
  EXPECT_GT(lan.Unit().CountCommands(0, 0x81), 0);
}

}  // namespace
}  // namespace orv

namespace orv {
namespace {

// The link over a unit whose datagrams go astray in each of the ways the simulated unit offers:
// the configuration blocks still come across whole.
TEST(K6UnitLan, DatagramFaultsAreMadeGood) {
  struct Case {
    const char* name;
    peers::K6SimLanFaults faults;
  };
  auto with = [](auto set) {
    peers::K6SimLanFaults f;
    set(f);
    return f;
  };
  const Case cases[] = {
      {"dropped", with([](auto& f) { f.dropNext = 3; })},
      {"lost at random both ways", with([](auto& f) { f.dropPermille = 30; })},
      {"duplicated", with([](auto& f) { f.duplicate = true; })},
      {"reordered", with([](auto& f) { f.reorder = true; })},
      {"acknowledged late", with([](auto& f) { f.lateAckMs = 15; })},
      {"numbered from the future", with([](auto& f) { f.futureJump = 100; })},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    peers::K6SimLan lan;
    ASSERT_TRUE(lan.Start());
    TK6Comm comm;
    k6test::SetLanLink(comm, lan, 6);
    ASSERT_TRUE(comm.Start());
    for (int i = 0; i < 1000 && !comm.Run; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    lan.SetFaults(c.faults);
    EXPECT_TRUE(comm.ReadConfig(true));
    std::uint8_t block[kK6ConfigBlock];
    for (std::uint8_t b = 0; b < 4; ++b) {
      ASSERT_TRUE(comm.ReadSystConfig(b, block));
      EXPECT_EQ(Bytes(block, block + kK6ConfigBlock), lan.Unit().ConfigBlock(b)) << int(b);
    }
    EXPECT_TRUE(comm.StopLink(5000));
  }
}

}  // namespace
}  // namespace orv
