// The whole audio path for 256 channels: eight units' reply streams, one second each, prepared in
// memory, through the link's decoder and dispatch into the supervisor's handlers, which measure
// level and cadence, run DTMF on every channel, ring and caller ID on a tenth, and record every
// channel to its local file, as GSM or as A-law. One iteration is one second of audio of all
// 256 channels, so "cpu_s_per_audio_s" is the share of one core the path takes (goal: at most
// 0.25). Also reported: allocations per audio block handled (goal: 0) and the 99th percentile of
// one audio handler call.
//
// Instructions per sample: valgrind --tool=callgrind --toggle-collect='*RunOneSecond*'
//   bench_k6_audio --benchmark_filter=Gsm --benchmark_min_time=0; divide the total by the number
//   of RunOneSecond calls times 2,048,000 samples.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "core/URecordingSettings.h"
#include "core/URecordingState.h"
#include "core/USystemStatus.h"
#include "k6/UChannelRecording.h"
#include "k6/UK6.h"
#include "k6/dsp/G711.h"
#include "tests/support/AllocationCount.h"
#include "tests/support/DspReferenceSignals.h"
#include "tests/support/DspSignals.h"
#include "tests/support/K6ReplyStream.h"
#include "tests/support/LoopLink.h"
#include "tests/support/RecordingBlocks.h"
#include "tests/support/TestSupport.h"

using orv::test::gAllocations;

namespace {

using namespace orv;

constexpr int kModules = 8;
constexpr std::size_t kTimingRing = 1 << 20;

// Eight units wired to one supervisor, not started: the benchmark feeds each link its second.
struct Path {
  explicit Path(std::uint8_t compression) {
    test::ResetRecordingBlocks();
    SetRecBufferDir(dir.path());
    timings.resize(kTimingRing);
    const TInstConf conf = test::K6FullUnitLayout();
    // Every channel its own audio: speech, DTMF keypad digits on every third channel, the
    // caller-ID transmission on every tenth.
    const auto& dtmf = test::DtmfKeypadSignal();
    const auto& clip = test::ClipMessageSignal();
    for (std::uint8_t m = 1; m <= kModules; ++m) {
      std::vector<std::vector<std::uint8_t>> audio(32);
      for (int u = 0; u < 32; ++u) {
        const int c = 32 * (m - 1) + u + 1;
        const auto speech = test::SpeechLike(8000, 0.3, static_cast<std::uint32_t>(c));
        for (int i = 0; i < 8000; ++i) {
          const std::int16_t s = c % 10 == 0 ? clip[i] : c % 3 == 0 ? dtmf[(i + 800 * c) % dtmf.size()] : speech[i];
          audio[u].push_back(LinearToALaw(s));
        }
      }
      seconds[m] = test::K6UnitSecond(conf, [&](int u, int i) { return audio[u][i]; });
      auto& link = links[m];
      link = std::make_unique<TK6Comm>();
      link->Instance = m;
      link->InstConf = conf;
      auto loop = std::make_shared<test::LoopState>();
      link->LinkFactory = [loop] { return std::make_unique<test::LoopLink>(loop); };
      link->BeginExecute();
      link->OnAudio = [this](std::uint8_t mod, std::uint8_t u, const std::uint8_t* data, std::uint16_t n) {
        const auto t0 = std::chrono::steady_clock::now();
        k6.AudioHandler(mod, u, data, n);
        timings[calls++ % kTimingRing] = static_cast<std::uint32_t>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - t0).count());
      };
      link->OnAudioLev = [this](std::uint8_t mod, std::uint8_t u, std::uint8_t n,
                                const std::array<std::uint16_t, 8>& lev) { k6.AudioLevHandler(mod, u, n, lev); };
      SetModuleComm(m, link.get());
    }
    for (std::uint16_t c = 1; c <= 256; ++c) {
      SetChannelControlMode(c, 7);
      SetChannelCompression(c, compression);
      SetChannelDspFunctions(c, c % 10 == 0 ? 7 : 5);
      ChannelRecOn(c);  // local kind: the file opens at once
    }
  }
  ~Path() {
    for (std::uint8_t m = 1; m <= kModules; ++m) {
      SetModuleComm(m, nullptr);
      links[m]->EndExecute();
    }
    test::CloseOpenRecordingFiles();
    test::ResetRecordingBlocks();
  }
  // Between seconds: the detectors' texts and the caller-ID window start again.
  void Rewind() {
    for (std::uint16_t c = 1; c <= 256; ++c) {
      SetChannelDtmf(c, "");
      if (c % 10 == 0) SetChannelClipSamples(c, 0);
    }
  }
  double P99Us() {
    std::vector<std::uint32_t> t(timings.begin(), timings.begin() + static_cast<long>(std::min<std::size_t>(calls, kTimingRing)));
    if (t.empty()) return 0;
    auto at = t.begin() + static_cast<long>(t.size() * 99 / 100);
    std::nth_element(t.begin(), at, t.end());
    return *at / 1000.0;
  }

  test::TempDir dir;
  TK6 k6;
  std::unique_ptr<TK6Comm> links[kModules + 1];
  std::vector<std::uint8_t> seconds[kModules + 1];
  std::vector<std::uint32_t> timings;
  std::size_t calls = 0;
};

