#include "core/UConvert.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <random>

#include "platform/Mutex.h"

namespace orv {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// One pass of the run-time's integer reading: where it stopped and what it read.
struct IntScan {
  std::uint64_t magnitude = 0;
  bool negative = false;
  bool anyDigit = false;
  bool overflow = false;  // stopped before a digit that would not fit
  std::size_t end = 0;    // index of the first character not consumed
};

// maxMagnitude bounds the decimal value; hexadecimal takes up to hexDigits digits and wraps.
IntScan ScanInt(std::string_view s, std::uint64_t maxMagnitude, int hexDigits) {
  IntScan r;
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) {
    r.negative = s[i] == '-';
    ++i;
  }
  bool hex = false;
  if (i < s.size() && (s[i] == '$' || s[i] == 'x' || s[i] == 'X')) {
    hex = true;
    ++i;
  } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  int digits = 0;
  for (; i < s.size(); ++i) {
    if (hex) {
      const int d = HexValue(s[i]);
      if (d < 0) break;
      if (digits == hexDigits) {
        r.overflow = true;
        break;
      }
      r.magnitude = (r.magnitude << 4) | static_cast<unsigned>(d);
      ++digits;
    } else {
      if (s[i] < '0' || s[i] > '9') break;
      const unsigned d = static_cast<unsigned>(s[i] - '0');
      if (r.magnitude > (maxMagnitude - d) / 10) {
        r.overflow = true;
        break;
      }
      r.magnitude = r.magnitude * 10 + d;
    }
    r.anyDigit = true;
  }
  r.end = i;
  return r;
}

std::string Two(int v) { return ZeroPad(v, 2); }

std::string HexByte(unsigned v) {
  std::string s(2, '0');
  s[0] = kHexDigits[(v >> 4) & 15];
  s[1] = kHexDigits[v & 15];
  return s;
}

// The lenient reading of "$" + text: what the original did to read one hex field.
std::uint64_t HexField(std::string_view text) {
  return static_cast<std::uint64_t>(StrToInt64Val("$" + std::string(text)));
}

}  // namespace

std::string IntToStrPad(std::int32_t Value, std::uint8_t Width, char Fill) {
  std::string s = std::to_string(Value);
  if (s.size() < Width) s.insert(0, Width - s.size(), s[0] == '-' ? ' ' : Fill);
  return s;
}

std::string StrFixLen(std::string_view Text, std::uint8_t Len, char Fill) {
  std::string s(Text.substr(0, Len));
  s.append(Len - s.size(), Fill);
  return s;
}

std::string RemoveSpaces(std::string_view Text) {
  std::string s;
  for (char c : Text)
    if (c != ' ') s += c;
  return s;
}

std::int64_t StrToInt64Val(std::string_view Text) {
  // A negative decimal may reach one beyond the positive limit.
  const IntScan probe = ScanInt(Text, std::numeric_limits<std::uint64_t>::max(), 16);
  const std::uint64_t limit = probe.negative
                                  ? static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1
                                  : static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  const IntScan r = ScanInt(Text, limit, 16);
  return r.negative ? static_cast<std::int64_t>(0 - r.magnitude)
                    : static_cast<std::int64_t>(r.magnitude);
}

bool TryStrToIntStrict(std::string_view Text, std::int32_t& Value) {
  const IntScan probe = ScanInt(Text, std::numeric_limits<std::uint64_t>::max(), 8);
  const std::uint64_t limit = probe.negative ? 0x80000000u : 0x7FFFFFFFu;
  const IntScan r = ScanInt(Text, limit, 8);
  if (!r.anyDigit || r.overflow || r.end != Text.size()) return false;
  const std::uint32_t m = static_cast<std::uint32_t>(r.magnitude);
  Value = static_cast<std::int32_t>(r.negative ? 0u - m : m);
  return true;
}

std::string BoolToStr01(std::uint8_t Flag) { return Flag ? "1" : "0"; }

bool StrToBool01(std::string_view Text) { return StrToInt64Val(Text) != 0; }

std::string IntToStrSigned(std::int16_t Value) {
  return (Value > 0 ? "+" : "") + std::to_string(Value);
}

std::string CurrToStrSigned(std::int64_t Money) {
  const bool negative = Money < 0;
  const std::uint64_t u = negative ? 0 - static_cast<std::uint64_t>(Money)
                                   : static_cast<std::uint64_t>(Money);
  std::string s = negative ? "-" : (Money > 0 ? "+" : "");
  s += std::to_string(u / kCurrencyScale);
  std::string frac = ZeroPad(static_cast<long long>(u % kCurrencyScale), 4);
  while (!frac.empty() && frac.back() == '0') frac.pop_back();
  if (!frac.empty()) s += "," + frac;
  return s;
}

