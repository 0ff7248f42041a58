#include "k6/dsp/CallerId.h"

#include <emmintrin.h>

#include <cstring>

#include "k6/dsp/CpuDispatch.h"
#include "k6/dsp/G711.h"

namespace orv {

namespace {

// Band-pass sections (design values x 256): c0 scales the input, c1..c6 weigh y[n-6]..y[n-1].
constexpr std::int32_t kMarkCoef[7] = {25, -14, 98, -278, 472, -636, 591};    // 1,300 Hz
constexpr std::int32_t kSpaceCoef[7] = {25, -14, -15, -112, -50, -159, -89};  // 2,100 Hz
// Low-pass after the discriminator (x 1,024): L1..L6 weigh out[n-6]..out[n-1].
constexpr std::int32_t kLowPassCoef[7] = {0, -8, 87, -418, 1142, -1922, 1937};
constexpr std::int32_t kBinomial6[7] = {1, 6, 15, 20, 15, 6, 1};
static_assert(kBinomial6[0] == kBinomial6[6] && kBinomial6[1] == kBinomial6[5] &&
              kBinomial6[2] == kBinomial6[4]);

constexpr int kStartThreshold = 512;  // an output below this may begin a start bit
constexpr int kStartConfirm = -2;     // half a bit later the output must be this or lower
constexpr int kHalfBitSamples = 3;
constexpr int kCharacterSamples = 80;  // nine bits with room for the clock corrections

// Message types and parameter types of the caller-ID message.
constexpr std::uint8_t kSeizure = 0x55;
constexpr std::uint8_t kTypeCallSetup = 0x80;
constexpr std::uint8_t kTypeMessageWaiting = 0x82;
constexpr std::uint8_t kTypeShort04 = 0x04;
constexpr std::uint8_t kTypeShort06 = 0x06;

enum : std::int32_t {
  kMsgSeizure = 0,
  kMsgType = 2,
  kMsgLength = 3,
  kMsgData = 4,
  kMsgChecksum = 5
};
enum : std::int32_t { kRxSearch = 0, kRxStartBit = 1, kRxHalfBit = 2, kRxCharacter = 3 };

// Limits that real signals never reach: one rarely taken branch each instead of two selects.
std::int32_t Clamp32(std::int64_t v) {
  if (static_cast<std::uint64_t>(v - INT32_MIN) > 0xFFFFFFFFull) [[unlikely]]
    return v < 0 ? INT32_MIN : INT32_MAX;
  return static_cast<std::int32_t>(v);
}

// The band-pass outputs stay far below this for any input (|x| <= 32,256 and an impulse response
// of absolute sum under 2 keep |y| below 2^17); holding them to it keeps every product of an
// output and a coefficient (|c| < 1,024) inside 32 bits, and the discriminator's u below
// 3 x 2^20, so the band-pass sums and the low-pass input sum need no wider type.
constexpr std::int32_t kBandPassLimit = 1 << 18;

// Low-pass outputs below this in size (those of every real signal) let its feedback be summed in
// 32 bits: each product |out L / 1,024| < 2^28, and the six with the binomial sum (at most
// 3 x 2^26) stay below 5.4 x 2^27 + 3 x 2^26 < 2^31.
constexpr std::int32_t kLowPassSmall = 1 << 27;

// Both band-pass sections scale the input by the same c0 and share the numerator
// (1 - z^-2)^3, so they share v[n] and its history.
static_assert(kMarkCoef[0] == kSpaceCoef[0]);

// The feedback products are taken in double precision, where they are exact (|y c| < 2^28 and
// |out L| < 2^42), and so is the division by a power of two; truncating the exact quotient
// towards zero is the integer division. Every value of the histories is an integer, held as a
// double next to the coefficient it meets. The mark and space sections share one vector per
// delay: lane 0 mark, lane 1 space, so both feedback sums come out of the same instructions,
// and so does the discriminator's pair of squares (exact too: |y| <= 2^18).
//
// The histories are rings laid out as the state's (each value at i and i + 8, the newest at i):
// a step writes its values and moves i, and no value moves. value(n - 1 - k) is at i + 7 - k.
//
// What changes at every sample is kept apart from the rings (in Hot), so that the receiver can
// hold it in registers while it runs.
struct Hot {
  std::size_t i;         // the rings' newest position
  int bigLeft;           // steps for which a low-pass output not Small stays in the history
  std::int32_t* next;    // the next band-pass input to take (Numerators)
  std::int32_t* end;     // past the last one worked out
  std::int32_t rx, clock, prev, search0, search1;  // the receiver's fields of the state
};

class Demodulator {
 public:
  Demodulator(const TCallerIdState& s, Hot& hot) {
    hot.i = s.RingIndex & 7;
    hot.bigLeft = 0;
    for (int j = 0; j < 16; ++j) {
      Slot& h = ring_[j];
      h.y = _mm_set_pd(s.Space.out[j & 7], s.Mark.out[j & 7]);
      h.u = s.LowPass.in[j & 7];
      low_[j] = s.LowPass.out[j & 7];
    }
    for (std::size_t k = 0; k < 6; ++k)
      if (!Small(s.LowPass.out[(hot.i - k) & 7])) hot.bigLeft = 6;
  }
  // Puts the histories back into the state's rings.
  void Save(TCallerIdState& s, const Hot& hot) const {
    s.RingIndex = static_cast<std::uint8_t>(hot.i);
    for (int j = 0; j < 16; ++j) {
      const Slot& h = ring_[j & 7];
      s.Mark.out[j] = static_cast<std::int32_t>(_mm_cvtsd_f64(h.y));
      s.Space.out[j] = static_cast<std::int32_t>(_mm_cvtsd_f64(_mm_unpackhi_pd(h.y, h.y)));
      s.LowPass.in[j] = h.u;
      s.LowPass.out[j] = static_cast<std::int32_t>(low_[j & 7]);
    }
  }

