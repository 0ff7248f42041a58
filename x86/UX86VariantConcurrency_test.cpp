// The server's stop while the K6 supervisor is inside a call of the libftdi driver that blocks
// (the driver over the stand-in library with libftdi's entry points).
#include <gtest/gtest.h>

#include <thread>

#include "core/URecordingSettings.h"
#include "core/URecordingState.h"
#include "core/USystemStatus.h"
#include "platform/FtdiDriver.h"
#include "server/UEngineControl.h"
#include "tests/support/EngineRun.h"
#include "tests/support/FtdiStandIn.h"
#include "x86/UX86Variant.h"

namespace orv::x86 {
namespace {

using test::FtdiStandInWorld;

const std::vector<std::pair<std::uint16_t, std::uint16_t>> kIds{{0x0403, 0x6001}, {0x0403, 0x6010}};

// The settings and module slots of the test, put back afterwards.
class KeepUsbSettings {
 public:
  KeepUsbSettings() : saved_(kRecordingSettingsSize) { ReadRecordingSettings(saved_.data()); }
  ~KeepUsbSettings() {
    for (std::uint8_t m = 1; m <= 8; ++m) SetModuleState(m, kStateUnused);
    WriteRecordingSettings(saved_.data());
  }

 private:
  std::vector<char> saved_;
};

// The server stops while the K6 supervisor waits inside the library (listing the bus for a module
// that is not plugged in). The library is let go only after the supervisor has left it and ended:
// when it unloads, no call is in progress and no context is left.
TEST(UsbStopConcurrency, TheDriverGoesOnlyAfterTheSupervisorLeftIt) {
  KeepUsbSettings keep;
  FtdiStandInWorld world;
  TUsbEngine engine(std::make_unique<TFtdiDriver>(kIds, ORV_TEST_FTDI_STAND_IN));
  RegisterUsbEngine(&engine);
  struct Unregister {
    ~Unregister() { RegisterUsbEngine(nullptr); }
  } unregister;
  {
    test::EngineRun run;
    // Whatever fails below, the supervisor is let out before the engine is shut down.
    struct Release {
      FtdiStandInWorld& world;
      ~Release() { world.OpenGate(); }
    } release{world};
    ASSERT_EQ(run.result(), EngineStart::Started);
    ASSERT_TRUE(engine.LibraryLoaded()) << "bound when the server was made";
    test::FtdiStandInAttachment attachment(ORV_TEST_FTDI_STAND_IN, world);
    ASSERT_TRUE(attachment.ok());
    for (const char* sub : {"rec/", "buf/", "prompts/", "programs/"}) std::filesystem::create_directories(run / sub);
    SetRecMainDir(run / "rec/");
    SetRecBufferDir(run / "buf/");
    SetPromptsDir(run / "prompts/");
    SetProgramsDir(run / "programs/");
    SetK6Enabled(1);
    SetModuleIdentity(1, "K6GATE01");
    SetModuleKind(1, 'N');
    SetModuleActiveKind(1, 'N');
    SetModuleActivePort(1, std::string("K6GATE01") + '\0');
    SetModuleState(1, kStateStart);
    world.CloseGate({"ftdi_usb_find_all"});
    ASSERT_EQ(StartRecording(0), kStartRecordingOk);
    ASSERT_TRUE(world.WaitFor([](FtdiStandInWorld& w) { return w.held == 1; })) << "the supervisor is inside";

    std::thread stop([&] { run.Shutdown(); });
    // Once the stop has asked the engine threads to end, the call returns.
    for (int i = 0; i < 60000 && GetSystemStopped() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(GetSystemStopped(), 1);
    EXPECT_FALSE(world.With([](FtdiStandInWorld& w) { return w.unloaded; })) << "not while the call waits";
    world.OpenGate();
    stop.join();
    world.With([](FtdiStandInWorld& w) {
      EXPECT_TRUE(w.unloaded);
      EXPECT_EQ(w.insideAtUnload, 0);
      EXPECT_EQ(w.contextsAtUnload, 0);
      EXPECT_GE(w.calls["ftdi_usb_find_all"], 1);
    });
    EXPECT_FALSE(engine.LibraryLoaded());
    EXPECT_FALSE(EngineThreadLingering(EngineKind::K6));
  }
}

}  // namespace
}  // namespace orv::x86
