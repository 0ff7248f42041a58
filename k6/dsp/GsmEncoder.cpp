// GSM 06.10 full-rate encoder. The functions follow the clauses of the standard's fixed-point
// description (section 4.2) in order and keep its names, so each can be checked against it line by
// line; every operation on words and long words goes through GsmArith.h.
#include "k6/dsp/GsmEncoder.h"

#include <emmintrin.h>

#include <cmath>
#include <cstring>

#include "k6/dsp/CpuDispatch.h"
#include "k6/dsp/G711.h"

namespace orv {

using namespace gsm;

namespace {

// Quantization of the log-area ratios: A, B, and the range MIC..MAC of each code.
constexpr Word A[8] = {20480, 20480, 20480, 20480, 13964, 15360, 8534, 9036};
constexpr Word B[8] = {0, 0, 2048, -2560, 94, -1792, -341, -1144};
constexpr Word MIC[8] = {-32, -32, -16, -16, -8, -8, -4, -4};
constexpr Word MAC[8] = {31, 31, 15, 15, 7, 7, 3, 3};
// 1/A, for the decoding of the log-area ratios.
constexpr Word INVA[8] = {13107, 13107, 13107, 13107, 19223, 17476, 31454, 29708};
// Decision levels and quantized values of the LTP gain.
constexpr Word DLB[4] = {6554, 16384, 26214, 32767};
constexpr Word QLB[4] = {3277, 11469, 21299, 32767};
// Impulse response of the weighting filter.
constexpr Word H[11] = {-134, -374, 0, 2054, 5741, 8192, 5741, 2054, 0, -374, -134};
// Normalised inverse mantissa, for the APCM quantization.
constexpr Word NRFAC[8] = {29128, 26215, 23832, 21846, 20165, 18725, 17476, 16384};
// Normalised mantissa, for the APCM inverse quantization.
constexpr Word FAC[8] = {18431, 20479, 22527, 24575, 26623, 28671, 30719, 32767};

// 4.2.1 to 4.2.3: downscaling, offset compensation and pre-emphasis of s[0..159] into so.
ORV_DSP_BODY void Preprocessing(TGsmEncoderState& S, const std::int16_t* s, Word* so) {
  Word z1 = S.z1;
  LongWord L_z2 = S.L_z2;
  Word mp = S.mp;
  for (int k = 0; k < 160; ++k) {
    // 4.2.1 downscaling of the input signal
    const Word SO = static_cast<Word>(asr(s[k], 3) << 2);

    // 4.2.2 offset compensation: a non-recursive high-pass section followed by a recursive one
    const Word s1 = sub(SO, z1);
    z1 = SO;
    LongWord L_s2 = L_asl(s1, 15);
    // 31 by 16 bit multiplication
    const Word msp = static_cast<Word>(L_asr(L_z2, 15));
    const Word lsp = static_cast<Word>(L_sub(L_z2, L_asl(msp, 15)));
    L_s2 = L_add(L_s2, mult_r(lsp, 32735));
    const LongWord L_temp = L_asr(L_mult(msp, 32735), 1);
    L_z2 = L_add(L_temp, L_s2);
    // compute sof[k] with rounding
    const LongWord L_sof = L_add(L_z2, 16384);

    // 4.2.3 pre-emphasis
    const Word msp2 = mult_r(mp, -28180);
    mp = static_cast<Word>(L_asr(L_sof, 15));
    so[k] = add(mp, msp2);
  }
  S.z1 = z1;
  S.L_z2 = L_z2;
  S.mp = mp;
}

// Sums of L_mult products where the standard's scaling keeps every partial sum inside the long-word
// range and no product is -32,768 x -32,768: L_add never saturates there, so plain 32-bit sums
// give the standard's result, in any order (which lets the compiler use vector instructions).
// Each caller states its bound.
template <int N>
ORV_DSP_BODY LongWord SumOfProducts(const Word* a, const Word* b) {
  LongWord sum = 0;
  for (int k = 0; k < N; ++k) sum += std::int32_t{a[k]} * b[k];
  return sum * 2;
}

// mult_r_nosat lane by lane: (a b + 16,384) >> 15 = 2 hi + ((lo >> 14) + 1) >> 1, with hi and
// lo the signed high and unsigned low halves of the 32-bit product.
ORV_DSP_BODY __m128i MultRNoSat8(__m128i a, __m128i b) {
  const __m128i hi = _mm_mulhi_epi16(a, b);
  const __m128i lo = _mm_mullo_epi16(a, b);
  const __m128i round = _mm_srli_epi16(_mm_add_epi16(_mm_srli_epi16(lo, 14), _mm_set1_epi16(1)), 1);
  return _mm_add_epi16(_mm_slli_epi16(hi, 1), round);
}

// The sum of the four 32-bit lanes.
ORV_DSP_BODY std::int32_t SumOfLanes(__m128i v) {
  v = _mm_add_epi32(v, _mm_shuffle_epi32(v, 0x4E));
  v = _mm_add_epi32(v, _mm_shuffle_epi32(v, 0xB1));
  return _mm_cvtsi128_si32(v);
}

// The largest abs_s(x[k]) of n words, n a multiple of 8 (0 when all are 0): eight at a time,
// abs_s being max(x, -x) with the saturating negation (psubsw) that gives 32,767 for -32,768.
ORV_DSP_BODY Word MaxAbs(const Word* x, int n) {
  const __m128i zero = _mm_setzero_si128();
  __m128i m = zero;
  for (int k = 0; k < n; k += 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(x + k));
    m = _mm_max_epi16(m, _mm_max_epi16(v, _mm_subs_epi16(zero, v)));
  }
  m = _mm_max_epi16(m, _mm_srli_si128(m, 8));
  m = _mm_max_epi16(m, _mm_srli_si128(m, 4));
  m = _mm_max_epi16(m, _mm_srli_si128(m, 2));
  return static_cast<Word>(_mm_extract_epi16(m, 0));
}

// 4.2.4 autocorrelation of s[0..159] into L_ACF[0..8]. s is scaled down for the sums and scaled
// back afterwards, losing its low bits as the standard does.
ORV_DSP_BODY void Autocorrelation(Word* s, LongWord* L_ACF) {
  // dynamic scaling of the array s[0..159]
  const Word smax = MaxAbs(s, 160);
  Word scalauto = 0;
  if (smax != 0) scalauto = sub(4, norm(L_asl(smax, 16)));
  if (scalauto > 0) {
    const Word temp = asr(16384, scalauto - 1);
    for (int k = 0; k < 160; ++k) s[k] = mult_r(s[k], temp);
  }
  // compute the L_ACF[..]; after the scaling |s[k]| <= 2,048, so 160 x 2 x 2,048^2 < 2^31.
  // Eight products at a time for all nine lags, s[160..167] being zero (see EncodeLinear): the
  // products with them add nothing, so each lag's sum is over s[0..159 - k] as the standard's.
  __m128i acc[9];
  for (int k = 0; k <= 8; ++k) acc[k] = _mm_setzero_si128();
  for (int i = 0; i < 160; i += 8) {
    const __m128i si = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    for (int k = 0; k <= 8; ++k)
      acc[k] = _mm_add_epi32(
          acc[k], _mm_madd_epi16(si, _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + k))));
  }
  for (int k = 0; k <= 8; ++k) L_ACF[k] = SumOfLanes(acc[k]) * 2;
  // rescaling of the array s[0..159]
  if (scalauto > 0)
    for (int k = 0; k < 160; ++k) s[k] = asl(s[k], scalauto);
}

