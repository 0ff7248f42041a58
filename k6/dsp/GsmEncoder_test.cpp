/*
 * Checks the encoder bit for bit against libgsm, which the LibGsm wrapper runs in its WAV49 mode
 * so that both sides yield 65-byte blocks. One group of tests drives the coder directly or through
 * GsmEncodeFrame and compares block lists; another fills Linear by hand and checks the level
 * normalisation sample by sample. Coder memory, gain history and the frame counter carry over from
 * frame to frame, so a run starts with a reset state and a new reference, and both sides must see
 * the same frames in the same order. Where input goes through A-law, the reference is fed the
 * expanded A-law samples, because the compression loses low bits.
 */
#include "k6/dsp/GsmEncoder.h"

#include <gsm.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/DspSignals.h"
#include "tests/support/GsmReferenceSignals.h"
#include "k6/dsp/CpuDispatch.h"
#include "k6/dsp/G711.h"
#include "tests/support/TestSupport.h"

namespace orv {
namespace {

using Block = std::array<std::uint8_t, kGsmBlockBytes>;

// libgsm in its WAV49 mode: two calls fill one 65-byte block (32 bytes, then 33 from offset 32).
class LibGsm {
 public:
  LibGsm() : h_(gsm_create()) {
    int one = 1;
    // WAV49 has to be set before the first frame. A frame has 260 bits, so the first call writes
    // 32 bytes and keeps 4 bits in the handle; the second writes 4 + 260 = 264 bits, which is 33
    // bytes.
    gsm_option(h_, GSM_OPT_WAV49, &one);
  }
  ~LibGsm() { gsm_destroy(h_); }
  // The object owns the handle, and a copy would destroy it twice.
  LibGsm(const LibGsm&) = delete;
  LibGsm& operator=(const LibGsm&) = delete;

  // Takes whole blocks only: 480 samples give one block and the last 160 are left out.
  // EncodeLinear ends with the same count, since its third frame fills just a first half. The
  // handle keeps its coder memory between calls, so a fresh object is needed for each signal.
  std::vector<Block> Encode(const std::vector<std::int16_t>& s) {
    std::vector<Block> out;
    for (std::size_t f = 0; f + 320 <= s.size(); f += 320) {
      Block b{};
      gsm_signal frame[160];
      std::memcpy(frame, &s[f], sizeof frame);
      gsm_encode(h_, frame, b.data());
      std::memcpy(frame, &s[f + 160], sizeof frame);
      gsm_encode(h_, frame, b.data() + 32);
      out.push_back(b);
    }
    return out;
  }

