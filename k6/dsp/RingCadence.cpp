#include "k6/dsp/RingCadence.h"

#include <emmintrin.h>

#include <array>
#include <cstring>

#include "k6/dsp/G711.h"

namespace orv {

namespace {

constexpr int kSwing25Hz = 1000;  // least envelope swing (13-bit units) of a 25 Hz window
constexpr int kSwing50Hz = 1200;

// |ALawToLinear(b)| for every byte.
constexpr std::array<std::int16_t, 256> kMagnitude = [] {
  std::array<std::int16_t, 256> t{};
  for (int b = 0; b < 256; ++b) {
    const int x = ALawToLinear(static_cast<std::uint8_t>(b));
    t[b] = static_cast<std::int16_t>(x < 0 ? -x : x);
  }
  return t;
}();

// Envelope pairs (a, b) that cross e: a below and b at or above, or a above and b at or below.
// Eight pairs at a time over Envelope[0..319], b being the next value.
int CountCrossings(const std::int16_t* env, int e) {
  static_assert(kCadenceEnvelope % 8 == 0);
  const __m128i ev = _mm_set1_epi16(static_cast<std::int16_t>(e));
  __m128i count = _mm_setzero_si128();
  for (int k = 0; k + 8 < kCadenceEnvelope; k += 8) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(env + k));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(env + k + 1));
    const __m128i up = _mm_andnot_si128(_mm_cmpgt_epi16(ev, b), _mm_cmplt_epi16(a, ev));
    const __m128i down = _mm_andnot_si128(_mm_cmpgt_epi16(b, ev), _mm_cmpgt_epi16(a, ev));
    count = _mm_sub_epi16(count, _mm_or_si128(up, down));  // a set lane is -1
  }
  alignas(16) std::int16_t lanes[8];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), count);
  int crossings = 0;
  for (std::int16_t c : lanes) crossings += c;
  // The last eight pairs by hand: the position after the last counts as the write index, which
  // is the window length here. Kept so: the classes were tuned with that last pair.
  for (int k = kCadenceEnvelope - 8; k < kCadenceEnvelope; ++k) {
    const int a = env[k];
    const int b = k + 1 < kCadenceEnvelope ? env[k + 1] : kCadenceWindowSamples;
    if ((a < e && b >= e) || (a > e && b <= e)) ++crossings;
  }
  return crossings;
}

// sum, lo and hi are of Envelope[0..318], written in this window; the never written last
// position counts too.
std::uint8_t ClassifyWindow(const TCadenceState& s, std::int32_t sum, int lo, int hi) {
  const int last = s.Envelope[kCadenceEnvelope - 1];
  sum += last;
  if (last > hi) hi = last;
  if (last < lo) lo = last;
  const int e = sum / kCadenceEnvelope;
  const int crossings = CountCrossings(s.Envelope, e);
  const int swing = hi - lo;
  if (crossings >= 3 && crossings <= 5 && swing >= kSwing25Hz) return kCadenceCode25Hz;
  if (crossings >= 7 && crossings <= 10 && swing >= kSwing50Hz) return kCadenceCode50Hz;
  return kCadenceCodeNone;
}

// A window completed: its code goes in; true when the last six are all of one ringing kind.
bool CloseWindow(TCadenceState& s, std::int32_t sum, int lo, int hi) {
  std::memmove(s.Codes, s.Codes + 1, kCadenceWindowCount - 1);
  s.Codes[kCadenceWindowCount - 1] = ClassifyWindow(s, sum, lo, hi);
  // All six of one kind. (A sum of 150 alone would also take three 50 Hz windows and three
  // silent ones for ringing.)
  const std::uint8_t first = s.Codes[0];
  if (first == kCadenceCodeNone) return false;
  for (std::uint8_t c : s.Codes)
    if (c != first) return false;
  return true;
}

}  // namespace

int CadenceDetectBlock(TCadenceState& s, const std::uint8_t* alaw, std::size_t n) {
  // The state is plain memory: indexes are brought into range before use.
  int mi = s.MagnitudeIndex % kCadenceMagnitudes;
  int ni = s.MeanIndex % kCadenceMeans;
  int wi = s.WriteIndex < kCadenceWindowSamples ? s.WriteIndex : 0;
  std::int32_t magnitudeSum = s.MagnitudeSum;
  std::int32_t meanSum = s.MeanSum;
  std::int32_t envSum = s.EnvelopeSum;
  int envMin = s.EnvelopeMin;
  int envMax = s.EnvelopeMax;
  if (wi == 0) {
    envSum = 0;
    envMin = INT16_MAX;
    envMax = INT16_MIN;
  }
  int detections = 0;
  std::size_t i = 0;
  while (i < n) {
    // The bytes up to the end of the window or of the input.
    const std::size_t room = static_cast<std::size_t>(kCadenceWindowSamples - wi);
    const std::size_t end = n - i < room ? n : i + room;
    for (; i < end; ++i) {
      const std::int16_t magnitude = kMagnitude[alaw[i]];
      magnitudeSum += magnitude - s.Magnitudes[mi];
      s.Magnitudes[mi] = magnitude;
      if (++mi == kCadenceMagnitudes) mi = 0;

      const std::int16_t mean = static_cast<std::int16_t>(magnitudeSum / kCadenceMagnitudes);
      meanSum += mean - s.Means[ni];
      s.Means[ni] = mean;
      ni = (ni + 1) % kCadenceMeans;

      const std::int16_t v = static_cast<std::int16_t>(meanSum / kCadenceMeans);
      s.Envelope[wi++] = v;
      envSum += v;
      if (v < envMin) envMin = v;
      if (v > envMax) envMax = v;
    }
    if (wi < kCadenceWindowSamples) break;
    detections += CloseWindow(s, envSum, envMin, envMax);
    wi = 0;
    envSum = 0;
    envMin = INT16_MAX;
    envMax = INT16_MIN;
  }
  s.MagnitudeIndex = static_cast<std::uint8_t>(mi);
  s.MeanIndex = static_cast<std::uint8_t>(ni);
  s.WriteIndex = static_cast<std::uint16_t>(wi);
  s.MagnitudeSum = magnitudeSum;
  s.MeanSum = meanSum;
  s.EnvelopeSum = envSum;
  s.EnvelopeMin = static_cast<std::int16_t>(envMin);
  s.EnvelopeMax = static_cast<std::int16_t>(envMax);
  return detections;
}

}  // namespace orv