std::int64_t StrToCurrDot(std::string_view Text) {
  std::string s(Text);
  if (const auto dot = s.find('.'); dot != std::string::npos) s[dot] = ',';
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  // Digits as an exact decimal: the integer part and up to four decimals, the rest rounding.
  constexpr std::uint64_t kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  std::uint64_t units = 0;  // ten-thousandths
  bool anyDigit = false;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    anyDigit = true;
    const std::uint64_t d = static_cast<std::uint64_t>(s[i] - '0');
    if (units > (kMax / kCurrencyScale - d) / 10) return 0;
    units = units * 10 + d;
  }
  units *= kCurrencyScale;
  if (i < s.size() && s[i] == ',') {
    ++i;
    std::uint64_t scale = kCurrencyScale / 10;
    std::string rest;  // digits past the fourth decimal
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
      anyDigit = true;
      if (scale > 0) {
        units += static_cast<std::uint64_t>(s[i] - '0') * scale;
        scale /= 10;
      } else {
        rest += s[i];
      }
    }
    if (!rest.empty()) {
      const bool above = rest[0] > '5' || (rest[0] == '5' && rest.find_first_not_of('0', 1) != std::string::npos);
      const bool half = rest[0] == '5' && !above;
      if (above || (half && (units & 1))) ++units;
    }
  }
  while (i < s.size() && s[i] == ' ') ++i;
  if (!anyDigit || i != s.size() || units > kMax) return 0;
  return negative ? -static_cast<std::int64_t>(units) : static_cast<std::int64_t>(units);
}

std::string IntToStrThousands(std::uint32_t Value) {
  const std::string d = std::to_string(Value);
  std::string s;
  for (std::size_t i = 0; i < d.size(); ++i) {
    if (i > 0 && (d.size() - i) % 3 == 0) s += '\'';
    s += d[i];
  }
  return s;
}

std::string FormatDateYMD(TDateTime T) {
  const DateParts p = DecodeDateTime(T);
  return ZeroPad(p.year, 4) + "-" + Two(p.month) + "-" + Two(p.day);
}

std::string DateToStrYMD(TDateTime T) { return FormatDateYMD(T); }

std::string FormatTimeHMS(TDateTime T) {
  const DateParts p = DecodeDateTime(T);
  return Two(p.hour) + ":" + Two(p.minute) + ":" + Two(p.second);
}

std::string FormatTimeHMSApos(TDateTime T) {
  const DateParts p = DecodeDateTime(T);
  return Two(p.hour) + ":" + Two(p.minute) + "'" + Two(p.second);
}

std::string TenthsToHMS(std::uint32_t Tenths) {
  const std::uint32_t s = Tenths / 10;
  return std::to_string(s / 3600) + ":" + Two(static_cast<int>(s / 60 % 60)) + "'" +
         Two(static_cast<int>(s % 60)) + "\"";
}

std::string SecondsToMMSS(std::uint16_t Seconds) {
  std::string r(5, ':');
  r[0] = static_cast<char>('0' + Seconds / 600);
  r[1] = static_cast<char>('0' + Seconds % 600 / 60);
  r[3] = static_cast<char>('0' + Seconds % 60 / 10);
  r[4] = static_cast<char>('0' + Seconds % 10);
  return r;
}

std::uint16_t MMSSToSeconds(std::string_view Text) {
  if (Text.size() < 5) return 0;
  auto d = [&](std::size_t i) { return static_cast<unsigned>(Text[i]) & 15u; };
  return static_cast<std::uint16_t>(600 * d(0) + 60 * d(1) + 10 * d(3) + d(4));
}

std::uint16_t SecondsBetween16(TDateTime A, TDateTime B) {
  const double s = std::nearbyint(std::fabs(A - B) / kOneSecond);
  if (!(s < 65535.0)) return 65535;
  return static_cast<std::uint16_t>(s);
}

std::string LongMonthName(int Month) {
  static constexpr const char* kNames[12] = {
      "styczeń", "luty",     "marzec",   "kwiecień",    "maj",      "czerwiec",
      "lipiec",  "sierpień", "wrzesień", "październik", "listopad", "grudzień"};
  return Month >= 1 && Month <= 12 ? kNames[Month - 1] : "";
}

std::string FormatDateYMonD(TDateTime T) {
  const DateParts p = DecodeDateTime(T);
  return ZeroPad(p.year, 4) + " " + LongMonthName(p.month) + " " + Two(p.day);
}

