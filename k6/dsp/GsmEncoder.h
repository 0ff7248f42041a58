#pragma once
// GSM 06.10 full-rate (RPE-LTP) encoder for recordings and live listening, with the two-frame
// 65-byte block of the GSM 6.10 WAVE format (format tag 49, 320 samples per block) and an optional
// level normalisation. One caller-owned state per channel or listening session; nothing is
// allocated and nothing is shared.
#include <cstdint>

#include "k6/dsp/GsmArith.h"

namespace orv {

inline constexpr int kGsmFrameSamples = 160;
inline constexpr int kGsmSubframeSamples = 40;
inline constexpr int kGsmBlockBytes = 65;
inline constexpr int kGsmGainHistory = 16;
// The size every holder of an encoder state (a channel, a listening slot) reserves for it.
inline constexpr int kGsmEncoderContextBytes = 2332;

// Modes of GsmEncodeFrame: the recording file's format byte.
enum TGsmMode : std::uint8_t {
  kGsmModeNone = 0,
  kGsmModeEncode = 1,           // expand, encode, pack
  kGsmModeNormaliseEncode = 2,  // expand, normalise the level, encode, pack
  kGsmModeNormaliseALaw = 3,    // expand, normalise the level, compress back into Input
};

// Results of GsmEncodeFrame.
inline constexpr int kGsmFirstHalf = -1;  // the frame went into the first half of Output
inline constexpr int kGsmBlockReady = 1;  // Output holds a complete 65-byte block
inline constexpr int kGsmNoBlock = 0;     // nothing packed (mode 0, 3 or unknown)

struct TGsmEncoderState {
  // Persistent variables of the coder (zero after a reset).
  gsm::Word z1;             // offset compensation: previous downscaled input
  gsm::LongWord L_z2;       // offset compensation: filter memory
  gsm::Word mp;             // pre-emphasis memory
  gsm::Word LARpp_prev[8];  // previous frame's decoded log-area ratios
  gsm::Word u[8];           // short-term analysis filter memory
  gsm::Word dp[120];        // reconstructed short-term residual history dp[-120..-1]

  // Parameters of the frame last encoded.
  gsm::Word LARc[8];
  gsm::Word Nc[4];
  gsm::Word bc[4];
  gsm::Word Mc[4];
  gsm::Word xmaxc[4];
  gsm::Word xMc[4][13];

  // The caller's side.
  std::uint8_t Input[kGsmFrameSamples];   // A-law frame in; mode 3 puts the processed frame here
  std::int16_t Linear[kGsmFrameSamples];  // the frame expanded (and normalised)
  float GainHistory[kGsmGainHistory];     // oldest first
  std::uint8_t FrameCounter;              // frames packed since the reset, wrapping at 256
  std::uint8_t Output[kGsmBlockBytes];    // the block being packed

  std::uint8_t Spare[kGsmEncoderContextBytes - 1046];  // keeps the context at its fixed size
};
static_assert(sizeof(TGsmEncoderState) == kGsmEncoderContextBytes);

// Zeroes the whole state; the next frame starts a new block.
void GsmEncoderReset(TGsmEncoderState& state);

// Processes the 160 A-law bytes of state.Input as the mode says; see TGsmMode and the results.
[[nodiscard]] int GsmEncodeFrame(TGsmEncoderState& state, std::uint8_t mode);

// The level normalisation of modes 2 and 3 on state.Linear (also moves the gain history).
void NormaliseLevel(TGsmEncoderState& state);

// The coder itself: one frame of 160 linear samples to its 76 parameters in the state.
void GsmEncodeLinear(TGsmEncoderState& state, const std::int16_t* s);

// Packs the state's parameters into the half of Output that FrameCounter selects, least
// significant bit first, and advances the counter; returns kGsmFirstHalf or kGsmBlockReady.
int GsmPackFrame(TGsmEncoderState& state);

}  // namespace orv
