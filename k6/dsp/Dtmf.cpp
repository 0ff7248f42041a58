#include "k6/dsp/Dtmf.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "k6/dsp/CpuDispatch.h"

namespace orv {

namespace {

// ---- fixed-point detector --------------------------------------------------------------------

// round(32768 x cos(2 pi f / 8000)) for the eight DTMF frequencies.
alignas(16) constexpr std::int16_t kFixedCoef[8] = {27980, 26956, 25701, 24219, 19073, 16325, 13085, 9315};

// Level control aims at a mean magnitude of 96: 160 x 96 = 15,360 = 60 << 8.
constexpr std::int32_t kFixedLevelSum = 15360;
constexpr std::int32_t kFixedLevelTarget = 60;
constexpr int kFixedQuietEnergy = 601;   // below: quiet, the detector re-arms
constexpr int kFixedDigitEnergy = 2000;  // above: loud enough for a digit
constexpr int kFixedTwist = 2621;        // 0.08 in Q15: the weaker tone's least share
constexpr int kFixedPeak = 16384;        // 0.5 in Q15: the runner-up's largest share

constexpr std::int16_t Q15(std::int32_t a, std::int32_t b) {
  return static_cast<std::int16_t>((a * b) >> 15);
}

struct GroupPeak {
  int index;
  int max;
  int second;
};

GroupPeak FindPeak(const std::int16_t* e, int first) {
  GroupPeak p{first, e[first], INT16_MIN};
  for (int i = first + 1; i < first + 4; ++i) {
    if (e[i] > p.max) {
      p.second = p.max;
      p.max = e[i];
      p.index = i;
    } else if (e[i] > p.second) {
      p.second = e[i];
    }
  }
  return p;
}

// ---- Goertzel filters side by side (the floating-point detectors) ---------------------------

template <int W>
struct LanesOf;
template <>
struct LanesOf<2> {
  using type = double __attribute__((vector_size(16)));
};
template <>
struct LanesOf<4> {
  using type = double __attribute__((vector_size(32)));
};

// Where N vectors of W filters keep their coefficients and states: W doubles from each pointer.
template <int W, int N>
struct FilterBank {
  const double* c[N];
  double* s1[N];
  double* s2[N];
};

// The N vectors of a bank over a run of samples (each already scaled and copied into every lane),
// their states in registers throughout. Three samples a round: the newest state, the one before
// and the one being made take turns in three registers, so no state is copied.
template <int W, int N>
ORV_DSP_BODY void GoertzelRun(const FilterBank<W, N>& bank, const typename LanesOf<W>::type* x,
                              std::size_t run) {
  using V = typename LanesOf<W>::type;
  V cv[N], a[N], b[N];
  for (int g = 0; g < N; ++g) {
    std::memcpy(&cv[g], bank.c[g], sizeof(V));
    std::memcpy(&a[g], bank.s1[g], sizeof(V));
    std::memcpy(&b[g], bank.s2[g], sizeof(V));
  }
  for (std::size_t rounds = run / 3; rounds != 0; --rounds, x += 3) {
    for (int g = 0; g < N; ++g) {
      const V t1 = cv[g] * a[g] - b[g] + x[0];
      const V t2 = cv[g] * t1 - a[g] + x[1];
      const V t3 = cv[g] * t2 - t1 + x[2];
      a[g] = t3;
      b[g] = t2;
    }
  }
  for (std::size_t k = run % 3; k != 0; --k, ++x) {
    for (int g = 0; g < N; ++g) {
      const V s0 = cv[g] * a[g] - b[g] + x[0];
      b[g] = a[g];
      a[g] = s0;
    }
  }
  for (int g = 0; g < N; ++g) {
    std::memcpy(bank.s1[g], &a[g], sizeof(V));
    std::memcpy(bank.s2[g], &b[g], sizeof(V));
  }
}

// x[k] = samples[k] x scale in every lane. The plain build converts two samples at once and
// copies each into both lanes with a shuffle that leaves its source in place.
template <int W>
ORV_DSP_BODY void ScaledCopies(const std::int16_t* samples, std::size_t n, double scale,
                               typename LanesOf<W>::type* x) {
  std::size_t k = 0;
  if constexpr (W == 2) {
    const __m128d sv = _mm_set1_pd(scale);
    auto pair = [&](__m128i d, std::size_t at) {  // the two low 32-bit lanes of d
      const __m128i p = _mm_castpd_si128(_mm_mul_pd(_mm_cvtepi32_pd(d), sv));
      _mm_store_si128(reinterpret_cast<__m128i*>(&x[at]), _mm_shuffle_epi32(p, 0x44));
      _mm_store_si128(reinterpret_cast<__m128i*>(&x[at + 1]), _mm_shuffle_epi32(p, 0xEE));
    };
    for (; k + 8 <= n; k += 8) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(samples + k));
      const __m128i lo = _mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16);
      const __m128i hi = _mm_srai_epi32(_mm_unpackhi_epi16(v, v), 16);
      pair(lo, k);
      pair(_mm_shuffle_epi32(lo, 0xEE), k + 2);
      pair(hi, k + 4);
      pair(_mm_shuffle_epi32(hi, 0xEE), k + 6);
    }
  }
  for (; k < n; ++k) {
    const double v = samples[k] * scale;
    for (int l = 0; l < W; ++l) x[k][l] = v;
  }
}