  // The output for the sample whose band-pass input (its numerator, see Numerators) is given:
  // positive for mark (1), negative for space (0).
  std::int32_t Step(std::int32_t numerator, Hot& hot) {
    hot.i = (hot.i + 1) & 7;
    // The newest position of the ring: the values of sample n - 1 - k are at h[7 - k].
    Slot* const h = ring_ + hot.i;
    // y[n] = numerator[n] + sum for i = 1..6 of y[n-7+i] x c_i / 256 (truncating), held within
    // the limit.
    __m128i sum = _mm_cvttpd_epi32(_mm_mul_pd(h[7].y, Feedback(6)));
    for (int k = 1; k < 6; ++k)
      sum = _mm_add_epi32(sum, _mm_cvttpd_epi32(_mm_mul_pd(h[7 - k].y, Feedback(6 - k))));
    sum = _mm_add_epi32(sum, _mm_set1_epi32(numerator));
    // Both sums are integers below 2^24 in size: the limit holds them as exactly in doubles.
    const __m128d y = _mm_min_pd(_mm_max_pd(_mm_cvtepi32_pd(sum), Load(kLowerLimit)), Load(kUpperLimit));
    h[0].y = h[8].y = y;
    // u = ((mark^2 - space^2) / 65,536) x 3: at most 3 x 2^20 in size within the limits.
    const __m128d squares = _mm_mul_pd(y, y);
    const double difference = _mm_cvtsd_f64(squares) - _mm_cvtsd_f64(_mm_unpackhi_pd(squares, squares));
    const auto u = static_cast<std::int32_t>(static_cast<std::int64_t>(difference * (1.0 / 65536)) * 3);
    // out[n] = u[n] + 6 u[n-1] + 15 u[n-2] + 20 u[n-3] + 15 u[n-4] + 6 u[n-5] + u[n-6]
    //          + sum for i = 1..6 of out[n-7+i] x L_i / 1,024, in 64 bits. The binomial sum is at
    // most 64 x 3 x 2^20; its symmetric taps are added first, in any order the same sum.
    const std::int32_t fir = (u + h[2].u) + kBinomial6[1] * (h[7].u + h[3].u) +
                             kBinomial6[2] * (h[6].u + h[4].u) + kBinomial6[3] * h[5].u;
    h[0].u = h[8].u = u;
    // out[n-6] .. out[n-1] lie at l[2] .. l[7], met by L_1 .. L_6.
    double* const l = low_ + hot.i;
    std::int32_t r;
    if (hot.bigLeft == 0) [[likely]] {
      // Every output of the history is small: each product truncates into a 32-bit lane and
      // the whole sum stays inside 32 bits.
      __m128i taps = _mm_cvttpd_epi32(_mm_mul_pd(_mm_loadu_pd(l + 2), LowPassPair(1)));
      taps = _mm_add_epi32(taps, _mm_cvttpd_epi32(_mm_mul_pd(_mm_loadu_pd(l + 4), LowPassPair(3))));
      taps = _mm_add_epi32(taps, _mm_cvttpd_epi32(_mm_mul_pd(_mm_loadu_pd(l + 6), LowPassPair(5))));
      taps = _mm_add_epi32(taps, _mm_shuffle_epi32(taps, 1));
      r = fir + _mm_cvtsi128_si32(taps);
    } else {
      --hot.bigLeft;
      std::int64_t out = fir;
      for (int k = 1; k <= 6; ++k)
        out += static_cast<std::int64_t>(l[k + 1] * (kLowPassCoef[k] / 1024.0));
      r = Clamp32(out);
    }
    if (!Small(r)) [[unlikely]]
      hot.bigLeft = 6;
    l[0] = l[8] = r;
    return r;
  }