// 4.2.5 Schur recursion: reflection coefficients r[1..8] (stored r[0..7]).
ORV_DSP_BODY void ReflectionCoefficients(const LongWord* L_ACF, Word* r) {
  if (L_ACF[0] == 0) {
    for (int i = 0; i < 8; ++i) r[i] = 0;
    return;
  }
  Word ACF[9], P[9], K[9];
  const Word temp0 = norm(L_ACF[0]);
  for (int k = 0; k <= 8; ++k) ACF[k] = static_cast<Word>(L_asr(L_asl(L_ACF[k], temp0), 16));
  // initialise the arrays P[0..8] and K[2..8] for the recursion
  for (int i = 1; i <= 7; ++i) K[9 - i] = ACF[i];
  for (int i = 0; i <= 8; ++i) P[i] = ACF[i];
  // compute the reflection coefficients
  for (int n = 1; n <= 8; ++n) {
    Word temp = abs_s(P[1]);
    if (P[0] < temp) {
      for (int i = n; i <= 8; ++i) r[i - 1] = 0;
      return;
    }
    r[n - 1] = div_s(temp, P[0]);
    if (P[1] > 0) r[n - 1] = sub(0, r[n - 1]);
    if (n == 8) return;
    // Schur recursion
    temp = mult_r(P[1], r[n - 1]);
    P[0] = add(P[0], temp);
    for (int m = 1; m <= 8 - n; ++m) {
      temp = mult_r(K[9 - m], r[n - 1]);
      P[m] = add(P[m + 1], temp);
      temp = mult_r(P[m + 1], r[n - 1]);
      K[9 - m] = add(K[9 - m], temp);
    }
  }
}

// 4.2.6 transformation of the reflection coefficients to log-area ratios (in place).
void TransformationToLogAreaRatios(Word* r) {
  for (int i = 0; i < 8; ++i) {
    Word temp = abs_s(r[i]);
    if (temp < 22118) {
      temp = asr(temp, 1);
    } else if (temp < 31130) {
      temp = sub(temp, 11059);
    } else {
      temp = sub(temp, 26112);
      temp = asl(temp, 2);
    }
    r[i] = r[i] < 0 ? sub(0, temp) : temp;
  }
}

// 4.2.7 quantization and coding of the log-area ratios (in place: LAR in, LARc out).
void QuantizationAndCoding(Word* LAR) {
  for (int i = 0; i < 8; ++i) {
    Word temp = mult(A[i], LAR[i]);
    temp = add(temp, B[i]);
    temp = add(temp, 256);  // rounding
    Word LARc = asr(temp, 9);
    // check if LARc[i] lies between MIN and MAX
    if (LARc > MAC[i]) LARc = MAC[i];
    if (LARc < MIC[i]) LARc = MIC[i];
    LAR[i] = sub(LARc, MIC[i]);  // make the code positive
  }
}