// ---- digital silence -------------------------------------------------------------------------

// An idle channel and the pauses between digits carry exact zeros (the idle A-law codes expand to
// 0). A Goertzel filter at rest, both states +0, fed a 0 stays at rest bit for bit (c x 0 - 0 + 0
// is +0 for every c; a -0 state would turn into +0, so only clear bits count as rest): the
// detectors skip the zeros that come while all their filters are at rest.

// The number of leading zeros among samples[0..n).
ORV_DSP_BODY std::size_t LeadingZeros(const std::int16_t* samples, std::size_t n) {
  std::size_t k = 0;
  for (; k + 8 <= n; k += 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(samples + k));
    const unsigned nonzero = _mm_movemask_epi8(_mm_cmpeq_epi16(v, _mm_setzero_si128())) ^ 0xFFFFu;
    if (nonzero != 0) return k + static_cast<unsigned>(__builtin_ctz(nonzero)) / 2;
  }
  while (k < n && samples[k] == 0) ++k;
  return k;
}

// Whether every bit of the states is clear.
template <typename T, std::size_t N>
ORV_DSP_BODY bool Clear(const T (&states)[N]) {
  static_assert(sizeof states % 8 == 0);
  std::uint64_t any = 0;
  for (std::size_t k = 0; k < sizeof states; k += 8) {
    std::uint64_t bits;
    std::memcpy(&bits, reinterpret_cast<const char*>(states) + k, 8);
    any |= bits;
  }
  return any == 0;
}

// A bank over the filters [first, first + W N) of contiguous coefficient and state arrays.
template <int W, int N>
FilterBank<W, N> Contiguous(const double* c, double* s1, double* s2, int first) {
  FilterBank<W, N> bank;
  for (int g = 0; g < N; ++g) {
    bank.c[g] = c + first + W * g;
    bank.s1[g] = s1 + first + W * g;
    bank.s2[g] = s2 + first + W * g;
  }
  return bank;
}

// ---- floating-point detectors ----------------------------------------------------------------

constexpr double kFloatMinEnergy = 2e7;
constexpr double kFloatReverseTwist = 0.201;  // row weaker than column
constexpr double kFloatTwist = 0.158;         // column weaker than row
constexpr double kFloatSpread = 0.128;        // energies above this share count as "strong"

constexpr double kGuardFrequencies[8] = {733, 811, 896, 1075, 1272, 1406, 1555, 1724};
constexpr double kToneFrequencies[3] = {400, 425, 440};
constexpr double kGuardedInputScale = 1.0 / 128.0;

double GoertzelEnergy(double s1, double s2, double c) { return s1 * s1 + s2 * s2 - c * s1 * s2; }

template <int N>
void EndBlock(const double* c, double* s1, double* s2, double* energy) {
  for (int i = 0; i < N; ++i) {
    energy[i] = GoertzelEnergy(s1[i], s2[i], c[i]);
    s1[i] = 0;
    s2[i] = 0;
  }
}