 private:
  alignas(16) static constexpr double kLowerLimit[2] = {-kBandPassLimit, -kBandPassLimit};
  alignas(16) static constexpr double kUpperLimit[2] = {kBandPassLimit, kBandPassLimit};
  static __m128d Load(const double* pair) { return _mm_load_pd(pair); }
  // c_i / 256 of the mark section in lane 0, of the space section in lane 1.
  static __m128d Feedback(int i) {
    return _mm_set_pd(kSpaceCoef[i] / 256.0, kMarkCoef[i] / 256.0);
  }
  // The low-pass feedback taps L_k and L_(k+1) over 1,024.
  static __m128d LowPassPair(int k) {
    return _mm_set_pd(kLowPassCoef[k + 1] / 1024.0, kLowPassCoef[k] / 1024.0);
  }
  static bool Small(std::int32_t out) { return out > -kLowPassSmall && out < kLowPassSmall; }

  // One position of the rings: the band-pass pair and u of a sample.
  struct Slot {
    __m128d y;
    std::int32_t u;
  };
  Slot ring_[16];
  double low_[16];  // the low-pass outputs, a ring of their own so neighbours load as pairs
};

// The band-pass input of the samples ahead, worked out a block at a time: v[n] = x c_0 / 256
// (truncating) and numerator[n] = v[n] - 3 v[n-2] + 3 v[n-4] - v[n-6], which both sections share
// (their c_0 and their numerator (1 - z^-2)^3 are the same). The v of the eight samples before
// the first one not taken are kept for the next block and for the state's rings.
class Numerators {
 public:
  Numerators(const TCallerIdState& s, const std::int16_t* p, int avail, Hot& hot)
      : in_(p), inEnd_(p + avail) {
    hot.next = hot.end = numerator_;
    const int i = s.RingIndex & 7;
    for (int k = 0; k < 8; ++k) v_[7 - k] = s.Mark.in[(i - k) & 7];
  }

  // True when k more samples can be taken (their numerators worked out first where needed).
  bool Ready(int k, Hot& hot) { return hot.end - hot.next >= k || Refill(k, hot); }
  static std::int32_t Take(Hot& hot) { return *hot.next++; }
  // The samples not taken, and the first of them.
  int Avail(const Hot& hot) const { return static_cast<int>((hot.end - hot.next) + (inEnd_ - in_)); }
  const std::int16_t* Position(const Hot& hot) const { return in_ - (hot.end - hot.next); }

  // v of the last eight samples taken into the state's input rings, the newest at hot.i.
  void Save(TCallerIdState& s, const Hot& hot) const {
    const std::int32_t* newest = v_ + 7 + (hot.next - numerator_);
    for (std::size_t k = 0; k < 8; ++k) {
      const std::size_t j = (hot.i - k) & 7;
      s.Mark.in[j] = s.Mark.in[j + 8] = s.Space.in[j] = s.Space.in[j + 8] = *(newest - k);
    }
  }

 private:
  static constexpr int kBlock = 128;