// 4.2.4 to 4.2.7: LPC analysis of s[0..159] (which the autocorrelation rescales) to LARc[1..8].
ORV_DSP_BODY void LpcAnalysis(Word* s, Word* LARc) {
  LongWord L_ACF[9];
  Autocorrelation(s, L_ACF);
  ReflectionCoefficients(L_ACF, LARc);
  TransformationToLogAreaRatios(LARc);
  QuantizationAndCoding(LARc);
}

// 4.2.8 decoding of the coded log-area ratios.
void DecodingOfTheCodedLogAreaRatios(const Word* LARc, Word* LARpp) {
  for (int i = 0; i < 8; ++i) {
    Word temp1 = static_cast<Word>(add(LARc[i], MIC[i]) << 10);
    const Word temp2 = static_cast<Word>(B[i] << 1);
    temp1 = sub(temp1, temp2);
    temp1 = mult_r(INVA[i], temp1);
    LARpp[i] = add(temp1, temp1);
  }
}

// 4.2.9.1 interpolation of the LARpp[1..8] to get the LARp[1..8], per segment of the frame.
void Coefficients_0_12(const Word* LARpp_j_1, const Word* LARpp_j, Word* LARp) {
  for (int i = 0; i < 8; ++i) {
    LARp[i] = add(asr(LARpp_j_1[i], 2), asr(LARpp_j[i], 2));
    LARp[i] = add(LARp[i], asr(LARpp_j_1[i], 1));
  }
}
void Coefficients_13_26(const Word* LARpp_j_1, const Word* LARpp_j, Word* LARp) {
  for (int i = 0; i < 8; ++i) LARp[i] = add(asr(LARpp_j_1[i], 1), asr(LARpp_j[i], 1));
}
void Coefficients_27_39(const Word* LARpp_j_1, const Word* LARpp_j, Word* LARp) {
  for (int i = 0; i < 8; ++i) {
    LARp[i] = add(asr(LARpp_j_1[i], 2), asr(LARpp_j[i], 2));
    LARp[i] = add(LARp[i], asr(LARpp_j[i], 1));
  }
}
void Coefficients_40_159(const Word* LARpp_j, Word* LARp) {
  for (int i = 0; i < 8; ++i) LARp[i] = LARpp_j[i];
}

// 4.2.9.2 computation of the rp[1..8] from the interpolated LARp[1..8] (in place).
void LARp_to_rp(Word* LARp) {
  for (int i = 0; i < 8; ++i) {
    Word temp = abs_s(LARp[i]);
    if (temp < 11059) {
      temp = asl(temp, 1);
    } else if (temp < 20070) {
      temp = add(temp, 11059);
    } else {
      temp = add(asr(temp, 2), 26112);
    }
    LARp[i] = LARp[i] < 0 ? sub(0, temp) : temp;
  }
}

// 4.2.10 short-term analysis filtering of k_n samples of s (in place: s in, d out), as the
// standard writes it; the encoder runs ShortTermAnalysisFilteringFrame, the same operations on
// the whole frame at once.
[[maybe_unused]] void ShortTermAnalysisFiltering(TGsmEncoderState& S, const Word* rp, int k_n,
                                             Word* s) {
  // rp[i] is never -32,768 (see LARp_to_rp), so its products need no saturation check.
  Word u[8];
  std::memcpy(u, S.u, sizeof u);
  for (int k = 0; k < k_n; ++k) {
    Word di = s[k];
    Word sav = di;
    for (int i = 0; i < 8; ++i) {
      const Word ui = u[i];
      u[i] = sav;
      sav = add(ui, mult_r_nosat(rp[i], di));
      di = add(di, mult_r_nosat(rp[i], ui));
    }
    s[k] = di;
  }
  std::memcpy(S.u, u, sizeof u);
}