// The first index of the largest of n energies (0 when all are equal).
int ArgMax(const double* e, int n) {
  int k = 0;
  for (int i = 1; i < n; ++i)
    if (e[i] > e[k]) k = i;
  return k;
}

char EvaluateFloat(const double* e) {
  const int row = ArgMax(e, 4);
  const int col = ArgMax(e + 4, 4);
  const double R = e[row];
  const double C = e[4 + col];
  if (R < kFloatMinEnergy || C < kFloatMinEnergy) return 0;
  double stronger;
  if (R < C) {
    if (R < kFloatReverseTwist * C) return 0;
    stronger = C;
  } else {
    if (C < kFloatTwist * R) return 0;
    stronger = R;
  }
  int overStrong = 0, overC = 0, overR = 0;
  for (int i = 0; i < 8; ++i) {
    overStrong += e[i] > kFloatSpread * stronger;
    overC += e[i] > kFloatSpread * C;
    overR += e[i] > kFloatSpread * R;
  }
  if (overStrong > 2 || overC > 4 || overR > 4) return 0;
  return kDtmfDigits[row * 4 + col];
}

// The largest of the block's DTMF energies, 0 when none is positive.
double LargestEnergy(const double (&e)[8]) {
  double w = 0;
  for (double v : e)
    if (v > w) w = v;
  return w;
}

// The digit the DTMF energies make on their own in a block whose largest DTMF energy W reached
// dthresh: exactly one row and one column above drange x W. Only such a block needs its guards.
char MarkedDigit(const double (&e)[8], const TDspParams& p, double W) {
  int marks = 0, row = -1, col = -1;
  for (int i = 0; i < 8; ++i) {
    if (e[i] > p.drange * W) {
      ++marks;
      (i < 4 ? row : col) = i;
    }
  }
  if (marks != 2 || row < 0 || col < 0) return 0;
  return kDtmfDigits[row * 4 + (col - 4)];
}

// Confirmation shared by the floating-point detectors: a digit is reported when the first block
// without it ends a run of at least minRepeat blocks of it.
template <typename State>
void Confirm(State& s, char digit, int minRepeat) {
  if (digit != 0) {
    if (digit == s.Last) {
      if (s.Repeat < 255) ++s.Repeat;  // a digit held for minutes must not wrap to "short"
    } else {
      s.Last = digit;
      s.Repeat = 1;
    }
    return;
  }
  if (s.Last != 0 && s.Repeat >= minRepeat) s.Digits.Append(s.Last);
  s.Last = 0;
  s.Repeat = 0;
}

}  // namespace

// ---- fixed-point -----------------------------------------------------------------------------

void DtmfFixedInit(TDtmfFixedState& state) {
  std::memset(&state, 0, sizeof state);
  state.Candidate = kDtmfNoCandidate;
  state.Armed = 1;
}