bool ParseDateYMonD(std::string_view Text, std::uint16_t& First, std::uint16_t& Month,
                    std::uint16_t& Last) {
  const auto b1 = Text.find(' ');
  const std::string_view first = Text.substr(0, b1);
  std::string_view rest = b1 == std::string_view::npos ? std::string_view() : Text.substr(b1 + 1);
  const auto b2 = rest.find(' ');
  const std::string_view name = rest.substr(0, b2);
  rest = b2 == std::string_view::npos ? std::string_view() : rest.substr(b2 + 1);
  std::int32_t a = 0, c = 0;
  if (!TryStrToIntStrict(first, a) || !TryStrToIntStrict(rest, c)) return false;
  Month = 1;
  for (int m = 1; m <= 12; ++m)
    if (name == LongMonthName(m)) {
      Month = static_cast<std::uint16_t>(m);
      break;
    }
  First = static_cast<std::uint16_t>(a);
  Last = static_cast<std::uint16_t>(c);
  return true;
}

std::string MakeRandomId() {
  // Seeded once: reseeding from the clock at each call gave equal ids within one clock tick.
  static constinit Mutex m{lock_ranks::kRandomId};
  static std::mt19937 gen = [] {
    std::random_device rd;
    std::seed_seq seq{rd(), rd(), static_cast<unsigned>(TickMs()),
                      static_cast<unsigned>(std::random_device{}())};
    return std::mt19937(seq);
  }();
  std::uint32_t r;
  {
    MutexLock g(m);
    r = static_cast<std::uint32_t>(gen());
  }
  const DateParts p = DecodeDateTime(Now());
  std::string s;
  for (int shift = 24; shift >= 0; shift -= 8) s += HexByte((r >> shift) & 0xFF);
  s += HexByte(static_cast<unsigned>(p.month)) + HexByte(static_cast<unsigned>(p.day)) +
       HexByte(static_cast<unsigned>(p.hour)) + HexByte(static_cast<unsigned>(p.minute));
  return s;
}

void HexToBytes(std::string_view Text, std::uint8_t* Out, std::uint8_t MaxCount) {
  const std::size_t n = std::min<std::size_t>(MaxCount, Text.size() / 2);
  for (std::size_t i = 0; i < n; ++i)
    Out[i] = static_cast<std::uint8_t>(HexField(Text.substr(2 * i, 2)));
}

std::int32_t FuzzyCompare(std::string_view A, std::string_view B) {
  const std::size_t la = A.size() % 256, lb = B.size() % 256;
  if (la < 6 || lb < 6) return -4;
  std::size_t k = 0, i = 0;
  int m = 0;
  while (k < la && i < lb) {
    if (A[k] == B[i]) {
      ++k;
      ++i;
    } else {
      ++k;
      if (++m > 3) return -4;
    }
  }
  return -m;
}

std::int32_t PairingMinimum() { return 0; }

std::string MacToStr(const std::uint8_t* Mac) {
  std::string s;
  for (int i = 0; i < 6; ++i) {
    if (i) s += '-';
    s += HexByte(Mac[i]);
  }
  return s;
}

void StrToMac(std::uint8_t* Mac, std::string_view Text) {
  for (int i = 0; i < 6; ++i) {
    if (i < 5 && !(Text.size() >= 3 && Text[2] == '-')) return;
    Mac[i] = static_cast<std::uint8_t>(HexField(Text.substr(0, 2)));
    Text.remove_prefix(std::min<std::size_t>(3, Text.size()));
  }
}

std::string IPv4ToStr(const std::uint8_t* IP) {
  return std::to_string(IP[0]) + "." + std::to_string(IP[1]) + "." + std::to_string(IP[2]) + "." +
         std::to_string(IP[3]);
}

void StrToIPv4(std::uint8_t* IP, std::string_view Text) {
  for (int i = 0; i < 4; ++i) {
    if (i == 3) {
      IP[3] = static_cast<std::uint8_t>(StrToInt64Val(Text));
      return;
    }
    const auto dot = Text.find('.');
    if (dot == std::string_view::npos || dot > 3) return;
    IP[i] = static_cast<std::uint8_t>(StrToInt64Val(Text.substr(0, dot)));
    Text.remove_prefix(dot + 1);
  }
}

std::string IPv4Unpad(std::string_view Text) {
  std::uint8_t ip[4];
  for (int i = 0; i < 4; ++i) {
    const std::size_t at = static_cast<std::size_t>(4 * i);
    ip[i] = static_cast<std::uint8_t>(at < Text.size() ? StrToInt64Val(Text.substr(at, 3)) : 0);
  }
  return IPv4ToStr(ip);
}