  bool Refill(int k, Hot& hot) {
    const std::ptrdiff_t taken = hot.next - numerator_;
    const std::ptrdiff_t left = hot.end - hot.next;
    std::memmove(v_, v_ + taken, sizeof(std::int32_t) * static_cast<std::size_t>(8 + left));
    std::memmove(numerator_, hot.next, sizeof(std::int32_t) * static_cast<std::size_t>(left));
    const std::ptrdiff_t n = std::min<std::ptrdiff_t>(kBlock - left, inEnd_ - in_);
    std::int32_t* v = v_ + 8 + left;
    std::int32_t* out = numerator_ + left;
    std::ptrdiff_t j = 0;
    // Four at a time: x c_0 from pairs (x, 0) . (c_0, 0), the truncating division by 256 as a
    // shift of the value raised by 255 where it is negative.
    const __m128i c0 = _mm_set1_epi32(kMarkCoef[0]);
    for (; j + 4 <= n; j += 4) {
      const __m128i x = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in_ + j));
      const __m128i product = _mm_madd_epi16(_mm_unpacklo_epi16(x, _mm_setzero_si128()), c0);
      const __m128i vj = _mm_srai_epi32(
          _mm_add_epi32(product, _mm_and_si128(_mm_srai_epi32(product, 31), _mm_set1_epi32(255))), 8);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(v + j), vj);
      const __m128i v2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + j - 2));
      const __m128i v4 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + j - 4));
      const __m128i v6 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + j - 6));
      const __m128i d = _mm_sub_epi32(v4, v2);
      const __m128i num = _mm_add_epi32(_mm_sub_epi32(vj, v6), _mm_add_epi32(d, _mm_add_epi32(d, d)));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j), num);
    }
    for (; j < n; ++j) {
      v[j] = (in_[j] * kMarkCoef[0]) / 256;
      out[j] = v[j] - 3 * v[j - 2] + 3 * v[j - 4] - v[j - 6];
    }
    in_ += n;
    hot.next = numerator_;
    hot.end = numerator_ + left + n;
    return hot.end - hot.next >= k;
  }

  const std::int16_t* in_;  // the next sample not worked out
  const std::int16_t* const inEnd_;
  std::int32_t v_[8 + kBlock];  // v_[8 + j] of numerator_[j], after the eight before
  std::int32_t numerator_[kBlock];
};

// The bit receiver over the demodulator, for one run over the samples at p: the state's fields
// come in at its start and go back with Finish.
class Receiver {
 public:
  Receiver(TCallerIdState& s, const std::int16_t* p, int avail)
      : s_(s), d_(s, hot_), n_(s, p, avail, hot_), period_(s.ClockPeriod), half_(s.ClockHalf),
        step_(s.ClockStep), dataBits_(s.DataBits) {
    hot_.rx = s.RxState;
    hot_.clock = s.ClockCounter;
    hot_.prev = s.PrevOutput;
    hot_.search0 = s.SearchOutput[0];
    hot_.search1 = s.SearchOutput[1];
  }

  // One step of the receiver: 1 with a character in ch, 0 when the samples do not complete it.
  // What changes at each sample is in a local copy while it runs.
  int Run(int& ch) {
    Hot h = hot_;
    const int result = Run(ch, h);
    hot_ = h;
    return result;
  }

  // Back into the state; the samples used are taken off p and avail.
  void Finish(const std::int16_t*& p, int& avail) {
    d_.Save(s_, hot_);
    n_.Save(s_, hot_);
    s_.RxState = hot_.rx;
    s_.ClockCounter = hot_.clock;
    s_.PrevOutput = hot_.prev;
    s_.SearchOutput[0] = hot_.search0;
    s_.SearchOutput[1] = hot_.search1;
    const std::int16_t* at = n_.Position(hot_);
    avail -= static_cast<int>(at - p);
    p = at;
  }

  int Avail() const { return n_.Avail(hot_); }

