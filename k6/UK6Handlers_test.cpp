// The supervisor's handlers against the listed edge cases: busy cadence and mode-23 idling
// through the audio path, listening sessions, caller ID from long reads, playback frames as the
// unit reads them, D-channel frames, and a link left running after its stop.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "core/UListenSlots.h"
#include "core/URecordingSettings.h"
#include "core/URecordingState.h"
#include "core/USystemStatus.h"
#include "k6/UChannelLine.h"
#include "k6/UChannelRecording.h"
#include "k6/UK6.h"
#include "k6/dsp/G711.h"
#include "tests/peers/K6Sim.h"
#include "tests/support/AudioOutputRecorder.h"
#include "tests/support/DspReferenceSignals.h"
#include "tests/support/K6ReplyStream.h"
#include "tests/support/LoopLink.h"
#include "tests/support/RecordingBlocks.h"
#include "tests/support/TestSupport.h"

namespace orv {
namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr std::uint8_t kLoud = 0xAA;   // level code 127
constexpr std::uint8_t kQuiet = 0xD5;  // level code 0

class K6HandlerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_.resize(kRecordingSettingsSize);
    ReadRecordingSettings(saved_.data());
    test::ResetRecordingBlocks();
    SetRecBufferDir(dir_.path());
  }
  void TearDown() override {
    test::CloseOpenRecordingFiles();
    for (std::uint8_t m = 1; m <= 8; ++m) SetModuleComm(m, nullptr);
    test::ResetRecordingBlocks();
    WriteRecordingSettings(saved_.data());
  }
  static void Feed(TK6& k6, std::uint16_t c, std::size_t n, std::uint8_t b) {
    const Bytes block(4096, b);
    for (std::size_t done = 0; done < n;) {
      const std::size_t take = std::min<std::size_t>(n - done, block.size());
      k6.ProcessAudio(c, block.data(), static_cast<std::uint32_t>(take));
      done += take;
    }
  }
  test::ManualClock clock_{EncodeDateTime(2024, 3, 3, 9, 5, 1), 1'000'000};
  test::TempDir dir_;
  std::vector<std::uint8_t> saved_;
};

TEST_F(K6HandlerTest, BusyCadenceIsSeenWhenTheThirdPhaseEnds) {
  // Tone 0.5 s, pause 0.5 s, tone 0.5 s: the third phase ends only with the 17th quiet sample,
  // 16 are held as part of the tone.
  const std::pair<std::size_t, std::uint32_t> cases[] = {{16, 0}, {17, 4}};
  for (auto [quiet, bits] : cases) {
    SCOPED_TRACE(quiet);
    TK6 k6;
    const std::uint16_t c = static_cast<std::uint16_t>(100 + quiet);
    Feed(k6, c, 4000, kLoud);
    Feed(k6, c, 4000, kQuiet);
    Feed(k6, c, 4000, kLoud);
    Feed(k6, c, quiet, kQuiet);
    EXPECT_EQ(GetChannelLineEvents(c) & 4u, bits);
  }
}

TEST_F(K6HandlerTest, Mode23FallsIdleAfter6001SamesOnceBusyWasSeen) {
  TK6 k6;
  const std::uint16_t c = 6;
  SetChannelControlMode(c, kControlModeIsdnB);
  ChannelRecOn(c);
  SetChannelRecPaused(c, 1);
  Feed(k6, c, 1000, 0xFF);
  Bytes changing(11);
  for (int i = 0; i < 11; ++i) changing[i] = static_cast<std::uint8_t>(i + 1);
  k6.ProcessAudio(c, changing.data(), 11);
  ASSERT_TRUE(k6.Mode23Active(c));
  EXPECT_EQ(k6.Mode23RunLimit(c), kMode23RunLimit);
  SetChannelLineEvents(c, 4);  // a busy cadence while active
  Feed(k6, c, 1, 0x55);        // a change: the run starts here
  EXPECT_EQ(k6.Mode23RunLimit(c), kMode23BusyRunLimit);
  Feed(k6, c, 6000, 0x55);
  EXPECT_TRUE(k6.Mode23Active(c));
  Feed(k6, c, 1, 0x55);
  EXPECT_FALSE(k6.Mode23Active(c));
  EXPECT_EQ(k6.Mode23RunLimit(c), kMode23RunLimit);
  EXPECT_EQ(GetChannelLineEvents(c), 0u);
  EXPECT_EQ(GetChannelRecPaused(c), 1);
  ChannelRecOff(c);
}

