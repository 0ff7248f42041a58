// The supervisor under load: eight simulated units of 32 channels each, every channel recording
// with the detectors on, one channel listened to locally and by a client session, a prompt
// playing, and one module restarted meanwhile. Under ThreadSanitizer the units are paced down to
// a quarter of the line's rate; in the normal build they run at full pace. Each recording must
// equal what its unit sent.
#include <fcntl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "core/UListenSlots.h"
#include "core/URecFile.h"
#include "core/URecordingControl.h"
#include "core/URecordingSettings.h"
#include "core/URecordingState.h"
#include "core/USystemStatus.h"
#include "k6/UChannelRecording.h"
#include "k6/UK6.h"
#include "tests/support/AudioOutputRecorder.h"
#include "tests/support/K6Rig.h"
#include "tests/support/TestSupport.h"

#if defined(__SANITIZE_THREAD__)
#define ORV_K6_SOAK_PACED 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ORV_K6_SOAK_PACED 1
#endif
#endif

namespace orv {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::WaitUntil;

#ifdef ORV_K6_SOAK_PACED
constexpr int kSamplesPerMs = 2;
#else
constexpr int kSamplesPerMs = 8;
#endif

std::uint16_t ChannelOf(std::uint8_t m, std::uint8_t u) { return static_cast<std::uint16_t>(32 * (m - 1) + u + 1); }

// The audio of an open .tk6 file: what follows the 18-byte header (short runs do not wrap; the
// header's counts are written when the file closes).
Bytes Tk6Audio(const std::string& path) {
  const Bytes b = test::ReadFile(path);
  return b.size() < 18 ? Bytes{} : Bytes(b.begin() + 18, b.end());
}

TEST(K6Concurrency, EightUnitsRecordListenPlayAndRestart) {
  peers::K6SimOptions opt;
  opt.keepSent = true;
  opt.samplesPerMs = kSamplesPerMs;
  test::K6Rig rig(8, 0, opt);
  std::mutex m;
  int restarts8 = 0;
  rig.k6.OnEvent = [&](std::uint8_t no, std::uint32_t p0, std::uint16_t p1) {
    std::lock_guard l(m);
    if (no == kEventK6CommLost && p0 == 8 && p1 == 1) ++restarts8;
  };
  for (std::uint8_t mod = 1; mod <= 8; ++mod)
    for (std::uint8_t u = 0; u < 32; ++u) rig.Unit(mod).SetChannelTone(u, 300.0 + 37 * u + 5 * mod, -12);
  ASSERT_TRUE(rig.Start());

  for (std::uint16_t c = 1; c <= 256; ++c) {
    SetChannelControlMode(c, 7);
    SetChannelDspFunctions(c, c % 10 == 0 ? 7 : 1);  // DTMF everywhere, caller ID and ring on a tenth
  }
  auto listened = std::make_shared<test::AudioOutputRecorder>();
  rig.k6.OpenListenOutput = [listened] { return listened; };
  ASSERT_TRUE(rig.k6.StartLiveListen(5));
  const int session = OpenSpySession("soak", 0, "", 6);
  ASSERT_GE(session, 1);
  for (std::uint16_t c = 1; c <= 256; ++c) ChannelRecOn(c);

  // A prompt on channel 9: module 1, unit channel 8, the first slot of card 1.
  Bytes prompt(2000);
  for (std::size_t i = 0; i < prompt.size(); ++i) prompt[i] = static_cast<std::uint8_t>(0x81 + i % 40);
  test::WriteFile(rig.Folder() + "prompt.al", prompt.data(), prompt.size());
  const int fd = ::open((rig.Folder() + "prompt.al").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  SetPlayFileHandle(9, fd);
  SetPlayDataLength(9, 2000);
  SetChannelPlayedSamples(9, 0);
  SetPlayStartTick(9, static_cast<std::uint32_t>(TickMs()));
  SetChannelPlaybackActive(9, 1);

  // A second and a half of audio on every channel and a whole second listened to, then module 8
  // restarts under load.
  const std::uint32_t some = static_cast<std::uint32_t>(1500 * kSamplesPerMs);
  ASSERT_TRUE(WaitUntil([&] {
    for (std::uint16_t c = 1; c <= 256; ++c)
      if (GetChannelRecordedSamples(c) < some) return false;
    return !listened->Writes().empty();
  }, 30000));
  SetModuleState(8, kK6StateRestartRequested);
  EXPECT_TRUE(WaitUntil([&] {
    std::lock_guard l(m);
    return restarts8 > 0;
  }, 10000));
  EXPECT_TRUE(WaitUntil([&] { return GetModuleState(8) == kK6StateRunning; }, 15000));
  ASSERT_TRUE(WaitUntil([&] { return GetChannelPlaybackActive(9) == 0; }, 10000));

  // Units 1-7 stop sending; every byte they sent must reach its file.
  for (std::uint8_t mod = 1; mod <= 7; ++mod) rig.Unit(mod).HoldAudio(true);
  // The link hands audio on in whole blocks: what the units sent, up to the last whole block.
  std::vector<Bytes> sent(225);
  for (std::uint8_t mod = 1; mod <= 7; ++mod)
    for (std::uint8_t u = 0; u < 32; ++u) {
      Bytes& s = sent[ChannelOf(mod, u)];
      s = rig.Unit(mod).SentAudio(u);
      s.resize(s.size() / kK6AudioBlock * kK6AudioBlock);
    }
  EXPECT_TRUE(WaitUntil([&] {
    for (std::uint16_t c = 1; c <= 224; ++c)
      if (GetChannelRecordedSamples(c) != sent[c].size()) return false;
    return true;
  }, 20000));
  for (std::uint16_t c = 1; c <= 224; ++c) {
    EXPECT_TRUE(FlushRecFileData(c, false));  // what the channel gathered, into its file
    const Bytes file = Tk6Audio(GetRecFileName(c));
    EXPECT_GT(file.size(), 0u) << c;
    EXPECT_TRUE(file == sent[c]) << "channel " << c << ": " << file.size() << " bytes recorded, "
                                 << sent[c].size() << " sent";
  }

  // Local listening played whole seconds of channel 5's audio; the session made GSM blocks.
  const auto writes = listened->Writes();
  ASSERT_FALSE(writes.empty());
  EXPECT_EQ(writes[0].size(), 8000u);
  EXPECT_NE(std::search(sent[5].begin(), sent[5].end(), writes[0].begin(), writes[0].end()), sent[5].end());
  EXPECT_GT(GetSpyBlockCount(static_cast<std::uint8_t>(session)), 0);
  // The prompt reached unit 1 whole, padded to 16 blocks.
  Bytes heard;
  for (const auto& f : rig.Unit(1).PlayFrames())
    if (f.stream == 1 && f.mask == 0x01) heard.insert(heard.end(), f.audio.begin(), f.audio.end());
  Bytes expect = prompt;
  expect.insert(expect.end(), 48, 0x55);
  EXPECT_EQ(heard, expect);

  rig.k6.StopLiveListen();
  ClearSpySession(static_cast<std::uint8_t>(session));
  EXPECT_LT(rig.Stop(), 15000);
  for (std::uint8_t mod = 1; mod <= 8; ++mod) EXPECT_EQ(GetModuleComm(mod), nullptr);
}

}  // namespace
}  // namespace orv
