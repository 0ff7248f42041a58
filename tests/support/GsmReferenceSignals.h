#pragma once
// The signals on which the GSM encoder must agree with the outside reference bit for bit, shared
// by its tests and the instruction-count driver. Each is a whole number of blocks; several run
// for many seconds so the coder's memories see long histories.
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/DspSignals.h"

namespace orv::test {

struct SignalCase {
  std::string name;
  std::vector<std::int16_t> s;
};

inline std::vector<std::int16_t> Silence(int n) { return std::vector<std::int16_t>(n, 0); }

inline std::vector<std::int16_t> Square(int n, int period, std::int16_t hi, std::int16_t lo) {
  std::vector<std::int16_t> v(n);
  for (int i = 0; i < n; ++i) v[i] = (i % period) < period / 2 ? hi : lo;
  return v;
}

inline std::vector<SignalCase> GsmReferenceSignals() {
  std::vector<SignalCase> c;
  c.push_back({"silence", Silence(320 * 10)});
  c.push_back({"full-scale noise", Noise(8000 * 4, 32767, 1)});
  c.push_back({"quiet noise", Noise(8000 * 2, 40, 2)});
  c.push_back({"noise at every level", [] {
                 std::vector<std::int16_t> v;
                 for (int k = 0; k < 16; ++k) Append(v, Noise(1600, 1 << k, 10 + k));
                 return v;
               }()});
  c.push_back({"sweep 50 to 3,950 Hz", Sweep(8000 * 6, 50, 3950, 20000)});
  c.push_back({"loud sweep down", Sweep(8000 * 3, 3999, 20, 40000)});
  c.push_back({"1 kHz tone", Tone(8000 * 2, 1000, 10000)});
  c.push_back({"low tone", Tone(8000 * 2, 60, 30000)});
  c.push_back({"DTMF pair", TwoTones(8000 * 2, 941, 8000, 1633, 8000)});
  c.push_back({"speech-like", SpeechLike(8000 * 12, 3000, 3)});
  c.push_back({"loud speech-like", SpeechLike(8000 * 6, 20000, 4)});
  c.push_back({"square wave at the extremes", Square(320 * 40, 16, 32767, -32768)});
  c.push_back({"alternating extremes", Square(320 * 20, 2, -32768, 32767)});
  c.push_back({"constant minimum", std::vector<std::int16_t>(320 * 10, -32768)});
  c.push_back({"steps", [] {
                 std::vector<std::int16_t> v;
                 for (int k = 0; k < 30; ++k) {
                   auto s =
                       std::vector<std::int16_t>(320, static_cast<std::int16_t>(k * 2111 - 32000));
                   Append(v, s);
                 }
                 return v;
               }()});
  c.push_back({"silence after speech", [] {
                 auto v = SpeechLike(8000, 10000, 5);
                 Append(v, Silence(8000));
                 return v;
               }()});
  return c;
}

// Quiet and middle-level material, where the level normalisation of modes 2 and 3 does most.
inline std::vector<SignalCase> GsmNormalisingSignals() {
  std::vector<SignalCase> c;
  c.push_back({"quiet speech-like", SpeechLike(8000 * 6, 400, 11)});
  c.push_back({"speech-like at 1,500", SpeechLike(8000 * 6, 1500, 12)});
  c.push_back({"quiet 1 kHz tone", Tone(8000 * 2, 1000, 700)});
  c.push_back({"quiet DTMF pair", TwoTones(8000 * 2, 697, 900, 1209, 900)});
  c.push_back({"rising noise", [] {
                 std::vector<std::int16_t> v;
                 for (int k = 4; k < 14; ++k) Append(v, Noise(1600, 1 << k, 30 + k));
                 return v;
               }()});
  return c;
}

}  // namespace orv::test