TEST_F(K6HandlerTest, SessionWithoutRoomForTheBlockGetsNothing) {
  TK6 k6;
  const std::uint16_t c = 7;
  ClearSpySession(2);
  SetSpySourceChannel(2, c);
  const Bytes waiting(1000, 0x11);
  ASSERT_TRUE(AppendSpyAudio(2, waiting.data(), 1000));
  ASSERT_TRUE(AddSpyAudioCount(2, 1000));
  Feed(k6, c, 100, 0x22);  // 1,000 + 100 > 1,024: refused; the waiting bytes are still encoded
  EXPECT_EQ(GetSpyBlockCount(2), 3);
  ASSERT_EQ(GetSpyAudioCount(2), 1000 - 6 * 160);
  Bytes rest(40);
  ASSERT_TRUE(PeekSpyAudio(2, 0, rest.data(), 40));
  EXPECT_EQ(rest, Bytes(40, 0x11));  // nothing of the block
  Feed(k6, c, 100, 0x22);  // room now
  EXPECT_EQ(GetSpyAudioCount(2), 140);
  ClearSpySession(2);
}

TEST_F(K6HandlerTest, CallerIdIsDecodedFromLongReadsToo) {
  // Several waiting blocks come as one read of up to 4,096 bytes; the decoder takes 256 at most.
  Bytes line;
  for (std::int16_t s : test::ClipMessageSignal()) line.push_back(LinearToALaw(s));
  for (std::size_t block : {std::size_t{160}, std::size_t{4096}}) {
    SCOPED_TRACE(block);
    TK6 k6;
    const std::uint16_t c = static_cast<std::uint16_t>(block == 160 ? 20 : 21);
    SetChannelDspFunctions(c, 2);
    SetChannelClipSamples(c, 0);
    for (std::size_t off = 0; off < line.size(); off += block)
      k6.ProcessAudio(c, line.data() + off, static_cast<std::uint32_t>(std::min(block, line.size() - off)));
    EXPECT_EQ(GetChannelClip(c), "0123456789");
    EXPECT_EQ(GetChannelClipName(c), "Kowalski");
    EXPECT_EQ(GetChannelClipSamples(c), kK6ClipWindowSamples);
  }
}

TEST_F(K6HandlerTest, LocalListeningOpensItsOutputAndPlaysWholeSeconds) {
  TK6 k6;
  auto out = std::make_shared<test::AudioOutputRecorder>();
  int opens = 0;
  k6.OpenListenOutput = [&] {
    ++opens;
    return out;
  };
  EXPECT_FALSE(k6.StartLiveListen(257));
  ASSERT_TRUE(k6.StartLiveListen(9));
  ASSERT_TRUE(k6.StartLiveListen(10));  // another channel: the output stays open
  EXPECT_EQ(opens, 1);
  EXPECT_EQ(k6.ListenChannel(), 10);
  Bytes second(8000);
  for (std::size_t i = 0; i < second.size(); ++i) second[i] = static_cast<std::uint8_t>(i * 7);
  k6.ProcessAudio(9, second.data(), 4000);  // not the listened channel
  k6.ProcessAudio(10, second.data(), 4000);
  k6.ProcessAudio(10, second.data() + 4000, 4000);
  k6.ProcessAudio(10, second.data(), 100);  // next second begins
  ASSERT_EQ(out->Writes().size(), 1u);
  EXPECT_EQ(out->Writes()[0], second);
  EXPECT_EQ(k6.ListenBufferCount(), 100u);
  // Without a card the default output does not open: listening is refused and nothing is
  // listened to.
  if (!SoundCardPresent()) {
    TK6 plain;
    EXPECT_FALSE(plain.StartLiveListen(256));
    EXPECT_EQ(plain.ListenChannel(), 0);
  }
}

