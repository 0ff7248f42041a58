// Samples per second of each signal-processing routine and of its outside reference on the same
// signal. 256 channels at 8,000 samples/s are 2,048,000 samples/s for one core.
#include <benchmark/benchmark.h>
#include <gsm.h>
#include <spandsp.h>

#include <cstring>
#include <memory>
#include <vector>

#include "k6/dsp/CallerId.h"
#include "k6/dsp/CpuDispatch.h"
#include "tests/support/DspReferenceSignals.h"
#include "tests/support/DspSignals.h"
#include "k6/dsp/Dtmf.h"
#include "k6/dsp/G711.h"
#include "k6/dsp/GsmEncoder.h"
#include "k6/dsp/RingCadence.h"

namespace {

using Samples = std::vector<std::int16_t>;
using Bytes = std::vector<std::uint8_t>;

// 10 s of speech-like audio as the line delivers it (A-law) and as the detectors see it (E16).
struct Speech {
  // Both vectors have the same length and match index by index, so a routine fed bytes and one fed
  // samples get the same audio.
  Bytes alaw;
  Samples linear;
  Speech() {
    const Samples s = orv::test::SpeechLike(80000, 6000, 1);
    for (auto x : s) {
      alaw.push_back(orv::LinearToALaw(x));
      // Expanded from the byte just stored and not from x, so the samples carry the A-law rounding
      // that a real line would add.
      linear.push_back(orv::ALawToLinear16(alaw.back()));
    }
  }
};
const Speech& SpeechSignal() {
  // Built on the first call and kept for the whole program; the benchmarks call this before their
  // timed loop, so the synthesis is not measured.
  static const Speech s;
  return s;
}

// The plain (non-AVX2) builds while it lives, as a server without AVX2 runs them.
class PlainPath {
 public:
  // The earlier setting is saved before the path is forced, and the destructor puts that value
  // back instead of plain false, so a setting that was already forced outlives this object.
  PlainPath() : was_(orv::dsp::PlainPathForced().load()) { orv::dsp::ForcePlainPath(true); }
  ~PlainPath() { orv::dsp::ForcePlainPath(was_); }
  PlainPath(const PlainPath&) = delete;
  PlainPath& operator=(const PlainPath&) = delete;