// 4.2.10 once more, for all 160 samples of the frame at once: the same operations on the same
// values, in another order. The eight stages of the lattice run side by side, stage i working on
// sample t - i at step t (a wavefront): each stage takes what the stage before it made one step
// earlier, so the eight 16-bit lanes of one SSE2 register hold the eight stages. add is the
// saturating paddsw; mult_r_nosat is built from the high and low halves of the products (pmulhw,
// pmullw). rp[seg] are the coefficients of the four segments (from samples 0, 13, 27 and 40): a
// lane takes a segment's coefficients from the step at which its own sample enters the segment.
ORV_DSP_BODY void ShortTermAnalysisFilteringFrame(TGsmEncoderState& S, const Word (*rp)[8],
                                                  Word* s) {
  constexpr int kStarts[4] = {0, 13, 27, 40};
  // lanes[j]: lanes 0..j set. Lane i is at sample t - i, so at step start + j lanes 0..j have
  // reached the segment that begins at start.
  alignas(16) static constexpr std::uint16_t kLanes[8][8] = {
      {0xFFFF, 0, 0, 0, 0, 0, 0, 0},
      {0xFFFF, 0xFFFF, 0, 0, 0, 0, 0, 0},
      {0xFFFF, 0xFFFF, 0xFFFF, 0, 0, 0, 0, 0},
      {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0, 0, 0, 0},
      {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0, 0, 0},
      {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0, 0},
      {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0},
      {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF},
  };
  auto lanes = [](int j) { return _mm_load_si128(reinterpret_cast<const __m128i*>(kLanes[j])); };
  auto blend = [](__m128i mask, __m128i a, __m128i b) {  // a where mask, else b
    return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
  };
  const auto mult_r8 = MultRNoSat8;

  __m128i seg[4];
  for (int j = 0; j < 4; ++j) seg[j] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rp[j]));
  __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(S.u));
  __m128i d = _mm_setzero_si128();    // di entering each stage
  __m128i sav = _mm_setzero_si128();  // sav entering each stage
  __m128i r = seg[0];
  int next = 1;  // the segment that lanes enter next
  for (int t = 0; t < 160 + 7; ++t) {
    // Stage 0 takes sample t (while there is one) as both its di and its sav.
    if (t < 160) {
      d = _mm_insert_epi16(d, s[t], 0);
      sav = _mm_insert_epi16(sav, s[t], 0);
    }
    if (next < 4 && t >= kStarts[next]) {
      const int j = t - kStarts[next];
      r = blend(lanes(j), seg[next], r);
      if (j == 7) ++next;
    }
    const __m128i dOut = _mm_adds_epi16(d, mult_r8(r, u));
    const __m128i savOut = _mm_adds_epi16(u, mult_r8(r, d));
    // A lane whose sample lies outside the frame (the first and last seven steps) keeps its u.
    if (t < 7)
      u = blend(lanes(t), sav, u);
    else if (t >= 160)
      u = blend(lanes(t - 160), u, sav);
    else
      u = sav;
    // The last stage's output is the residual of sample t - 7.
    if (t >= 7) s[t - 7] = static_cast<Word>(_mm_extract_epi16(dOut, 7));
    // Each stage's outputs go to the next stage.
    d = _mm_slli_si128(dOut, 2);
    sav = _mm_slli_si128(savOut, 2);
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(S.u), u);
}

// 4.2.8 to 4.2.10: the short-term residual d[0..159] of s[0..159], in place.
ORV_DSP_BODY void ShortTermAnalysisFilter(TGsmEncoderState& S, const Word* LARc, Word* s) {
  const Word* LARpp_j_1 = S.LARpp_prev;
  Word LARpp_j[8];
  Word LARp[4][8];
  DecodingOfTheCodedLogAreaRatios(LARc, LARpp_j);

  Coefficients_0_12(LARpp_j_1, LARpp_j, LARp[0]);
  LARp_to_rp(LARp[0]);
  Coefficients_13_26(LARpp_j_1, LARpp_j, LARp[1]);
  LARp_to_rp(LARp[1]);
  Coefficients_27_39(LARpp_j_1, LARpp_j, LARp[2]);
  LARp_to_rp(LARp[2]);
  Coefficients_40_159(LARpp_j, LARp[3]);
  LARp_to_rp(LARp[3]);
  // The four segments (13, 14, 13 and 120 samples) filtered in one run.
  ShortTermAnalysisFilteringFrame(S, LARp, s);

  std::memcpy(S.LARpp_prev, LARpp_j, sizeof LARpp_j);
}