// A link that is not started: the test runs its loop by hand over a loop byte link, and reads
// what it sends with the simulated unit's own reader.
class HandLink {
 public:
  explicit HandLink(const TInstConf& conf, std::uint8_t module) : module_(module) {
    link.Instance = module;
    link.InstConf = conf;
    link.LinkFactory = [this] { return std::make_unique<test::LoopLink>(loop); };
    link.BeginExecute();
    (void)link.Pass();
    (void)loop->TakeSent();
    SetModuleComm(module, &link);
  }
  ~HandLink() {
    SetModuleComm(module_, nullptr);
    link.EndExecute();
  }
  std::vector<peers::K6SimPlayFrame> PlayFrames() {
    for (int i = 0; i < 20 && link.OutPending() > 0; ++i) (void)link.Pass();
    std::array<std::uint8_t, 5> prot{};
    for (int s = 0; s < 5; ++s) prot[s] = link.InstConf.ouSubProt[s];
    peers::K6SimCommandReader reader(prot);
    (void)reader.Feed(loop->TakeSent());
    return reader.TakePlayFrames();
  }
  std::shared_ptr<test::LoopState> loop = std::make_shared<test::LoopState>();
  TK6Comm link;

 private:
  std::uint8_t module_;
};

TInstConf PlaybackCard() {
  TInstConf c{};
  c.chCardTyp[0] = 0x10;  // analogue: takes playback audio
  c.chCardCnt[0] = 8;
  c.roSubProt[0] = 8;
  c.ouSubProt[0] = 8;
  return c;
}

class PlaybackTest : public K6HandlerTest {
 protected:
  void Play(std::uint16_t c, const Bytes& file) {
    const std::string path = dir_ / ("play" + std::to_string(c));
    test::WriteFile(path, file.data(), file.size());
    const int fd = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    SetPlayFileHandle(c, fd);
    SetPlayDataLength(c, static_cast<std::uint32_t>(file.size()));
    SetPlayStartTick(c, static_cast<std::uint32_t>(TickMs()));
    SetChannelPlayedSamples(c, 0);
    SetChannelPlaybackActive(c, 1);
  }
};

TEST_F(PlaybackTest, PromptGoesOutAtEightBytesPerMsPaddedAndEscaped) {
  TK6 k6;
  HandLink h(PlaybackCard(), 1);
  Bytes file(1000);
  for (std::size_t i = 0; i < file.size(); ++i) file[i] = static_cast<std::uint8_t>(i);  // 0xD5 four times
  Play(1, file);
  k6.PlayHandler(1);
  k6.PlayHandler(1);  // no time passed: ahead of 8 bytes per ms, nothing more
  EXPECT_EQ(h.PlayFrames().size(), 1u);
  for (int i = 0; i < 10; ++i) {
    clock_.Advance(16);
    k6.PlayHandler(1);
  }
  EXPECT_EQ(GetChannelPlayedSamples(1), 1024u);
  EXPECT_EQ(GetChannelPlaybackActive(1), 0);  // all sent: closed
  EXPECT_EQ(GetPlayFileHandle(1), -1);
  const auto frames = h.PlayFrames();
  ASSERT_EQ(frames.size(), 7u);
  Bytes sent;  // the file with 0xD5 replaced, padded to 1,024 with 0x55
  for (std::size_t i = 0; i < file.size(); ++i) sent.push_back(file[i] == 0xD5 ? 0x55 : file[i]);
  sent.insert(sent.end(), 24, 0x55);
  Bytes got(sent.begin(), sent.begin() + 128);  // the first frame was taken above
  for (const auto& f : frames) {
    EXPECT_EQ(f.stream, 0);
    EXPECT_EQ(f.mask, 0x01);
    EXPECT_EQ(f.audio.size(), 128u);
    got.insert(got.end(), f.audio.begin(), f.audio.end());
  }
  EXPECT_EQ(got, sent);
}

