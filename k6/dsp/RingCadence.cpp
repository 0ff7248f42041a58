#include "k6/dsp/RingCadence.h"

#include <cstring>

#include "k6/dsp/G711.h"

namespace orv {

namespace {

constexpr int kSwing25Hz = 1000;  // least envelope swing (13-bit units) of a 25 Hz window
constexpr int kSwing50Hz = 1200;

std::uint8_t ClassifyWindow(const TCadenceState& s) {
  std::int32_t sum = 0;
  int f = s.Envelope[0];
  int g = s.Envelope[0];
  for (int k = 0; k < kCadenceEnvelope; ++k) {
    const int v = s.Envelope[k];
    sum += v;
    if (v > f) f = v;
    if (v < g) g = v;
  }
  const int e = sum / kCadenceEnvelope;

  // Pairs (k, k + 1); the position after the last counts as the write index, which is the
  // window length here. Kept so: the classes were tuned with that last pair.
  int crossings = 0;
  for (int k = 0; k < kCadenceEnvelope; ++k) {
    const int a = s.Envelope[k];
    const int b = k + 1 < kCadenceEnvelope ? s.Envelope[k + 1] : s.WriteIndex;
    if ((a < e && b >= e) || (a > e && b <= e)) ++crossings;
  }

  const int swing = f - g;
  if (crossings >= 3 && crossings <= 5 && swing >= kSwing25Hz) return kCadenceCode25Hz;
  if (crossings >= 7 && crossings <= 10 && swing >= kSwing50Hz) return kCadenceCode50Hz;
  return kCadenceCodeNone;
}

}  // namespace

bool CadenceDetect(TCadenceState& s, std::uint8_t alaw) {
  const int x = ALawToLinear(alaw);
  const std::int16_t magnitude = static_cast<std::int16_t>(x < 0 ? -x : x);

  s.MagnitudeIndex %= kCadenceMagnitudes;  // the state is plain memory: keep indexes in range
  s.MagnitudeSum += magnitude - s.Magnitudes[s.MagnitudeIndex];
  s.Magnitudes[s.MagnitudeIndex] = magnitude;
  s.MagnitudeIndex = static_cast<std::uint8_t>((s.MagnitudeIndex + 1) % kCadenceMagnitudes);

  const std::int16_t mean = static_cast<std::int16_t>(s.MagnitudeSum / kCadenceMagnitudes);
  s.MeanIndex %= kCadenceMeans;
  s.MeanSum += mean - s.Means[s.MeanIndex];
  s.Means[s.MeanIndex] = mean;
  s.MeanIndex = static_cast<std::uint8_t>((s.MeanIndex + 1) % kCadenceMeans);

  if (s.WriteIndex >= kCadenceWindowSamples) s.WriteIndex = 0;
  s.Envelope[s.WriteIndex++] = static_cast<std::int16_t>(s.MeanSum / kCadenceMeans);
  if (s.WriteIndex < kCadenceWindowSamples) return false;

  std::memmove(s.Codes, s.Codes + 1, kCadenceWindowCount - 1);
  s.Codes[kCadenceWindowCount - 1] = ClassifyWindow(s);
  s.WriteIndex = 0;

  // All six of one kind. (A sum of 150 alone would also take three 50 Hz windows and three
  // silent ones for ringing.)
  const std::uint8_t first = s.Codes[0];
  if (first == kCadenceCodeNone) return false;
  for (std::uint8_t c : s.Codes)
    if (c != first) return false;
  return true;
}

}  // namespace orv