// 4.2.11 calculation of the LTP parameters: lag Nc and coded gain bc of the subframe d[0..39]
// against the reconstructed residual dp[-120..-1].
ORV_DSP_BODY void CalculationOfTheLtpParameters(const Word* d, const Word* dp, Word& bc_out,
                                                Word& Nc_out) {
  Word wt[40];
  // search of the optimum scaling of d[0..39]
  const Word dmax = MaxAbs(d, 40);
  Word temp = 0;
  Word scal;
  if (dmax == 0) {
    scal = 0;
  } else {
    temp = norm(L_asl(dmax, 16));
  }
  if (temp > 6) {
    scal = 0;
  } else {
    scal = sub(6, temp);
  }
  // initialization of a working array wt
  for (int k = 0; k < 40; ++k) wt[k] = asr(d[k], scal);

  // search for the maximum cross-correlation and coding of the LTP lag
  LongWord L_max = 0;
  Word Nc = 40;  // index for the maximum cross-correlation
  // |wt[k]| <= 512 by the scaling above: 40 x 2 x 512 x 32,768 < 2^31.
  // wt stays in five registers for the 81 correlations; pmaddwd makes the products two by two
  // (no pair can be -32,768 x -32,768 here). The sums are compared before their doubling
  // (SumOfProducts<40>(wt, dp - lambda) is twice the sum), which keeps their order.
  __m128i w[5];
  for (int i = 0; i < 5; ++i) w[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(wt + 8 * i));
  auto correlation = [&w](const Word* b) {  // the four lanes' partial sums
    __m128i acc = _mm_madd_epi16(w[0], _mm_loadu_si128(reinterpret_cast<const __m128i*>(b)));
    for (int i = 1; i < 5; ++i)
      acc = _mm_add_epi32(acc, _mm_madd_epi16(w[i], _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 8 * i))));
    return acc;
  };
  // Lags 40..119 four at a time: lane j follows the lags 40 + j, 44 + j, ..., keeping its
  // largest sum and the first lag that gave it (a later lag must be larger, as in the standard's
  // scan); the lanes are then joined taking the largest sum, the smaller lag among equals.
  __m128i best = _mm_setzero_si128();
  __m128i bestLag = _mm_set1_epi32(40);
  __m128i lags = _mm_setr_epi32(40, 41, 42, 43);
  for (int lambda = 40; lambda < 120; lambda += 4) {
    const __m128i a0 = correlation(dp - lambda);
    const __m128i a1 = correlation(dp - lambda - 1);
    const __m128i a2 = correlation(dp - lambda - 2);
    const __m128i a3 = correlation(dp - lambda - 3);
    // transposed sums: lane j the whole sum of a_j
    const __m128i t01 = _mm_add_epi32(_mm_unpacklo_epi32(a0, a1), _mm_unpackhi_epi32(a0, a1));
    const __m128i t23 = _mm_add_epi32(_mm_unpacklo_epi32(a2, a3), _mm_unpackhi_epi32(a2, a3));
    const __m128i sums = _mm_add_epi32(_mm_unpacklo_epi64(t01, t23), _mm_unpackhi_epi64(t01, t23));
    const __m128i larger = _mm_cmpgt_epi32(sums, best);
    best = _mm_or_si128(_mm_and_si128(larger, sums), _mm_andnot_si128(larger, best));
    bestLag = _mm_or_si128(_mm_and_si128(larger, lags), _mm_andnot_si128(larger, bestLag));
    lags = _mm_add_epi32(lags, _mm_set1_epi32(4));
  }
  alignas(16) std::int32_t laneBest[4], laneLag[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(laneBest), best);
  _mm_store_si128(reinterpret_cast<__m128i*>(laneLag), bestLag);
  LongWord sumMax = 0;
  for (int j = 0; j < 4; ++j) {
    if (laneBest[j] > sumMax || (laneBest[j] == sumMax && sumMax > 0 && laneLag[j] < Nc)) {
      sumMax = laneBest[j];
      Nc = static_cast<Word>(laneLag[j]);
    }
  }
  // and the last lag, 120
  const LongWord last = SumOfLanes(correlation(dp - 120));
  if (last > sumMax) {
    sumMax = last;
    Nc = 120;
  }
  L_max = sumMax * 2;
  Nc_out = Nc;

  // rescaling of L_max
  L_max = L_asr(L_max, sub(6, scal));

  // initialization of a working array wt
  for (int k = 0; k < 40; ++k) wt[k] = asr(dp[k - Nc], 3);

  // compute the power of the reconstructed short-term residual signal dp[..]
  // (|wt[k]| <= 4,096: 40 x 2 x 4,096^2 < 2^31)
  const LongWord L_power = SumOfProducts<40>(wt, wt);

  // normalization of L_max and L_power
  if (L_max <= 0) {
    bc_out = 0;
    return;
  }
  if (L_max >= L_power) {
    bc_out = 3;
    return;
  }
  temp = norm(L_power);
  const Word R = static_cast<Word>(L_asr(L_asl(L_max, temp), 16));
  const Word S = static_cast<Word>(L_asr(L_asl(L_power, temp), 16));

  // coding of the LTP gain
  Word bc = 0;
  for (; bc <= 2; ++bc)
    if (R <= mult(S, DLB[bc])) break;
  bc_out = bc;
}

// 4.2.12 long-term analysis filtering: the estimate dpp[0..39] and the residual e[0..39]. Eight
// at a time: bp is one of QLB, never -32,768, so mult_r needs no saturation; sub is the
// saturating psubsw.
ORV_DSP_BODY void LongTermAnalysisFiltering(Word bc, Word Nc, const Word* dp, const Word* d,
                                            Word* dpp, Word* e) {
  const __m128i bp = _mm_set1_epi16(QLB[bc]);
  for (int k = 0; k < 40; k += 8) {
    const __m128i estimate =
        MultRNoSat8(bp, _mm_loadu_si128(reinterpret_cast<const __m128i*>(dp + k - Nc)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dpp + k), estimate);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(e + k),
                     _mm_subs_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(d + k)), estimate));
  }
}