TEST_F(PlaybackTest, TwoSlotsShareOneInterleavedFrame) {
  TK6 k6;
  HandLink h(PlaybackCard(), 1);
  Play(1, Bytes(128, 0x11));  // unit channel 0: slot bit 0x01
  Play(3, Bytes(128, 0x22));  // unit channel 2: slot bit 0x04
  k6.PlayHandler(1);
  const auto frames = h.PlayFrames();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].mask, 0x05);
  ASSERT_EQ(frames[0].audio.size(), 256u);  // 2 + 256 with the start byte and the mask
  for (std::size_t i = 0; i < 256; ++i) EXPECT_EQ(frames[0].audio[i], i % 2 ? 0x22 : 0x11) << i;
}

// The link hands each block to the handler as it comes; the handler records it only while the
// channel's file is open. Audio that came before is not kept for the file that opens later: a
// recording begins with its own call, never with audio of an earlier time.
TEST_F(K6HandlerTest, AudioFromBeforeTheFileOpenedIsNotRecorded) {
  TK6 k6;
  HandLink h(PlaybackCard(), 1);
  h.link.OnAudio = [&](std::uint8_t m, std::uint8_t u, const std::uint8_t* data, std::uint16_t n) {
    k6.AudioHandler(m, u, data, n);
  };
  // One block of unit channel 2 (slot bit 0x04 of card 0), as the unit frames it.
  auto block = [&](std::uint8_t value) {
    Bytes inner{0xD5, 0x04};
    inner.resize(inner.size() + kK6AudioBlock, value);
    Bytes env;
    test::PutK6Envelope(env, 0, inner);
    h.link.DecodeReplies(env.data(), env.size());
  };
  const std::uint16_t c = 3;
  SetChannelControlMode(c, 7);
  block(0x11);
  block(0x11);
  EXPECT_EQ(GetChannelRecordedSamples(c), 0u);
  OpenRecordingFile(c);
  ASSERT_EQ(GetChannelRecordingActive(c), 1);
  block(0x22);
  EXPECT_EQ(GetChannelRecordedSamples(c), kK6AudioBlock);
  block(0x22);
  EXPECT_EQ(GetChannelRecordedSamples(c), 2 * kK6AudioBlock);
}

TEST_F(K6HandlerTest, DataHandlerPassesDChannelFramesOn) {
  TK6 k6;
  TInstConf conf{};
  conf.chCardTyp[0] = 0x21;  // a D-channel per pair of channels
  conf.chCardCnt[0] = 8;
  conf.roSubProt[0] = 16;
  conf.ouSubProt[0] = 16;
  HandLink h(conf, 2);
  ASSERT_NE(h.link.BufDChan[2], nullptr);
  const std::uint16_t c = 35;  // module 2, unit channel 2
  const Bytes sabme{0x00, 0x01, 0x7F};  // SAPI 0, TEI 0: link set-up
  struct Case {
    std::uint16_t info;
    bool deadlineA, deadlineB;
  } cases[] = {{0x201, true, false}, {0x202, false, true}, {0x101, false, false}};
  for (const Case& cs : cases) {
    SCOPED_TRACE(cs.info);
    SetModuleDChannelDeadlineA(2, 0);
    SetModuleDChannelDeadlineB(2, 0);
    SetDChannelTimeA(c, 0);
    SetDChannelTimeB(c, 0);
    ASSERT_TRUE(h.link.BufDChan[2]->WrPacket(sabme.data(), 3, cs.info));
    k6.DataHandler(2, 2);
    EXPECT_EQ(h.link.BufDChan[2]->Count(), 0u);
    const auto dl = static_cast<std::uint32_t>(TickMs() + kK6DChannelDeadlineMs);
    EXPECT_EQ(GetModuleDChannelDeadlineA(2), cs.deadlineA ? dl : 0u);
    EXPECT_EQ(GetModuleDChannelDeadlineB(2), cs.deadlineB ? dl : 0u);
    // The LAPD decoder saw the frame in its direction.
    EXPECT_EQ(GetDChannelTimeA(c) != 0, (cs.info & 1) != 0);
    EXPECT_EQ(GetDChannelTimeB(c) != 0, (cs.info & 2) != 0);
  }
}

