#include "k6/dsp/RingCadence.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace orv
