#pragma once
// The three DTMF detectors of the audio path: fixed-point (160-sample blocks), floating-point
// (260-sample blocks) and guarded (240-sample blocks with guard filters beside each row and
// column tone). Each keeps its whole state in a caller-owned record and appends each confirmed
// digit to the record's digit text, which the caller moves away and empties.
#include <cstddef>
#include <cstdint>

#include "k6/dsp/DspParams.h"
#include "k6/dsp/DspText.h"

namespace orv {

// Digit of row r (697..941 Hz) and column c (1209..1633 Hz) is kDtmfDigits[r * 4 + c].
inline constexpr char kDtmfDigits[] = "123A456B789C*0#D";
inline constexpr double kDtmfFrequencies[8] = {697, 770, 852, 941, 1209, 1336, 1477, 1633};

// Detector modes of a channel (its DtmfMode).
enum TDtmfMode : std::uint8_t { kDtmfModeFixed = 0, kDtmfModeFloat = 1, kDtmfModeGuarded = 2 };

inline constexpr int kDtmfFixedBlock = 160;
inline constexpr int kDtmfFloatBlock = 260;
inline constexpr int kDtmfGuardedBlock = 240;
inline constexpr std::int32_t kDtmfNoCandidate = 16;

struct TDtmfFixedState {
  std::int32_t Candidate;     // digit index 0..15 seen once, kDtmfNoCandidate when none
  std::int32_t Armed;         // 1 after a quiet block: the next digit may be reported
  std::int16_t Filter[8][2];  // per filter: older, newer
  std::int16_t Energy[8];
  TDspText<32> Digits;
};

struct TDtmfFloatState {
  std::int32_t Count;
  double Coef[8];
  double S1[8];  // newer
  double S2[8];  // older
  double Energy[8];
  std::uint8_t Repeat;
  char Last;  // 0 = none
  TDspText<128> Digits;
};

struct TDtmfGuardedState {
  std::int32_t Count;
  double Coef[8], S1[8], S2[8];
  // The guard energies matter only for a block whose DTMF energies make a digit on their own
  // (the largest reaches dthresh, exactly one row and one column exceed drange times it): for any
  // other no digit comes out whatever they are. So the guard and the 400, 425 and 440 Hz filters
  // run alongside the DTMF filters either always (the AVX2 build, where that adds no time) or in
  // a block that follows such a block (a key held down); any other block is kept in Block and they
  // run over it at its end, only when it makes a digit. GuardEnergy and ToneEnergy are 0 for the
  // blocks that make none.
  double GuardCoef[8];
  double ToneCoef[3];
  double LateS1[12], LateS2[12];  // guard then tone filters, a spare lane last
  std::uint8_t GuardsAlong;       // 1: they run alongside in this block
  std::int16_t Block[kDtmfGuardedBlock];  // this block's samples, when they do not run alongside
  double Energy[8], GuardEnergy[8], ToneEnergy[3];
  char Last;  // 0 = none
  std::uint8_t Repeat;
  TDspText<128> Digits;
};

void DtmfFixedInit(TDtmfFixedState& state);
// Processes the 160 samples samples[offset..offset + 159] and adds 160 to offset; returns 1 when
// a digit was appended. A block that does not lie within the count samples is refused (0, offset
// unchanged).
int DtmfFixedBlock(const std::int16_t* samples, std::size_t count, TDtmfFixedState& state,
                   std::size_t& offset);

void DtmfFloatInit(TDtmfFloatState& state);
void DtmfFloatFeed(const std::int16_t* samples, TDtmfFloatState& state, std::size_t n);

void DtmfGuardedInit(TDtmfGuardedState& state);
// With the parameters of channel 1..256 (GetDspParams); the second form takes them directly.
void DtmfGuardedFeed(const std::int16_t* samples, TDtmfGuardedState& state, std::size_t n,
                     int channel);
void DtmfGuardedFeed(const std::int16_t* samples, TDtmfGuardedState& state, std::size_t n,
                     const TDspParams& params);

}  // namespace orv
