// The variant as the rest of the server meets it: its settings file, the two drivers, the
// supervisor's states run through the installed bodies, the recording start's refusal, the
// discovery's order of the units, and the channel and engine operations reaching the modules.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/URecordingSettings.h"
#include "core/URecordingState.h"
#include "core/USystemStatus.h"
#include "k6/UChannelLine.h"
#include "k6/UChannelRecording.h"
#include "k6/UK6.h"
#include "k6/UK6Instances.h"
#include "platform/FtdiDriver.h"
#include "platform/SimDriver.h"
#include "server/UChannelOperations.h"
#include "server/UEngineControl.h"
#include "server/UK6Registration.h"
#include "server/USaveSettings.h"
#include "tests/support/FtdiStandIn.h"
#include "tests/support/UsbModuleKit.h"
#include "x86/UX86Variant.h"

namespace orv::x86 {
namespace {

using peers::K6UsbSimOptions;

TEST(UsbSettings, FileLines) {
  std::istringstream in(
      "; the modules of the office\n"
      "UsbIds = 0403:6001, 0403:FFFF,zz:1,12345:1, 1:\r\n"
      "Device=sim\n"
      "SimSocket=/run/k6.sock\n"
      "Other=1\n");
  const TUsbSettings s = ParseUsbSettings(in);
  EXPECT_EQ(s.ids, (std::vector<std::pair<std::uint16_t, std::uint16_t>>{{0x0403, 0x6001}, {0x0403, 0xFFFF}}));
  EXPECT_EQ(s.device, "sim");
  EXPECT_EQ(s.simSocket, "/run/k6.sock");
  const TUsbSettings none = LoadUsbSettings("/nonexistent/");
  EXPECT_EQ(none.device, "ftdi");
  EXPECT_FALSE(none.ids.empty());
  EXPECT_NE(dynamic_cast<TSimDriver*>(MakeUsbDriver(s).get()), nullptr);
  EXPECT_NE(dynamic_cast<TFtdiDriver*>(MakeUsbDriver(none).get()), nullptr);
}

// ---- The supervisor through the installed bodies -------------------------------------------------

TEST(UsbSupervisor, StatesOfAModuleOnUsb) {
  test::UsbRig rig;
  peers::K6UsbSimModule& sim = rig.AddModule(2);
  ASSERT_TRUE(rig.engine->BindLibrary());
  std::vector<std::tuple<std::uint8_t, std::uint32_t, std::uint16_t>> events;
  TK6 k6;
  k6.OnEvent = [&](std::uint8_t no, std::uint32_t p0, std::uint16_t p1) { events.emplace_back(no, p0, p1); };
  k6.Round();
  EXPECT_EQ(GetModuleState(2), kStateRunning);
  EXPECT_EQ(GetModuleActiveKind(2), 'N');
  EXPECT_EQ(GetModulePriCard(2), 1);
  k6.Round();
  EXPECT_EQ(events.back(), std::make_tuple(std::uint8_t{49}, std::uint32_t{2}, std::uint16_t{0}));
  SetModuleState(2, kStateReopen);
  k6.Round();
  EXPECT_EQ(events.back(), std::make_tuple(std::uint8_t{48}, std::uint32_t{2}, std::uint16_t{0}));
  EXPECT_EQ(GetModuleState(2), kStateRunning);
  EXPECT_EQ(GetModuleWatchdog2Count(2), 1u);
  // The stop: the module is reset and let go.
  sim.ClearLog();
  SetModuleState(2, 2);
  k6.Round();
  EXPECT_EQ(sim.Count(0xFF, 0x8F), 1);
  EXPECT_EQ(rig.engine->Handle(2), kNoHandle);
  EXPECT_EQ(GetModuleState(2), 0);
}

TEST(UsbSupervisor, AudioGoesThroughTheChannelAudioPath) {
  test::UsbRig rig;
  peers::K6UsbSimModule& sim = rig.AddModule(1);
  SetChannelControlMode(3, 1);
  ASSERT_TRUE(rig.engine->BindLibrary());
  TK6 k6;
  k6.OnEvent = [](std::uint8_t, std::uint32_t, std::uint16_t) {};
  k6.Prepare();
  k6.Round();
  ChannelRecOn(3);
  for (int i = 0; i < 100; ++i) {
    k6.Round();
    rig.Step(10);
  }
  EXPECT_TRUE(sim.Recording(2));
  EXPECT_EQ(GetChannelRecordingActive(3), 1);
  EXPECT_GT(GetChannelRecordedSamples(3), 6000u) << "about 8,000 bytes a second were recorded";
  EXPECT_GT(GetChannelLevelMax(3), 0);
  k6.Finish();
}

// The pause after a round follows the modules: a module on USB that runs is served only by the
// round's passes, so it keeps the 10 ms round; one waiting for its next open does not.
TEST(UsbSupervisor, RoundPauseByTheModules) {
  struct Case {
    const char* name;
    std::vector<std::tuple<std::uint8_t, char, std::uint8_t>> modules;  // module, kind, state
    std::uint32_t sleepMs;
  } cases[] = {
      {"nothing configured", {}, 100},
      {"USB module running", {{1, 'N', kStateRunning}}, 10},
      {"PRI module running in slot 8", {{8, 'P', kStateRunning}}, 10},
      {"USB module not plugged in", {{1, 'N', kStateStart}}, 100},
      {"USB module waiting to be reopened", {{2, 'O', kStateReopen}}, 100},
      {"unit starting", {{1, 'R', kK6StateStart}}, 10},
      {"unit running", {{1, 'R', kK6StateRunning}}, 100},
      {"unit restart requested", {{1, 'R', kK6StateRestartRequested}}, 10},
      {"unit running beside a USB module running", {{1, 'R', kK6StateRunning}, {2, 'N', kStateRunning}}, 10},
      {"USB module not plugged in beside a unit starting", {{1, 'N', kStateStart}, {2, 'R', kK6StateStart}}, 10},
  };
  test::UsbRig rig;
  TK6 k6;
  for (const Case& c : cases) {
    for (std::uint8_t m = 1; m <= 8; ++m) SetModuleState(m, kStateUnused);
    for (const auto& [m, kind, state] : c.modules) {
      SetModuleActiveKind(m, static_cast<std::uint8_t>(kind));
      SetModuleState(m, state);
    }
    EXPECT_EQ(k6.RoundSleepMs(), c.sleepMs) << c.name;
  }
}

// A simulated module in slot 1 behind a device of the libftdi stand-in, reached through the
// libftdi driver, and the supervisor running its rounds on the rig's clock.
struct FtdiModuleRun {
  test::FtdiStandInWorld world;
  test::UsbRig rig{std::make_unique<TFtdiDriver>(TUsbSettings{}.ids, ORV_TEST_FTDI_STAND_IN)};
  std::unique_ptr<test::FtdiStandInAttachment> attachment;
  peers::K6UsbSimModule* sim = nullptr;
  std::uint64_t wire = 0;  // bytes the module sent that the driver read, under the world's lock
  TK6 k6;