namespace {
ORV_DSP_BODY int FixedBlock(const std::int16_t* samples, std::size_t count, TDtmfFixedState& state,
                            std::size_t& offset) {
  if (offset > count || count - offset < kDtmfFixedBlock) return 0;
  const std::int16_t* in = samples + offset;
  offset += kDtmfFixedBlock;

  // 1. level control
  // The sum of magnitudes eight at a time (pmaddwd by 1 widens the pairs to 32 bits; |-32,768|
  // is 32,768 here, as in the sum of ints).
  const __m128i ones = _mm_set1_epi16(1);
  __m128i acc = _mm_setzero_si128();
  for (int i = 0; i < kDtmfFixedBlock; i += 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    const __m128i sign = _mm_srai_epi16(v, 15);
    // |v| as the 16-bit pattern of (v ^ sign) - sign, read unsigned: pmaddwd reads it signed, so
    // the high bit (only for 32,768) is put back as 65,536 x (count of such lanes).
    const __m128i mag = _mm_sub_epi16(_mm_xor_si128(v, sign), sign);
    acc = _mm_add_epi32(acc, _mm_madd_epi16(mag, ones));
    acc = _mm_add_epi32(acc, _mm_slli_epi32(_mm_madd_epi16(_mm_srli_epi16(mag, 15), ones), 16));
  }
  acc = _mm_add_epi32(acc, _mm_shuffle_epi32(acc, 0x4E));
  acc = _mm_add_epi32(acc, _mm_shuffle_epi32(acc, 0xB1));
  const std::int32_t sum = _mm_cvtsi128_si32(acc);
  std::int32_t gain = 0;
  if (sum > kFixedLevelSum) {
    const std::int32_t divisor = sum >> 8;  // at least 60
    gain = (kFixedLevelTarget << 15) / divisor;
    if (gain > 32767) gain = 32767;
  }

  // 2. the eight Goertzel filters
  // The eight filters run side by side in the 16-bit lanes of one register. Only the low 16 bits
  // of each new state are kept (t x 2 cut to 16 bits), and those depend only on the low 16 bits
  // of every term: so (x - s2) >> 1 is taken from the 16-bit difference, and (c s1) >> 15 from
  // the high and low halves of the 16 x 16-bit products (2 hi + (lo >> 15), lo unsigned), all
  // with wrapping 16-bit arithmetic.
  alignas(16) std::int16_t xs[kDtmfFixedBlock];
  if (gain) {
    // (gain x in) >> 15 in the same way; it fits in 16 bits (gain <= 32,767).
    const __m128i g = _mm_set1_epi16(static_cast<std::int16_t>(gain));
    for (int i = 0; i < kDtmfFixedBlock; i += 8) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
      const __m128i x = _mm_add_epi16(_mm_slli_epi16(_mm_mulhi_epi16(g, v), 1),
                                      _mm_srli_epi16(_mm_mullo_epi16(g, v), 15));
      _mm_store_si128(reinterpret_cast<__m128i*>(xs + i), x);
    }
  } else {
    std::memcpy(xs, in, sizeof xs);
  }
  const __m128i c = _mm_load_si128(reinterpret_cast<const __m128i*>(kFixedCoef));
  __m128i s1, s2;
  {
    alignas(16) std::int16_t a[8], b[8];
    for (int f = 0; f < 8; ++f) {
      b[f] = state.Filter[f][0];
      a[f] = state.Filter[f][1];
    }
    s1 = _mm_load_si128(reinterpret_cast<const __m128i*>(a));
    s2 = _mm_load_si128(reinterpret_cast<const __m128i*>(b));
  }
  auto step = [c](__m128i x, __m128i newer, __m128i older) {
    const __m128i half = _mm_srai_epi16(_mm_sub_epi16(x, older), 1);
    const __m128i prod = _mm_add_epi16(_mm_slli_epi16(_mm_mulhi_epi16(c, newer), 1),
                                       _mm_srli_epi16(_mm_mullo_epi16(c, newer), 15));
    const __m128i t = _mm_add_epi16(half, prod);
    return _mm_add_epi16(t, t);
  };
  // filters at rest skip the block's leading zeros, an even number of them (two samples a round)
  const int quiet = xs[0] == 0 && Clear(state.Filter)
                        ? static_cast<int>(LeadingZeros(xs, kDtmfFixedBlock))
                        : 0;
  for (int i = quiet & ~1; i < kDtmfFixedBlock; i += 2) {
    s2 = step(_mm_set1_epi16(xs[i]), s1, s2);      // the new state in place of the older
    s1 = step(_mm_set1_epi16(xs[i + 1]), s2, s1);  // and again: s1 newer, s2 older
  }
  alignas(16) std::int16_t newer[8], older[8];
  _mm_store_si128(reinterpret_cast<__m128i*>(newer), s1);
  _mm_store_si128(reinterpret_cast<__m128i*>(older), s2);

  // 3. energies; the filters start again at the next block
  for (int f = 0; f < 8; ++f) {
    const std::int32_t a = Q15(newer[f], newer[f]);
    const std::int32_t b = Q15(older[f], older[f]);
    const std::int16_t p = Q15(newer[f], older[f]);
    const std::int32_t q = Q15(p, kFixedCoef[f]);
    state.Energy[f] = static_cast<std::int16_t>(2 * (((a + b) >> 1) - q));
    state.Filter[f][0] = 0;
    state.Filter[f][1] = 0;
  }

