// Runs one signal-processing routine over its signal, for an instruction count under callgrind
// (bench/dsp_instructions.sh runs them all and prints instructions per sample):
//   dsp_instructions ROUTINE [PASSES [SIGNAL]]
//   dsp_instructions --gsm-signals      (the names of the GSM signals, one a line)
// ROUTINE: gsm (our GSM 06.10 encoder from expanded A-law, the frames packed), gsm-mode2 (the
// recording path with the level normalisation: A-law frames through GsmEncodeFrame, mode 2),
// gsm-libgsm, gsm-spandsp (the references, WAV49 packing), dtmf-fixed, dtmf-float, dtmf-guarded,
// dtmf-spandsp, callerid, callerid-spandsp, cadence (the ring cadence detector over the A-law of
// the speech-like audio, in the link's 256-byte pieces); a DTMF routine with "-noise" after its name runs
// over the same keypad signal with low-level line noise added, so that no pause is digital
// silence (the detectors skip silence while their filters are at rest); with "-speech" over the
// speech-like audio of the GSM routines instead, loud and without a digit. The GSM routines run
// over speech-like audio, or with SIGNAL over that one of the signals on which the encoder's tests
// hold it to libgsm (through A-law, as the line delivers them).
// The work is done in RunRoutine alone, so that callgrind can count it apart from the set-up
// (--toggle-collect). ORV_DSP_PLAIN=1 runs our plain (non-AVX2) builds.
#include <gsm.h>
#include <spandsp.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "k6/dsp/CallerId.h"
#include "k6/dsp/Dtmf.h"
#include "k6/dsp/G711.h"
#include "k6/dsp/GsmEncoder.h"
#include "k6/dsp/RingCadence.h"
#include "tests/support/DspReferenceSignals.h"
#include "tests/support/DspSignals.h"
#include "tests/support/GsmReferenceSignals.h"

