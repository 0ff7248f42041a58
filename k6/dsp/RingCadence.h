#pragma once
// Ringing recognised in a channel's own audio: the ringing voltage appears as a strong
// low-frequency wave whose rectified envelope ripples at twice the ringing frequency. Each 40 ms
// window is classed by its envelope crossings as 25 Hz ringing, 50 Hz ringing or neither; six
// windows in a row of one kind are a detection.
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
};

// Feeds one A-law byte; true when it completed a window that makes the last six windows all
// 25 Hz or all 50 Hz ringing.
[[nodiscard]] bool CadenceDetect(TCadenceState& state, std::uint8_t alaw);

}  // namespace orv
