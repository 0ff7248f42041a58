#include "k6/dsp/Dtmf.h"

#include <gtest/gtest.h>
#include <spandsp.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/DspSignals.h"
#include "k6/dsp/CpuDispatch.h"
#include "k6/dsp/G711.h"

namespace orv {
namespace {

using Samples = std::vector<std::int16_t>;
using orv::test::Append;

constexpr double kRow[4] = {697, 770, 852, 941};
constexpr double kCol[4] = {1209, 1336, 1477, 1633};

// The audio path hands the detectors A-law audio expanded to the E16 scale.
Samples ThroughALaw(Samples s) {
  for (auto& x : s) x = ALawToLinear16(LinearToALaw(x));
  return s;
}

Samples Digit(char d, int n, double amplitude = 5000) {
  const std::string table = kDtmfDigits;
  const auto k = table.find(d);
  return orv::test::TwoTones(n, kRow[k / 4], amplitude, kCol[k % 4], amplitude);
}

Samples Quiet(int n) { return Samples(n, 0); }

std::string RunFixed(const Samples& s) {
  TDtmfFixedState st;
  DtmfFixedInit(st);
  std::string out;
  std::size_t offset = 0;
  while (offset + kDtmfFixedBlock <= s.size()) {
    DtmfFixedBlock(s.data(), s.size(), st, offset);
    out.append(st.Digits.View());
    st.Digits.Clear();
  }
  return out;
}

std::string RunFloat(const Samples& s) {
  auto st = std::make_unique<TDtmfFloatState>();
  DtmfFloatInit(*st);
  std::string out;
  for (std::size_t i = 0; i < s.size(); i += 160) {
    DtmfFloatFeed(s.data() + i, *st, std::min<std::size_t>(160, s.size() - i));
    out.append(st->Digits.View());
    st->Digits.Clear();
  }
  return out;
}

std::string RunGuarded(const Samples& s, const TDspParams& p = kDefaultDspParams) {
  auto st = std::make_unique<TDtmfGuardedState>();
  DtmfGuardedInit(*st);
  std::string out;
  for (std::size_t i = 0; i < s.size(); i += 160) {
    DtmfGuardedFeed(s.data() + i, *st, std::min<std::size_t>(160, s.size() - i), p);
    out.append(st->Digits.View());
    st->Digits.Clear();
  }
  return out;
}

// spandsp's generator: every digit of the keypad at its default level, with the given timing.
Samples SpandspDigits(const char* digits, int onMs, int offMs, int level = -10) {
  dtmf_tx_state_t* tx = dtmf_tx_init(nullptr);
  dtmf_tx_set_level(tx, level, 0);
  dtmf_tx_set_timing(tx, onMs, offMs);
  dtmf_tx_put(tx, digits, -1);
  Samples s;
  std::int16_t buf[160];
  int n;
  while ((n = dtmf_tx(tx, buf, 160)) > 0) s.insert(s.end(), buf, buf + n);
  dtmf_tx_free(tx);
  Append(s, Quiet(2000));
  return ThroughALaw(s);
}

TEST(Dtmf, AllDetectorsDecodeTheSpandspKeypad) {
  const char* keypad = "123A456B789C*0#D";
  const struct {
    const char* name;
    int onMs, offMs, level;
  } cases[] = {
      {"slow, -10 dBm0", 150, 150, -10},
      {"slow, -20 dBm0", 150, 150, -20},
      {"quick, loud", 120, 100, -4},
  };
  for (const auto& c : cases) {
    const Samples s = SpandspDigits(keypad, c.onMs, c.offMs, c.level);
    EXPECT_EQ(RunFixed(s), keypad) << c.name;
    EXPECT_EQ(RunFloat(s), keypad) << c.name;
    EXPECT_EQ(RunGuarded(s), keypad) << c.name;
  }
}

TEST(Dtmf, DigitTableCorners) {
  const struct {
    double row, col;
    const char* want;
  } cases[] = {{941, 1209, "*"}, {941, 1633, "D"}, {697, 1209, "1"}, {941, 1477, "#"}};
  for (const auto& c : cases) {
    Samples s = Quiet(480);
    Append(s, orv::test::TwoTones(8 * 480, c.row, 5000, c.col, 5000));
    Append(s, Quiet(2080));
    EXPECT_EQ(RunFixed(s), c.want) << c.row << "+" << c.col;
    EXPECT_EQ(RunFloat(s), c.want) << c.row << "+" << c.col;
    EXPECT_EQ(RunGuarded(s), c.want) << c.row << "+" << c.col;
  }
}

TEST(DtmfFixed, ReportsOncePerToneAndAgainAfterAQuietBlock) {
  const struct {
    const char* name;
    int toneBlocks;
    const char* want;
  } cases[] = {
      {"one block is not enough", 1, ""},
      {"two blocks report it", 2, "1"},
      {"ten blocks report it once", 10, "1"},
  };
  for (const auto& c : cases) {
    Samples s = Quiet(160);
    Append(s, Digit('1', 160 * c.toneBlocks, 3000));
    EXPECT_EQ(RunFixed(s), c.want) << c.name;
  }
  // quiet, tone, quiet, tone
  Samples s = Quiet(160);
  Append(s, Digit('1', 320, 3000));
  Append(s, Quiet(160));
  Append(s, Digit('1', 320, 3000));
  EXPECT_EQ(RunFixed(s), "11");
  // without the quiet block between them the second tone is the same digit still held
  Samples held = Quiet(160);
  Append(held, Digit('1', 320, 3000));
  Append(held, Digit('1', 320, 3000));
  EXPECT_EQ(RunFixed(held), "1");
}

// Level control starts above a magnitude sum of 15,360: a block of 97 and 159 x 96 (sum 15,361)
// is scaled by 32,767/32,768, which is the block 96, 159 x 95 unscaled.
TEST(DtmfFixed, LevelControlThreshold) {
  auto energies = [](const Samples& block) {
    TDtmfFixedState st;
    DtmfFixedInit(st);
    std::size_t offset = 0;
    DtmfFixedBlock(block.data(), block.size(), st, offset);
    EXPECT_EQ(offset, 160u);
    return std::vector<std::int16_t>(st.Energy, st.Energy + 8);
  };
  Samples atLimit(160, 96);    // sum 15,360: left alone
  Samples overLimit(160, 96);  // sum 15,361: scaled
  overLimit[0] = 97;
  Samples scaled(160, 95);
  scaled[0] = 96;
  Samples lower(160, 95);
  EXPECT_EQ(energies(overLimit), energies(scaled));
  EXPECT_NE(energies(atLimit), energies(lower));
  EXPECT_NE(energies(atLimit), energies(scaled));
}

TEST(DtmfFixed, RefusesABlockBeyondTheSamples) {
  TDtmfFixedState st;
  DtmfFixedInit(st);
  Samples s(200, 0);
  std::size_t offset = 41;
  EXPECT_EQ(DtmfFixedBlock(s.data(), s.size(), st, offset), 0);
  EXPECT_EQ(offset, 41u);
  offset = 40;
  EXPECT_EQ(DtmfFixedBlock(s.data(), s.size(), st, offset), 0);
  EXPECT_EQ(offset, 200u);
}

// The fixed-point steps 1 to 3 over one block, every sample through every filter: the energies.
std::vector<std::int16_t> FixedEnergies(const std::int16_t* in) {
  static constexpr int kCoef[8] = {27980, 26956, 25701, 24219, 19073, 16325, 13085, 9315};
  auto q15 = [](int a, int b) { return static_cast<std::int16_t>((a * b) >> 15); };
  int sum = 0;
  for (int i = 0; i < kDtmfFixedBlock; ++i) sum += std::abs(in[i]);
  int gain = 0;
  if (sum > 15360) gain = std::min((60 << 15) / (sum >> 8), 32767);
  std::vector<std::int16_t> e(8);
  for (int f = 0; f < 8; ++f) {
    std::int16_t s1 = 0, s2 = 0;
    for (int i = 0; i < kDtmfFixedBlock; ++i) {
      const int x = gain ? (gain * in[i]) >> 15 : in[i];
      const auto s0 = static_cast<std::int16_t>(2 * (((x - s2) >> 1) + ((kCoef[f] * s1) >> 15)));
      s2 = s1;
      s1 = s0;
    }
    const int a = q15(s1, s1), b = q15(s2, s2), q = q15(q15(s1, s2), kCoef[f]);
    e[f] = static_cast<std::int16_t>(2 * (((a + b) >> 1) - q));
  }
  return e;
}

// Digital silence (exact zeros) is skipped while the filters are at rest: at a block's start,
// an odd number of zeros, zeros that level control makes of small samples, a whole quiet block.
TEST(DtmfFixed, EnergiesThroughSilenceAreEverySampleThroughTheFiltersOnBothPaths) {
  Samples s = Quiet(160);
  Append(s, Quiet(71));
  Append(s, Digit('5', 640 - 71, 3000));
  Append(s, Quiet(160));
  Append(s, Samples(51, 1));  // loud block: scaled to 0
  Append(s, Digit('5', 109, 8000));
  Append(s, Quiet(159));
  s.push_back(1000);
  Append(s, Quiet(160));
  ASSERT_EQ(s.size() % kDtmfFixedBlock, 0u);
  for (bool plain : {true, false}) {
    const bool was = dsp::PlainPathForced().load();
    dsp::ForcePlainPath(plain);
    TDtmfFixedState st;
    DtmfFixedInit(st);
    for (std::size_t offset = 0; offset < s.size();) {
      const std::size_t block = offset;
      DtmfFixedBlock(s.data(), s.size(), st, offset);
      EXPECT_EQ(std::vector<std::int16_t>(st.Energy, st.Energy + 8), FixedEnergies(&s[block]))
          << (plain ? "plain" : "dispatched") << ", block " << block / kDtmfFixedBlock;
    }
    EXPECT_EQ(st.Digits.View(), "5");
    dsp::ForcePlainPath(was);
  }
}

TEST(DtmfFixed, RejectsTwistAndWeakTones) {
  const struct {
    const char* name;
    double rowAmp, colAmp;
    const char* want;
  } cases[] = {
      {"balanced", 4000, 4000, "5"},
      {"column at a fifth", 5000, 1000, ""},  // energy share 4 %, under the 8 % twist limit
      {"single tone", 5000, 0, ""},
  };
  for (const auto& c : cases) {
    Samples s = Quiet(160);
    Append(s, orv::test::TwoTones(160 * 4, 770, c.rowAmp, 1336, c.colAmp));
    EXPECT_EQ(RunFixed(s), c.want) << c.name;
  }
}

TEST(DtmfFloat, NeedsThreeBlocksAndADigitlessBlock) {
  const struct {
    const char* name;
    int blocks;
    const char* want;
  } cases[] = {{"two blocks", 2, ""}, {"three blocks", 3, "7"}, {"twenty blocks", 20, "7"}};
  for (const auto& c : cases) {
    Samples s = Digit('7', 260 * c.blocks);
    Append(s, Quiet(260));
    EXPECT_EQ(RunFloat(s), c.want) << c.name;
  }
  // no digitless block yet: nothing reported
  EXPECT_EQ(RunFloat(Digit('7', 260 * 3)), "");
}

TEST(DtmfFloat, ADigitFollowedDirectlyByAnotherIsLost) {
  Samples s = Digit('5', 260 * 3);
  Append(s, Digit('6', 260 * 3));
  Append(s, Quiet(260));
  EXPECT_EQ(RunFloat(s), "6");
}

TEST(DtmfGuarded, GuardToneNextToARowSuppressesTheDigit) {
  // 697 + 1209 Hz with a strong 733 Hz beside the row tone (speech or music, not a key)
  Samples s(240 * 6);
  for (int i = 0; i < 240 * 6; ++i) {
    const double t = i / 8000.0;
    s[i] = orv::test::Clip16(4000 * std::sin(2 * orv::test::kPi * 697 * t) +
                             4000 * std::sin(2 * orv::test::kPi * 1209 * t) +
                             3000 * std::sin(2 * orv::test::kPi * 733 * t));
  }
  Append(s, Quiet(480));
  EXPECT_EQ(RunGuarded(s), "");
  // the same without the guard tone is a digit
  Samples clean = Digit('1', 240 * 6, 4000);
  Append(clean, Quiet(480));
  EXPECT_EQ(RunGuarded(clean), "1");
}

// The one-filter recursion over the block of len samples at from, x = sample x scale.
double RecursionEnergy(const Samples& s, std::size_t from, std::size_t len, double c,
                       double scale) {
  double s1 = 0, s2 = 0;
  for (std::size_t i = from; i < from + len; ++i) {
    const double s0 = c * s1 - s2 + s[i] * scale;
    s2 = s1;
    s1 = s0;
  }
  return s1 * s1 + s2 * s2 - c * s1 * s2;
}

// The energies the guarded detector keeps for block b of s: the DTMF filters' always, the guard
// and tone filters' when the DTMF energies make a digit on their own (the largest reaches
// dthresh, exactly one row and one column exceed drange times it), else 0. Counts the blocks of
// each kind, so that a caller can see both were checked (a block after one without a digit has
// the guard filters run over it at its end, after one with a digit alongside the DTMF filters).
struct GuardedEnergyCheck {
  int marked = 0, unmarked = 0;
  void operator()(const Samples& s, const TDtmfGuardedState& t, std::size_t b, const char* path) {
    const TDspParams& p = kDefaultDspParams;
    const std::size_t from = kDtmfGuardedBlock * b;
    double e[8], w = 0;
    for (int f = 0; f < 8; ++f) {
      e[f] = RecursionEnergy(s, from, kDtmfGuardedBlock, t.Coef[f], 1.0 / 128);
      ASSERT_EQ(t.Energy[f], e[f]) << path << ", block " << b << ", filter " << f;
      w = std::max(w, e[f]);
    }
    int rows = 0, cols = 0;
    for (int f = 0; f < 8; ++f) (f < 4 ? rows : cols) += e[f] > p.drange * w;
    const bool digit = w >= p.dthresh && rows == 1 && cols == 1;
    (digit ? marked : unmarked) += 1;
    const double* coef[2] = {t.GuardCoef, t.ToneCoef};
    const double* energy[2] = {t.GuardEnergy, t.ToneEnergy};
    for (int set = 0; set < 2; ++set)
      for (int f = 0; f < (set == 1 ? 3 : 8); ++f)
        ASSERT_EQ(energy[set][f], digit ? RecursionEnergy(s, from, kDtmfGuardedBlock,
                                                          coef[set][f], 1.0 / 128)
                                        : 0.0)
            << path << ", block " << b << (set == 1 ? ", tone " : ", guard ") << f;
  }
};

// The builds schedule the guard filters each their own way (alongside, or over the kept block at
// its end); everything else they leave is the same, bit for bit.
void ExpectSameBeyondScheduling(TDtmfGuardedState a, TDtmfGuardedState b) {
  for (TDtmfGuardedState* s : {&a, &b}) {
    s->GuardsAlong = 0;
    std::memset(s->LateS1, 0, sizeof s->LateS1);
    std::memset(s->LateS2, 0, sizeof s->LateS2);
    std::memset(s->Block, 0, sizeof s->Block);
  }
  EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
}

// The filters of each 240-sample block as the one-filter recursion gives them, beside the
// energies the detector keeps, on both builds; both builds leave the same results, whatever the
// feeding blocks.
TEST(DtmfGuarded, EnergiesAreTheOneFilterRecursionOnBothPaths) {
  Samples s = SpandspDigits("159D*", 80, 60);
  Append(s, orv::test::Noise(2400, 30000, 9));
  std::vector<std::unique_ptr<TDtmfGuardedState>> states;
  GuardedEnergyCheck check;
  for (bool plain : {true, false}) {
    const bool was = dsp::PlainPathForced().load();
    dsp::ForcePlainPath(plain);
    auto st = std::make_unique<TDtmfGuardedState>();
    DtmfGuardedInit(*st);
    std::string digits;
    std::size_t fed = 0;
    for (std::size_t len : {1u, 7u, 160u, 239u, 240u, 241u, 500u}) {  // runs across block ends
      for (std::size_t end = std::min(s.size(), fed + 3 * len); fed < end;) {
        const std::size_t n = std::min(len, end - fed);
        const std::size_t blocksBefore = fed / 240;
        DtmfGuardedFeed(s.data() + fed, *st, n, kDefaultDspParams);
        fed += n;
        if (fed / 240 == blocksBefore) continue;
        // the block that ended last: samples [240 b, 240 b + 240)
        check(s, *st, fed / 240 - 1, plain ? "plain" : "dispatched");
        if (HasFatalFailure()) return;
      }
      digits.append(st->Digits.View());
      st->Digits.Clear();
    }
    dsp::ForcePlainPath(was);
    states.push_back(std::move(st));
  }
  ExpectSameBeyondScheduling(*states[0], *states[1]);
  EXPECT_GT(check.marked, 0);
  EXPECT_GT(check.unmarked, 0);
}

// Pauses that are digital silence: at block starts, in the middle of blocks after a tone, over
// whole blocks, with a little noise between; fed in pieces that cross the block ends.
Samples WithSilences() {
  Samples s = Quiet(100);
  Append(s, Digit('3', 1000));
  Append(s, Quiet(700));
  Append(s, orv::test::Noise(300, 40, 3));
  Append(s, Quiet(530));
  Append(s, Digit('#', 1100));
  Append(s, Quiet(600));
  return ThroughALaw(s);
}
constexpr std::size_t kPieces[] = {1, 7, 160, 239, 240, 241, 259, 260, 261, 500};

// Feeds s in pieces of the kPieces lengths; after each piece that ends a block, check(state, b)
// with b the block that ended last. Returns the digits.
template <typename State, typename Feed, typename Check>
std::string FeedInPieces(const Samples& s, State& st, std::size_t block, Feed feed, Check check) {
  std::string digits;
  std::size_t fed = 0;
  for (std::size_t k = 0; fed < s.size(); ++k) {
    const std::size_t n = std::min(kPieces[k % std::size(kPieces)], s.size() - fed);
    feed(s.data() + fed, st, n);
    const std::size_t blocksBefore = fed / block;
    fed += n;
    if (fed / block != blocksBefore) check(st, fed / block - 1);
    digits.append(st.Digits.View());
    st.Digits.Clear();
  }
  return digits;
}

// Clear bits, not just == 0: a filter holding -0 is not at rest, zeros run through it and leave
// +0 as the recursion does (-0 x c - 0 + 0 = +0).
template <std::size_t N>
void ExpectPlusZero(const double (&states)[N], const char* what) {
  for (std::size_t f = 0; f < N; ++f)
    EXPECT_TRUE(states[f] == 0 && !std::signbit(states[f])) << what << "[" << f << "]";
}

TEST(DtmfFloat, EnergiesThroughSilenceAreTheOneFilterRecursionOnBothPaths) {
  const Samples s = WithSilences();
  std::vector<std::unique_ptr<TDtmfFloatState>> states;
  for (bool plain : {true, false}) {
    const bool was = dsp::PlainPathForced().load();
    dsp::ForcePlainPath(plain);
    auto st = std::make_unique<TDtmfFloatState>();
    DtmfFloatInit(*st);
    const std::string digits = FeedInPieces(
        s, *st, kDtmfFloatBlock,
        [](const std::int16_t* p, TDtmfFloatState& t, std::size_t n) { DtmfFloatFeed(p, t, n); },
        [&](const TDtmfFloatState& t, std::size_t b) {
          for (int f = 0; f < 8; ++f)
            ASSERT_EQ(t.Energy[f],
                      RecursionEnergy(s, kDtmfFloatBlock * b, kDtmfFloatBlock, t.Coef[f], 1))
                << (plain ? "plain" : "dispatched") << ", block " << b << ", filter " << f;
        });
    EXPECT_EQ(digits, "3#");

    // a filter at -0 in the middle of a block, the rest at +0, then zeros
    Samples tone = Digit('1', 100);
    DtmfFloatFeed(tone.data(), *st, tone.size());
    for (int f = 0; f < 8; ++f) st->S1[f] = st->S2[f] = 0.0;
    st->S1[5] = -0.0;
    const Samples quiet = Quiet(10);
    DtmfFloatFeed(quiet.data(), *st, quiet.size());
    ExpectPlusZero(st->S1, "S1");
    ExpectPlusZero(st->S2, "S2");
    dsp::ForcePlainPath(was);
    states.push_back(std::move(st));
  }
  EXPECT_EQ(std::memcmp(states[0].get(), states[1].get(), sizeof(TDtmfFloatState)), 0);
}

TEST(DtmfGuarded, EnergiesThroughSilenceAreTheOneFilterRecursionOnBothPaths) {
  const Samples s = WithSilences();
  std::vector<std::unique_ptr<TDtmfGuardedState>> states;
  GuardedEnergyCheck check;
  for (bool plain : {true, false}) {
    const bool was = dsp::PlainPathForced().load();
    dsp::ForcePlainPath(plain);
    auto st = std::make_unique<TDtmfGuardedState>();
    DtmfGuardedInit(*st);
    const std::string digits = FeedInPieces(
        s, *st, kDtmfGuardedBlock,
        [](const std::int16_t* p, TDtmfGuardedState& t, std::size_t n) {
          DtmfGuardedFeed(p, t, n, kDefaultDspParams);
        },
        [&](const TDtmfGuardedState& t, std::size_t b) {
          check(s, t, b, plain ? "plain" : "dispatched");
        });
    EXPECT_EQ(digits, "3#");

    // a DTMF, a guard and a tone filter at -0 in the middle of a block in which the guard filters
    // run alongside (it follows a loud one), the rest at +0, then zeros
    ASSERT_EQ(s.size() % kDtmfGuardedBlock, 10u);
    Samples tone = Digit('1', 230 + 100);
    DtmfGuardedFeed(tone.data(), *st, tone.size(), kDefaultDspParams);
    ASSERT_EQ(st->GuardsAlong, 1);
    for (int f = 0; f < 8; ++f) st->S1[f] = st->S2[f] = 0.0;
    for (int f = 0; f < 12; ++f) st->LateS1[f] = st->LateS2[f] = 0.0;
    st->S1[6] = -0.0;
    st->LateS1[2] = -0.0;
    st->LateS2[10] = -0.0;
    const Samples quiet = Quiet(10);
    DtmfGuardedFeed(quiet.data(), *st, quiet.size(), kDefaultDspParams);
    ExpectPlusZero(st->S1, "S1");
    ExpectPlusZero(st->S2, "S2");
    ExpectPlusZero(st->LateS1, "LateS1");
    ExpectPlusZero(st->LateS2, "LateS2");
    dsp::ForcePlainPath(was);
    states.push_back(std::move(st));
  }
  ExpectSameBeyondScheduling(*states[0], *states[1]);
  EXPECT_GT(check.marked, 0);
  EXPECT_GT(check.unmarked, 0);
}

// A block that follows one without a digit is kept and the guard filters run over it at its
// end, from the samples of all the pieces that fed it; zeros skipped at its start are kept as
// zeros, not as what an earlier block left there. A block that follows one with a digit runs them
// alongside.
TEST(DtmfGuarded, GuardEnergiesOfBlocksFedInOddPiecesAreOnePassOverThem) {
  Samples s = Digit('2', 240);                  // kept (the first block)
  Append(s, Quiet(101));                        // alongside, the zeros skipped
  Append(s, Digit('6', 139));
  Append(s, orv::test::Noise(240, 20000, 5));  // alongside, loud but no digit
  Append(s, Quiet(7));                         // kept, the zeros skipped
  Append(s, Digit('9', 233));
  Append(s, orv::test::Noise(240, 40, 8));  // alongside, below dthresh
  Append(s, Digit('#', 240));               // kept
  constexpr std::size_t kOdd[] = {3, 1, 5, 13, 31, 97, 7, 241};
  GuardedEnergyCheck check;
  const char* paths[] = {"plain", "dispatched", "builds in turn"};  // blocks begun by the other
  for (const char* path : paths) {
    const bool was = dsp::PlainPathForced().load();
    auto st = std::make_unique<TDtmfGuardedState>();
    DtmfGuardedInit(*st);
    std::size_t fed = 0;
    for (std::size_t k = 0; fed < s.size(); ++k) {
      dsp::ForcePlainPath(path == paths[0] || (path == paths[2] && k % 2 == 0));
      const std::size_t n = std::min(kOdd[k % std::size(kOdd)], s.size() - fed);
      DtmfGuardedFeed(s.data() + fed, *st, n, kDefaultDspParams);
      const std::size_t blocksBefore = fed / kDtmfGuardedBlock;
      fed += n;
      if (fed / kDtmfGuardedBlock != blocksBefore)
        check(s, *st, fed / kDtmfGuardedBlock - 1, path);
    }
    dsp::ForcePlainPath(was);
  }
  EXPECT_EQ(check.marked, 3 * 4);
  EXPECT_EQ(check.unmarked, 3 * 2);
}

TEST(DtmfGuarded, SdigiSetsTheBlocksNeeded) {
  Samples one = Digit('9', 240);
  Append(one, Quiet(240));
  TDspParams p = kDefaultDspParams;
  EXPECT_EQ(RunGuarded(one, p), "");  // default: two blocks
  p.sdigi = 1;
  EXPECT_EQ(RunGuarded(one, p), "9");
  p.sdigi = 0;  // a quiet block without a digit before it reports nothing
  EXPECT_EQ(RunGuarded(Quiet(240 * 3), p), "");
  EXPECT_EQ(RunGuarded(one, p), "9");
}

TEST(DtmfGuarded, ThresholdFromTheChannelParameters) {
  Samples s = Digit('4', 240 * 3, 300);
  Append(s, Quiet(240));
  TDspParams p = kDefaultDspParams;
  EXPECT_EQ(RunGuarded(s, p), "4");
  p.dthresh = 1e9f;
  EXPECT_EQ(RunGuarded(s, p), "");

  // the channel form reads the table; an unknown channel processes nothing
  ASSERT_TRUE(SetDspDthresh(17, 1e9f));
  auto st = std::make_unique<TDtmfGuardedState>();
  DtmfGuardedInit(*st);
  DtmfGuardedFeed(s.data(), *st, s.size(), 17);
  EXPECT_EQ(st->Digits.View(), "");
  DtmfGuardedFeed(s.data(), *st, s.size(), 18);
  EXPECT_EQ(st->Digits.View(), "4");
  DtmfGuardedFeed(s.data(), *st, s.size(), 0);
  DtmfGuardedFeed(s.data(), *st, s.size(), 257);
  EXPECT_EQ(st->Digits.View(), "4");
  ResetDspParams();
}

TEST(DspParams, DefaultsAndRange) {
  ResetDspParams();
  const TDspParams p = GetDspParams(1);
  EXPECT_FLOAT_EQ(p.drange, 0.1f);
  EXPECT_FLOAT_EQ(p.vrange, 0.2f);
  EXPECT_FLOAT_EQ(p.dthresh, 3000.0f);
  EXPECT_FLOAT_EQ(p.vthresh, 1000000.0f);
  EXPECT_EQ(p.sdigi, 2);
  EXPECT_TRUE(SetDspSdigi(256, 5));
  EXPECT_EQ(GetDspParams(256).sdigi, 5);
  EXPECT_FALSE(SetDspSdigi(0, 5));
  EXPECT_FALSE(SetDspVrange(257, 1.0f));
  EXPECT_FLOAT_EQ(GetDspParams(257).vrange, 0.2f);
  ResetDspParams();
  EXPECT_EQ(GetDspParams(256).sdigi, 2);
}

TEST(Dtmf, DigitTextsDropWhatDoesNotFit) {
  TDspText<4> t{};
  for (char c : std::string("123456")) t.Append(c);
  EXPECT_EQ(t.View(), "1234");
}

}  // namespace
}  // namespace orv

namespace orv {
namespace {

// A channel script changes the parameters while the channel's link thread runs its detector.
TEST(DspParamsConcurrency, ScriptWritesWhileTheDetectorReads) {
  ResetDspParams();
  const Samples s = [] {
    Samples v = Digit('8', 240 * 3, 3000);
    Append(v, Quiet(240));
    return v;
  }();
  std::atomic<bool> stop{false};
  std::thread script([&] {
    for (int i = 0; !stop.load(); ++i) {
      SetDspSdigi(5, static_cast<std::uint8_t>(1 + i % 2));
      SetDspDrange(5, i % 2 ? 0.1f : 0.12f);
      SetDspParams(6, kDefaultDspParams);
    }
  });
  auto st = std::make_unique<TDtmfGuardedState>();
  DtmfGuardedInit(*st);
  for (int round = 0; round < 50; ++round) {
    DtmfGuardedFeed(s.data(), *st, s.size(), 5);
    EXPECT_EQ(st->Digits.View(), "8");
    st->Digits.Clear();
  }
  stop = true;
  script.join();
  ResetDspParams();
}

}  // namespace
}  // namespace orv
