#include "k6/dsp/RingCadence.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/DspSignals.h"
#include "k6/dsp/G711.h"
#include "tests/support/TestSupport.h"

namespace orv {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A ringing signal as the line delivers it: a sine of f Hz, peak in 13-bit units, as A-law.
Bytes Ring(int n, double f, double peak13, int start = 0) {
  Bytes b(n);
  for (int i = 0; i < n; ++i)
    b[i] = LinearToALaw(
        orv::test::Clip16(8 * peak13 * std::sin(2 * orv::test::kPi * f * (start + i) / 8000.0)));
  return b;
}

struct FeedResult {
  std::vector<std::uint8_t> codes;  // the newest code after each window
  std::vector<int> detections;      // byte indexes that returned true
};

FeedResult Feed(TCadenceState& st, const Bytes& b, int base = 0) {
  FeedResult r;
  for (std::size_t i = 0; i < b.size(); ++i) {
    const std::uint16_t before = st.WriteIndex;
    if (CadenceDetect(st, b[i])) r.detections.push_back(base + static_cast<int>(i));
    if (before == kCadenceWindowSamples - 1) r.codes.push_back(st.Codes[kCadenceWindowCount - 1]);
  }
  return r;
}

TEST(RingCadence, SignalsAndTheirWindowCodes) {
  const struct {
    const char* name;
    Bytes signal;
    std::uint8_t code;  // of every window after the first two (history filled)
    bool detects;
  } cases[] = {
      {"silence", Bytes(319 * 20, 0xD5), 0, false},
      {"25 Hz ringing", Ring(319 * 20, 25, 3000), 25, true},
      {"50 Hz ringing", Ring(319 * 20, 50, 3000), 50, true},
      {"weak 25 Hz", Ring(319 * 20, 25, 300), 0, false},
      {"square wave of constant magnitude",
       [] {
         Bytes b(319 * 20);
         for (std::size_t i = 0; i < b.size(); ++i) b[i] = (i / 160) % 2 ? 0xAA : 0x2A;
         return b;
       }(),
       0, false},
      {"speech band tone", Ring(319 * 20, 400, 3000), 0, false},
  };
  for (const auto& c : cases) {
    TCadenceState st{};
    const FeedResult r = Feed(st, c.signal);
    ASSERT_EQ(r.codes.size(), 20u) << c.name;
    for (std::size_t w = 2; w < r.codes.size(); ++w)
      EXPECT_EQ(r.codes[w], c.code) << c.name << " window " << w;
    EXPECT_EQ(!r.detections.empty(), c.detects) << c.name;
    // detections fall only on window ends
    for (int i : r.detections) EXPECT_EQ((i + 1) % 319, 0) << c.name;
  }
}

TEST(RingCadence, SixWindowsOfOneKindAndNotBefore) {
  TCadenceState st{};
  const FeedResult r = Feed(st, Ring(319 * 12, 25, 3000));
  ASSERT_FALSE(r.detections.empty());
  EXPECT_GE(r.detections.front(), 1913);  // no byte before the 1,914th
  // from the first detection on, every window end detects
  int expect = r.detections.front();
  for (int i : r.detections) {
    EXPECT_EQ(i, expect);
    expect += 319;
  }
  EXPECT_EQ(expect, 319 * 12 - 1 + 319);
}

TEST(RingCadence, MixedWindowsDoNotDetect) {
  const struct {
    const char* name;
    std::uint8_t preset[6];  // the codes before the next window, which is 50 Hz ringing
  } cases[] = {
      {"five 25 Hz windows then a 50 Hz one", {0, 25, 25, 25, 25, 25}},
      // sums to 150 like six 25 Hz windows would
      {"three 50 Hz windows among silent ones", {0, 50, 50, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    TCadenceState st{};
    (void)Feed(st, Ring(319 * 8, 50, 3000));
    ASSERT_EQ(st.WriteIndex, 0);
    std::memcpy(st.Codes, c.preset, 6);
    const FeedResult r = Feed(st, Ring(319, 50, 3000, 319 * 8));
    ASSERT_EQ(r.codes.size(), 1u);
    EXPECT_EQ(r.codes[0], 50) << c.name;
    EXPECT_TRUE(r.detections.empty()) << c.name;
  }
}

// A ring cadence made by sox: 25 Hz ringing 1 s on, 2 s off, twice. Ringing is found within the
// on-periods only, 200 to 240 ms after each starts.
TEST(RingCadence, SoxRingCadence) {
  if (orv::test::RunCommand("command -v sox >/dev/null 2>&1") != 0) GTEST_SKIP() << "sox missing";
  orv::test::TempDir dir;
  const std::string file = dir / "ring.al";
  std::string out;
  ASSERT_EQ(orv::test::RunCommand("sox -n -r 8000 -c 1 -e a-law -t raw '" + file +
                                      "' synth 1 sine 25 vol 0.7 pad 0 2 repeat 1 2>&1",
                                  &out),
            0)
      << out;
  const auto bytes = orv::test::ReadFile(file);
  ASSERT_EQ(bytes.size(), 48000u);
  TCadenceState st{};
  const FeedResult r = Feed(st, Bytes(bytes.begin(), bytes.end()));
  ASSERT_FALSE(r.detections.empty());
  int inFirst = 0, inSecond = 0;
  for (int i : r.detections) {
    // six windows of ringing, the first of which may have started part-way through the window
    const bool first = i >= 1913 && i < 8000 + 320 * 3;
    const bool second = i >= 24000 + 5 * 319 && i < 32000 + 320 * 3;
    EXPECT_TRUE(first || second) << "detection at byte " << i;
    inFirst += first;
    inSecond += second;
  }
  EXPECT_GT(inFirst, 10);
  EXPECT_GT(inSecond, 10);
}

// The detector as it was written first, one byte a call with two passes over the envelope at
// each window's end: the block form must give the same detections and leave the same state.
bool ReferenceCadenceDetect(TCadenceState& s, std::uint8_t alaw) {
  const auto classify = [](const TCadenceState& st) -> std::uint8_t {
    std::int32_t sum = 0;
    int f = st.Envelope[0];
    int g = st.Envelope[0];
    for (int k = 0; k < kCadenceEnvelope; ++k) {
      const int v = st.Envelope[k];
      sum += v;
      if (v > f) f = v;
      if (v < g) g = v;
    }
    const int e = sum / kCadenceEnvelope;
    int crossings = 0;
    for (int k = 0; k < kCadenceEnvelope; ++k) {
      const int a = st.Envelope[k];
      const int b = k + 1 < kCadenceEnvelope ? st.Envelope[k + 1] : st.WriteIndex;
      if ((a < e && b >= e) || (a > e && b <= e)) ++crossings;
    }
    const int swing = f - g;
    if (crossings >= 3 && crossings <= 5 && swing >= 1000) return kCadenceCode25Hz;
    if (crossings >= 7 && crossings <= 10 && swing >= 1200) return kCadenceCode50Hz;
    return kCadenceCodeNone;
  };
  const int x = ALawToLinear(alaw);
  const std::int16_t magnitude = static_cast<std::int16_t>(x < 0 ? -x : x);
  s.MagnitudeIndex %= kCadenceMagnitudes;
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
  s.Codes[kCadenceWindowCount - 1] = classify(s);
  s.WriteIndex = 0;
  const std::uint8_t first = s.Codes[0];
  if (first == kCadenceCodeNone) return false;
  for (std::uint8_t c : s.Codes)
    if (c != first) return false;
  return true;
}

// What both forms keep of the signal (the block form's running window figures aside).
std::string History(const TCadenceState& s) {
  std::string h(reinterpret_cast<const char*>(s.Magnitudes), sizeof s.Magnitudes);
  h.append(reinterpret_cast<const char*>(s.Means), sizeof s.Means);
  h.append(reinterpret_cast<const char*>(s.Envelope), sizeof s.Envelope);
  h.append(reinterpret_cast<const char*>(s.Codes), sizeof s.Codes);
  return h + std::to_string(s.WriteIndex) + "/" + std::to_string(s.MagnitudeIndex) + "/" +
         std::to_string(s.MeanIndex) + "/" + std::to_string(s.MagnitudeSum) + "/" +
         std::to_string(s.MeanSum);
}

TEST(RingCadence, BlocksDetectAsTheBytewiseReference) {
  const Bytes cadence = [] {  // 1 s of 25 Hz ringing, 2 s off, twice, then 50 Hz with pauses
    Bytes b;
    for (int k = 0; k < 2; ++k) {
      const Bytes on = Ring(8000, 25, 3000, 24000 * k);
      b.insert(b.end(), on.begin(), on.end());
      b.insert(b.end(), 16000, 0xD5);
    }
    for (int k = 0; k < 4; ++k) {
      const Bytes on = Ring(4000 + 700 * k, 50, 2500, k);
      b.insert(b.end(), on.begin(), on.end());
      b.insert(b.end(), 1000, 0x55);
    }
    return b;
  }();
  const Bytes speech = [] {
    Bytes b;
    for (auto x : orv::test::SpeechLike(8000 * 4, 6000, 3)) b.push_back(LinearToALaw(x));
    return b;
  }();
  const Bytes everyByte = [] {
    Bytes b(319 * 9);
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(i * 37 + i / 256);
    return b;
  }();
  const struct {
    const char* name;
    const Bytes& signal;
  } signals[] = {{"ring cadence", cadence}, {"speech-like", speech}, {"every byte value", everyByte}};
  const struct {
    const char* name;
    std::vector<std::size_t> pieces;  // taken in turn
    bool strayIndexes;                // the state's indexes out of range at the start
  } feeds[] = {
      {"a byte a call", {1}, false},
      {"the link's pieces", {256}, false},
      {"odd pieces across window ends", {3, 319, 1, 320, 97, 638, 0, 5, 1000}, false},
      {"whole signal", {1u << 30}, false},
      {"odd pieces, indexes out of range", {7, 318, 2, 641}, true},
  };
  for (const auto& sig : signals) {
    for (const auto& f : feeds) {
      TCadenceState ref{};
      TCadenceState ours{};
      for (TCadenceState* s : {&ref, &ours}) {
        if (!f.strayIndexes) continue;
        s->MagnitudeIndex = 203;
        s->MeanIndex = 250;
        s->WriteIndex = 60000;
      }
      int refTotal = 0;
      std::size_t at = 0;
      for (std::size_t k = 0; at < sig.signal.size(); ++k) {
        const std::size_t n = std::min(f.pieces[k % f.pieces.size()], sig.signal.size() - at);
        int refDetections = 0;
        for (std::size_t i = at; i < at + n; ++i)
          refDetections += ReferenceCadenceDetect(ref, sig.signal[i]);
        const int detections = CadenceDetectBlock(ours, sig.signal.data() + at, n);
        ASSERT_EQ(detections, refDetections) << sig.name << ", " << f.name << ", bytes from " << at;
        ASSERT_EQ(History(ours), History(ref)) << sig.name << ", " << f.name << ", bytes from " << at;
        refTotal += refDetections;
        at += n;
      }
      if (&sig.signal == &cadence) {
        EXPECT_GT(refTotal, 20) << f.name;  // the ringing was found
      }
    }
  }
}

}  // namespace
}  // namespace orv