// A byte link whose opening hangs past the stop wait and does not hear the stop.
class HangingLink final : public TByteLink {
 public:
  bool Open() override {
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    return false;
  }
  void Close() override {}
  bool IsOpen() const override { return false; }
  long Write(const std::uint8_t*, std::size_t) override { return -ENOTCONN; }
  long Waiting() override { return -ENOTCONN; }
  long Read(std::uint8_t*, std::size_t) override { return -ENOTCONN; }
  int WaitReadable(std::uint32_t) override { return -ENOTCONN; }
};

// Run under ThreadSanitizer too: the gate must order every late call before the stop returns.
class K6HandlerGateConcurrency : public K6HandlerTest {};

TEST_F(K6HandlerGateConcurrency, LinkLeftRunningNeverReachesAGoneSupervisor) {
  TK6Comm* left = nullptr;
  std::mutex m;
  std::vector<std::pair<std::uint8_t, std::uint32_t>> events;
  for (std::uint8_t mod = 1; mod <= 8; ++mod) SetModuleState(mod, kK6StateUnused);
  SetModuleKind(1, kModuleKindUnit);
  SetModuleActivePort(1, "~~1");
  SetModuleState(1, kK6StateStart);
  auto k6 = std::make_unique<TK6>();
  k6->StartWaitMs = 20;
  k6->StopWaitMs = 50;
  k6->OnEvent = [&](std::uint8_t no, std::uint32_t p0, std::uint16_t) {
    std::lock_guard l(m);
    events.emplace_back(no, p0);
  };
  k6->MakeLink = [&](std::uint8_t) {
    auto link = std::make_unique<TK6Comm>();
    link->WorkFolder = dir_.path();
    link->LinkFactory = [] { return std::make_unique<HangingLink>(); };
    left = link.get();
    return link;
  };
  k6->Round();
  ASSERT_NE(left, nullptr);
  EXPECT_EQ(GetModuleState(1), kK6StateDown);
  // Calls as the link thread makes them, before, during and after the stop.
  std::atomic<bool> stop{false};
  std::atomic<int> calls{0};
  std::thread caller([&] {
    std::array<std::uint16_t, 8> lev{};
    lev.fill(3 * 256);
    const Bytes block(kK6AudioBlock, 0xAA);
    while (!stop) {
      left->OnHook(1, 2, true);
      left->OnAudioLev(1, 8, 8, lev);
      left->OnPeriod(1);
      left->OnAudio(1, 0, block.data(), static_cast<std::uint16_t>(block.size()));
      left->OnDtmf(1, 4, '5');
      ++calls;
    }
  });
  while (calls < 10) std::this_thread::yield();
  k6->StopInstance(1);
  {
    std::lock_guard l(m);
    EXPECT_NE(std::find(events.begin(), events.end(), std::make_pair(kEventK6LinkNotEnded, 1u)),
              events.end());
  }
  EXPECT_EQ(GetModuleComm(1), nullptr);
  // Nothing the caller does gets through any more, with or without the supervisor.
  SetChannelPhoneState(3, 0, 0);
  SetChannelRecLevel(9, 0);
  k6.reset();
  const int before = calls;
  while (calls < before + 100) std::this_thread::yield();
  EXPECT_EQ(GetChannelPhoneState(3, 0), 0);
  EXPECT_EQ(GetChannelRecLevel(9), 0);
  stop = true;
  caller.join();
  // The hanging open returns; the thread then sees its stop and ends.
  ASSERT_TRUE(left->WaitFor(5000));
  delete left;
}

}  // namespace
}  // namespace orv
