#include "k6/dsp/CallerId.h"

#include <cstring>

#include "k6/dsp/G711.h"

namespace orv {

namespace {

// Band-pass sections (design values x 256): c0 scales the input, c1..c6 weigh y[n-6]..y[n-1].
constexpr std::int32_t kMarkCoef[7] = {25, -14, 98, -278, 472, -636, 591};    // 1,300 Hz
constexpr std::int32_t kSpaceCoef[7] = {25, -14, -15, -112, -50, -159, -89};  // 2,100 Hz
// Low-pass after the discriminator (x 1,024): L1..L6 weigh out[n-6]..out[n-1].
constexpr std::int32_t kLowPassCoef[7] = {0, -8, 87, -418, 1142, -1922, 1937};
constexpr std::int32_t kBinomial6[7] = {1, 6, 15, 20, 15, 6, 1};

constexpr int kStartThreshold = 512;   // an output below this may begin a start bit
constexpr int kStartConfirm = -2;      // half a bit later the output must be this or lower
constexpr int kHalfBitSamples = 3;
constexpr int kCharacterSamples = 80;  // nine bits with room for the clock corrections

// Message types and parameter types of the caller-ID message.
constexpr std::uint8_t kSeizure = 0x55;
constexpr std::uint8_t kTypeCallSetup = 0x80;
constexpr std::uint8_t kTypeMessageWaiting = 0x82;
constexpr std::uint8_t kTypeShort04 = 0x04;
constexpr std::uint8_t kTypeShort06 = 0x06;

enum : std::int32_t { kMsgSeizure = 0, kMsgType = 2, kMsgLength = 3, kMsgData = 4, kMsgChecksum = 5 };
enum : std::int32_t { kRxSearch = 0, kRxStartBit = 1, kRxHalfBit = 2, kRxCharacter = 3 };

std::int32_t Clamp32(std::int64_t v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<std::int32_t>(v);
}

int Ring(int idx, int back) { return (idx - back) & 7; }

std::int32_t BandPass(TFskFilter& f, int idx, std::int32_t x) {
  f.in[idx] = static_cast<std::int32_t>((std::int64_t{x} * f.c[0]) / 256);
  std::int64_t y = std::int64_t{f.in[idx]} - 3 * std::int64_t{f.in[Ring(idx, 2)]} +
                   3 * std::int64_t{f.in[Ring(idx, 4)]} - f.in[Ring(idx, 6)];
  for (int i = 1; i <= 6; ++i) y += (std::int64_t{f.out[Ring(idx, 7 - i)]} * f.c[i]) / 256;
  f.out[idx] = Clamp32(y);
  return f.out[idx];
}

std::int32_t LowPass(TFskFilter& f, int idx, std::int32_t u) {
  f.in[idx] = u;
  std::int64_t y = 0;
  for (int k = 0; k <= 6; ++k) y += kBinomial6[k] * std::int64_t{f.in[Ring(idx, k)]};
  for (int i = 1; i <= 6; ++i) y += (std::int64_t{f.out[Ring(idx, 7 - i)]} * f.c[i]) / 1024;
  f.out[idx] = Clamp32(y);
  return f.out[idx];
}

// The demodulator's output for one sample: positive for mark (1), negative for space (0).
std::int32_t Demodulate(TCallerIdState& s, std::int16_t x) {
  const int idx = (s.RingIndex + 1) & 7;
  s.RingIndex = static_cast<std::uint8_t>(idx);
  const std::int64_t mark = BandPass(s.Mark, idx, x);
  const std::int64_t space = BandPass(s.Space, idx, x);
  const std::int64_t u = ((mark * mark - space * space) / 65536) * 3;
  return LowPass(s.LowPass, idx, Clamp32(u));
}

void PushSearch(TCallerIdState& s, std::int32_t out) {
  s.SearchOutput[1] = s.SearchOutput[0];
  s.SearchOutput[0] = out;
}

// One bit on the bit clock; corrects the clock once per bit at a change of sign.
int ReceiveBit(TCallerIdState& s, const std::int16_t*& p, int& avail) {
  bool corrected = false;
  std::int32_t out = s.PrevOutput;
  while (avail > 0) {
    out = Demodulate(s, *p++);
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
      if (b == kTypeShort04 || b == kTypeCallSetup || b == kTypeShort06 || b == kTypeMessageWaiting) {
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
  std::memcpy(s.Mark.c, kMarkCoef, sizeof kMarkCoef);
  std::memcpy(s.Space.c, kSpaceCoef, sizeof kSpaceCoef);
  std::memcpy(s.LowPass.c, kLowPassCoef, sizeof kLowPassCoef);
}

int FskDemodulate(TCallerIdState& s, const std::int16_t*& p, int& avail, int& ch) {
  for (;;) {
    switch (s.RxState) {
      case kRxSearch:
        if (avail < 1) return 0;
        PushSearch(s, Demodulate(s, *p++));
        --avail;
        s.RxState = kRxStartBit;
        break;
      case kRxStartBit:
        for (;;) {
          if (avail < 1) return 0;
          const std::int32_t out = Demodulate(s, *p++);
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
          out = Demodulate(s, *p++);
          PushSearch(s, out);
        }
        avail -= kHalfBitSamples;
        s.RxState = out <= kStartConfirm ? kRxCharacter : kRxSearch;
        break;
      }
      case kRxCharacter: {
        if (avail < kCharacterSamples) return 0;
        int c = 0;
        for (int bit = 0; bit < s.DataBits; ++bit) c |= ReceiveBit(s, p, avail) << bit;
        if (ReceiveBit(s, p, avail) == 0) c |= kFskFramingError;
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
