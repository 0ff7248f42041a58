#include "k5/UK5Smdr.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "core/ByteOrder.h"
#include "core/DateTime.h"
#include "core/Paths.h"
#include "core/UTypy.h"
#include "k5/UK5Config.h"
#include "k5/UK5Inst.h"
#include "k5/UK5Naglowek.h"
#include "k5/UK5Record.h"
#include "platform/Mutex.h"

namespace orv {

namespace {

constexpr int kNoPos = -1;
constexpr int kRing = 16;

// Port entry bits (byte 0 and byte 1 of an 8-byte entry).
constexpr std::uint8_t kPortOutgoing = 0x80;
constexpr std::uint8_t kPortIncoming = 0x40;
constexpr std::uint8_t kPortNotConnected = 0x20;
constexpr std::uint8_t kPortUnanswered = 0x10;
constexpr std::uint8_t kPortDirections = 0xF0;
constexpr std::uint8_t kPortKind = 0x08;
constexpr std::uint8_t kPortMode = 0x03;
constexpr std::uint8_t kPortZeroTime = 0x10;
constexpr std::uint8_t kPortZeroPulses = 0x08;
constexpr std::uint8_t kPortZeroCharge = 0x04;

// Option bits.
constexpr std::uint8_t kOptDateComposed = 0x80;  // byte 4125
constexpr std::uint8_t kOptHeaderTest = 0x40;    // byte 4125
constexpr std::uint8_t kRecInternal = 0x01;      // byte 4127
constexpr std::uint8_t kRecLogins = 0x02;
constexpr std::uint8_t kRecPabxAlarms = 0x04;
constexpr std::uint8_t kRecAscii = 0x40;

// NagSt bits.
constexpr std::uint8_t kStLine = 0x10;
constexpr std::uint8_t kStCharge = 0x20;
constexpr std::uint8_t kStPulses = 0x40;
constexpr std::uint8_t kStDuration = 0x80;

// DtCheck bits.
constexpr std::uint8_t kDtYear = 0x80;
constexpr std::uint8_t kDtMonth = 0x40;
constexpr std::uint8_t kDtDay = 0x20;
constexpr std::uint8_t kDtHour = 0x10;
constexpr std::uint8_t kDtMinute = 0x08;
constexpr std::uint8_t kDtAll = 0xF8;

bool IsDigit(std::uint8_t c) { return c >= '0' && c <= '9'; }

// One line of one format: position resolution and field reading over the character ring.
class LineView {
 public:
  LineView(const TEmu& e, const std::uint8_t* nag, const TSmdrLine& line)
      : e_(e), nag_(nag), line_(line) {}

  std::uint8_t At(int pos) const { return e_.Buf[pos & 0xFF]; }

  int Resolve(std::uint8_t p) const {
    if (p == kNagPosOff) return kNoPos;
    if (p >= kNagPosMask0) return MaskPos(p - kNagPosMask0);
    return (line_.Start + p) & 0xFF;
  }
  int ResolveAt(std::uint8_t off) const { return Resolve(nag_[off]); }

  // The value of the digit at the field's position; -1 without a position or a digit.
  int Digit(std::uint8_t off) const {
    const int pos = ResolveAt(off);
    if (pos == kNoPos || !IsDigit(At(pos))) return -1;
    return At(pos) - '0';
  }
  // Two digits (tens, units) at a position as a number; non-digits count nothing.
  int TwoDigits(std::uint8_t off) const {
    const int pos = ResolveAt(off);
    if (pos == kNoPos) return 0;
    const std::uint8_t t = At(pos), u = At(pos + 1);
    return (IsDigit(t) ? (t - '0') * 10 : 0) + (IsDigit(u) ? u - '0' : 0);
  }

 private:
  int MaskPos(int k) const {
    const std::uint8_t* m = nag_ + kNagLocation + 4 * k;
    if (line_.Len == 0 || m[0] == 0xFF) return kNoPos;
    const auto shift = static_cast<std::int8_t>(m[3]);
    for (int i = 0; i < line_.Len; ++i) {
      const int at = line_.Start + i;
      if (At(at) != m[0]) continue;
      if (m[1] == 0xFF || (At(at + 1) == m[1] && (m[2] == 0xFF || At(at + 2) == m[2])))
        return (at + shift) & 0xFF;
    }
    return kNoPos;
  }