  // 4. the strongest row and column and their runners-up
  const GroupPeak row = FindPeak(state.Energy, 0);
  const GroupPeak col = FindPeak(state.Energy, 4);

  // 5. energy: a digit only after a quiet block
  const int S = row.max + col.max;
  if (S < kFixedQuietEnergy) {
    state.Armed = 1;
    return 0;
  }
  if (S <= kFixedDigitEnergy || !state.Armed) return 0;

  // 6. twist
  const int B = row.max > col.max ? row.max : col.max;
  const int A = row.max > col.max ? col.max : row.max;
  if (!((kFixedTwist * B) >> 15 < A)) return 0;

  // 7. each tone clearly above the others of its group
  if (!((kFixedPeak * row.max) >> 15 >= row.second)) return 0;
  if (!((kFixedPeak * col.max) >> 15 >= col.second)) return 0;

  // 8. a digit needs two passing blocks
  const std::int32_t index = row.index * 4 + (col.index - 4);
  if (index != state.Candidate) {
    state.Candidate = index;
    return 0;
  }
  state.Digits.Append(kDtmfDigits[index]);
  state.Candidate = kDtmfNoCandidate;
  state.Armed = 0;
  return 1;
}
ORV_DSP_AVX2 int FixedBlockAvx2(const std::int16_t* samples, std::size_t count,
                                TDtmfFixedState& state, std::size_t& offset) {
  return FixedBlock(samples, count, state, offset);
}
int FixedBlockPlain(const std::int16_t* samples, std::size_t count, TDtmfFixedState& state,
                    std::size_t& offset) {
  return FixedBlock(samples, count, state, offset);
}
}  // namespace

int DtmfFixedBlock(const std::int16_t* samples, std::size_t count, TDtmfFixedState& state,
                   std::size_t& offset) {
  return dsp::HasAvx2() ? FixedBlockAvx2(samples, count, state, offset)
                        : FixedBlockPlain(samples, count, state, offset);
}

// ---- floating-point --------------------------------------------------------------------------

void DtmfFloatInit(TDtmfFloatState& state) {
  std::memset(&state, 0, sizeof state);
  for (int i = 0; i < 8; ++i)
    state.Coef[i] = 2.0 * std::cos(((kDtmfFrequencies[i] * kDtmfFloatBlock + 0.5) / 8000.0) *
                                   6.283185308 / kDtmfFloatBlock);
}

// The Goertzel updates are independent across filters: the eight run in vectors of W (two with
// the plain build, four with AVX2; without fused multiply-add, so the results are those of the
// plain instructions), their states in registers over each run of samples up to a block's end.
namespace {
template <int W>
ORV_DSP_BODY void FloatFeed(const std::int16_t* samples, TDtmfFloatState& s, std::size_t n) {
  if (s.Count < 0 || s.Count >= kDtmfFloatBlock) s.Count = 0;  // plain memory: keep it in range
  typename LanesOf<W>::type x[kDtmfFloatBlock];
  std::size_t i = 0;
  while (i < n) {
    std::size_t run =
        std::min<std::size_t>(n - i, static_cast<std::size_t>(kDtmfFloatBlock - s.Count));
    if (samples[i] == 0 && Clear(s.S1) && Clear(s.S2)) {
      const std::size_t quiet = LeadingZeros(samples + i, run);
      i += quiet;
      s.Count += static_cast<std::int32_t>(quiet);
      run -= quiet;
    }
    if (run != 0) {
      ScaledCopies<W>(samples + i, run, 1.0, x);
      GoertzelRun(Contiguous<W, 8 / W>(s.Coef, s.S1, s.S2, 0), x, run);
      i += run;
      s.Count += static_cast<std::int32_t>(run);
    }
    if (s.Count >= kDtmfFloatBlock) {
      EndBlock<8>(s.Coef, s.S1, s.S2, s.Energy);
      Confirm(s, EvaluateFloat(s.Energy), 3);
      s.Count = 0;
    }
  }
}
ORV_DSP_AVX2 void FloatFeedAvx2(const std::int16_t* samples, TDtmfFloatState& s, std::size_t n) {
  FloatFeed<4>(samples, s, n);
}
void FloatFeedPlain(const std::int16_t* samples, TDtmfFloatState& s, std::size_t n) {
  FloatFeed<2>(samples, s, n);
}
}  // namespace