 private:
  ::gsm h_;
};

// Feeds linear samples straight to the coder, past Input and the A-law step. GsmEncodeLinear
// leaves the parameters in the state and GsmPackFrame reads them there, so the two must alternate.
// Output is copied at once because the next frames are packed into the same 65 bytes.
std::vector<Block> EncodeLinear(const std::vector<std::int16_t>& s) {
  auto st = std::make_unique<TGsmEncoderState>();
  GsmEncoderReset(*st);
  std::vector<Block> out;
  for (std::size_t f = 0; f + 160 <= s.size(); f += 160) {
    GsmEncodeLinear(*st, &s[f]);
    if (GsmPackFrame(*st) == kGsmBlockReady) {
      Block b;
      std::memcpy(b.data(), st->Output, b.size());
      out.push_back(b);
    }
  }
  return out;
}

// A fatal assertion leaves only this helper, so a calling loop goes on with its next signal.
// Stopping at the first difference matters: the coder's memory carries an early deviation into
// later blocks.
void ExpectSameBlocks(const std::vector<Block>& ours, const std::vector<Block>& ref,
                      const std::string& name) {
  ASSERT_EQ(ours.size(), ref.size()) << name;
  for (std::size_t i = 0; i < ours.size(); ++i)
    ASSERT_EQ(ours[i], ref[i]) << name << ": first difference in block " << i << " (frames "
                               << 2 * i << ", " << 2 * i + 1 << ")";
}

using test::GsmReferenceSignals;
using test::Silence;

TEST(GsmEncoder, MatchesLibgsmWav49OnLinearInput) {
  for (const auto& c : GsmReferenceSignals()) {
    LibGsm ref;
    ExpectSameBlocks(EncodeLinear(c.s), ref.Encode(c.s), c.name);
  }
}

// The plain build (a server without AVX2) gives the same blocks.
TEST(GsmEncoder, PlainPathMatchesLibgsm) {
  const bool was = dsp::PlainPathForced().load();
  dsp::ForcePlainPath(true);
  for (const auto& c : GsmReferenceSignals()) {
    LibGsm ref;
    ExpectSameBlocks(EncodeLinear(c.s), ref.Encode(c.s), c.name);
  }
  // Reached even after a mismatch, because the assertions in ExpectSameBlocks return from the
  // helper and not from this test. Later tests therefore run with the earlier setting.
  dsp::ForcePlainPath(was);
}

// The same through the recording path: A-law frames in the state's input area, mode 1.
TEST(GsmEncoder, ModeOneMatchesLibgsmOnALawInput) {
  for (const auto& c : GsmReferenceSignals()) {
    std::vector<std::uint8_t> alaw(c.s.size());
    std::vector<std::int16_t> expanded(c.s.size());
    for (std::size_t i = 0; i < c.s.size(); ++i) {
      alaw[i] = LinearToALaw(c.s[i]);
      // The coder sees this rounded value and not c.s[i], so the reference must be given the same.
      expanded[i] = ALawToLinear16(alaw[i]);
    }
    auto st = std::make_unique<TGsmEncoderState>();
    GsmEncoderReset(*st);
    std::vector<Block> ours;
    // Signal lengths must be multiples of 160, as each pass copies a full frame.
    for (std::size_t f = 0; f < alaw.size(); f += 160) {
      std::memcpy(st->Input, &alaw[f], 160);
      const int r = GsmEncodeFrame(*st, kGsmModeEncode);
      // Even frames open a block and odd ones complete it: f = 0 gives kGsmFirstHalf, f = 160
      // gives kGsmBlockReady.
      ASSERT_EQ(r, (f / 160) % 2 ? kGsmBlockReady : kGsmFirstHalf) << c.name;
      if (r == kGsmBlockReady) {
        Block b;
        std::memcpy(b.data(), st->Output, b.size());
        ours.push_back(b);
      }
    }
    LibGsm ref;
    ExpectSameBlocks(ours, ref.Encode(expanded), c.name);
  }
}

TEST(GsmEncoder, SilentBlockAfterReset) {
  auto st = std::make_unique<TGsmEncoderState>();
  GsmEncoderReset(*st);
  // 0xD5 is the A-law code of the smallest positive level, the usual idle byte.
  std::memset(st->Input, 0xD5, 160);
  EXPECT_EQ(GsmEncodeFrame(*st, kGsmModeEncode), kGsmFirstHalf);
  std::memset(st->Input, 0xD5, 160);
  EXPECT_EQ(GsmEncodeFrame(*st, kGsmModeEncode), kGsmBlockReady);

  LibGsm ref;
  const auto want = ref.Encode(Silence(320));
  ASSERT_EQ(want.size(), 1u);
  EXPECT_EQ(0, std::memcmp(st->Output, want[0].data(), kGsmBlockBytes));
}

// 600 frames in one run: the counter passes every value twice and wraps from 255 to 0, so the
// 257th frame opens a new block again; every block still matches the reference.
TEST(GsmEncoder, FrameCounterWraps) {
  const auto s = orv::test::SpeechLike(160 * 600, 8000, 7);
  auto st = std::make_unique<TGsmEncoderState>();
  GsmEncoderReset(*st);
  std::size_t block = 0;
  for (int f = 0; f < 600; ++f) {
    // Read before the call, because packing advances the counter. Since 256 is even, the wrap
    // keeps the halves in step: frame 255 completes a block and frame 256, with the counter at 0,
    // opens the next.
    EXPECT_EQ(st->FrameCounter, f % 256) << f;
    for (int i = 0; i < 160; ++i) st->Input[i] = LinearToALaw(s[f * 160 + i]);
    const int r = GsmEncodeFrame(*st, kGsmModeEncode);
    ASSERT_EQ(r, f % 2 ? kGsmBlockReady : kGsmFirstHalf) << "frame " << f;
    if (f == 256) {
      EXPECT_EQ(r, kGsmFirstHalf);
    }
    if (r == kGsmBlockReady) ++block;
  }
  EXPECT_EQ(block, 300u);
  EXPECT_EQ(st->FrameCounter, 600 % 256);
}

TEST(GsmEncoder, FrameCounterWrapMatchesLibgsm) {
  const auto lin = orv::test::SpeechLike(160 * 600, 8000, 8);
  std::vector<std::int16_t> s(lin.size());
  for (std::size_t i = 0; i < s.size(); ++i) s[i] = ALawToLinear16(LinearToALaw(lin[i]));
  LibGsm ref;
  const auto want = ref.Encode(s);
  auto st = std::make_unique<TGsmEncoderState>();
  GsmEncoderReset(*st);
  std::size_t block = 0;
  for (int f = 0; f < 600; ++f) {
    for (int i = 0; i < 160; ++i) st->Input[i] = LinearToALaw(lin[f * 160 + i]);
    if (GsmEncodeFrame(*st, kGsmModeEncode) == kGsmBlockReady) {
      // Block 128 is the first one after the wrap: 2 x 128 = 256, so the counter before it is 0
      // again.
      ASSERT_EQ(0, std::memcmp(st->Output, want[block].data(), kGsmBlockBytes))
          << "block " << block << " (counter before it " << (2 * block) % 256 << ")";
      ++block;
    }
  }
}

TEST(GsmEncoder, ModesWithoutEncoding) {
  auto st = std::make_unique<TGsmEncoderState>();
  GsmEncoderReset(*st);
  // Linear is zero after the reset, so a mode that wrongly expanded these bytes would show up in
  // the comparison of the whole state.
  for (int i = 0; i < 160; ++i) st->Input[i] = static_cast<std::uint8_t>(i);
  const auto before = *st;
  for (int mode : {0, 4, 5, 200, 255}) {
    EXPECT_EQ(GsmEncodeFrame(*st, static_cast<std::uint8_t>(mode)), kGsmNoBlock) << mode;
    EXPECT_EQ(0, std::memcmp(&before, st.get(), sizeof before))
        << "mode " << mode << " changed the state";
  }

  // Mode 3 leaves 160 A-law bytes in the input area and packs nothing; after a reset nothing is
  // scaled (the gain history averages 0), so the bytes come back as they went in.
  for (int i = 0; i < 160; ++i)
    st->Input[i] = LinearToALaw(static_cast<std::int16_t>(4000 * std::sin(i * 0.3)));
  std::uint8_t in[160];
  std::memcpy(in, st->Input, 160);
  EXPECT_EQ(GsmEncodeFrame(*st, kGsmModeNormaliseALaw), kGsmNoBlock);
  EXPECT_EQ(0, std::memcmp(in, st->Input, 160));
  EXPECT_EQ(st->FrameCounter, 0);
}

// A frame with the given peak and mean magnitude: one sample at the peak, the rest spread so the
// magnitudes sum to 160 x mean (signs alternate).
void FillFrame(TGsmEncoderState& st, int peak, int mean) {
  // For peak 8000 and mean 2000 this is 320,000 - 8,000 = 312,000, to be shared by 159 samples.
  // The mean must not exceed the peak, or other samples would rise above it; the sum comes out
  // exact when 160 x mean is at least the peak.
  int rest = mean * 160 - peak;
  st.Linear[0] = static_cast<std::int16_t>(peak);
  for (int i = 1; i < 160; ++i) {
    // Dividing what is left by the samples still to fill hands out the remainder: 312,000 gives
    // 117 samples of 1962 and 42 of 1963. The last divisor is 1, so nothing is lost.
    const int m = rest / (160 - i);
    rest -= m;
    st.Linear[i] = static_cast<std::int16_t>(i % 2 ? -m : m);
  }
}

TEST(GsmEncoder, NormaliseLevelCases) {
  // The gain that lifts a peak of 8000 to half of full scale, about 2.048.
  const float g8000 = 32767.0f / 8000.0f / 2.0f;
  const struct {
    const char* name;
    float history;  // every entry of the gain history before the frame
    int peak, mean;
    bool scaled;
    float stored;  // the gain pushed into the history
  } cases[] = {
      {"after 16 frames of the same gain", g8000, 8000, 2000, true, g8000},
      {"first frame after a reset", 0.0f, 8000, 2000, false, g8000},
      {"mean 8 is quiet", 3.0f, 1000, 8, false, 1.0f},
      {"mean 9 is not", 100.0f, 1000, 9, true, 32767.0f / 1000.0f / 2.0f},
      {"peak 16,383 or more", 3.0f, 16383, 2000, false, 1.0f},
      {"peak just under half scale", 3.0f, 16382, 2000, true, 32767.0f / 16382.0f / 2.0f},
      {"mean 8,191 is loud", 3.0f, 16000, 8191, false, 1.0f},
      {"history lower than the gain", 1.5f, 8000, 2000, true, g8000},
  };
  for (const auto& c : cases) {
    auto st = std::make_unique<TGsmEncoderState>();
    GsmEncoderReset(*st);
    // With 16 equal entries the average is c.history itself, so each case sets the average
    // directly.
    for (float& h : st->GainHistory) h = c.history;
    FillFrame(*st, c.peak, c.mean);
    std::int16_t in[160];
    std::memcpy(in, st->Linear, sizeof in);
    NormaliseLevel(*st);
    // The smaller of the two gains applies: a history of 1.5 against 2.048 takes the peak from
    // 8000 to 12,000. In the unscaled cases k is not used.
    const double k = std::min<double>(c.history, c.stored);
    for (int i = 0; i < 160; ++i) {
      const auto want = c.scaled ? static_cast<std::int16_t>(std::nearbyint(in[i] * k)) : in[i];
      EXPECT_EQ(st->Linear[i], want) << c.name << " sample " << i;
    }
    // The frame's own gain is stored even if the frame was left alone: after a reset nothing is
    // scaled, yet 2.048 goes in. Quiet and loud frames store 1.
    EXPECT_FLOAT_EQ(st->GainHistory[15], c.stored) << c.name;
    EXPECT_FLOAT_EQ(st->GainHistory[0], c.history) << c.name;
  }
}

// Sixteen frames of one gain average to exactly that gain, whatever the peak: a sum taken in
// single precision would come out a little low for some (4,864 gives 3.3683176, not 3.3683183),
// and the frame would be scaled by the wrong factor.
TEST(GsmEncoder, SixteenEqualGainsAverageToThatGain) {
  for (int peak : {4864, 8000, 1000, 3001, 4099, 5555, 7777, 9999, 12345, 16382}) {
    // Peak times this gain is about 16,383.5, on the edge between two integers, so a slightly low
    // average can change the rounded first sample. An average that is too high would be hidden by
    // the minimum with the frame's own gain.
    const float g = 32767.0f / static_cast<float>(peak) / 2.0f;
    auto st = std::make_unique<TGsmEncoderState>();
    GsmEncoderReset(*st);
    for (float& h : st->GainHistory) h = g;
    FillFrame(*st, peak, 100);
    std::int16_t in[160];
    std::memcpy(in, st->Linear, sizeof in);
    NormaliseLevel(*st);
    for (int i = 0; i < 160; ++i) {
      const auto want = static_cast<std::int16_t>(std::nearbyint(in[i] * static_cast<double>(g)));
      ASSERT_EQ(st->Linear[i], want) << "peak " << peak << " sample " << i;
    }
  }
}

TEST(GsmEncoder, NormalisationRisesOverSixteenFrames) {
  auto st = std::make_unique<TGsmEncoderState>();
  GsmEncoderReset(*st);
  const float g = 32767.0f / 8000.0f / 2.0f;
  for (int f = 0; f < 20; ++f) {
    // Filled anew each time, because NormaliseLevel scales Linear in place.
    FillFrame(*st, 8000, 2000);
    NormaliseLevel(*st);
    // Before frame f the history holds min(f, 16) gains of 2.048 and zeros for the rest. Frame 7
    // averages 0.896 and stays at 8000; frame 8 averages 1.024 and is the first to be raised, to
    // 8192.
    const float a = g * std::min(f, 16) / 16.0f;
    const int wantPeak = a > 1.0f ? static_cast<int>(std::nearbyint(8000 * a)) : 8000;
    EXPECT_NEAR(st->Linear[0], wantPeak, 1) << "frame " << f;
  }
  EXPECT_NEAR(st->Linear[0], 16384, 1);  // raised to half of full scale
}

// Mode 2 is the normalisation followed by the same coder.
TEST(GsmEncoder, ModeTwoIsNormalisedEncoding) {
  const auto lin = orv::test::SpeechLike(160 * 100, 1500, 9);
  auto st = std::make_unique<TGsmEncoderState>();
  auto norm = std::make_unique<TGsmEncoderState>();
  GsmEncoderReset(*st);
  GsmEncoderReset(*norm);
  std::vector<std::int16_t> normalised;
  std::vector<Block> ours;
  for (int f = 0; f < 100; ++f) {
    for (int i = 0; i < 160; ++i) {
      st->Input[i] = LinearToALaw(lin[f * 160 + i]);
      norm->Linear[i] = ALawToLinear16(st->Input[i]);
    }
    // Both states start from a reset and see the same frames, so this gain history moves in step
    // with the one inside mode 2.
    NormaliseLevel(*norm);
    normalised.insert(normalised.end(), norm->Linear, norm->Linear + 160);
    if (GsmEncodeFrame(*st, kGsmModeNormaliseEncode) == kGsmBlockReady) {
      Block b;
      std::memcpy(b.data(), st->Output, b.size());
      ours.push_back(b);
    }
  }
  // Without at least one changed sample, mode 2 would be indistinguishable from mode 1 here and
  // the comparison would prove nothing about the normalisation.
  bool anyScaled = false;
  for (int i = 0; i < 160 * 100; ++i)
    anyScaled |= normalised[i] != ALawToLinear16(LinearToALaw(lin[i]));
  EXPECT_TRUE(anyScaled);
  LibGsm ref;
  ExpectSameBlocks(ours, ref.Encode(normalised), "normalised speech");
}

// The normalisation as written down, kept apart from the product's code: the history summed and
// each sample scaled in extended precision, rounded to the nearest integer, ties to even.
class ReferenceNormaliser {
 public:
  void Apply(std::int16_t* x) {
    int peak = 0;
    long sum = 0;
    for (int i = 0; i < 160; ++i) {
      peak = std::max(peak, std::abs(x[i]));
      sum += std::abs(x[i]);
    }
    // Whole-number division sets the limit: a sum of 1439 gives 8 and counts as quiet, 1440 gives
    // 9 and does not.
    const long mean = sum / 160;
    float g = 1.0f;
    // The test for a peak above 0 also keeps a silent frame from dividing by zero. Frames outside
    // the limits keep a gain of 1, which leaves them unscaled.
    if (peak > 0 && peak < 16383 && mean > 8 && mean < 8191)
      g = 32767.0f / static_cast<float>(peak) / 2.0f;
    long double a = 0;
    // The average is taken before this frame's gain is pushed, so that gain counts in it only from
    // the next frame on.
    for (float h : history_) a += h;
    a /= 16;
    // A sudden loud frame brings its own low gain into force at once, while a rise has to wait for
    // the average. As k never exceeds g, a scaled peak stays near 16,384 and fits 16 bits.
    const long double k = std::min<long double>(a, g);
    if (k > 1 && g > 1)
      for (int i = 0; i < 160; ++i) x[i] = static_cast<std::int16_t>(std::nearbyintl(x[i] * k));
    // Brings the oldest gain to the back, where the new one replaces it.
    std::rotate(history_.begin(), history_.begin() + 1, history_.end());
    history_.back() = g;
  }

