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

// The last six values of a filter signal while the demodulator runs: h[k] is the value of
// sample n - 1 - k. Kept in locals for a run of samples, read from and written back to the
// state's rings around it.
template <typename T>
struct History {
  T h[6];

  void Load(const std::int32_t* ring, int newest) {
    for (int k = 0; k < 6; ++k) h[k] = static_cast<T>(ring[(newest - k) & 7]);
  }
  void Save(std::int32_t* ring, int newest) const {
    for (int k = 0; k < 6; ++k) {
      const int i = (newest - k) & 7;
      ring[i] = ring[i + 8] = static_cast<std::int32_t>(h[k]);
    }
  }
  void Push(T v) {
    for (int k = 5; k > 0; --k) h[k] = h[k - 1];
    h[0] = v;
  }
};

// Both band-pass sections scale the input by the same c0 and share the numerator
// (1 - z^-2)^3, so they share v[n] and its history.
static_assert(kMarkCoef[0] == kSpaceCoef[0]);

// The feedback products are taken in double precision, where they are exact (|y c| < 2^28 and
// |out L| < 2^42), and so is the division by a power of two; truncating the exact quotient
// towards zero is the integer division. Every value of the histories is an integer, held as a
// double next to the coefficient it meets. The mark and space sections share one vector per
// delay: lane 0 mark, lane 1 space, so both feedback sums come out of the same instructions.
class Demodulator {
 public:
  explicit Demodulator(TCallerIdState& s) : s_(s), newest_(s.RingIndex & 7) {
    v_.Load(s.Mark.in, newest_);
    History<double> mark, space;
    mark.Load(s.Mark.out, newest_);
    space.Load(s.Space.out, newest_);
    for (int k = 0; k < 6; ++k) y_[k] = _mm_set_pd(space.h[k], mark.h[k]);
    u_.Load(s.LowPass.in, newest_);
    low_.Load(s.LowPass.out, newest_);
  }
  ~Demodulator() {
    s_.RingIndex = static_cast<std::uint8_t>(newest_);
    v_.Save(s_.Mark.in, newest_);
    v_.Save(s_.Space.in, newest_);
    History<double> mark, space;
    for (int k = 0; k < 6; ++k) {
      mark.h[k] = _mm_cvtsd_f64(y_[k]);
      space.h[k] = _mm_cvtsd_f64(_mm_unpackhi_pd(y_[k], y_[k]));
    }
    mark.Save(s_.Mark.out, newest_);
    space.Save(s_.Space.out, newest_);
    u_.Save(s_.LowPass.in, newest_);
    low_.Save(s_.LowPass.out, newest_);
  }
  Demodulator(const Demodulator&) = delete;
  Demodulator& operator=(const Demodulator&) = delete;

  // The output for one sample: positive for mark (1), negative for space (0).
  std::int32_t Step(std::int16_t x) {
    newest_ = (newest_ + 1) & 7;
    // y[n] = v[n] - 3 v[n-2] + 3 v[n-4] - v[n-6] + sum for i = 1..6 of y[n-7+i] x c_i / 256,
    // v[n] = x c_0 / 256 (every division truncating towards zero).
    const std::int32_t v = (x * kMarkCoef[0]) / 256;
    const std::int32_t numerator = v - 3 * v_.h[1] + 3 * v_.h[3] - v_.h[5];
    v_.Push(v);
    // y_[k] holds y[n-1-k], weighed by c_(6-k).
    __m128i sum = _mm_cvttpd_epi32(_mm_mul_pd(y_[0], Feedback(6)));
    for (int k = 1; k < 6; ++k)
      sum = _mm_add_epi32(sum, _mm_cvttpd_epi32(_mm_mul_pd(y_[k], Feedback(6 - k))));
    const std::int32_t m = LimitBandPass(numerator + _mm_cvtsi128_si32(sum));
    const std::int32_t sp =
        LimitBandPass(numerator + _mm_cvtsi128_si32(_mm_shuffle_epi32(sum, 1)));
    for (int k = 5; k > 0; --k) y_[k] = y_[k - 1];
    y_[0] = _mm_cvtepi32_pd(_mm_unpacklo_epi32(_mm_cvtsi32_si128(m), _mm_cvtsi32_si128(sp)));
    const std::int64_t mark = m;
    const std::int64_t space = sp;
    const std::int64_t u = ((mark * mark - space * space) / 65536) * 3;
    return LowPass(Clamp32(u));
  }

 private:
  static std::int32_t LimitBandPass(std::int32_t out) {
    if (static_cast<std::uint32_t>(out + kBandPassLimit) > 2u * kBandPassLimit) [[unlikely]]
      out = out < 0 ? -kBandPassLimit : kBandPassLimit;
    return out;
  }
  // c_i / 256 of the mark section in lane 0, of the space section in lane 1.
  static __m128d Feedback(int i) {
    return _mm_set_pd(kSpaceCoef[i] / 256.0, kMarkCoef[i] / 256.0);
  }

