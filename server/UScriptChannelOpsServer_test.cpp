// A channel script against a simulated K6 unit on a pseudo-terminal, through the server's real
// channel operations: the W8 engine's steps seize the line, dial DTMF, start recording and play a
// prompt; the commands reach the simulated unit and the recording's ring file fills.
#include "server/UScriptChannelOpsServer.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <utility>

#include "core/URecordingSettings.h"
#include "core/URecordingState.h"
#include "core/USystemStatus.h"
#include "cti/UScriptChannelOps.h"
#include "cti/UW8.h"
#include "k6/UChannelLine.h"
#include "k6/UChannelRecording.h"
#include "k6/UK6.h"
#include "tests/peers/K6Sim.h"
#include "tests/support/K6UnitKit.h"
#include "tests/support/RecordingBlocks.h"
#include "tests/support/TestSupport.h"

namespace orv {
namespace {

// An A-law WAV prompt of one second, written field by field.
void WritePrompt(const std::string& path) {
  std::ofstream f(path, std::ios::binary);
  const auto u32 = [&](std::uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
  const auto u16 = [&](std::uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
  const std::uint32_t samples = 8000;
  f << "RIFF";
  u32(38 + samples);
  f << "WAVEfmt ";
  u32(18);
  u16(6);  // A-law
  u16(1);
  u32(8000);
  u32(8000);
  u16(1);
  u16(8);
  u16(0);
  f << "data";
  u32(samples);
  for (std::uint32_t i = 0; i < samples; ++i) f.put(static_cast<char>(i % 2 ? 0x55 : 0xD4));
}

// The start-up registration leaves no slot empty: an empty one would make a statement silently do
// nothing on a real server. Every slot is a function pointer, so the size says a new slot was
// added to the table and must be added here too.
TEST(ScriptChannelOps, StartUpRegistrationFillsEverySlot) {
  RegisterScriptChannelOps();
  const TScriptChannelOps& ops = ScriptChannelOps();
  const std::pair<const char*, bool> slots[] = {
#define ORV_SLOT(Name) {#Name, ops.Name != nullptr}
      ORV_SLOT(LineCommand),           ORV_SLOT(DialDtmf),
      ORV_SLOT(PlayOn),                ORV_SLOT(PlayOff),
      ORV_SLOT(RecOn),                 ORV_SLOT(RecOff),
      ORV_SLOT(RecOffWithInfo),        ORV_SLOT(RecBreak),
      ORV_SLOT(RecClear),              ORV_SLOT(ClearAnalogInfo),
      ORV_SLOT(CreateEmptyPromptFile), ORV_SLOT(AppendPromptFile),
      ORV_SLOT(BuildCharPromptFile),   ORV_SLOT(BuildNumberPromptFile),
      ORV_SLOT(BuildAmountPromptFile), ORV_SLOT(PromptBuildFileName),
      ORV_SLOT(SetDtmfParam),          ORV_SLOT(SetDtmfSdigi),
      ORV_SLOT(QueueCallRecord),       ORV_SLOT(LoginNameForKey),
      ORV_SLOT(WriteModuleText),       ORV_SLOT(ReportEvent),
#undef ORV_SLOT
  };
  static_assert(sizeof(TScriptChannelOps) == sizeof slots / sizeof slots[0] * sizeof(void (*)()),
                "a slot of the table is missing from this list");
  for (const auto& [name, filled] : slots) EXPECT_TRUE(filled) << name;
  SetScriptChannelOps(nullptr);
}

// A play statement that rebuilds the channel's prompt file while the previous one still plays: the
// playback keeps reading the file it opened.
TEST(ScriptChannelOps, RebuildingThePromptLeavesAPlayingFileAlone) {
  std::vector<std::uint8_t> saved(kRecordingSettingsSize);
  ReadRecordingSettings(saved.data());
  test::TempDir dir;
  SetPromptsDir(dir.path());
  WritePrompt(dir / "1.wav");
  RegisterScriptChannelOps();
  const TScriptChannelOps& ops = ScriptChannelOps();
  ASSERT_TRUE(ops.BuildCharPromptFile("1", 5, ""));
  const std::string built = ops.PromptBuildFileName(5);
  const int fd = ::open(built.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  struct stat before {};
  ASSERT_EQ(::fstat(fd, &before), 0);
  ASSERT_TRUE(ops.BuildCharPromptFile("111", 5, ""));
  struct stat during {};
  ASSERT_EQ(::fstat(fd, &during), 0);
  EXPECT_EQ(during.st_size, before.st_size) << "the open file is not rewritten";
  EXPECT_GT(std::filesystem::file_size(built), static_cast<std::uintmax_t>(before.st_size));
  ::close(fd);
  SetScriptChannelOps(nullptr);
  WriteRecordingSettings(saved.data());
}

TEST(ScriptEndToEnd, ScriptSeizesDialsRecordsAndPlaysOnASimulatedUnit) {
  std::vector<std::uint8_t> saved(kRecordingSettingsSize);
  ReadRecordingSettings(saved.data());
  test::ResetRecordingBlocks();
  test::TempDir dir;
  SetRecBufferDir(dir.path());
  SetProgramsDir(dir.path());
  SetPromptsDir(dir.path());
  WritePrompt(dir / "hello.wav");
  peers::K6SimOptions opt;
  peers::K6Sim sim(opt);
  ASSERT_TRUE(sim.Start());
  sim.SetChannelTone(0, 1000, -10);
  for (std::uint8_t m = 1; m <= 8; ++m) SetModuleState(m, kK6StateUnused);
  SetModuleKind(1, kModuleKindUnit);
  SetModuleActivePort(1, "~~1");
  WriteModuleConfig(1, k6test::SimInstConf(opt));
  SetModuleState(1, kK6StateStart);
  for (std::uint16_t c = 1; c <= kChannelCount; ++c) SetChannelControlMode(c, 0);
  SetChannelControlMode(1, 7);
  SetChannelType(1, "ANAL RW V1.7");
  SetUnitRecordCommands(&K6RecOn, &K6RecOff);
  RegisterScriptChannelOps();
  {
    std::ofstream p(dir / "Prg01.K6Z", std::ios::binary);
    p << "hook_on\r\ndial_dtmf('12')\r\nrecord_on\r\nplay_on('hello.wav')\r\nlabel=idle\r\n"
         "wait_play\r\ngoto=idle\r\n";
  }

  TK6 k6;
  const std::string path = sim.DevicePath();
  const std::string folder = dir.path();
  k6.MakeLink = [path, folder](std::uint8_t) {
    auto link = std::make_unique<TK6Comm>();
    link->WorkFolder = folder;
    link->LinkFactory = [path] { return MakeK6SerialLink(path); };
    return link;
  };
  ASSERT_TRUE(k6.Start());
  const auto waitFor = [](auto pred) {
    for (int i = 0; i < 1000 && !pred(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return pred();
  };
  ASSERT_TRUE(waitFor([] { return GetModuleState(1) == kK6StateRunning; }));

  TW8 w8;
  w8.SetSleep([](std::uint32_t) { return true; });
  w8.StartEngine();
  w8.RunPass();
  EXPECT_EQ(GetScriptError(1), 0) << GetScriptMessage(1);
  EXPECT_EQ(GetScriptRunning(1), 1);
  // Seize (0x89) and DTMF (0x84) on the channel's card stream, record-on to the unit.
  EXPECT_TRUE(sim.WaitForCommand(0, 0x89, 1, 5000));
  EXPECT_TRUE(sim.WaitForCommand(0, 0x84, 1, 5000));
  EXPECT_TRUE(waitFor([&] { return sim.RecordingOn(0); }));
  EXPECT_TRUE(waitFor([] { return GetChannelRecordingActive(1) != 0; }));
  EXPECT_TRUE(waitFor([] { return GetChannelRecordedSamples(1) >= 8000; }));
  EXPECT_TRUE(waitFor([] { return GetChannelPlayedSamples(1) > 0; })) << "the prompt plays";
  bool ringFile = false;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path()))
    if (e.path().extension() == ".tk6" && e.file_size() > 0) ringFile = true;
  EXPECT_TRUE(ringFile);

  w8.EndEngine();
  ChannelRecOff(1);
  EXPECT_TRUE(waitFor([] { return GetChannelRecordingActive(1) == 0; }));
  k6.Terminate();
  EXPECT_TRUE(k6.WaitFor(10000));
  SetScriptChannelOps(nullptr);
  SetUnitRecordCommands(nullptr, nullptr);
  sim.Stop();
  for (std::uint16_t ch = 1; ch <= kChannelCount; ++ch) ClosePlayFile(ch);
  test::CloseOpenRecordingFiles();
  test::ResetRecordingBlocks();
  WriteRecordingSettings(saved.data());
}

}  // namespace
}  // namespace orv