// 4.2.13 weighting filter: x[0..39] from e[0..39] (e[-5..-1] and e[40..44] are zero, and so are
// e[45..49], which the four-at-a-time form below reads).
ORV_DSP_BODY void WeightingFilter(const Word* e, Word* x) {
  // Four outputs k..k+3 at a time, the taps two by two: pmaddwd of the pairs
  // (e[k+i-5+j], e[k+i-5+j+1]) with (H[j], H[j+1]), H[11] being 0.
  __m128i taps[6];
  for (int j = 0; j < 12; j += 2) {
    const Word h1 = j + 1 < 11 ? H[j + 1] : Word{0};
    taps[j / 2] = _mm_set1_epi32(static_cast<std::uint16_t>(H[j]) | static_cast<std::int32_t>(h1) << 16);
  }
  const __m128i rounding = _mm_set1_epi32(4096);  // 8,192 / 2: added before the doubling
  for (int k = 0; k < 40; k += 8) {
    __m128i lo = rounding, hi = rounding;  // sums for k..k+3 and k+4..k+7
    for (int j = 0; j < 12; j += 2) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(e + k - 5 + j));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(e + k - 4 + j));
      lo = _mm_add_epi32(lo, _mm_madd_epi16(_mm_unpacklo_epi16(a, b), taps[j / 2]));
      hi = _mm_add_epi32(hi, _mm_madd_epi16(_mm_unpackhi_epi16(a, b), taps[j / 2]));
    }
    // rounding of the output of the filter: L_result = 8,192 + 2 sum stays below 8,192 + 2 x
    // 32,768 x 24,798 (the sum of |H|) < 2^31. Then L_add(L_result, L_result) twice (x4, each
    // saturating) and L_asr(., 16): that is L_result >> 14 held to the words, which packssdw
    // gives (2 sum + 8,192 is (sum + 4,096) x 2, so L_result >> 14 is (sum + 4,096) >> 13).
    const __m128i x8 = _mm_packs_epi32(_mm_srai_epi32(lo, 13), _mm_srai_epi32(hi, 13));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(x + k), x8);
  }
}

// 4.2.14 RPE grid selection: the grid position Mc and the sub-sequence xM[0..12].
ORV_DSP_BODY void RpeGridSelection(const Word* x, Word* xM, Word& Mc_out) {
  LongWord EM = 0;
  Word Mc = 0;
  for (int m = 0; m <= 3; ++m) {
    LongWord L_result = 0;  // at most 13 x 2 x 8,192^2 < 2^31
    for (int i = 0; i <= 12; ++i) {
      const Word temp1 = asr(x[m + 3 * i], 2);
      L_result += L_mult(temp1, temp1);
    }
    if (L_result > EM) {
      Mc = static_cast<Word>(m);
      EM = L_result;
    }
  }
  // down-sampling by a factor 3 to get the selected xM[0..12] RPE sequence
  for (int i = 0; i <= 12; ++i) xM[i] = x[Mc + 3 * i];
  Mc_out = Mc;
}

// Exponent and mantissa of a coded block amplitude, as 4.2.15 and 4.2.16 both use them.
void XmaxcToExpMant(Word xmaxc, Word& exp_out, Word& mant_out) {
  Word exp = 0;
  if (xmaxc > 15) exp = sub(asr(xmaxc, 3), 1);
  Word mant = sub(xmaxc, asl(exp, 3));
  if (mant == 0) {
    exp = -4;
    mant = 7;
  } else {
    while (mant <= 7) {
      mant = static_cast<Word>(mant << 1 | 1);
      exp = sub(exp, 1);
    }
    mant = sub(mant, 8);
  }
  exp_out = exp;
  mant_out = mant;
}

// 4.2.15 APCM quantization of the selected RPE sequence: xmaxc and xMc[0..12].
ORV_DSP_BODY void ApcmQuantization(const Word* xM, Word* xMc, Word& mant_out, Word& exp_out,
                                   Word& xmaxc_out) {
  // find the maximum absolute value xmax of xM[0..12]
  Word xmax = 0;
  for (int i = 0; i <= 12; ++i) {
    const Word temp = abs_s(xM[i]);
    if (temp > xmax) xmax = temp;
  }
  // quantizing and coding of xmax to get xmaxc
  Word exp = 0;
  Word temp = asr(xmax, 9);
  bool itest = false;
  for (int i = 0; i <= 5; ++i) {
    itest = itest || temp <= 0;
    temp = asr(temp, 1);
    if (!itest) exp = add(exp, 1);
  }
  temp = add(exp, 5);
  const Word xmaxc = add(asr(xmax, temp), asl(exp, 3));

  // quantizing and coding of the xM[0..12] RPE sequence to get the xMc[0..12]
  Word mant;
  XmaxcToExpMant(xmaxc, exp, mant);
  const Word temp1 = sub(6, exp);  // normalization by the exponent
  const Word temp2 = NRFAC[mant];  // inverse mantissa
  for (int i = 0; i <= 12; ++i) {
    Word t = asl(xM[i], temp1);
    t = mult(t, temp2);
    t = asr(t, 12);
    xMc[i] = add(t, 4);  // see note below
  }
  // NOTE: this equation is used to make all the xMc[i] positive.
  mant_out = mant;
  exp_out = exp;
  xmaxc_out = xmaxc;
}

// 4.2.16 APCM inverse quantization: the decoded sequence xMp[0..12].
ORV_DSP_BODY void ApcmInverseQuantization(const Word* xMc, Word mant, Word exp, Word* xMp) {
  const Word temp1 = FAC[mant];    // see 4.2.15 for mant
  const Word temp2 = sub(6, exp);  // see 4.2.15 for exp
  const Word temp3 = asl(1, sub(temp2, 1));
  for (int i = 0; i <= 12; ++i) {
    Word temp = sub(static_cast<Word>(xMc[i] << 1), 7);  // restore sign
    temp = asl(temp, 12);
    temp = mult_r(temp1, temp);
    temp = add(temp, temp3);
    xMp[i] = asr(temp, temp2);
  }
}

