// Decoding a K6 unit's reply stream: one second of a full unit (32 channels of A-law, in the
// framing the unit uses: two cards of protocol 8 and two of protocol 16, audio frames of 20 ms in
// envelopes) with a few event frames between, and the same audio with all channels on one
// protocol-16 card to isolate the demultiplexing. A unit sends 256,000 audio bytes a second: the
// "bytes_per_second" counter against that gives the share of a core one unit takes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "k6/UK6Util.h"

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
    OnAudio = [this](std::uint8_t, std::uint8_t ch) {
      std::uint8_t b[256];
      if (BufAudio[ch]) (void)BufAudio[ch]->RdDatas(b, sizeof b);
    };
  }

 protected:
  bool LinkSleep(std::uint32_t) override { return true; }
  bool LinkTerminated() const override { return false; }
};

void PutEnvelope(std::vector<std::uint8_t>& out, std::uint8_t stream, const std::vector<std::uint8_t>& inner) {
  out.insert(out.end(), {0xD5, 0xF0, stream});
  if (inner.size() < 255) {
    out.push_back(static_cast<std::uint8_t>(inner.size()));
  } else {
    out.insert(out.end(), {255, static_cast<std::uint8_t>(inner.size() >> 8), static_cast<std::uint8_t>(inner.size())});
  }
  out.insert(out.end(), inner.begin(), inner.end());
}

// One second of audio: 50 frames of 20 ms (160 cycles) per card.
std::vector<std::uint8_t> OneSecond(const orv::TInstConf& c) {
  std::vector<std::uint8_t> out;
  std::uint8_t v = 0;
  for (int frame = 0; frame < 50; ++frame) {
    for (int s = 0; s < 5; ++s) {
      if (!c.chCardCnt[s]) continue;
      const int p = c.roSubProt[s];
      const std::uint32_t mask = c.chCardCnt[s] >= 16 ? 0xFFFF : (1u << c.chCardCnt[s]) - 1;
      std::vector<std::uint8_t> inner{0xD5};
      if (p == 16) inner.push_back(static_cast<std::uint8_t>(mask >> 8));
      inner.push_back(static_cast<std::uint8_t>(mask));
      for (int k = 0; k < 160; ++k)
        for (int i = 0; i < c.chCardCnt[s]; ++i) {
          v = static_cast<std::uint8_t>(v + 37);
          inner.push_back(v == 0xD5 ? 0x55 : v);
        }
      PutEnvelope(out, static_cast<std::uint8_t>(s), inner);
    }
    // A level report now and then, as a unit sends them.
    std::vector<std::uint8_t> lev{0xD5, 0x00, 0x7F, 0x00, 16};
    lev.resize(lev.size() + 16, 0x01);
    PutEnvelope(out, 0, lev);
  }
  return out;
}

orv::TInstConf FullUnit() {
  orv::TInstConf c{};
  const std::uint8_t prot[4] = {8, 8, 16, 16};
  for (int s = 0; s < 4; ++s) {
    c.roSubProt[s] = prot[s];
    c.chCardStr[s] = static_cast<std::uint8_t>(8 * s);
    c.chCardCnt[s] = 8;
    c.chCardTyp[s] = 0x10;
  }
  return c;
}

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