void DtmfFloatFeed(const std::int16_t* samples, TDtmfFloatState& s, std::size_t n) {
  dsp::HasAvx2() ? FloatFeedAvx2(samples, s, n) : FloatFeedPlain(samples, s, n);
}

// ---- guarded ---------------------------------------------------------------------------------

void DtmfGuardedInit(TDtmfGuardedState& state) {
  std::memset(&state, 0, sizeof state);
  constexpr double kTwoPi = 6.283185307179586;
  for (int i = 0; i < 8; ++i) {
    state.Coef[i] = 2.0 * std::cos(kTwoPi * kDtmfFrequencies[i] / 8000.0);
    state.GuardCoef[i] = 2.0 * std::cos(kTwoPi * kGuardFrequencies[i] / 8000.0);
  }
  for (int i = 0; i < 3; ++i)
    state.ToneCoef[i] = 2.0 * std::cos(kTwoPi * kToneFrequencies[i] / 8000.0);
}

// The DTMF filters, and the guard and tone filters when they run alongside, in vectors of W
// filters with their states in registers over each run of samples: the plain build in groups of
// five 2-filter vectors (four alone), the AVX2 build in one group of five 4-filter vectors. Each
// sample waits on the multiply, subtract and add of the one before, so a group takes about the
// same time per sample however many vectors it holds, up to what the processor can issue in that
// time: the AVX2 build's group takes no longer than its two DTMF vectors would alone, so it runs
// the guard and tone filters alongside in every block; the plain build's second group doubles
// the time, so it runs them alongside only after a block that needed them. At the end of a block
// in which they have not run alongside, they run over the kept samples from rest when the block
// needs them: the plain build six vectors in one group (their states fit in registers; the
// coefficients are read from memory, which costs no more than the register copy each step needs
// anyway), the AVX2 build three. Each filter's arithmetic is exactly the one-filter recursion, in
// the same order, so every way gives the same bits.
namespace {

constexpr int kGuardedLate = 11;  // 8 guard, 3 tone: 12 lanes with the spare one
static_assert(sizeof(TDtmfGuardedState::LateS1) / sizeof(double) == kGuardedLate + 1);

template <int W>
ORV_DSP_BODY void GuardedFeed(const std::int16_t* samples, TDtmfGuardedState& s, std::size_t n,
                              const TDspParams& params) {
  using V = typename LanesOf<W>::type;
  if (s.Count < 0 || s.Count >= kDtmfGuardedBlock) s.Count = 0;  // plain memory: keep it in range
  alignas(32) double lc[kGuardedLate + 1] = {};  // the spare lane rests unless it runs alongside
  std::memcpy(lc, s.GuardCoef, sizeof s.GuardCoef);
  std::memcpy(lc + 8, s.ToneCoef, sizeof s.ToneCoef);
  const auto dtmf = Contiguous<W, 8 / W>(s.Coef, s.S1, s.S2, 0);
  const auto late = Contiguous<W, (kGuardedLate + 1) / W>(lc, s.LateS1, s.LateS2, 0);
  auto along = [&](const V* in, std::size_t run) {
    if constexpr (W == 4) {
      GoertzelRun(FilterBank<4, 5>{{dtmf.c[0], dtmf.c[1], late.c[0], late.c[1], late.c[2]},
                                   {dtmf.s1[0], dtmf.s1[1], late.s1[0], late.s1[1], late.s1[2]},
                                   {dtmf.s2[0], dtmf.s2[1], late.s2[0], late.s2[1], late.s2[2]}},
                  in, run);
    } else {
      static_assert(W == 2);
      GoertzelRun(FilterBank<2, 5>{{dtmf.c[0], dtmf.c[1], dtmf.c[2], dtmf.c[3], late.c[0]},
                                   {dtmf.s1[0], dtmf.s1[1], dtmf.s1[2], dtmf.s1[3], late.s1[0]},
                                   {dtmf.s2[0], dtmf.s2[1], dtmf.s2[2], dtmf.s2[3], late.s2[0]}},
                  in, run);
      GoertzelRun(FilterBank<2, 5>{{late.c[1], late.c[2], late.c[3], late.c[4], late.c[5]},
                                   {late.s1[1], late.s1[2], late.s1[3], late.s1[4], late.s1[5]},
                                   {late.s2[1], late.s2[2], late.s2[3], late.s2[4], late.s2[5]}},
                  in, run);
    }
  };

  V x[kDtmfGuardedBlock];
  std::size_t i = 0;
  while (i < n) {
    std::size_t run =
        std::min<std::size_t>(n - i, static_cast<std::size_t>(kDtmfGuardedBlock - s.Count));
    if (!s.GuardsAlong) std::memcpy(s.Block + s.Count, samples + i, run * sizeof *samples);
    // (the late states stay at rest throughout a block they do not run in)
    if (samples[i] == 0 && Clear(s.S1) && Clear(s.S2) &&
        (!s.GuardsAlong || (Clear(s.LateS1) && Clear(s.LateS2)))) {
      const std::size_t quiet = LeadingZeros(samples + i, run);
      i += quiet;
      s.Count += static_cast<std::int32_t>(quiet);
      run -= quiet;
    }
    if (run != 0) {
      ScaledCopies<W>(samples + i, run, kGuardedInputScale, x);
      if (s.GuardsAlong)
        along(x, run);
      else
        GoertzelRun(dtmf, x, run);
      i += run;
      s.Count += static_cast<std::int32_t>(run);
    }
    if (s.Count >= kDtmfGuardedBlock) {
      EndBlock<8>(s.Coef, s.S1, s.S2, s.Energy);
      const double w = LargestEnergy(s.Energy);
      const char marked = w < params.dthresh ? 0 : MarkedDigit(s.Energy, params, w);
      char digit = 0;
      if (marked == 0) {
        std::memset(s.GuardEnergy, 0, sizeof s.GuardEnergy);
        std::memset(s.ToneEnergy, 0, sizeof s.ToneEnergy);
      } else {
        if (!s.GuardsAlong) {  // from rest over the kept block; its leading zeros leave them so
          const std::size_t quiet = LeadingZeros(s.Block, kDtmfGuardedBlock);
          ScaledCopies<W>(s.Block + quiet, kDtmfGuardedBlock - quiet, kGuardedInputScale, x);
          GoertzelRun(late, x, kDtmfGuardedBlock - quiet);
        }
        EndBlock<8>(lc, s.LateS1, s.LateS2, s.GuardEnergy);
        EndBlock<3>(lc + 8, s.LateS1 + 8, s.LateS2 + 8, s.ToneEnergy);
        if (!(LargestEnergy(s.GuardEnergy) > params.vrange * w)) digit = marked;
      }
      std::memset(s.LateS1, 0, sizeof s.LateS1);
      std::memset(s.LateS2, 0, sizeof s.LateS2);
      s.GuardsAlong = W == 4 || marked != 0;
      Confirm(s, digit, params.sdigi);
      s.Count = 0;
    }
  }
}
ORV_DSP_AVX2 void GuardedFeedAvx2(const std::int16_t* samples, TDtmfGuardedState& s, std::size_t n,
                                  const TDspParams& params) {
  GuardedFeed<4>(samples, s, n, params);
}
void GuardedFeedPlain(const std::int16_t* samples, TDtmfGuardedState& s, std::size_t n,
                      const TDspParams& params) {
  GuardedFeed<2>(samples, s, n, params);
}
}  // namespace

void DtmfGuardedFeed(const std::int16_t* samples, TDtmfGuardedState& s, std::size_t n,
                     const TDspParams& params) {
  dsp::HasAvx2() ? GuardedFeedAvx2(samples, s, n, params) : GuardedFeedPlain(samples, s, n, params);
}

void DtmfGuardedFeed(const std::int16_t* samples, TDtmfGuardedState& state, std::size_t n,
                     int channel) {
  if (channel < 1 || channel > kDspParamChannels) return;
  DtmfGuardedFeed(samples, state, n, GetDspParams(channel));
}

}  // namespace orv