 private:
  std::array<float, 16> history_{};
};

// Modes 2 and 3 on the reference signals: mode 2's blocks are libgsm's encoding of the reference
// normalisation, mode 3's bytes its A-law compression.
TEST(GsmEncoder, NormalisingModesMatchTheReference) {
  auto signals = GsmReferenceSignals();
  for (auto& c : test::GsmNormalisingSignals()) signals.push_back(std::move(c));
  int scaledSignals = 0;
  for (const auto& c : signals) {
    std::vector<std::uint8_t> alaw(c.s.size());
    std::vector<std::int16_t> normalised(c.s.size());
    ReferenceNormaliser ref;
    for (std::size_t f = 0; f < c.s.size(); f += 160) {
      for (std::size_t i = f; i < f + 160; ++i) {
        alaw[i] = LinearToALaw(c.s[i]);
        normalised[i] = ALawToLinear16(alaw[i]);
      }
      ref.Apply(&normalised[f]);
    }
    bool scaled = false;
    for (std::size_t i = 0; i < alaw.size(); ++i) scaled |= normalised[i] != ALawToLinear16(alaw[i]);
    scaledSignals += scaled;

    // Each mode gets its own state, because both move the gain history and would otherwise count
    // every frame twice.
    auto two = std::make_unique<TGsmEncoderState>();
    auto three = std::make_unique<TGsmEncoderState>();
    GsmEncoderReset(*two);
    GsmEncoderReset(*three);
    std::vector<Block> ours;
    for (std::size_t f = 0; f < alaw.size(); f += 160) {
      std::memcpy(two->Input, &alaw[f], 160);
      if (GsmEncodeFrame(*two, kGsmModeNormaliseEncode) == kGsmBlockReady) {
        Block b;
        std::memcpy(b.data(), two->Output, b.size());
        ours.push_back(b);
      }
      // Copied in for every frame, since mode 3 leaves its result in Input.
      std::memcpy(three->Input, &alaw[f], 160);
      ASSERT_EQ(GsmEncodeFrame(*three, kGsmModeNormaliseALaw), kGsmNoBlock);
      for (std::size_t i = 0; i < 160; ++i)
        ASSERT_EQ(three->Input[i], LinearToALaw(normalised[f + i]))
            << c.name << ": mode 3, frame " << f / 160 << " sample " << i;
    }
    LibGsm lib;
    ExpectSameBlocks(ours, lib.Encode(normalised), c.name + ", mode 2");
  }
  EXPECT_GE(scaledSignals, 8);  // the comparison saw the normalisation at work
}

// A WAV image of our blocks with the 60-byte GSM 6.10 WAVE header plays through sox.
TEST(GsmEncoder, WaveImagePlaysThroughSox) {
  if (orv::test::RunCommand("command -v sox >/dev/null 2>&1") != 0) GTEST_SKIP() << "sox missing";
  // 8000 samples are exactly 25 blocks, so no tail is dropped and the decoded length can equal the
  // input length.
  const auto s = orv::test::Tone(320 * 25, 440, 12000);
  const auto blocks = EncodeLinear(s);
  std::vector<std::uint8_t> wav;
  // RIFF numbers are little-endian, and shifting gives that order on any host: 1625 goes out as 59
  // 06 00 00 in hexadecimal.
  auto put32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) wav.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  auto put16 = [&](std::uint16_t v) {
    for (int i = 0; i < 2; ++i) wav.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  auto tag = [&](const char* t) { wav.insert(wav.end(), t, t + 4); };
  const std::uint32_t data = static_cast<std::uint32_t>(blocks.size() * kGsmBlockBytes);
  tag("RIFF");
  // The RIFF size leaves out its own tag and size field: 60 - 8 = 52 header bytes plus the data.
  put32(52 + data);
  tag("WAVE");
  tag("fmt ");
  // 16 bytes of common format fields, 2 for the extension's length and 2 for the extension, which
  // holds the samples per block.
  put32(20);
  put16(49);
  put16(1);
  put32(8000);
  // Bytes per second: 8000 / 320 = 25 blocks of 65 bytes.
  put32(1625);
  put16(65);
  // Bits per sample is 0 because the format is compressed.
  put16(0);
  put16(2);
  put16(320);
  tag("fact");
  put32(4);
  // Length in decoded samples, 25 x 320 = 8000, which the compressed data size does not give
  // directly.
  put32(static_cast<std::uint32_t>(blocks.size() * 320));
  tag("data");
  put32(data);
  ASSERT_EQ(wav.size(), 60u);
  for (const auto& b : blocks) wav.insert(wav.end(), b.begin(), b.end());
  orv::test::TempDir dir;
  orv::test::WriteFile(dir / "a.wav", wav.data(), wav.size());
  std::string out;
  ASSERT_EQ(
      orv::test::RunCommand(
          "sox '" + dir / "a.wav" + "' -t raw -e signed -b 16 '" + dir / "a.raw" + "' 2>&1", &out),
      0)
      << out;
  const auto raw = orv::test::ReadFile(dir / "a.raw");
  // Two bytes for each decoded 16-bit sample, so 16,000 here.
  EXPECT_EQ(raw.size(), s.size() * 2);
}

}  // namespace
}  // namespace orv
