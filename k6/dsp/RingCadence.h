#pragma once
// Ringing recognised in a channel's own audio: the ringing voltage appears as a strong
// low-frequency wave whose rectified envelope ripples at twice the ringing frequency. Each 40 ms
// window is classed by its envelope crossings as 25 Hz ringing, 50 Hz ringing or neither; six
// windows in a row of one kind are a detection.
#include <cstddef>
#include <cstdint>

namespace orv {

inline constexpr int kCadenceMagnitudes = 40;
inline constexpr int kCadenceMeans = 16;
inline constexpr int kCadenceEnvelope = 320;
inline constexpr int kCadenceWindowSamples = 319;  // the envelope's last position is never written
inline constexpr int kCadenceWindowCount = 6;

inline constexpr std::uint8_t kCadenceCodeNone = 0;
inline constexpr std::uint8_t kCadenceCode25Hz = 25;
inline constexpr std::uint8_t kCadenceCode50Hz = 50;

// Zero-initialised by its owner and never reset: the history runs on across calls.
struct TCadenceState {
  std::int16_t Magnitudes[kCadenceMagnitudes];  // ring, oldest at MagnitudeIndex
  std::int16_t Means[kCadenceMeans];            // ring, oldest at MeanIndex
  std::int16_t Envelope[kCadenceEnvelope];
  std::uint16_t WriteIndex;
  std::uint8_t Codes[kCadenceWindowCount];  // oldest first
  std::uint8_t MagnitudeIndex;
  std::uint8_t MeanIndex;
  std::int32_t MagnitudeSum;  // sum of Magnitudes
  std::int32_t MeanSum;       // sum of Means
  // Of the envelope written so far in this window (from Envelope[0] up to WriteIndex).
  std::int32_t EnvelopeSum;
  std::int16_t EnvelopeMin;
  std::int16_t EnvelopeMax;
};

// Feeds n A-law bytes; returns how many of them completed a window that makes the last six
// windows all 25 Hz or all 50 Hz ringing (one window is 319 bytes).
[[nodiscard]] int CadenceDetectBlock(TCadenceState& state, const std::uint8_t* alaw, std::size_t n);

// Feeds one A-law byte; true when it completed such a window.
[[nodiscard]] inline bool CadenceDetect(TCadenceState& state, std::uint8_t alaw) {
  return CadenceDetectBlock(state, &alaw, 1) != 0;
}

}  // namespace orv