  // out[n] = u[n] + 6 u[n-1] + 15 u[n-2] + 20 u[n-3] + 15 u[n-4] + 6 u[n-5] + u[n-6]
  //          + sum for i = 1..6 of out[n-7+i] x L_i / 1,024, in 64 bits.
  std::int32_t LowPass(std::int32_t u) {
    // At most 64 x 3 x 2^20: the symmetric taps are added first, in any order the same sum.
    const std::int32_t* h = u_.h;
    const std::int32_t fir = (u + h[5]) + kBinomial6[1] * (h[0] + h[4]) +
                             kBinomial6[2] * (h[1] + h[3]) + kBinomial6[3] * h[2];
    std::int64_t y = fir;
    for (int i = 1; i <= 6; ++i)
      y += static_cast<std::int64_t>(low_.h[6 - i] * (kLowPassCoef[i] / 1024.0));
    const std::int32_t r = Clamp32(y);
    u_.Push(u);
    low_.Push(r);
    return r;
  }

  TCallerIdState& s_;
  int newest_;
  History<std::int32_t> v_, u_;
  History<double> low_;
  __m128d y_[6];
};

ORV_DSP_BODY void PushSearch(TCallerIdState& s, std::int32_t out) {
  s.SearchOutput[1] = s.SearchOutput[0];
  s.SearchOutput[0] = out;
}

// One bit on the bit clock; corrects the clock once per bit at a change of sign.
ORV_DSP_BODY int ReceiveBit(TCallerIdState& s, Demodulator& d, const std::int16_t*& p, int& avail) {
  bool corrected = false;
  std::int32_t out = s.PrevOutput;
  while (avail > 0) {
    out = d.Step(*p++);
    --avail;
    if ((out > 0) != (s.PrevOutput > 0) && !corrected) {
      s.ClockCounter += s.ClockCounter < s.ClockHalf ? s.ClockStep : -s.ClockStep;
      corrected = true;
    }
    s.PrevOutput = out;
    s.ClockCounter += 32;
    if (s.ClockCounter > s.ClockPeriod) {
      s.ClockCounter -= s.ClockPeriod;
      break;
    }
  }
  return out > 0 ? 1 : 0;
}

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

// Runs the demodulator while enough carried samples wait; keeps the rest.
int ProcessCarry(TCallerIdState& s) {
  const std::int16_t* p = s.Carry;
  int avail = s.CarryCount;
  int result = 0;
  while (avail >= kCallerIdMinSamples) {
    const int before = avail;
    int ch = 0;
    const int r = FskDemodulate(s, p, avail, ch);
    if (r < 0) {
      result = kCallerIdOverflow;
      break;
    }
    if (r == 1 && ch < 0x100) {
      const int m = MessageCharacter(s, static_cast<std::uint8_t>(ch));
      if (m != 0) {
        result = m;
        break;
      }
    }
    if (r == 0 && avail == before) break;  // cannot happen with this many samples; never spin
  }
  std::memmove(s.Carry, p, sizeof(std::int16_t) * static_cast<std::size_t>(avail));
  s.CarryCount = avail;
  return result;
}

int FeedSlice(TCallerIdState& s, const std::uint8_t* alaw, int n) {
  // Samples left by a slice that ended with a message are worked first, so the carry has room.
  if (s.CarryCount >= kCallerIdMinSamples) {
    const int r = ProcessCarry(s);
    if (r != 0) return r;
  }
  for (int i = 0; i < n; ++i) s.Carry[s.CarryCount++] = ALawToLinearItu(alaw[i]);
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
  Demodulator d(s);
  for (;;) {
    switch (s.RxState) {
      case kRxSearch:
        if (avail < 1) return 0;
        PushSearch(s, d.Step(*p++));
        --avail;
        s.RxState = kRxStartBit;
        break;
      case kRxStartBit:
        for (;;) {
          if (avail < 1) return 0;
          const std::int32_t out = d.Step(*p++);
          --avail;
          PushSearch(s, out);
          if (out < kStartThreshold) break;
        }
        s.RxState = kRxHalfBit;
        break;
      case kRxHalfBit: {
        if (avail < kHalfBitSamples) return 0;
        std::int32_t out = 0;
        for (int i = 0; i < kHalfBitSamples; ++i) {
          out = d.Step(*p++);
          PushSearch(s, out);
        }
        avail -= kHalfBitSamples;
        s.RxState = out <= kStartConfirm ? kRxCharacter : kRxSearch;
        break;
      }
      case kRxCharacter: {
        if (avail < kCharacterSamples) return 0;
        int c = 0;
        for (int bit = 0; bit < s.DataBits; ++bit) c |= ReceiveBit(s, d, p, avail) << bit;
        if (ReceiveBit(s, d, p, avail) == 0) c |= kFskFramingError;
        ch = c;
        s.RxState = kRxSearch;
        return 1;
      }
      default:
        s.RxState = kRxSearch;
        break;
    }
  }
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
