#pragma once
// Caller-ID decoder of analogue lines: demodulates the 1,200 baud V.23 FSK signal (mark 1,300 Hz,
// space 2,100 Hz) sent between the first rings, assembles asynchronous characters and recognises
// the caller-ID message with its checksum, giving the caller's number and name. Integer filters,
// caller-owned state, no allocation.
#include <cstddef>
#include <cstdint>

#include "k6/dsp/DspText.h"

namespace orv {

inline constexpr int kCallerIdSliceBytes = 256;  // the decoder works on slices of this size
inline constexpr int kCallerIdMinSamples = 160;  // it demodulates while this many wait
inline constexpr int kCallerIdCarrySamples = kCallerIdMinSamples - 1 + kCallerIdSliceBytes;
inline constexpr int kCallerIdDataBytes = 128;
inline constexpr int kCallerIdFieldChars = 32;

// Results of CallerIdFeed.
inline constexpr int kCallerIdComplete = 1;   // a message with a valid checksum: Number, Name
inline constexpr int kCallerIdMore = 0;       // more audio needed
inline constexpr int kCallerIdOverflow = -1;  // the message data did not fit its buffer
inline constexpr int kCallerIdRefused = -4;   // a negative count or no data

// Character flags of FskDemodulate.
inline constexpr int kFskParityError = 0x100;
inline constexpr int kFskFramingError = 0x200;

// One IIR section of the demodulator: rings of the last eight inputs and outputs (each value
// kept twice, at i and i + 8, so the seven values before any position lie side by side). Its
// coefficients are the constants of the V.23 mark, space and low-pass filters (CallerId.cpp), the
// one filter set this decoder has, so the compiler can fold them into the arithmetic.
struct TFskFilter {
  std::int32_t in[16];
  std::int32_t out[16];
};

struct TCallerIdState {
  // character format and bit clock
  std::int32_t DataBits;         // 8
  std::int32_t Parity;           // 0: none
  std::int32_t StopBits;         // 1
  std::int32_t SamplesPerBit;    // 7, for the start-bit search
  std::int32_t ClockCounter;     // in 1/32 samples
  std::int32_t ClockPeriod;      // 213: 8,000 / 1,200 x 32
  std::int32_t ClockHalf;        // 106
  std::int32_t ClockStep;        // 6
  std::int32_t PrevOutput;       // for the bit clock
  std::int32_t SearchOutput[2];  // newest first, for the start-bit search

  TFskFilter Mark;
  TFskFilter Space;
  TFskFilter LowPass;
  std::uint8_t RingIndex;  // position of the newest value in the rings
  std::int32_t RxState;    // 0 search, 1 start-bit search, 2 half-bit wait, 3 character

  // message assembly
  std::int32_t MsgState;  // 0 seizure, 2 type, 3 length, 4 data, 5 checksum
  std::uint8_t MsgType;
  std::uint32_t Sum;
  std::int32_t Remaining;  // data bytes still expected
  std::uint8_t Data[kCallerIdDataBytes];
  std::int32_t DataCount;
  TDspText<kCallerIdFieldChars> Number;
  TDspText<kCallerIdFieldChars> Name;

  // samples carried over to the next slice
  std::int16_t Carry[kCallerIdCarrySamples];
  std::int32_t CarryCount;
};

// Clears the state (filter rings included) and sets the character format and the bit clock.
void CallerIdInit(TCallerIdState& state);

// Feeds n A-law bytes. Any n is taken: the bytes are worked in slices of at most 256, each as one
// step of the decoder, and the call stops at the first slice that completes a message (1) or
// overflows (-1). 0 when more audio is needed.
[[nodiscard]] int CallerIdFeed(TCallerIdState& state, const std::uint8_t* alaw, std::ptrdiff_t n);

// One demodulator step over *samples (avail of them): 1 with a character in ch (bits 0..7 the
// data, kFskParityError, kFskFramingError), 0 when the samples do not complete the step. Advances
// samples and lowers avail by what it used.
int FskDemodulate(TCallerIdState& state, const std::int16_t*& samples, int& avail, int& ch);

}  // namespace orv