 private:
  int Run(int& ch, Hot& h) {
    for (;;) {
      switch (h.rx) {
        case kRxSearch:
          if (!n_.Ready(1, h)) return 0;
          PushSearch(h, d_.Step(Numerators::Take(h), h));
          h.rx = kRxStartBit;
          break;
        case kRxStartBit:
          for (;;) {
            if (!n_.Ready(1, h)) return 0;
            const std::int32_t out = d_.Step(Numerators::Take(h), h);
            PushSearch(h, out);
            if (out < kStartThreshold) break;
          }
          h.rx = kRxHalfBit;
          break;
        case kRxHalfBit: {
          if (!n_.Ready(kHalfBitSamples, h)) return 0;
          std::int32_t out = 0;
          for (int i = 0; i < kHalfBitSamples; ++i) {
            out = d_.Step(Numerators::Take(h), h);
            PushSearch(h, out);
          }
          h.rx = out <= kStartConfirm ? kRxCharacter : kRxSearch;
          break;
        }
        case kRxCharacter: {
          if (!n_.Ready(kCharacterSamples, h)) return 0;
          int c = 0;
          for (int bit = 0; bit < dataBits_; ++bit) c |= ReceiveBit(h) << bit;
          if (ReceiveBit(h) == 0) c |= kFskFramingError;
          ch = c;
          h.rx = kRxSearch;
          return 1;
        }
        default:
          h.rx = kRxSearch;
          break;
      }
    }
  }

  static void PushSearch(Hot& h, std::int32_t out) {
    h.search1 = h.search0;
    h.search0 = out;
  }
  // One bit on the bit clock; corrects the clock once per bit at a change of sign.
  int ReceiveBit(Hot& h) {
    bool corrected = false;
    std::int32_t out = h.prev;
    while (n_.Ready(1, h)) {
      out = d_.Step(Numerators::Take(h), h);
      if ((out > 0) != (h.prev > 0) && !corrected) {
        h.clock += h.clock < half_ ? step_ : -step_;
        corrected = true;
      }
      h.prev = out;
      h.clock += 32;
      if (h.clock > period_) {
        h.clock -= period_;
        break;
      }
    }
    return out > 0 ? 1 : 0;
  }

  TCallerIdState& s_;
  Hot hot_;
  Demodulator d_;
  Numerators n_;
  const std::int32_t period_, half_, step_, dataBits_;
};

// Takes one character into the message; 1 when it completed a valid message, -1 on overflow.
int MessageCharacter(TCallerIdState& s, std::uint8_t b);

void ExtractFields(TCallerIdState& s) {
  s.Number.Clear();
  s.Name.Clear();
  if (s.MsgType != kTypeCallSetup && s.MsgType != kTypeMessageWaiting) return;
  // Parameters: type, length, bytes; a length beyond the received data takes what is there.
  int pos = 0;
  while (pos + 2 <= s.DataCount) {
    const std::uint8_t type = s.Data[pos];
    const int len = s.Data[pos + 1];
    pos += 2;
    const int take = len < s.DataCount - pos ? len : s.DataCount - pos;
    switch (type) {
      case 2:  // calling number
      case 3:  // called number
      case 4:  // reason for the absence of the number
        s.Number.Assign(s.Data + pos, take);
        break;
      case 7:  // name
      case 8:  // reason for the absence of the name
        s.Name.Assign(s.Data + pos, take);
        break;
      default:  // date and time (1), message waiting (11) and others give nothing
        break;
    }
    pos += take;
  }
}

int MessageCharacter(TCallerIdState& s, std::uint8_t b) {
  switch (s.MsgState) {
    case kMsgSeizure:
      if (b == kSeizure) s.MsgState = kMsgType;
      return 0;
    case kMsgType:
      if (b == kTypeShort04 || b == kTypeCallSetup || b == kTypeShort06 ||
          b == kTypeMessageWaiting) {
        s.MsgType = b;
        s.Sum = b;
        s.MsgState = kMsgLength;
      }
      return 0;
    case kMsgLength:
      s.Remaining = b;
      s.Sum += b;
      s.DataCount = 0;
      s.MsgState = kMsgData;
      return 0;
    case kMsgData:
      // A length of 0 is never reached: the bytes fill the buffer and then overflow.
      if (s.DataCount >= kCallerIdDataBytes) return kCallerIdOverflow;
      s.Data[s.DataCount++] = b;
      s.Sum += b;
      if (s.DataCount == s.Remaining) s.MsgState = kMsgChecksum;
      return 0;
    case kMsgChecksum:
      s.MsgState = kMsgSeizure;
      if (((s.Sum + b) & 0xFF) != 0) return 0;  // back to the search for the seizure byte
      ExtractFields(s);
      return kCallerIdComplete;
    default:
      s.MsgState = kMsgSeizure;
      return 0;
  }
}