 private:
  bool was_;
};

const Samples& DtmfSignal() { return orv::test::DtmfKeypadSignal(); }
const Samples& ClipSignal() { return orv::test::ClipMessageSignal(); }

// ---- GSM 06.10 ---------------------------------------------------------------------------------

void BM_GsmEncoder_Orvanta(benchmark::State& state) {
  const auto& sp = SpeechSignal();
  auto st = std::make_unique<orv::TGsmEncoderState>();
  // Reset once for the whole run: the encoder state carries over from frame to frame and from pass
  // to pass, as in one long recording.
  orv::GsmEncoderReset(*st);
  for (auto _ : state) {
    // Whole frames of 160 samples (20 ms) only: the 80000 bytes give 500 frames a pass.
    for (std::size_t f = 0; f + 160 <= sp.alaw.size(); f += 160) {
      // The encoder takes its A-law bytes from the state itself, so this copy is part of the
      // measured cost.
      std::memcpy(st->Input, &sp.alaw[f], 160);
      benchmark::DoNotOptimize(orv::GsmEncodeFrame(*st, orv::kGsmModeEncode));
    }
  }
  state.SetItemsProcessed(state.iterations() * sp.alaw.size());
}
BENCHMARK(BM_GsmEncoder_Orvanta);

void BM_GsmEncoder_OrvantaNormalised(benchmark::State& state) {
  const auto& sp = SpeechSignal();
  auto st = std::make_unique<orv::TGsmEncoderState>();
  orv::GsmEncoderReset(*st);
  for (auto _ : state) {
    for (std::size_t f = 0; f + 160 <= sp.alaw.size(); f += 160) {
      std::memcpy(st->Input, &sp.alaw[f], 160);
      benchmark::DoNotOptimize(orv::GsmEncodeFrame(*st, orv::kGsmModeNormaliseEncode));
    }
  }
  state.SetItemsProcessed(state.iterations() * sp.alaw.size());
}
BENCHMARK(BM_GsmEncoder_OrvantaNormalised);

// libgsm from the expanded samples (the A-law expansion it does not need is left out).
void BM_GsmEncoder_Libgsm(benchmark::State& state) {
  const auto& sp = SpeechSignal();
  gsm h = gsm_create();
  int one = 1;
  // Has to be set before the first frame: it selects the packing in which two frames of 260 bits
  // share one block of 65 bytes (520 bits).
  gsm_option(h, GSM_OPT_WAV49, &one);
  std::uint8_t block[65];
  for (auto _ : state) {
    for (std::size_t f = 0; f + 320 <= sp.linear.size(); f += 320) {
      gsm_encode(h, const_cast<gsm_signal*>(&sp.linear[f]), block);
      // The first call writes 32 whole bytes and keeps its last 4 bits in the handle; the second
      // writes the other 33 bytes, starting with those bits, hence the offset of 32. The two calls
      // must stay in this order on one handle.
      gsm_encode(h, const_cast<gsm_signal*>(&sp.linear[f + 160]), block + 32);
      benchmark::DoNotOptimize(block);
    }
  }
  gsm_destroy(h);
  state.SetItemsProcessed(state.iterations() * sp.linear.size());
}
BENCHMARK(BM_GsmEncoder_Libgsm);

void BM_GsmEncoder_Spandsp(benchmark::State& state) {
  const auto& sp = SpeechSignal();
  // A null state makes spandsp allocate one, which gsm0610_free releases after the loop.
  gsm0610_state_t* s = gsm0610_init(nullptr, GSM0610_PACKING_WAV49);
  std::uint8_t block[65];
  for (auto _ : state) {
    for (std::size_t f = 0; f + 320 <= sp.linear.size(); f += 320) {
      // One call encodes both frames of the block, where libgsm needs two.
      benchmark::DoNotOptimize(gsm0610_encode(s, block, &sp.linear[f], 320));
    }
  }
  gsm0610_free(s);
  state.SetItemsProcessed(state.iterations() * sp.linear.size());
}
BENCHMARK(BM_GsmEncoder_Spandsp);

// ---- DTMF --------------------------------------------------------------------------------------

void BM_Dtmf_OrvantaFixed(benchmark::State& state) {
  const auto& s = DtmfSignal();
  orv::TDtmfFixedState st;
  orv::DtmfFixedInit(st);
  for (auto _ : state) {
    // The detector moves this offset on by reference; the loop below ends only because of that.
    std::size_t offset = 0;
    while (offset + 160 <= s.size())
      benchmark::DoNotOptimize(orv::DtmfFixedBlock(s.data(), s.size(), st, offset));
    // Empties the digits found so that they do not pile up over the passes; the rest of the
    // detector's state runs on into the next pass.
    st.Digits.Clear();
  }
  state.SetItemsProcessed(state.iterations() * s.size());
}
BENCHMARK(BM_Dtmf_OrvantaFixed);

void BM_Dtmf_OrvantaFloat(benchmark::State& state) {
  const auto& s = DtmfSignal();
  auto st = std::make_unique<orv::TDtmfFloatState>();
  orv::DtmfFloatInit(*st);
  for (auto _ : state) {
    for (std::size_t i = 0; i + 160 <= s.size(); i += 160) orv::DtmfFloatFeed(&s[i], *st, 160);
    st->Digits.Clear();
  }
  state.SetItemsProcessed(state.iterations() * s.size());
}
BENCHMARK(BM_Dtmf_OrvantaFloat);

void BM_Dtmf_OrvantaGuarded(benchmark::State& state) {
  const auto& s = DtmfSignal();
  auto st = std::make_unique<orv::TDtmfGuardedState>();
  orv::DtmfGuardedInit(*st);
  for (auto _ : state) {
    for (std::size_t i = 0; i + 160 <= s.size(); i += 160)
      orv::DtmfGuardedFeed(&s[i], *st, 160, orv::kDefaultDspParams);
    st->Digits.Clear();
  }
  state.SetItemsProcessed(state.iterations() * s.size());
}
BENCHMARK(BM_Dtmf_OrvantaGuarded);

void BM_Dtmf_OrvantaGuardedPlain(benchmark::State& state) {
  // Must be constructed before the call and live through it, so that the detector's set-up and its
  // timed loop both run on the plain path.
  PlainPath plain;
  BM_Dtmf_OrvantaGuarded(state);
}
BENCHMARK(BM_Dtmf_OrvantaGuardedPlain);

void BM_Dtmf_Spandsp(benchmark::State& state) {
  const auto& s = DtmfSignal();
  // Without a digit callback spandsp queues the digits it finds, and the loop has to fetch them.
  dtmf_rx_state_t* rx = dtmf_rx_init(nullptr, nullptr, nullptr);
  char digits[256];
  for (auto _ : state) {
    for (std::size_t i = 0; i + 160 <= s.size(); i += 160) dtmf_rx(rx, &s[i], 160);
    // Takes the queued digits out once a pass, which keeps the queue from filling; the 1 held back
    // leaves room for the terminating zero.
    benchmark::DoNotOptimize(dtmf_rx_get(rx, digits, sizeof digits - 1));
  }
  dtmf_rx_free(rx);
  state.SetItemsProcessed(state.iterations() * s.size());
}
BENCHMARK(BM_Dtmf_Spandsp);

// ---- caller ID ---------------------------------------------------------------------------------

void BM_CallerId_Orvanta(benchmark::State& state) {
  const auto& s = ClipSignal();
  Bytes alaw(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) alaw[i] = orv::LinearToALaw(s[i]);
  auto st = std::make_unique<orv::TCallerIdState>();
  for (auto _ : state) {
    // Starts afresh on each pass, so that every pass decodes the message from its beginning; the
    // set-up is therefore timed too, as it is for the spandsp reference.
    orv::CallerIdInit(*st);
    // Pieces of 256 bytes with a shorter last one: 1000 bytes would go in as 256, 256, 256 and
    // 232.
    for (std::size_t i = 0; i < alaw.size(); i += 256)
      benchmark::DoNotOptimize(orv::CallerIdFeed(
          *st, &alaw[i], static_cast<std::ptrdiff_t>(std::min<std::size_t>(256, alaw.size() - i))));
  }
  state.SetItemsProcessed(state.iterations() * alaw.size());
}
BENCHMARK(BM_CallerId_Orvanta);

void BM_CallerId_OrvantaPlain(benchmark::State& state) {
  PlainPath plain;
  BM_CallerId_Orvanta(state);
}
BENCHMARK(BM_CallerId_OrvantaPlain);

// spandsp hands each decoded message to a callback; the benchmark needs only the time, so the
// message is dropped.
void PutMsg(void*, const std::uint8_t*, int) {}

void BM_CallerId_Spandsp(benchmark::State& state) {
  const auto& s = ClipSignal();
  for (auto _ : state) {
    adsi_rx_state_t* rx = adsi_rx_init(nullptr, ADSI_STANDARD_CLIP, PutMsg, nullptr);
    for (std::size_t i = 0; i + 160 <= s.size(); i += 160) adsi_rx(rx, &s[i], 160);
    adsi_rx_free(rx);
  }
  state.SetItemsProcessed(state.iterations() * s.size());
}
BENCHMARK(BM_CallerId_Spandsp);

// ---- ring cadence and G.711 ------------------------------------------------------------------

void BM_RingCadence(benchmark::State& state) {
  const auto& sp = SpeechSignal();
  orv::TCadenceState st{};
  for (auto _ : state)
    for (std::size_t i = 0; i + 160 <= sp.alaw.size(); i += 160)
      benchmark::DoNotOptimize(orv::CadenceDetectBlock(st, &sp.alaw[i], 160));
  state.SetItemsProcessed(state.iterations() * sp.alaw.size());
}
BENCHMARK(BM_RingCadence);

void BM_MixALaw(benchmark::State& state) {
  const auto& sp = SpeechSignal();
  Bytes out(4096);
  for (auto _ : state) {
    // The inputs are two neighbouring stretches of the same speech, bytes 0 to 4095 and 4096 to
    // 8191, so the mixer does not get two equal signals.
    orv::MixALaw(out.data(), sp.alaw.data(), sp.alaw.data() + 4096, 4096);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * 4096);
}
BENCHMARK(BM_MixALaw);

// One second of the whole per-channel load for 256 channels: GSM encoding, the fixed-point DTMF
// detector and the ring cadence detector on every channel (caller ID only runs for 6 s after a
// ring and is left out). Real time needs 2,048,000 samples/s.
void BM_Channels256(benchmark::State& state) {
  constexpr int kChannels = 256;
  const auto& sp = SpeechSignal();
  // Each channel has its own three states, so the run also pays for moving between 256 sets of
  // them in memory.
  auto gsm = std::make_unique<orv::TGsmEncoderState[]>(kChannels);
  auto dtmf = std::make_unique<orv::TDtmfFixedState[]>(kChannels);
  auto ring = std::make_unique<orv::TCadenceState[]>(kChannels);
  for (int c = 0; c < kChannels; ++c) {
    orv::GsmEncoderReset(gsm[c]);
    orv::DtmfFixedInit(dtmf[c]);
    ring[c] = {};
  }
  // One buffer serves all the channels, since it is refilled for every frame before the DTMF
  // detector reads it.
  std::int16_t linear[160];
  for (auto _ : state) {
    for (int c = 0; c < kChannels; ++c) {
      // each channel at its own place in the speech, one second of it
      const std::size_t start = (static_cast<std::size_t>(c) * 1600) % (sp.alaw.size() - 8000);
      // The start is below 72000, so a whole second always fits in the 80000 bytes. Channel 44
      // starts at 70400; channel 45 gets 72000 % 72000 = 0 and shares the place of channel 0.
      for (std::size_t f = 0; f < 8000; f += 160) {
        const std::uint8_t* in = &sp.alaw[start + f];
        benchmark::DoNotOptimize(orv::CadenceDetectBlock(ring[c], in, 160));
        // Only the DTMF detector needs expanded samples; the other two read the A-law bytes
        // directly.
        for (int i = 0; i < 160; ++i) linear[i] = orv::ALawToLinear16(in[i]);
        // Back to 0 for each frame, because the buffer holds just this one block.
        std::size_t offset = 0;
        benchmark::DoNotOptimize(orv::DtmfFixedBlock(linear, 160, dtmf[c], offset));
        std::memcpy(gsm[c].Input, in, 160);
        benchmark::DoNotOptimize(orv::GsmEncodeFrame(gsm[c], orv::kGsmModeEncode));
      }
      dtmf[c].Digits.Clear();
    }
  }
  state.SetItemsProcessed(state.iterations() * kChannels * 8000);
  // The rate is passes per CPU second, and inverting it gives CPU seconds per pass. A pass is one
  // second of audio on all 256 channels, so 100 passes in 25 s give 0.25, a quarter of a core.
  state.counters["core_s_per_audio_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Channels256)->Unit(benchmark::kMillisecond);

}  // namespace
