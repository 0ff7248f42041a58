#pragma once
// Synthetic test signals for the signal-processing tests and benchmarks (8,000 samples/s, 16-bit).
#include <cmath>
#include <cstdint>
#include <vector>

namespace orv::test {

inline constexpr double kPi = 3.14159265358979323846;

inline std::int16_t Clip16(double v) {
  if (v > 32767.0) return 32767;
  if (v < -32768.0) return -32768;
  return static_cast<std::int16_t>(v < 0 ? v - 0.5 : v + 0.5);  // (spandsp redefines lrint)
}

// A small deterministic generator, so every run sees the same "noise".
class Lcg {
 public:
  explicit Lcg(std::uint32_t seed) : s_(seed) {}
  std::uint32_t Next() {
    s_ = s_ * 1664525u + 1013904223u;
    return s_;
  }
  // Uniform in [-1, 1).
  double Uniform() { return static_cast<double>(Next() >> 8) / 8388608.0 - 1.0; }

 private:
  std::uint32_t s_;
};

inline std::vector<std::int16_t> Noise(int n, double amplitude, std::uint32_t seed) {
  Lcg g(seed);
  std::vector<std::int16_t> v(n);
  for (auto& x : v) x = Clip16(amplitude * g.Uniform());
  return v;
}

inline std::vector<std::int16_t> Tone(int n, double f, double amplitude, double phase = 0) {
  std::vector<std::int16_t> v(n);
  for (int i = 0; i < n; ++i) v[i] = Clip16(amplitude * std::sin(2 * kPi * f * i / 8000.0 + phase));
  return v;
}

inline std::vector<std::int16_t> TwoTones(int n, double f1, double a1, double f2, double a2) {
  std::vector<std::int16_t> v(n);
  for (int i = 0; i < n; ++i)
    v[i] =
        Clip16(a1 * std::sin(2 * kPi * f1 * i / 8000.0) + a2 * std::sin(2 * kPi * f2 * i / 8000.0));
  return v;
}

// Linear frequency sweep from f0 to f1 Hz.
inline std::vector<std::int16_t> Sweep(int n, double f0, double f1, double amplitude) {
  std::vector<std::int16_t> v(n);
  double phase = 0;
  for (int i = 0; i < n; ++i) {
    const double f = f0 + (f1 - f0) * i / n;
    phase += 2 * kPi * f / 8000.0;
    v[i] = Clip16(amplitude * std::sin(phase));
  }
  return v;
}

// Something with the shape of speech: a glottal pulse train of drifting pitch through three
// drifting formant resonators, in syllables separated by pauses, plus a little noise.
inline std::vector<std::int16_t> SpeechLike(int n, double level, std::uint32_t seed) {
  Lcg g(seed);
  std::vector<std::int16_t> v(n);
  double y[3][2] = {};
  double pitchPhase = 0;
  for (int i = 0; i < n; ++i) {
    const double t = i / 8000.0;
    const double pitch = 140 + 60 * std::sin(2 * kPi * 0.7 * t) + 20 * std::sin(2 * kPi * 3.1 * t);
    pitchPhase += pitch / 8000.0;
    double src = 0;
    if (pitchPhase >= 1) {
      pitchPhase -= 1;
      src = 1.0;
    }
    src += 0.02 * g.Uniform();
    const double formants[3] = {500 + 300 * std::sin(2 * kPi * 1.3 * t),
                                1500 + 600 * std::sin(2 * kPi * 0.9 * t + 1),
                                2500 + 300 * std::sin(2 * kPi * 0.4 * t + 2)};
    double out = 0;
    for (int k = 0; k < 3; ++k) {
      const double r = 0.97;
      const double c = 2 * r * std::cos(2 * kPi * formants[k] / 8000.0);
      const double y0 = src + c * y[k][0] - r * r * y[k][1];
      y[k][1] = y[k][0];
      y[k][0] = y0;
      out += y0 / (k + 1);
    }
    // Syllables of about 0.25 s with pauses between them.
    const double syll = std::sin(2 * kPi * 2.0 * t);
    const double env = syll > 0 ? syll : 0.02;
    v[i] = Clip16(level * env * out);
  }
  return v;
}

inline void Append(std::vector<std::int16_t>& to, const std::vector<std::int16_t>& from) {
  to.insert(to.end(), from.begin(), from.end());
}

}  // namespace orv::test