// 4.2.17 RPE grid positioning: the reconstructed excitation ep[0..39].
void RpeGridPositioning(Word Mc, const Word* xMp, Word* ep) {
  for (int k = 0; k < 40; ++k) ep[k] = 0;
  for (int i = 0; i <= 12; ++i) ep[Mc + 3 * i] = xMp[i];
}

// One 40-sample subframe: long-term prediction, RPE encoding and the update of dp (4.2.11 to
// 4.2.18). d is the subframe's short-term residual, dp points at its place in the history.
ORV_DSP_BODY void EncodeSubframe(TGsmEncoderState& S, int j, const Word* d, Word* dp) {
  Word dpp[40];
  Word e_buf[55] = {};  // e[-5..49]: the weighting filter reads zeros on each side
  Word* e = e_buf + 5;

  CalculationOfTheLtpParameters(d, dp, S.bc[j], S.Nc[j]);
  LongTermAnalysisFiltering(S.bc[j], S.Nc[j], dp, d, dpp, e);

  Word x[40];
  Word xM[13];
  WeightingFilter(e, x);
  RpeGridSelection(x, xM, S.Mc[j]);

  Word mant, exp;
  ApcmQuantization(xM, S.xMc[j], mant, exp, S.xmaxc[j]);

  Word xMp[13];
  Word ep[40];
  ApcmInverseQuantization(S.xMc[j], mant, exp, xMp);
  RpeGridPositioning(S.Mc[j], xMp, ep);

  // 4.2.18 update of the reconstructed short-term residual signal dp[-120..-1] (add is the
  // saturating paddsw, eight at a time)
  for (int k = 0; k < 40; k += 8)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dp + k),
                     _mm_adds_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(ep + k)),
                                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(dpp + k))));
}

// Packs fields least significant bit first from a byte boundary or from the middle of a byte
// (the second frame of a block starts at bit 260, the high half of byte 32).
class BitPacker {
 public:
  BitPacker(std::uint8_t* out, int bitPos) : out_(out + bitPos / 8), n_(bitPos % 8) {
    acc_ = *out_ & ((1u << n_) - 1);  // keep the bits below the start
  }
  void Put(int value, int width) {
    acc_ |= static_cast<std::uint64_t>(value & ((1 << width) - 1)) << n_;
    n_ += width;
    while (n_ >= 8) {
      *out_++ = static_cast<std::uint8_t>(acc_);
      acc_ >>= 8;
      n_ -= 8;
    }
  }
  // Writes a last partial byte, keeping the bits above the end.
  void Finish() {
    if (n_ > 0) {
      const std::uint8_t low = static_cast<std::uint8_t>((1u << n_) - 1);
      *out_ = static_cast<std::uint8_t>((*out_ & ~low) | (acc_ & low));
    }
  }

 private:
  std::uint8_t* out_;
  int n_;
  std::uint64_t acc_;
};

constexpr int kLARcBits[8] = {6, 6, 5, 5, 4, 4, 3, 3};
constexpr int kFrameBits = 260;

}  // namespace

void GsmEncoderReset(TGsmEncoderState& state) { std::memset(&state, 0, sizeof state); }

namespace {

ORV_DSP_BODY void EncodeLinear(TGsmEncoderState& S, const std::int16_t* s) {
  // dp[-120..-1] of the previous frame, followed by the reconstructed residual of this one.
  Word dpBuf[120 + 160];
  std::memcpy(dpBuf, S.dp, sizeof S.dp);

  Word so[168];  // s[160..167] zero for the autocorrelation's last products
  std::memset(so + 160, 0, sizeof(Word) * 8);
  Preprocessing(S, s, so);
  LpcAnalysis(so, S.LARc);
  ShortTermAnalysisFilter(S, S.LARc, so);
  for (int j = 0; j < 4; ++j) EncodeSubframe(S, j, so + 40 * j, dpBuf + 120 + 40 * j);

  std::memcpy(S.dp, dpBuf + 160, sizeof S.dp);
}

// The whole coder is compiled twice; the correlations of the lag search, most of its work, run
// four times wider with AVX2.
ORV_DSP_AVX2 void EncodeLinearAvx2(TGsmEncoderState& S, const std::int16_t* s) {
  EncodeLinear(S, s);
}
void EncodeLinearPlain(TGsmEncoderState& S, const std::int16_t* s) { EncodeLinear(S, s); }

}  // namespace

void GsmEncodeLinear(TGsmEncoderState& S, const std::int16_t* s) {
  if (dsp::HasAvx2()) {
    EncodeLinearAvx2(S, s);
  } else {
    EncodeLinearPlain(S, s);
  }
}

