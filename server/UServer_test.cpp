// The server data module's creation: settings loading and conversions on a headless start, the
// folder defaults, the client listener and Autostart.
#include "server/UServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/UMessage.h"
#include "core/UNetUsers.h"
#include "core/URecordingSettings.h"
#include "core/URecordingState.h"
#include "core/USafeConfig.h"
#include "core/USettingsUpgrade.h"
#include "core/USystemStatus.h"
#include "cti/UScriptCheck.h"
#include "cti/UW8.h"
#include "k5/UK5Inst.h"
#include "platform/Socket.h"
#include "server/UClientListener.h"
#include "server/UEngineControl.h"
#include "server/UStartup.h"
#include "tests/peers/KeyReaderSim.h"
#include "tests/support/EngineRun.h"
#include "tests/support/TestSupport.h"

namespace orv {
namespace {

using test::EngineRun;
using test::Mode;
using test::Size;

// Writes a settings file as the server saves it (with its store copy).
void SaveRecord(const std::string& path, const void* data, std::size_t len) {
  ASSERT_TRUE(SafeConfigSave(path, data, static_cast<std::int32_t>(len)));
}

// The recording settings block after the folder defaults and the quiet engine settings.
std::vector<std::uint8_t> BlockAfterDefaults(const std::vector<std::uint8_t>& block,
                                             const std::string& folder) {
  WriteRecordingSettings(block.data());
  ApplyRecordingFolderDefaults(folder);
  test::QuietEngineSettings();
  std::vector<std::uint8_t> out(sizeof(TRecordingSettings));
  ReadRecordingSettings(out.data());
  return out;
}

std::vector<std::uint8_t> CurrentBlock() {
  std::vector<std::uint8_t> b(sizeof(TRecordingSettings));
  ReadRecordingSettings(b.data());
  return b;
}

TEST(Server, AHeadlessStartOnAnEmptyDataFolderWritesTheConvertedTablesAndDefaultsTheFolders) {
  test::ManualClock clock(EncodeDateTime(2025, 6, 7, 8, 9, 10));
  test::RecordedMessageBoxes boxes;
  sim::KeyReaderSim reader;
  reader.SetMemory({});
  EngineRun engine;
  ASSERT_EQ(engine.result(), EngineStart::Started);
  ASSERT_NE(Server(), nullptr);

  EXPECT_EQ(Size(engine / kProfilesFile), 107298u);
  EXPECT_EQ(Size(engine / kK5InstTableFile), 657072u);
  EXPECT_EQ(Mode(engine / kProfilesFile), 0600u);
  EXPECT_EQ(Mode(engine / kK5InstTableFile), 0600u);
  for (const std::string& f :
       {GetRecBufferDir(), GetRecMainDir(), GetPromptsDir(), GetProgramsDir()})
    EXPECT_EQ(f, engine.folder());
  // A fresh installation has nothing to convert: no box holds the start.
  EXPECT_TRUE(boxes.shown.empty()) << boxes.shown.front().text;
  EXPECT_EQ(reader.RequestLog(), (std::vector<std::uint8_t>{10, 2, 25, 27})) << "outputs off";

  EXPECT_TRUE(Server()->Timer1Enabled());
  EXPECT_FALSE(Server()->ListenerActive()) << "the TCP server switch is off";
  EXPECT_EQ(Server()->ListenerPort(), 0);
  EXPECT_EQ(Server()->GetRunTimeTotal(), Now());
  EXPECT_EQ(GetLastCleanupDate(), EncodeDateTime(2025, 6, 7));
  EXPECT_EQ(GetAutoArchiveDate(), EncodeDateTime(2025, 6, 7));
  EXPECT_EQ(GetScriptEngineVersion(), 0x23);
  EXPECT_EQ(GetSystemStopped(), 1) << "Autostart is off";
}

TEST(Server, OlderFilesAreConvertedAndTheirMessagesTimeOut) {
  test::RecordedMessageBoxes boxes;
  EngineRun engine([](const std::string& folder) {
    // An instance's options of the older layout, and the 16-user network accounts.
    const std::vector<std::uint8_t> options(kK5InstOptionsSize, 0x21);
    test::WriteFile(folder + "K5O.PF3", options.data(), options.size());
    ASSERT_EQ(test::RunPythonFile(test::SourceDir() + "core/testdata/legacy_settings.py",
                                  {"net", folder + kNetUsersLegacyFile, "enabled=0", "port=7001"}),
              0);
  });
  ASSERT_EQ(engine.result(), EngineStart::Started);
  ASSERT_EQ(boxes.shown.size(), 2u);
  EXPECT_EQ(boxes.shown[0].text, kNetUsersConvertedMessage);
  EXPECT_EQ(boxes.shown[1].text, "Dokonano konwersji konfiguracji rejestratorów na nowy format.");
  for (const MessageBoxRequest& r : boxes.shown) {
    EXPECT_EQ(r.caption, "Informacja");
    EXPECT_EQ(r.timeoutMs, 30000u);
    EXPECT_EQ(r.defaultResult, kIdOk);
  }
  EXPECT_EQ(GetNetServerPort(), 7001);
  EXPECT_EQ(Size(engine / kK5InstTableFile), 657072u);
  TK5InstRec rec;
  ASSERT_TRUE(ReadK5InstRec(3, rec));
  EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(&rec)[0], 0x21);
}

TEST(Server, RecordingSettingsOf47819BytesConvertAndOf47820DoNot) {
  // Autostart (byte 5) off: the layouts' first 35,120 bytes are the current block's.
  const std::string script = test::SourceDir() + "core/testdata/legacy_settings.py";
  std::vector<std::uint8_t> expected;
  {
    EngineRun engine([&](const std::string& folder) {
      ASSERT_EQ(test::RunPythonFile(script, {"47819", "31", folder + kRecordingSettingsFile,
                                             folder + "expected.bin", "5:B=0"}),
                0);
      expected = test::ReadFile(folder + "expected.bin");
    });
    ASSERT_EQ(expected.size(), sizeof(TRecordingSettings));
    const auto actual = CurrentBlock();
    EXPECT_TRUE(actual == BlockAfterDefaults(expected, engine.folder())) << "converted";
  }
  {
    EngineRun engine([&](const std::string& folder) {
      std::vector<std::uint8_t> longer(kRecordingSettings47819Size + 1, 0x33);
      longer[5] = 0;
      test::WriteFile(folder + kRecordingSettingsFile, longer.data(), longer.size());
    });
    const auto actual = CurrentBlock();
    // No layout fits: the chain goes on to Nagryw.K5P, which is missing, so the block is what a
    // fresh installation gets.
    std::vector<std::uint8_t> fresh(sizeof(TRecordingSettings));
    auto block = std::make_unique<TRecordingSettings>();
    const std::vector<std::uint8_t> zeros(kOldRecConfig9700Size, 0);
    ASSERT_TRUE(ConvertOldRecConfig(zeros, *block));
    std::memcpy(fresh.data(), block.get(), fresh.size());
    EXPECT_TRUE(actual == BlockAfterDefaults(fresh, engine.folder())) << "not converted";
    EXPECT_FALSE(actual == BlockAfterDefaults(expected, engine.folder()));
  }
}

TEST(Server, AutostartIsNotRefusedForAFolderTheDefaultsFilledIn) {
  EngineRun engine([](const std::string& folder) {
    auto block = std::make_unique<TRecordingSettings>();
    std::memset(block.get(), 0, sizeof *block);
    block->Autostart = 1;
    block->ProcessPriority = test::kKeepProcessPriority;
    block->MainThreadPriority = test::kKeepThreadPriority;
    block->ProgramsDir.Set(folder + "missing/");
    block->RecMainDir.Set(folder);
    block->RecBufferDir.Set(folder);
    block->PromptsDir.Set(folder);
    SaveRecord(folder + kRecordingSettingsFile, block.get(), sizeof *block);
  });
  EXPECT_EQ(GetProgramsDir(), engine.folder());
  EXPECT_EQ(GetSystemStopped(), 0) << "recording started at creation";
  EXPECT_EQ(RunningEngineMask(), 0u) << "no engine kind enabled";
  StopRecording();
}

// Network users with the TCP server switch on and the given port.
void WriteNetUsers(const std::string& folder, std::uint16_t port) {
  auto users = std::make_unique<TNetUsers>();
  std::memset(users.get(), 0, sizeof *users);
  users->ServerEnabled = 1;
  users->ServerPort = port;
  SaveRecord(folder + kNetUsersFile, users.get(), sizeof *users);
}

TEST(ServerListener, ABusyPortIsSaidOnceAndCreationGoesOn) {
  TcpListener taken;
  ASSERT_EQ(taken.Listen("0.0.0.0", 0), 0);
  const std::uint16_t port = taken.LocalPort();
  test::RecordedMessageBoxes boxes;
  EngineRun engine([&](const std::string& folder) { WriteNetUsers(folder, port); });
  ASSERT_EQ(engine.result(), EngineStart::Started);
  ASSERT_NE(Server(), nullptr);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].text, kListenerBusyMessage);
  EXPECT_EQ(boxes.shown[0].caption, "Błąd");
  EXPECT_EQ(boxes.shown[0].flags, kMbIconError);
  EXPECT_EQ(boxes.shown[0].timeoutMs, 30000u);
  EXPECT_EQ(boxes.shown[0].defaultResult, kIdOk);
  EXPECT_FALSE(Server()->ListenerActive());

  taken.Close();
  EXPECT_TRUE(Server()->BindListener()) << "the retry binds once the port is free";
  EXPECT_EQ(Server()->ListenerPort(), port);
}