[[gnu::noinline]] void RunOneSecond(Path& p) {
  for (int m = 1; m <= kModules; ++m) p.links[m]->DecodeReplies(p.seconds[m].data(), p.seconds[m].size());
}

void Run(benchmark::State& state, std::uint8_t compression) {
  test::ManualClock clock(EncodeDateTime(2024, 1, 2, 3, 4, 5), 1'000'000);
  Path p(compression);
  long allocations = 0;
  for (auto _ : state) {
    state.PauseTiming();
    p.Rewind();
    clock.Advance(1000);
    state.ResumeTiming();
    const std::uint64_t before = gAllocations.load(std::memory_order_relaxed);
    RunOneSecond(p);
    allocations += gAllocations.load(std::memory_order_relaxed) - before;
  }
  const double blocks = static_cast<double>(p.calls ? p.calls : 1);
  state.counters["cpu_s_per_audio_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["allocs_per_block"] = static_cast<double>(allocations) / blocks;
  state.counters["p99_handler_us"] = p.P99Us();
  state.counters["handler_calls"] = blocks;
}

void BM_K6AudioPathGsm(benchmark::State& state) { Run(state, 1); }
void BM_K6AudioPathALaw(benchmark::State& state) { Run(state, 0); }

// One handler call for one block of one channel, as the link thread makes it: level, cadence,
// DTMF, caller ID and ring detection on, recorded as GSM. The block is 20 ms (160 samples) of the
// channel's caller-ID line, so the caller-ID decoder runs too; the channel's window and texts
// start again every second of audio, as on a line with a call a second.
void BM_K6ProcessAudioBlock(benchmark::State& state) {
  constexpr std::uint16_t kChannel = 10;
  constexpr std::uint32_t kBlock = 160;
  test::ManualClock clock(EncodeDateTime(2024, 1, 2, 3, 4, 5), 1'000'000);
  test::ResetRecordingBlocks();
  test::TempDir dir;
  SetRecBufferDir(dir.path());
  TK6 k6;
  SetChannelControlMode(kChannel, 7);
  SetChannelCompression(kChannel, 1);
  SetChannelDspFunctions(kChannel, 7);
  ChannelRecOn(kChannel);
  const auto& clip = test::ClipMessageSignal();
  std::vector<std::uint8_t> line(8000);
  for (std::size_t i = 0; i < line.size(); ++i) line[i] = LinearToALaw(clip[i % clip.size()]);
  std::size_t at = 0;
  for (auto _ : state) {
    if (at + kBlock > line.size()) {
      state.PauseTiming();
      at = 0;
      SetChannelDtmf(kChannel, "");
      SetChannelClipSamples(kChannel, 0);
      state.ResumeTiming();
    }
    k6.ProcessAudio(kChannel, line.data() + at, kBlock);
    at += kBlock;
  }
  state.SetItemsProcessed(state.iterations());
  test::CloseOpenRecordingFiles();
  test::ResetRecordingBlocks();
}

}  // namespace

BENCHMARK(BM_K6AudioPathGsm)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_K6AudioPathALaw)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_K6ProcessAudioBlock)->Unit(benchmark::kNanosecond)->MinTime(2.0);