int GsmPackFrame(TGsmEncoderState& state) {
  const bool second = state.FrameCounter & 1;
  BitPacker bits(state.Output, second ? kFrameBits : 0);
  for (int i = 0; i < 8; ++i) bits.Put(state.LARc[i], kLARcBits[i]);
  for (int j = 0; j < 4; ++j) {
    bits.Put(state.Nc[j], 7);
    bits.Put(state.bc[j], 2);
    bits.Put(state.Mc[j], 2);
    bits.Put(state.xmaxc[j], 6);
    for (int i = 0; i < 13; ++i) bits.Put(state.xMc[j][i], 3);
  }
  bits.Finish();
  ++state.FrameCounter;  // a byte: wraps from 255 to 0, which is even again
  return second ? kGsmBlockReady : kGsmFirstHalf;
}

void NormaliseLevel(TGsmEncoderState& state) {
  constexpr int kPeakLimit = 16383;  // half of full scale: the level a raised peak aims at
  constexpr int kQuietMean = 8;
  constexpr int kLoudMean = 8191;
  std::int16_t* x = state.Linear;

  // The largest magnitude and the sum of the magnitudes, eight samples at a time. A magnitude
  // (up to 32,768) is taken as an unsigned word: the peak from a signed maximum of the words
  // with their top bit flipped, the sum in 32-bit lanes.
  static_assert(kGsmFrameSamples % 8 == 0);
  const __m128i flip = _mm_set1_epi16(static_cast<std::int16_t>(0x8000));
  __m128i peaks = _mm_setzero_si128();  // flipped: the unsigned 0 is the signed -32,768
  peaks = _mm_xor_si128(peaks, flip);
  __m128i sums = _mm_setzero_si128();
  for (int i = 0; i < kGsmFrameSamples; i += 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(x + i));
    const __m128i sign = _mm_srai_epi16(v, 15);
    const __m128i m = _mm_sub_epi16(_mm_xor_si128(v, sign), sign);
    peaks = _mm_max_epi16(peaks, _mm_xor_si128(m, flip));
    sums = _mm_add_epi32(sums, _mm_add_epi32(_mm_unpacklo_epi16(m, _mm_setzero_si128()),
                                             _mm_unpackhi_epi16(m, _mm_setzero_si128())));
  }
  peaks = _mm_max_epi16(peaks, _mm_srli_si128(peaks, 8));
  peaks = _mm_max_epi16(peaks, _mm_srli_si128(peaks, 4));
  peaks = _mm_max_epi16(peaks, _mm_srli_si128(peaks, 2));
  const int peak = (_mm_extract_epi16(peaks, 0) ^ 0x8000);
  sums = _mm_add_epi32(sums, _mm_shuffle_epi32(sums, 0x4E));
  sums = _mm_add_epi32(sums, _mm_shuffle_epi32(sums, 0xB1));
  const int mean = _mm_cvtsi128_si32(sums) / kGsmFrameSamples;

  float g = 1.0f;
  if (peak > 0 && peak < kPeakLimit && mean > kQuietMean && mean < kLoudMean)
    g = 32767.0f / static_cast<float>(peak) / 2.0f;

  // The average of the history and the product are taken in double precision: 16 single
  // gains add up exactly there (so 16 equal gains average to that gain), and x k is rounded once.
  double total = 0.0;
  for (float h : state.GainHistory) total += h;
  const double a = total / kGsmGainHistory;
  const double k = a < g ? a : static_cast<double>(g);

  if (k > 1.0 && g > 1.0f) {
    // Each product rounded to the nearest integer, ties to even (the conversion's rounding in
    // the processor's default mode); |x k| is at most 16,384 here. Eight samples at a time.
    const __m128d kk = _mm_set1_pd(k);
    for (int i = 0; i < kGsmFrameSamples; i += 8) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(x + i));
      const __m128i lo = _mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16);
      const __m128i hi = _mm_srai_epi32(_mm_unpackhi_epi16(v, v), 16);
      auto scale = [&kk](__m128i four) {
        const __m128i a = _mm_cvtpd_epi32(_mm_mul_pd(_mm_cvtepi32_pd(four), kk));
        const __m128i b = _mm_cvtpd_epi32(_mm_mul_pd(_mm_cvtepi32_pd(_mm_srli_si128(four, 8)), kk));
        return _mm_unpacklo_epi64(a, b);
      };
      _mm_storeu_si128(reinterpret_cast<__m128i*>(x + i), _mm_packs_epi32(scale(lo), scale(hi)));
    }
  }

  std::memmove(state.GainHistory, state.GainHistory + 1, sizeof(float) * (kGsmGainHistory - 1));
  state.GainHistory[kGsmGainHistory - 1] = g;
}

int GsmEncodeFrame(TGsmEncoderState& state, std::uint8_t mode) {
  if (mode < kGsmModeEncode || mode > kGsmModeNormaliseALaw) return kGsmNoBlock;

  for (int i = 0; i < kGsmFrameSamples; ++i) state.Linear[i] = ALawToLinear16(state.Input[i]);
  if (mode != kGsmModeEncode) NormaliseLevel(state);

  if (mode == kGsmModeNormaliseALaw) {
    for (int i = 0; i < kGsmFrameSamples; ++i) state.Input[i] = LinearToALaw(state.Linear[i]);
    return kGsmNoBlock;
  }

  GsmEncodeLinear(state, state.Linear);
  return GsmPackFrame(state);
}

}  // namespace orv