  FtdiModuleRun() {
    EXPECT_TRUE(rig.engine->BindLibrary());
    attachment = std::make_unique<test::FtdiStandInAttachment>(ORV_TEST_FTDI_STAND_IN, world);
    EXPECT_TRUE(attachment->ok());
    sim = &rig.AddModule(1);
    world.With([this](test::FtdiStandInWorld& w) {
      test::FtdiStandInDevice& d = w.devices.emplace_back();
      d.serial = sim->Options().serial;
      d.onWrite = [this](const std::uint8_t* p, std::size_t n) { sim->Write(p, n); };
      d.onRead = [this](std::uint8_t* p, std::size_t n) {
        const std::size_t got = sim->Read(p, n);
        wire += got;
        return got;
      };
    });
    k6.OnEvent = [](std::uint8_t, std::uint32_t, std::uint16_t) {};
    k6.Prepare();
  }
  ~FtdiModuleRun() {
    k6.Finish();
    rig.engine->ReleaseLibrary();
    attachment.reset();
  }
  template <class F>
  auto With(F f) {
    return world.With(f);
  }
  void RunFor(std::uint64_t ms) {
    for (const std::uint64_t end = rig.Tick() + ms; rig.Tick() < end;) {
      k6.Round();
      rig.Step(k6.RoundSleepMs());
    }
  }
};

// A module streaming all 32 channels is read in every 10 ms round, each pass taking what waits,
// so nothing piles up in the driver.
TEST(UsbSupervisor, AModuleAtFullStreamIsServedEveryRound) {
  FtdiModuleRun run;
  for (std::uint16_t c = 1; c <= 32; ++c) SetChannelControlMode(c, 1);
  run.k6.Round();
  ASSERT_EQ(GetModuleState(1), kStateRunning);
  for (std::uint16_t c = 1; c <= 32; ++c) ChannelRecOn(c);
  run.RunFor(1000);
  for (std::uint8_t ch = 0; ch < 32; ++ch) ASSERT_TRUE(run.sim->Recording(ch)) << int(ch);
  const auto reads = [&] { return run.With([](test::FtdiStandInWorld& w) { return w.calls["ftdi_read_data"]; }); };
  const auto wire = [&] { return run.With([&](test::FtdiStandInWorld&) { return run.wire; }); };
  const int readsBefore = reads();
  const std::uint64_t wireBefore = wire();
  const std::uint64_t bytesBefore = run.rig.engine->ReceiveCounts(1).bytes;
  run.RunFor(2000);
  EXPECT_EQ(GetModuleState(1), kStateRunning);
  EXPECT_GE(reads() - readsBefore, 199) << "a pass every 10 ms";
  EXPECT_GE(wire() - wireBefore, 600'000u) << "the module sends over 300 kB a second";
  EXPECT_GE(run.rig.engine->ReceiveCounts(1).bytes - bytesBefore, 2u * 32 * 8000) << "every channel's audio came in";
  EXPECT_LE(run.sim->Waiting(), 4096u) << "no more than one round's bytes wait";
  EXPECT_GT(run.With([](test::FtdiStandInWorld& w) { return w.largestRead; }), 4096) << "a pass may take 64 KB";
  EXPECT_GT(GetChannelRecordedSamples(32), 20000u);
}

// A module whose device goes from the bus is reopened once its watchdog goes unanswered, tried
// again on the growing pause while it is away, and runs again at the first attempt after it is back.
TEST(UsbSupervisor, AModuleWhoseDeviceVanishesIsReopenedWhenItIsBack) {
  FtdiModuleRun run;
  run.k6.Round();
  ASSERT_EQ(GetModuleState(1), kStateRunning);
  const auto openDevs = [&] { return run.With([](test::FtdiStandInWorld& w) { return w.calls["ftdi_usb_open_dev"]; }); };
  run.With([](test::FtdiStandInWorld& w) { w.devices[0].present = false; });
  run.RunFor(1000);
  EXPECT_EQ(GetModuleState(1), kStateReopen);
  const int opens = openDevs();
  run.RunFor(20'000);
  EXPECT_EQ(GetModuleState(1), kStateReopen);
  EXPECT_EQ(run.rig.engine->Handle(1), kNoHandle);
  run.With([](test::FtdiStandInWorld& w) { w.devices[0].present = true; });
  run.RunFor(20'000);
  EXPECT_EQ(GetModuleState(1), kStateRunning);
  EXPECT_EQ(openDevs(), opens + 1) << "opened once, when it was back";
  EXPECT_EQ(GetModuleWatchdog2Count(1), 1u);
}

// ---- Engine operations of the server -------------------------------------------------------------

TEST(UsbServerOperations, StartRefusedWithoutDriver) {
  test::UsbRig rig;
  rig.driver->bindResult = TBindResult::Missing;
  rig.engine->PrepareK6Instances();
  const std::string root = rig.Folder();
  for (const char* sub : {"rec/", "buf/", "prompts/", "programs/"}) std::filesystem::create_directories(root + sub);
  SetRecMainDir(root + "rec/");
  SetRecBufferDir(root + "buf/");
  SetPromptsDir(root + "prompts/");
  SetProgramsDir(root + "programs/");
  SetK6Enabled(1);
  SetK5Enabled(0);
  SetP7Enabled(0);
  SetW8Enabled(0);
  SetSystemStopped(1);
  EXPECT_EQ(StartRecording(0), 246);
  EXPECT_EQ(GetSystemStopped(), 1);
  EXPECT_EQ(StartRecordingRefusalText(246), "Błąd nagrywania rozmów : nie można nawiązać komunikacji z urządzeniem K6.");
  EXPECT_EQ(StartRecordingRefusalText(-10), StartRecordingRefusalText(246));
  SetK6Enabled(0);
}

TEST(UsbServerOperations, RequestsReachTheModules) {
  test::UsbRig rig;
  peers::K6UsbSimModule& sim = rig.AddModule(1);
  ASSERT_TRUE(rig.engine->BindLibrary());
  rig.Cycle(1);
  sim.ClearLog();
  const std::uint8_t pri[14] = {1};
  KickWatchdog();
  (void)ResetRecorderCard(1, 3);
  (void)ReinitRecorderCard(250, 1);  // a whole unit: nothing
  (void)TestRecorderCard(1, 2);
  (void)ResetPriReceiver(1);
  (void)ResetPriTransmitter(1);
  (void)ProgramPriCard(1, pri);
  DisablePriCard(1);
  RequestPriCardConfig(1);
  ProgramUsbCard(1, "Dział");
  ProgramUsbCard(250, "nothing");
  SetChannelAudioLevel(5);
  StartChannelRecording(6);
  StopChannelRecording(7);
  SendChannelControl(8, 145);
  std::vector<std::pair<int, int>> got;
  for (const auto& f : sim.Log()) got.emplace_back(f.address, f.command);
  const std::vector<std::pair<int, int>> want{{0xFF, 0x8B}, {16, 0x8F}, {8, 0x8B}, {0, 0x3E}, {0, 0x3F},
                                              {0, 0x3A}, {0, 0x30}, {0, 0x33}, {0xFF, 0x7A}, {4, 0x85},
                                              {5, 0x81}, {6, 0x80}, {7, 0x02}};
  EXPECT_EQ(got, want);
  EXPECT_EQ(GetModulePriCard(1), 0);
  // The description in Windows-1250.
  const auto log = sim.Log();
  ASSERT_GE(log.size(), 9u);
  EXPECT_EQ(std::string(log[8].data.begin(), log[8].data.begin() + 5), "Dzia\xB3");
}

// ---- Discovery order ------------------------------------------------------------------------------

TEST(UsbServerOperations, DiscoveryOrdersTheUnits) {
  struct Case {
    const char* name;
    std::vector<std::string> versions;
    std::int32_t want;
    std::string slot1;  // the serial expected in slot 1 ("" all cleared)
  } cases[] = {
      {"base unit moves to slot 1", {"K6 V4.2", "K6 V4.2 USBb", "K6 V4.2 USBb"}, 0, "K6D2"},
      {"base unit already first", {"K6 USBb", "K6"}, 0, "K6D1"},
      {"one Z6ediv alone", {"Z6ediv USBm"}, 0, "K6D1"},
      {"Z6ediv beside another unit", {"Z6ediv USBm", "K6 USBb"}, kK6MoreThanOneMain, ""},
      {"two Z6ediv", {"Z6ediv USBm", "Z6ediv USBm"}, kK6MoreThanOneMain, ""},
      {"no base unit", {"K6 V4.2", "K6 V4.3"}, kK6FirstNotBase, ""},
      {"an old version: no order", {"K6 V1.4", "K6 V4.3"}, 0, "K6D1"},
  };
  for (const Case& c : cases) {
    test::UsbRig rig;
    test::TempDir sys;
    TK6DiscoveryOptions o;
    o.usbSysRoot = sys.path();  // no virtual COM ports
    o.usbDevFolder = sys.path();
    o.readK5Versions = [](std::uint8_t, std::string&, std::string&) { return -1; };
    SetK6DiscoveryOptions(o);
    for (std::size_t i = 0; i < c.versions.size(); ++i) {
      K6UsbSimOptions s;
      s.serial = "K6D" + std::to_string(i + 1);
      s.version = c.versions[i];
      rig.AddDevice(s);
    }
    SetSystemStopped(1);
    EXPECT_EQ(DiscoverK6Units(0), c.want) << c.name;
    EXPECT_EQ(GetModuleIdentity(1), c.slot1) << c.name;
    if (c.slot1.empty()) {
      for (std::uint8_t m = 1; m <= 8; ++m) {
        EXPECT_EQ(GetModuleIdentity(m), "") << c.name;
        EXPECT_EQ(GetModulePort(m), "") << c.name;
        EXPECT_EQ(GetModuleKind(m), 0) << c.name;
      }
    } else {
      EXPECT_EQ(GetModuleKind(1), 'N') << c.name << ": the query's kind";
    }
    if (std::string(c.name) == "base unit moves to slot 1") {
      EXPECT_EQ(GetModuleIdentity(2), "K6D1");
      EXPECT_EQ(GetModulePort(1), "K6 V4.2 USBb");
      EXPECT_EQ(GetModulePort(2), "K6 V4.2");
      // The slot opens the unit it names.
      EXPECT_EQ(GetModuleActivePort(1), std::string("K6D2") + '\0');
      EXPECT_EQ(GetModuleActivePort(2), std::string("K6D1") + '\0');
    }
    SetK6DiscoveryOptions(TK6DiscoveryOptions{});
  }
  // Errors of the enumeration are returned at once.
  test::UsbRig rig;
  for (int i = 0; i < 9; ++i) {
    K6UsbSimOptions s;
    s.serial = "K6N" + std::to_string(i);
    rig.AddDevice(s);
  }
  SetSystemStopped(1);
  EXPECT_EQ(DiscoverK6Units(0), -3);
}

}  // namespace
}  // namespace orv::x86