std::uint32_t IPv4StrToDWord(std::string_view Text) {
  std::uint32_t r = 0;
  for (int shift = 24; shift >= 8; shift -= 8) {
    const auto dot = Text.find('.');
    if (dot == std::string_view::npos) break;
    std::int32_t v;
    if (TryStrToIntStrict(Text.substr(0, dot), v)) r |= static_cast<std::uint32_t>(v) << shift;
    Text.remove_prefix(dot + 1);
  }
  std::int32_t v;
  if (TryStrToIntStrict(Text, v)) r |= static_cast<std::uint32_t>(v);
  return r;
}

std::string DWordToIPv4Str(std::uint32_t Value) {
  const std::uint8_t ip[4] = {static_cast<std::uint8_t>(Value >> 24),
                              static_cast<std::uint8_t>(Value >> 16),
                              static_cast<std::uint8_t>(Value >> 8),
                              static_cast<std::uint8_t>(Value)};
  return IPv4ToStr(ip);
}

std::string IPv6ToStr(const std::uint8_t* IP) {
  std::string s;
  for (int n = 0; n < 8; ++n) {
    if (n) s += ':';
    const unsigned g = static_cast<unsigned>(IP[2 * n]) << 8 | IP[2 * n + 1];
    if (g != 0) s += HexByte(g >> 8) + HexByte(g & 0xFF);
  }
  return s;
}

void StrToIPv6(std::uint8_t* IP, std::string_view Text) {
  for (int n = 0; n < 8; ++n) {
    std::uint16_t g;
    if (n == 7) {
      g = static_cast<std::uint16_t>(HexField(Text));
    } else {
      const auto colon = Text.find(':');
      if (colon == std::string_view::npos || colon > 4) return;
      g = colon == 0 ? 0 : static_cast<std::uint16_t>(HexField(Text.substr(0, colon)));
      Text.remove_prefix(colon + 1);
    }
    IP[2 * n] = static_cast<std::uint8_t>(g >> 8);
    IP[2 * n + 1] = static_cast<std::uint8_t>(g);
  }
}

std::string NumberToBCD(std::string_view Number) {
  std::string out;
  bool high = true;
  std::uint8_t byte = 0;
  for (char c : Number) {
    std::uint8_t v;
    if (c >= '1' && c <= '9') v = static_cast<std::uint8_t>(c - '0');
    else if (c == '0') v = 10;
    else if (c == '*') v = 11;
    else if (c == '#') v = 12;
    else continue;
    if (high) {
      byte = static_cast<std::uint8_t>(v << 4);
    } else {
      out += static_cast<char>(byte | v);
    }
    high = !high;
  }
  if (!high) out += static_cast<char>(byte);
  if (out.size() > 255) out.resize(255);
  return out;
}

std::string FloatToStrGeneral(double Value, int Precision) {
  if (std::isnan(Value)) return "NAN";
  if (std::isinf(Value)) return Value > 0 ? "INF" : "-INF";
  Precision = std::clamp(Precision, 1, 18);
  if (Value == 0) return "0";
  char buf[64];
  // The exponent after rounding to Precision digits decides the notation (9.99995 with 5 digits
  // is 10 and so has two digits before the separator).
  std::snprintf(buf, sizeof buf, "%.*E", Precision - 1, Value);
  const char* e = std::strchr(buf, 'E');
  const int exponent = e != nullptr ? std::atoi(e + 1) : 0;
  std::string mantissa;
  std::string tail;
  if (exponent < Precision && std::fabs(Value) >= 0.00001) {
    std::snprintf(buf, sizeof buf, "%.*f", std::max(0, Precision - 1 - exponent), Value);
    mantissa = buf;
  } else {
    mantissa.assign(buf, e != nullptr ? static_cast<std::size_t>(e - buf) : std::strlen(buf));
    tail = "E" + std::to_string(exponent);
  }
  if (mantissa.find('.') != std::string::npos) {
    while (mantissa.back() == '0') mantissa.pop_back();
    if (mantissa.back() == '.') mantissa.pop_back();
  }
  if (const std::size_t dot = mantissa.find('.'); dot != std::string::npos)
    mantissa[dot] = kDecimalSeparator;
  return mantissa + tail;
}

std::string BCDToNumber(std::string_view Packed) {
  std::string out;
  for (char c : Packed) {
    const std::uint8_t b = static_cast<std::uint8_t>(c);
    for (const std::uint8_t v : {static_cast<std::uint8_t>(b >> 4), static_cast<std::uint8_t>(b & 15)}) {
      if (v >= 1 && v <= 9) out += static_cast<char>('0' + v);
      else if (v == 10) out += '0';
      else if (v == 11) out += '*';
      else if (v == 12) out += '#';
      else return out;
    }
  }
  return out;
}

}  // namespace orv