// Runs the demodulator while enough carried samples wait; keeps the rest. One run of the
// receiver takes every character the samples make (the demodulator's histories stay in
// registers from one to the next).
ORV_DSP_BODY int ProcessCarryBody(TCallerIdState& s) {
  const std::int16_t* p = s.Carry;
  int avail = s.CarryCount;
  int result = 0;
  Receiver r(s, p, avail);
  while (r.Avail() >= kCallerIdMinSamples) {
    const int before = r.Avail();
    int ch = 0;
    const int got = r.Run(ch);
    if (got == 1 && ch < 0x100) {
      const int m = MessageCharacter(s, static_cast<std::uint8_t>(ch));
      if (m != 0) {
        result = m;
        break;
      }
    }
    if (got == 0 && r.Avail() == before) break;  // cannot happen with this many samples; never spin
  }
  r.Finish(p, avail);
  std::memmove(s.Carry, p, sizeof(std::int16_t) * static_cast<std::size_t>(avail));
  s.CarryCount = avail;
  return result;
}
ORV_DSP_AVX2 int ProcessCarryAvx2(TCallerIdState& s) { return ProcessCarryBody(s); }
int ProcessCarryPlain(TCallerIdState& s) { return ProcessCarryBody(s); }
int ProcessCarry(TCallerIdState& s) {
  return dsp::HasAvx2() ? ProcessCarryAvx2(s) : ProcessCarryPlain(s);
}

int FeedSlice(TCallerIdState& s, const std::uint8_t* alaw, int n) {
  // Samples left by a slice that ended with a message are worked first, so the carry has room.
  if (s.CarryCount >= kCallerIdMinSamples) {
    const int r = ProcessCarry(s);
    if (r != 0) return r;
  }
  std::int16_t* carry = s.Carry + s.CarryCount;
  for (int i = 0; i < n; ++i) carry[i] = ALawToLinearItu(alaw[i]);
  s.CarryCount += n;
  return ProcessCarry(s);
}

}  // namespace

void CallerIdInit(TCallerIdState& s) {
  std::memset(&s, 0, sizeof s);
  s.DataBits = 8;
  s.Parity = 0;
  s.StopBits = 1;
  s.SamplesPerBit = 7;
  s.ClockPeriod = 213;
  s.ClockHalf = 106;
  s.ClockStep = 6;
}

namespace {
ORV_DSP_BODY int Demodulate(TCallerIdState& s, const std::int16_t*& p, int& avail, int& ch) {
  Receiver r(s, p, avail);
  const int result = r.Run(ch);
  r.Finish(p, avail);
  return result;
}
ORV_DSP_AVX2 int DemodulateAvx2(TCallerIdState& s, const std::int16_t*& p, int& avail, int& ch) {
  return Demodulate(s, p, avail, ch);
}
int DemodulatePlain(TCallerIdState& s, const std::int16_t*& p, int& avail, int& ch) {
  return Demodulate(s, p, avail, ch);
}
}  // namespace

int FskDemodulate(TCallerIdState& s, const std::int16_t*& p, int& avail, int& ch) {
  return dsp::HasAvx2() ? DemodulateAvx2(s, p, avail, ch) : DemodulatePlain(s, p, avail, ch);
}

int CallerIdFeed(TCallerIdState& state, const std::uint8_t* alaw, std::ptrdiff_t n) {
  if (n < 0 || (n > 0 && alaw == nullptr)) return kCallerIdRefused;
  // The state is plain memory: never trust its count beyond the buffer.
  if (state.CarryCount < 0 || state.CarryCount > kCallerIdCarrySamples) state.CarryCount = 0;
  while (n > 0) {
    const int slice = n < kCallerIdSliceBytes ? static_cast<int>(n) : kCallerIdSliceBytes;
    const int r = FeedSlice(state, alaw, slice);
    if (r != 0) return r;
    alaw += slice;
    n -= slice;
  }
  return kCallerIdMore;
}

}  // namespace orv
