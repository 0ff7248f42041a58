// Decoding a K6 unit's reply stream: one second of a full unit (32 channels of A-law, in the
// framing the unit uses: two cards of protocol 8 and two of protocol 16, audio frames of 20 ms in
// envelopes) with a few event frames between, and the same audio with all channels on one
// protocol-16 card to isolate the demultiplexing. A unit sends 256,000 audio bytes a second: the
// "bytes_per_second" counter against that gives the share of a core one unit takes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "k6/UK6Util.h"
#include "tests/support/K6ReplyStream.h"

namespace {

class BenchCore final : public orv::TK6CommCore {
 public:
  explicit BenchCore(const orv::TInstConf& conf) {
    InstConf = conf;
    ResetProtocols();
    ResetAudioBufs();
    ResetAudioOuts();
    ResetDChanOuts();
    // The consumer takes each block as it comes, as the channel handlers do.
    OnAudio = [](std::uint8_t, std::uint8_t, const std::uint8_t* data, std::uint16_t) {
      benchmark::DoNotOptimize(data[0]);
    };
  }

 protected:
  bool LinkSleep(std::uint32_t) override { return true; }
  bool LinkTerminated() const override { return false; }
};

// One second of audio with every byte different from the last.
std::vector<std::uint8_t> OneSecond(const orv::TInstConf& c) {
  std::uint8_t v = 0;
  return orv::test::K6UnitSecond(c, [&v](int, int) { return v = static_cast<std::uint8_t>(v + 37); });
}

orv::TInstConf FullUnit() { return orv::test::K6FullUnitLayout(); }

orv::TInstConf TwoWideCards() {
  orv::TInstConf c{};
  for (int s = 0; s < 2; ++s) {
    c.roSubProt[s] = 16;
    c.chCardStr[s] = static_cast<std::uint8_t>(16 * s);
    c.chCardCnt[s] = 16;
    c.chCardTyp[s] = 0x10;
  }
  return c;
}

void Run(benchmark::State& state, const orv::TInstConf& conf) {
  static BenchCore* core = nullptr;
  delete core;
  core = new BenchCore(conf);
  const auto stream = OneSecond(conf);
  for (auto _ : state) {
    core->DecodeReplies(stream.data(), stream.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
  state.counters["unit_seconds_per_second"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_K6FullUnitStream(benchmark::State& state) { Run(state, FullUnit()); }
void BM_K6Demux16Slots(benchmark::State& state) { Run(state, TwoWideCards()); }

}  // namespace

BENCHMARK(BM_K6FullUnitStream)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_K6Demux16Slots)->Unit(benchmark::kMicrosecond);
