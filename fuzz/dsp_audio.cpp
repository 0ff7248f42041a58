// Arbitrary A-law audio through everything the audio path runs on it: the GSM encoder in each
// mode, the three DTMF detectors and the ring cadence detector.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "k6/dsp/Dtmf.h"
#include "k6/dsp/G711.h"
#include "k6/dsp/GsmEncoder.h"
#include "k6/dsp/RingCadence.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto gsm = std::make_unique<orv::TGsmEncoderState>();
  auto fixed = std::make_unique<orv::TDtmfFixedState>();
  auto flt = std::make_unique<orv::TDtmfFloatState>();
  auto guarded = std::make_unique<orv::TDtmfGuardedState>();
  auto ring = std::make_unique<orv::TCadenceState>();
  orv::GsmEncoderReset(*gsm);
  orv::DtmfFixedInit(*fixed);
  orv::DtmfFloatInit(*flt);
  orv::DtmfGuardedInit(*guarded);

  std::vector<std::int16_t> linear(size);
  for (std::size_t i = 0; i < size; ++i) linear[i] = orv::ALawToLinear16(data[i]);
  (void)orv::CadenceDetectBlock(*ring, data, size);
  for (std::size_t f = 0; f + 160 <= size; f += 160) {
    std::memcpy(gsm->Input, data + f, 160);
    (void)orv::GsmEncodeFrame(*gsm, static_cast<std::uint8_t>((f / 160) % 5));
  }
  std::size_t offset = 0;
  while (offset + orv::kDtmfFixedBlock <= linear.size())
    (void)orv::DtmfFixedBlock(linear.data(), linear.size(), *fixed, offset);
  orv::DtmfFloatFeed(linear.data(), *flt, linear.size());
  orv::DtmfGuardedFeed(linear.data(), *guarded, linear.size(), orv::kDefaultDspParams);

  // and the G.711 block helpers on the same bytes
  std::vector<std::uint8_t> out(size);
  orv::MixALaw(out.data(), data, data + size / 2, size / 2);
  orv::MuLawToALaw(out.data(), data, size);
  return 0;
}