TEST(ServerListener, ConnectionsReachTheSessionHandlerWhileTheListenerIsBound) {
  std::uint16_t port = 0;
  {
    TcpListener probe;  // a port that is free now
    ASSERT_EQ(probe.Listen("0.0.0.0", 0), 0);
    port = probe.LocalPort();
  }
  std::mutex m;
  std::vector<std::string> peers;
  {
    EngineRun engine([&](const std::string& folder) { WriteNetUsers(folder, port); });
    // In place of the server's own sessions.
    SetClientSessionHandler([&](TcpSocket&& s) {
      std::lock_guard l(m);
      peers.push_back(s.PeerAddress());
    });
    ASSERT_TRUE(Server()->ListenerActive());
    EXPECT_EQ(Server()->ListenerPort(), port);
    TcpSocket client;
    ASSERT_EQ(client.Connect("127.0.0.1", port, 2000), 0);
    for (int i = 0; i < 2000; ++i) {
      {
        std::lock_guard l(m);
        if (!peers.empty()) break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::lock_guard l(m);
    ASSERT_EQ(peers.size(), 1u);
    EXPECT_EQ(peers[0].substr(0, 9), "127.0.0.1");
  }
  SetClientSessionHandler(nullptr);
  TcpSocket late;
  EXPECT_NE(late.Connect("127.0.0.1", port, 500), 0) << "the listener is gone with the server";
}

}  // namespace
}  // namespace orv