  const TEmu& e_;
  const std::uint8_t* nag_;
  const TSmdrLine& line_;
};

// The record under construction as a checked span, for its multi-byte fields.
MutableByteSpan Rec(std::uint8_t* r) { return MutableByteSpan(r, kK5EventSize); }
ByteSpan Rec(const std::uint8_t* r) { return ByteSpan(r, kK5EventSize); }

// The 17-bit duration: bit 16 in byte 4 (the date form leaves it free), the rest in bytes 8-9.
std::uint32_t Duration(const std::uint8_t* r) {
  return ((r[kK5RecDurationBit16] & kK5DurationBit16Mask) << 16u) | LoadBe16(Rec(r), kK5RecDuration);
}
void PutDuration(std::uint8_t* r, std::uint32_t d) {
  r[kK5RecDurationBit16] = static_cast<std::uint8_t>((r[kK5RecDurationBit16] & ~kK5DurationBit16Mask) |
                                                     ((d >> 16) & kK5DurationBit16Mask));
  (void)StoreBe16(Rec(r), kK5RecDuration, static_cast<std::uint16_t>(d));
}

// Date and time fields, from the tens and units characters, into the record's date form.
void PutYear(std::uint8_t* r, std::uint8_t t, std::uint8_t u) {
  r[1] = static_cast<std::uint8_t>((r[1] & 0x07) | ((t & 1) << 7) | ((u & 0x0F) << 3));
}
void PutMonth(std::uint8_t* r, std::uint8_t t, std::uint8_t u) {
  r[1] = static_cast<std::uint8_t>((r[1] & 0xF8) | ((t & 1) << 2) | ((u & 0x0F) >> 2));
  r[2] = static_cast<std::uint8_t>((r[2] & 0x3F) | ((u & 0x03) << 6));
}
void PutDay(std::uint8_t* r, std::uint8_t t, std::uint8_t u) {
  r[2] = static_cast<std::uint8_t>((r[2] & 0xC0) | ((t & 3) << 4) | (u & 0x0F));
}
void PutHour(std::uint8_t* r, std::uint8_t packed) {
  r[3] = static_cast<std::uint8_t>((r[3] & 0x03) | ((packed & 0x3F) << 2));
}
void PutMinute(std::uint8_t* r, std::uint8_t t, std::uint8_t u) {
  r[3] = static_cast<std::uint8_t>((r[3] & 0xFC) | ((t & 0x07) >> 1));
  r[4] = static_cast<std::uint8_t>((r[4] & 0x07) | ((t & 1) << 7) | ((u & 0x0F) << 3));
}

// Inserts a digit into the record's digit stream at the cursor; false when it found no room.
bool InsertDigit(std::uint8_t* r, int cursor, std::uint8_t digit) {
  if (cursor >= kK5DigitNibbles - 1) {
    if (K5GetNibble(r, kK5DigitNibbles - 1) != kK5NoNumber) return false;
    K5SetNibble(r, kK5DigitNibbles - 1, digit);
    return true;
  }
  if (K5GetNibble(r, cursor) != kK5NoNumber) {
    for (int k = kK5DigitNibbles - 1; k > cursor; --k) K5SetNibble(r, k, K5GetNibble(r, k - 1));
  }
  K5SetNibble(r, cursor, digit);
  return true;
}

// One of the four numbers into the digit stream.
void PutNumber(std::uint8_t* r, const LineView& v, const std::uint8_t* nag, std::uint8_t posOff,
               std::uint8_t lenOff, std::uint8_t lenMask, int flag, int& cursor) {
  const int pos = v.ResolveAt(posOff);
  const std::uint8_t lenByte = nag[lenOff];
  const int n = lenByte & lenMask;
  int lastAt = -1;
  std::uint8_t lastDigit = 0;
  if (pos != kNoPos && n > 0) {
    const bool toNonDigit = lenByte == kNagLenToNonDigit;
    for (int i = 0; i < n; ++i) {
      const std::uint8_t c = v.At(pos + i);
      if (!IsDigit(c)) {
        if (toNonDigit) break;
        continue;
      }
      const auto d = static_cast<std::uint8_t>(c - '0');
      if (InsertDigit(r, cursor, d)) {
        lastAt = cursor < kK5DigitNibbles - 1 ? cursor : kK5DigitNibbles - 1;
        lastDigit = d;
      }
      if (cursor < kK5DigitNibbles - 1) ++cursor;
    }
  }
  if (lastAt >= 0) {
    if (lastDigit <= 4) {
      K5SetNibble(r, lastAt, static_cast<std::uint8_t>(lastDigit + 10));
      r[kK5RecFlags] = static_cast<std::uint8_t>(r[kK5RecFlags] & ~kK5LastDigitFlag[flag]);
    } else {
      K5SetNibble(r, lastAt, static_cast<std::uint8_t>(lastDigit + 5));
      r[kK5RecFlags] = static_cast<std::uint8_t>(r[kK5RecFlags] | kK5LastDigitFlag[flag]);
    }
    return;
  }
  // Nothing written: step over the number already there.
  while (cursor < kK5DigitNibbles - 1) {
    const std::uint8_t nib = K5GetNibble(r, cursor++);
    if (nib == kK5NoNumber || (nib >= 10 && nib <= 14)) break;
  }
}

// The PC clock's date and time into the record, as the digit characters of yyyy-mm-dd and
// hh:mm:ss with the bit selection of the text fields (no text is built: nothing is allocated).
void PutPcClock(std::uint8_t* r) {
  const DateParts d = DecodeDateTime(Now());
  auto tens = [](int v) { return static_cast<std::uint8_t>('0' + (v / 10) % 10); };
  auto units = [](int v) { return static_cast<std::uint8_t>('0' + v % 10); };
  PutYear(r, tens(d.year), units(d.year));
  PutMonth(r, tens(d.month), units(d.month));
  PutDay(r, tens(d.day), units(d.day));
  PutHour(r, static_cast<std::uint8_t>(((tens(d.hour) & 3) << 4) | (units(d.hour) & 0x0F)));
  PutMinute(r, tens(d.minute), units(d.minute));
}

// Whether a record of call type t may be emitted.
bool MayEmit(int t, std::uint8_t state, const TEmu& e, const std::uint8_t* image) {
  const std::uint8_t rec = image[kK5RecOptions];
  const std::uint8_t* r = e.BufCrt;
  const bool line = (state & kStLine) != 0;
  switch (t) {
    case 0: {
      if (!line || (e.PortS0 & kPortOutgoing) == 0 || (e.PortS0 & kPortMode) != 1) return false;
      if ((state & kStDuration) != 0 && Duration(r) == 0 && (e.PortS1 & kPortZeroTime) == 0)
        return false;
      if ((state & kStPulses) != 0 && LoadBe16(Rec(r), kK5RecPulses) == 0 &&
          (e.PortS1 & kPortZeroPulses) == 0)
        return false;
      const std::uint32_t charge = LoadBe24(Rec(r), kK5RecCharge);
      if ((state & kStCharge) != 0 && charge == 0 && (e.PortS1 & kPortZeroCharge) == 0)
        return false;
      return true;
    }
    case 1: return line && (e.PortS0 & kPortIncoming) != 0;
    case 2: return line && (e.PortS0 & kPortNotConnected) != 0;
    case 3: return line && (e.PortS0 & kPortUnanswered) != 0;
    case 4: case 5: case 6: case 7: return (rec & kRecInternal) != 0;
    case 8: return (rec & kRecPabxAlarms) != 0;
    case 9: case 10: return (rec & kRecLogins) != 0;
    case 11: return true;
    default: return false;
  }
}

// The same image copied out under the table lock, for one feed.
bool SnapshotImage(std::uint8_t inst, std::uint8_t* out) {
  MutexLock lk(K5InstTableLock());
  const TK5InstRec* r = K5InstRecLocked(inst);
  if (r == nullptr) return false;
  std::memcpy(out, r->Konfig.RBuf.Bytes, kK5SmdrImageBytes);
  return true;
}

// Takes bytes while the ring has room for a line's records; the count taken.
std::size_t Consume(TEmu& e, const std::uint8_t* image, int perLine, const std::uint8_t* data,
                    std::size_t count) {
  std::size_t i = 0;
  TSmdrLine line;
  for (; i < count; ++i) {
    if (kRing - e.BCnt < perLine) break;
    if (K5SmdrAddChar(e, image, data[i], line)) K5SmdrParseLine(e, image, line);
  }
  return i;
}

}  // namespace

bool K5SmdrAddChar(TEmu& e, const std::uint8_t* image, std::uint8_t c, TSmdrLine& line) {
  bool complete = false;
  bool trapped = false;
  for (int k = 0; k < 8; ++k) trapped |= image[kK5Pulapka + k] == c;
  if (!trapped) {
    e.Buf[(e.BufDt + e.BufCn) & 0xFF] = c;
    e.BufCn = static_cast<std::uint8_t>(e.BufCn + 1);
    complete = e.BufCn == 0;
  }
  if (!complete)
    for (int k = 0; k < 4; ++k) complete |= image[kK5Synch + k] == c;
  if (complete) {
    line.Start = e.BufDt;
    line.Len = e.BufCn;
    e.BufDt = static_cast<std::uint8_t>(e.BufDt + e.BufCn);
    e.BufCn = 0;
  }
  return complete;
}

int K5SmdrRecordsPerLine(const std::uint8_t* image) {
  int n = 0;
  for (int h = 0; h < kK5NagCount; ++h) {
    const std::uint8_t s = image[kK5SmdrFormats + kK5NagSize * h];
    if ((s & kNagAnalyse) != 0 && (s & kNagRegisterAsMask) != 0) ++n;
  }
  return n;
}

namespace {

// Steps of the matcher, one per field group of a format header; each reads the line through the
// header's positions and writes its part of the record in BufCrt. state gathers the NagSt flags.

// The header fits the line: in use, permitted by the header test, the line long enough, and its
// identification characters and texts as the header wants them.
bool HeaderMatches(const TEmu& e, const std::uint8_t* nag, const TSmdrLine& line,
                   const LineView& v, bool headerTest, int h) {
  if ((nag[kNagStatus] & kNagAnalyse) == 0) return false;
  if (headerTest && ((e.NgTst >> h) & 1) == 0) return false;
  // A line of 256 characters has length 0 and is shorter than any minimum.
  const std::uint8_t minChars = nag[kNagMinChars];
  if (minChars > 0 && line.Len < minChars) return false;
  for (int j = 0; j < 8; ++j) {
    const int pos = v.ResolveAt(static_cast<std::uint8_t>(kNagIdChars + 2 * j));
    if (pos == kNoPos) continue;
    const bool same = v.At(pos) == nag[kNagIdChars + 1 + 2 * j];
    if (same != (((nag[kNagIdCharAccept] >> j) & 1) != 0)) return false;
  }
  for (int k = 0; k < 2; ++k) {
    const int pos = v.ResolveAt(static_cast<std::uint8_t>(kNagIdFieldPos0 + k));
    if (pos == kNoPos) continue;
    const std::uint8_t* text = nag + kNagIdFieldText + 8 * k;
    for (int i = 0; i < 8 && text[i] != 0xFF; ++i)
      if (v.At(pos + i) != text[i]) return false;
  }
  return true;
}

// A new record: the class bit, every field but the date and time cleared, no number digits.
void StartRecord(TEmu& e, bool dateComposed, std::uint8_t& state) {
  std::uint8_t* r = e.BufCrt;
  r[kK5RecFlags] = kK5CallBit;
  e.NagSt = 0;
  state &= 0x0F;
  e.PortS0 = e.PortS1 = 0;
  if (dateComposed) e.DtCheck = 0;
  std::memset(r + kK5RecPort, 0, kK5RecDigits - kK5RecPort);
  std::memset(r + kK5RecDigits, 0xFF, kK5EventSize - kK5RecDigits);
}

// The line (port) identifier: the first port entry in use whose identifier is the line's text
// gives the record its port and the entry's settings. False: the header names an identifier
// longer than six characters and is skipped.
bool MatchPort(TEmu& e, const std::uint8_t* image, const std::uint8_t* nag, const LineView& v,
               std::uint8_t& state) {
  const int linePos = v.ResolveAt(kNagNumerLiniiPos);
  const std::uint8_t idLen = nag[kNagNumerLiniiLen];
  if (linePos == kNoPos || idLen == 0) return true;
  if (idLen > 6) return false;
  for (int p = 0; p < 256; ++p) {
    const std::uint8_t* entry = image + kK5PortTable + 8 * p;
    if ((entry[0] & kPortKind) != 0 || (entry[0] & kPortMode) == 0) continue;
    if ((entry[0] & kPortDirections) == 0) continue;
    bool same = true;
    for (int i = 0; i < idLen && same; ++i) same = entry[2 + i] == v.At(linePos + i);
    if (!same) continue;
    // Only the matched port's settings are kept: they decide the record's emission.
    e.PortS0 = entry[0];
    e.PortS1 = entry[1];
    state |= kStLine;
    e.BufCrt[kK5RecPort] = static_cast<std::uint8_t>(p);
    return true;
  }
  return true;
}

void PutTransfer(std::uint8_t* r, const std::uint8_t* nag, const LineView& v) {
  const int pos = v.ResolveAt(kNagTransferPos);
  if (pos != kNoPos && v.At(pos) == nag[kNagTransferChar])
    r[kK5RecFlags] = static_cast<std::uint8_t>(r[kK5RecFlags] | kK5TransferBit);
}

// Year, month, day, hour (with a 12-hour clock's afternoon mark) and minute into the date form.
void PutDateTime(TEmu& e, const std::uint8_t* nag, const LineView& v) {
  std::uint8_t* r = e.BufCrt;
  if (int pos = v.ResolveAt(kNagRokPos); pos != kNoPos) {
    PutYear(r, v.At(pos), v.At(pos + 1));
    e.DtCheck |= kDtYear;
  }
  if (int pos = v.ResolveAt(kNagMiesiacPos); pos != kNoPos) {
    PutMonth(r, v.At(pos), v.At(pos + 1));
    e.DtCheck |= kDtMonth;
  }
  if (int pos = v.ResolveAt(kNagDzienPos); pos != kNoPos) {
    PutDay(r, v.At(pos), v.At(pos + 1));
    e.DtCheck |= kDtDay;
  }
  if (int pos = v.ResolveAt(kNagGodzinaPos); pos != kNoPos) {
    auto hour = static_cast<std::uint8_t>(((v.At(pos) & 3) << 4) | (v.At(pos + 1) & 0x0F));
    e.DtCheck |= kDtHour;
    if (int pm = v.ResolveAt(kNagPmPos); pm != kNoPos) {
      if (v.At(pm) == nag[kNagPmChar]) {
        if ((hour >= 0x01 && hour <= 0x09) || hour == 0x10 || hour == 0x11) {
          const int dec = (hour >> 4) * 10 + (hour & 0x0F) + 12;
          hour = static_cast<std::uint8_t>(((dec / 10) << 4) | (dec % 10));
        }
      } else if (hour == 0x12) {
        hour = 0;
      }
    }
    PutHour(r, hour);
  }
  if (int pos = v.ResolveAt(kNagMinutaPos); pos != kNoPos) {
    PutMinute(r, v.At(pos), v.At(pos + 1));
    e.DtCheck |= kDtMinute;
  }
}

// The four numbers share one cursor of the digit stream.
void PutNumbers(std::uint8_t* r, const std::uint8_t* nag, const LineView& v) {
  int cursor = 0;
  PutNumber(r, v, nag, kNagNumerAbonentaPos, kNagNumerAbonentaLen, 0x0F, 0, cursor);
  PutNumber(r, v, nag, kNagNumerWybranyPos, kNagNumerWybranyLen, 0x1F, 1, cursor);
  PutNumber(r, v, nag, kNagKodKontaPos, kNagKodKontaLen, 0x0F, 2, cursor);
  PutNumber(r, v, nag, kNagNumerDDIPos, kNagNumerDDILen, 0x0F, 3, cursor);
}

// Rings: tens, units, ringing minutes (12 rings), ringing seconds (one ring per 5 s).
void AddRings(std::uint8_t* r, const LineView& v) {
  int rings = 0;
  if (int d = v.Digit(kNagDzwonkiTensPos); d >= 0) rings += d * 10;
  if (int d = v.Digit(kNagDzwonkiUnitsPos); d >= 0) rings += d;
  if (int d = v.Digit(kNagRingMinUnitsPos); d >= 0) rings += d * 12;
  if (int d = v.Digit(kNagRingSecTensPos); d >= 0) rings += d * 2;
  if (int d = v.Digit(kNagRingSecUnitsPos); d >= 5) rings += 1;
  r[kK5RecRings] = static_cast<std::uint8_t>((r[kK5RecRings] & ~kK5RingMask) |
                                             ((r[kK5RecRings] + rings) & kK5RingMask));
}

// The digits of a numeric field at their weights; each digit read sets the state bit.
struct WeightedDigit {
  std::uint8_t off;
  std::uint32_t weight;
};
template <std::size_t N>
std::uint32_t AddDigits(std::uint32_t value, const WeightedDigit (&digits)[N], const LineView& v,
                        std::uint8_t bit, std::uint8_t& state) {
  for (const WeightedDigit& d : digits) {
    if (int x = v.Digit(d.off); x >= 0) {
      value += static_cast<std::uint32_t>(x) * d.weight;
      state |= bit;
    }
  }
  return value;
}

void AddPulses(std::uint8_t* r, const LineView& v, std::uint8_t& state) {
  static constexpr WeightedDigit kDigits[] = {{kNagImp10000Pos, 10000}, {kNagImp1000Pos, 1000},
                                              {kNagImp100Pos, 100},     {kNagImpTensPos, 10},
                                              {kNagImpUnitsPos, 1}};
  const std::uint32_t pulses = AddDigits(LoadBe16(Rec(r), kK5RecPulses), kDigits, v, kStPulses, state);
  (void)StoreBe16(Rec(r), kK5RecPulses, static_cast<std::uint16_t>(pulses));
}

// Duration in seconds, 17 bits; a start time to subtract means the field held the call's end
// time, and one that passed midnight wraps.
void AddDuration(std::uint8_t* r, const LineView& v, std::uint8_t& state) {
  static constexpr WeightedDigit kDigits[] = {
      {kNagCzasHourTensPos, 36000}, {kNagCzasHourUnitsPos, 3600}, {kNagCzasMinTensPos, 600},
      {kNagCzasMinTenthsPos, 6},    {kNagCzasMinUnitsPos, 60},    {kNagCzasSec10000Pos, 10000},
      {kNagCzasSec1000Pos, 1000},   {kNagCzasSec100Pos, 100},     {kNagCzasSecTensPos, 10},
      {kNagCzasSecUnitsPos, 1}};
  std::int64_t dur = AddDigits(Duration(r), kDigits, v, kStDuration, state);
  const std::int64_t start = v.TwoDigits(kNagStartHourPos) * 3600LL +
                             v.TwoDigits(kNagStartMinPos) * 60LL + v.TwoDigits(kNagStartSecPos);
  if ((state & kStDuration) != 0 && start != 0) {
    dur -= start;
    if (dur < 0) dur += 86400;
  }
  PutDuration(r, static_cast<std::uint32_t>(dur) & 0x1FFFF);
}

// Charge in ten-thousandths, 24 bits.
void AddCharge(std::uint8_t* r, const LineView& v, std::uint8_t& state) {
  static constexpr WeightedDigit kDigits[] = {
      {kNagCena1000Pos, 10000000}, {kNagCena100Pos, 1000000}, {kNagCena10Pos, 100000},
      {kNagCena1Pos, 10000},       {kNagCenaGrTensPos, 1000}, {kNagCenaGrUnitsPos, 100},
      {kNagCenaGrTenthsPos, 10},   {kNagCenaGrHundredthsPos, 1}};
  const std::uint32_t charge = AddDigits(LoadBe24(Rec(r), kK5RecCharge), kDigits, v, kStCharge, state);
  (void)StoreBe24(Rec(r), kK5RecCharge, charge);
}

// A header that registers a record gives it its call type, owner and header number, and queues
// it when the port and the recorder's options let that type through.
void Emit(TEmu& e, const std::uint8_t* image, std::uint8_t status, int h, std::uint8_t state) {
  const int kind = status & kNagRegisterAsMask;
  if (kind == 0) return;
  const int t = kind - 1;
  std::uint8_t* r = e.BufCrt;
  K5SetRecordType(r, t);
  r[kK5RecSource] = static_cast<std::uint8_t>((r[kK5RecSource] & kK5TimeStampBit) |
                                              ((e.PortS1 >> 5) << kK5OwnerShift) | h);
  if (MayEmit(t, state, e, image) && e.BCnt < kRing) {
    std::memcpy(e.BDt[e.BWr & 15], r, kK5EventSize);
    e.BWr = static_cast<std::uint8_t>((e.BWr + 1) & 15);
    ++e.BCnt;
  }
}

}  // namespace

void K5SmdrParseLine(TEmu& e, const std::uint8_t* image, const TSmdrLine& line) {
  const bool headerTest = (image[kK5SmdrOptions] & kOptHeaderTest) != 0;
  const bool dateComposed = (image[kK5SmdrOptions] & kOptDateComposed) != 0;
  std::uint8_t state = static_cast<std::uint8_t>(e.NagSt & 0xF0);
  for (int h = 0; h < kK5NagCount; ++h) {
    const std::uint8_t* nag = image + kK5SmdrFormats + kK5NagSize * h;
    const LineView v(e, nag, line);
    if (!HeaderMatches(e, nag, line, v, headerTest, h)) continue;
    const std::uint8_t status = nag[kNagStatus];
    if ((status & kNagInitBuffer) != 0) StartRecord(e, dateComposed, state);
    if (!MatchPort(e, image, nag, v, state)) continue;
    e.NgTst = LoadLe16(ByteSpan(nag, kK5NagSize), kNagNextTest);
    std::uint8_t* r = e.BufCrt;
    PutTransfer(r, nag, v);
    PutDateTime(e, nag, v);
    PutNumbers(r, nag, v);
    AddRings(r, v);
    AddPulses(r, v, state);
    AddDuration(r, v, state);
    AddCharge(r, v, state);
    if ((e.DtCheck & kDtAll) != kDtAll) {
      e.DtCheck |= kDtAll;
      PutPcClock(r);
    }
    Emit(e, image, status, h, state);
    if ((status & kNagReleaseBuffer) != 0) {
      e.NagSt = static_cast<std::uint8_t>((state & 0xF0) | h);
      return;
    }
  }
  e.NagSt = static_cast<std::uint8_t>(state & 0xF0);
}

std::size_t K5SmdrFeedImage(TEmu& e, const std::uint8_t* image, const std::uint8_t* data,
                            std::size_t count) {
  const int perLine = K5SmdrRecordsPerLine(image);
  if (e.WaitCn > kSmdrWaitSize) e.WaitCn = 0;
  if (e.WaitCn != 0) {
    const std::size_t used = Consume(e, image, perLine, e.Wait, e.WaitCn);
    std::memmove(e.Wait, e.Wait + used, e.WaitCn - used);
    e.WaitCn = static_cast<std::uint16_t>(e.WaitCn - used);
  }
  std::size_t taken = 0;
  if (e.WaitCn == 0 && data != nullptr) taken = Consume(e, image, perLine, data, count);
  if (taken < count && data != nullptr) {
    const std::size_t room = kSmdrWaitSize - e.WaitCn;
    const std::size_t keep = count - taken < room ? count - taken : room;
    std::memcpy(e.Wait + e.WaitCn, data + taken, keep);
    e.WaitCn = static_cast<std::uint16_t>(e.WaitCn + keep);
    taken += keep;
  }
  return taken;
}

std::size_t K5SmdrFeed(std::uint8_t inst, const std::uint8_t* data, std::size_t count) {
  TRejInst* rej = K5RejInst(inst);
  if (rej == nullptr || (data == nullptr && count != 0)) return 0;
  std::uint8_t image[kK5SmdrImageBytes];
  if (!SnapshotImage(inst, image)) return 0;
  if (count > 0 && (image[kK5RecOptions] & kRecAscii) != 0) {
    const std::string path = IncludeTrailingSlash(GetDataFolder()) + "K5@_SMDR" +
                             K5InstanceLetter(inst) + ".LOG";
    if (std::FILE* f = std::fopen(path.c_str(), "ab")) {
      (void)std::fwrite(data, 1, count, f);
      std::fclose(f);
    }
  }
  return K5SmdrFeedImage(rej->Emu, image, data, count);
}

int K5PopEvent(std::uint8_t inst, TRozRecEx& record) {
  TRejInst* rej = K5RejInst(inst);
  if (rej == nullptr) return kK5PopNone;
  TEmu& e = rej->Emu;
  if (e.BCnt == 0 && e.WaitCn != 0) K5SmdrResume(inst);
  if (e.BCnt == 0) return kK5PopNone;
  TK5Event ev;
  std::memcpy(ev.B, e.BDt[e.BRd & 15], kK5EventSize);
  e.BRd = static_cast<std::uint8_t>((e.BRd + 1) & 15);
  --e.BCnt;
  K5EventToRecord(ev, record);
  const int r = K5DecodeCallRecord(inst, record, true, true);
  if (r == kK5RecordDecoded) return kK5PopReady;
  return r == kK5RecordUnusable ? kK5PopUnusable : kK5PopNone;
}

void K5SmdrResume(std::uint8_t inst) {
  TRejInst* rej = K5RejInst(inst);
  if (rej == nullptr || rej->Emu.WaitCn == 0) return;
  std::uint8_t image[kK5SmdrImageBytes];
  if (!SnapshotImage(inst, image)) return;
  (void)K5SmdrFeedImage(rej->Emu, image, nullptr, 0);
}

}  // namespace orv