namespace {

using Samples = std::vector<std::int16_t>;

struct Work {
  std::string routine;
  int passes;
  const Samples* dtmf;
  Samples dtmfNoise;  // the keypad with noise of peak 64 over tones and pauses, through A-law
  const Samples* clip;
  std::vector<std::uint8_t> clipALaw;
  Samples speech;  // speech-like audio as the line delivers it, expanded from A-law
  std::vector<std::uint8_t> speechALaw;  // the same as the line's bytes (or the chosen GSM signal)
  long sink = 0;
};

void PutMsg(void*, const std::uint8_t*, int) {}

__attribute__((noinline)) void RunRoutine(Work& w) {
  const Samples& d = *w.dtmf;
  const Samples& c = *w.clip;
  const Samples& sp = w.speech;
  const std::size_t frames = sp.size() / 320 * 2;
  for (int pass = 0; pass < w.passes; ++pass) {
    if (w.routine == "gsm") {
      auto st = std::make_unique<orv::TGsmEncoderState>();
      orv::GsmEncoderReset(*st);
      for (std::size_t f = 0; f < frames; ++f) {
        orv::GsmEncodeLinear(*st, &sp[f * 160]);
        w.sink += orv::GsmPackFrame(*st);
      }
    } else if (w.routine == "gsm-mode2") {
      auto st = std::make_unique<orv::TGsmEncoderState>();
      orv::GsmEncoderReset(*st);
      for (std::size_t f = 0; f < frames; ++f) {
        std::memcpy(st->Input, &w.speechALaw[f * 160], 160);
        w.sink += orv::GsmEncodeFrame(*st, orv::kGsmModeNormaliseEncode);
      }
    } else if (w.routine == "gsm-libgsm") {
      gsm h = gsm_create();
      int one = 1;
      gsm_option(h, GSM_OPT_WAV49, &one);
      gsm_byte block[65];
      for (std::size_t f = 0; f < frames; f += 2) {
        gsm_encode(h, const_cast<gsm_signal*>(&sp[f * 160]), block);
        gsm_encode(h, const_cast<gsm_signal*>(&sp[f * 160 + 160]), block + 32);
        w.sink += block[0];
      }
      gsm_destroy(h);
    } else if (w.routine == "gsm-spandsp") {
      gsm0610_state_t* g = gsm0610_init(nullptr, GSM0610_PACKING_WAV49);
      std::uint8_t block[65];
      for (std::size_t f = 0; f < frames; f += 2) w.sink += gsm0610_encode(g, block, &sp[f * 160], 320);
      gsm0610_free(g);
    } else if (w.routine == "dtmf-fixed") {
      orv::TDtmfFixedState st;
      orv::DtmfFixedInit(st);
      std::size_t offset = 0;
      while (offset + 160 <= d.size()) w.sink += orv::DtmfFixedBlock(d.data(), d.size(), st, offset);
    } else if (w.routine == "dtmf-float") {
      auto st = std::make_unique<orv::TDtmfFloatState>();
      orv::DtmfFloatInit(*st);
      for (std::size_t i = 0; i + 160 <= d.size(); i += 160) orv::DtmfFloatFeed(&d[i], *st, 160);
      w.sink += st->Digits.Len;
    } else if (w.routine == "dtmf-guarded") {
      auto st = std::make_unique<orv::TDtmfGuardedState>();
      orv::DtmfGuardedInit(*st);
      for (std::size_t i = 0; i + 160 <= d.size(); i += 160)
        orv::DtmfGuardedFeed(&d[i], *st, 160, orv::kDefaultDspParams);
      w.sink += st->Digits.Len;
    } else if (w.routine == "dtmf-spandsp") {
      dtmf_rx_state_t* rx = dtmf_rx_init(nullptr, nullptr, nullptr);
      for (std::size_t i = 0; i + 160 <= d.size(); i += 160) dtmf_rx(rx, &d[i], 160);
      char digits[256];
      w.sink += dtmf_rx_get(rx, digits, sizeof digits - 1);
      dtmf_rx_free(rx);
    } else if (w.routine == "callerid") {
      auto st = std::make_unique<orv::TCallerIdState>();
      orv::CallerIdInit(*st);
      const auto& a = w.clipALaw;
      for (std::size_t i = 0; i < a.size(); i += 256)
        w.sink += orv::CallerIdFeed(*st, &a[i], static_cast<std::ptrdiff_t>(std::min<std::size_t>(256, a.size() - i)));
    } else if (w.routine == "cadence") {
      auto st = std::make_unique<orv::TCadenceState>();
      const auto& a = w.speechALaw;
      for (std::size_t i = 0; i < a.size(); i += 256)
        w.sink += orv::CadenceDetectBlock(*st, &a[i], std::min<std::size_t>(256, a.size() - i));
    } else if (w.routine == "callerid-spandsp") {
      adsi_rx_state_t* rx = adsi_rx_init(nullptr, ADSI_STANDARD_CLIP, PutMsg, nullptr);
      for (std::size_t i = 0; i + 160 <= c.size(); i += 160) adsi_rx(rx, &c[i], 160);
      adsi_rx_free(rx);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s ROUTINE [PASSES [SIGNAL]] | --gsm-signals\n", argv[0]);
    return 2;
  }
  std::vector<orv::test::SignalCase> gsmSignals = orv::test::GsmReferenceSignals();
  for (auto& c : orv::test::GsmNormalisingSignals()) gsmSignals.push_back(std::move(c));
  if (std::string(argv[1]) == "--gsm-signals") {
    for (const auto& c : gsmSignals) std::printf("%s\n", c.name.c_str());
    return 0;
  }
  Work w;
  w.routine = argv[1];
  w.passes = argc > 2 ? std::atoi(argv[2]) : 1;
  w.dtmf = &orv::test::DtmfKeypadSignal();
  auto suffix = [&](const std::string& end) {
    if (w.routine.size() <= end.size() ||
        w.routine.compare(w.routine.size() - end.size(), end.size(), end) != 0)
      return false;
    w.routine.resize(w.routine.size() - end.size());
    return true;
  };
  if (suffix("-noise")) {
    const Samples n = orv::test::Noise(static_cast<int>(w.dtmf->size()), 64, 7);
    for (std::size_t i = 0; i < n.size(); ++i) {
      const std::int16_t x = orv::test::Clip16((*w.dtmf)[i] + n[i]);
      w.dtmfNoise.push_back(orv::ALawToLinear16(orv::LinearToALaw(x)));
    }
    w.dtmf = &w.dtmfNoise;
  }
  w.clip = &orv::test::ClipMessageSignal();
  for (auto x : *w.clip) w.clipALaw.push_back(orv::LinearToALaw(x));
  const int signal = argc > 3 ? std::atoi(argv[3]) : -1;
  if (signal >= static_cast<int>(gsmSignals.size())) {
    std::fprintf(stderr, "no GSM signal %d\n", signal);
    return 2;
  }
  for (auto x : signal >= 0 ? gsmSignals[static_cast<std::size_t>(signal)].s
                            : orv::test::SpeechLike(80000, 6000, 1)) {
    w.speechALaw.push_back(orv::LinearToALaw(x));
    w.speech.push_back(orv::ALawToLinear16(w.speechALaw.back()));
  }
  if (suffix("-speech")) w.dtmf = &w.speech;
  const bool isDtmf = w.routine.rfind("dtmf", 0) == 0;
  const bool isGsm = w.routine.rfind("gsm", 0) == 0;
  const std::size_t each = isGsm                    ? w.speech.size() / 320 * 320
                           : isDtmf                 ? w.dtmf->size()
                           : w.routine == "cadence" ? w.speechALaw.size()
                                                    : w.clip->size();
  const std::size_t samples = each * static_cast<std::size_t>(w.passes);
  RunRoutine(w);
  std::printf("samples=%zu sink=%ld\n", samples, w.sink);
  return 0;
}
