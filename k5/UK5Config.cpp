#include "k5/UK5Config.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string_view>

#include "core/Ansi.h"
#include "core/ByteOrder.h"
#include "core/UConvert.h"
#include "k5/UK5Inst.h"
#include "platform/Mutex.h"

namespace orv {

namespace {

constexpr std::uint8_t kExtModuleCount = 16;
constexpr std::size_t kModemStrWidth = 16;
constexpr std::size_t kModemPasswordWidth = 8;
constexpr std::size_t kIpPbxTextWidth = 16;
constexpr std::size_t kIpNameChars = 15;
constexpr std::uint8_t kNoPortIdChar = 0xFF;
constexpr std::size_t kPortIdChars = 6;

// Runs f(image) on the instance's image under the table lock; false for an instance out of range.
template <class F>
bool WithImage(std::uint8_t inst, F&& f) {
  MutexLock lk(K5InstTableLock());
  TK5InstRec* r = K5InstRecLocked(inst);
  if (r == nullptr) return false;
  f(r->Konfig.RBuf.Bytes);
  return true;
}

// The value f(image) computes, or T{} for an instance out of range.
template <class T, class F>
T FromImage(std::uint8_t inst, F&& f) {
  T v{};
  (void)WithImage(inst, [&](const std::uint8_t* img) { v = f(img); });
  return v;
}

std::uint8_t GetBit(std::uint8_t inst, std::uint16_t off, std::uint8_t mask) {
  return FromImage<std::uint8_t>(inst, [&](const std::uint8_t* img) {
    return static_cast<std::uint8_t>((img[off] & mask) != 0 ? 1 : 0);
  });
}

bool PutBit(std::uint8_t* img, std::uint16_t off, std::uint8_t mask, bool on) {
  img[off] = static_cast<std::uint8_t>(on ? (img[off] | mask) : (img[off] & ~mask));
  return true;
}

bool SetBit(std::uint8_t inst, std::uint16_t off, std::uint8_t mask, bool on) {
  return WithImage(inst, [&](std::uint8_t* img) { PutBit(img, off, mask, on); });
}

// The image as a checked span, for its multi-byte (big-endian) fields.
ByteSpan Image(const std::uint8_t* img) { return ByteSpan(img, kK5MemSize); }
MutableByteSpan Image(std::uint8_t* img) { return MutableByteSpan(img, kK5MemSize); }

std::uint16_t GetPort16(std::uint8_t inst, std::uint16_t off) {
  return FromImage<std::uint16_t>(inst, [&](const std::uint8_t* img) { return LoadBe16(Image(img), off); });
}
bool SetPort16(std::uint8_t inst, std::uint16_t off, std::uint16_t v) {
  return WithImage(inst, [&](std::uint8_t* img) { (void)StoreBe16(Image(img), off, v); });
}

std::uint8_t GetByte(std::uint8_t inst, std::uint16_t off) {
  return FromImage<std::uint8_t>(inst, [&](const std::uint8_t* img) { return img[off]; });
}
bool SetByte(std::uint8_t inst, std::uint16_t off, std::uint8_t v) {
  return WithImage(inst, [&](std::uint8_t* img) { img[off] = v; });
}

// Characters up to the first zero byte (or `stop2` when given), at most `width`.
std::string GetFixedText(std::uint8_t inst, std::uint16_t off, std::size_t width,
                         int stop2 = -1) {
  std::string raw = FromImage<std::string>(inst, [&](const std::uint8_t* img) {
    std::size_t n = 0;
    while (n < width && img[off + n] != 0 && static_cast<int>(img[off + n]) != stop2) ++n;
    return std::string(reinterpret_cast<const char*>(img + off), n);
  });
  return FromAnsi(raw);
}

// The field zero-filled, then the first `width` bytes of the text.
bool SetFixedText(std::uint8_t inst, std::uint16_t off, std::size_t width, const std::string& s) {
  const std::string a = ToAnsi(s);
  return WithImage(inst, [&](std::uint8_t* img) {
    std::memset(img + off, 0, width);
    std::memcpy(img + off, a.data(), a.size() < width ? a.size() : width);
  });
}

std::string Dotted(const std::uint8_t* p) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%u.%u.%u.%u", p[0], p[1], p[2], p[3]);
  return buf;
}

std::string GetDotted(std::uint8_t inst, std::uint16_t off) {
  return FromImage<std::string>(inst, [&](const std::uint8_t* img) { return Dotted(img + off); });
}

bool IpNameChar(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

// Port entry P: 8 bytes at 8 x P.
std::uint16_t PortOff(std::uint8_t port) {
  return static_cast<std::uint16_t>(kK5PortTable + 8 * port);
}

std::uint16_t ExtOff(std::uint8_t m) { return static_cast<std::uint16_t>(kK5ExtModules + 4 * m); }

std::uint16_t ExtId(const std::uint8_t* e) {
  return static_cast<std::uint16_t>((e[1] << 4) | (e[2] >> 4));
}

}  // namespace

// ---------------------------------------------------------------------------------------------

bool K5ReadImageBlock(std::uint8_t inst, std::uint8_t block, std::uint8_t* out32) {
  if (block >= kK5BlockCount || out32 == nullptr) return false;
  return WithImage(inst, [&](const std::uint8_t* img) {
    std::memcpy(out32, img + kK5BlockSize * block, kK5BlockSize);
  });
}

bool K5WriteImageBlock(std::uint8_t inst, std::uint8_t block, const std::uint8_t* in32) {
  if (block >= kK5BlockCount || in32 == nullptr) return false;
  return WithImage(inst, [&](std::uint8_t* img) {
    std::memcpy(img + kK5BlockSize * block, in32, kK5BlockSize);
  });
}

// ---- Port table ----

std::string K5GetPortId(std::uint8_t inst, std::uint8_t port) {
  std::string raw = FromImage<std::string>(inst, [&](const std::uint8_t* img) {
    std::string s;
    for (std::size_t k = 0; k < kPortIdChars; ++k) {
      const std::uint8_t b = img[PortOff(port) + 2 + k];
      if (b == kNoPortIdChar) continue;
      s.push_back(b < 0x20 ? '.' : static_cast<char>(b));
    }
    return s;
  });
  return FromAnsi(raw);
}

bool K5SetPortId(std::uint8_t inst, std::uint8_t port, const std::string& id) {
  const std::string a = ToAnsi(id);
  return WithImage(inst, [&](std::uint8_t* img) {
    std::uint8_t* p = img + PortOff(port) + 2;
    std::memset(p, kNoPortIdChar, kPortIdChars);
    std::memcpy(p, a.data(), a.size() < kPortIdChars ? a.size() : kPortIdChars);
  });
}

std::uint8_t K5GetPortMode(std::uint8_t inst, std::uint8_t port) {
  return FromImage<std::uint8_t>(inst, [&](const std::uint8_t* img) {
    return static_cast<std::uint8_t>(img[PortOff(port)] & 0x03);
  });
}

bool K5SetPortMode(std::uint8_t inst, std::uint8_t port, std::uint8_t mode) {
  // Bits 2-0 take the mode, so the reserved bit 2 is cleared for the four modes.
  return WithImage(inst, [&](std::uint8_t* img) {
    std::uint8_t& b = img[PortOff(port)];
    b = static_cast<std::uint8_t>((b & ~0x07) | (mode & 0x07));
  });
}

#define ORV_PORT_FLAG(Name, Byte, Mask)                                              \
  std::uint8_t K5GetPort##Name(std::uint8_t inst, std::uint8_t port) {               \
    return GetBit(inst, static_cast<std::uint16_t>(PortOff(port) + (Byte)), (Mask)); \
  }                                                                                  \
  bool K5SetPort##Name(std::uint8_t inst, std::uint8_t port, std::uint8_t on) {      \
    return SetBit(inst, static_cast<std::uint16_t>(PortOff(port) + (Byte)), (Mask), on == 1); \
  }

ORV_PORT_FLAG(Outgoing, 0, 0x80)
ORV_PORT_FLAG(Incoming, 0, 0x40)
ORV_PORT_FLAG(NotConnected, 0, 0x20)
ORV_PORT_FLAG(Unanswered, 0, 0x10)
ORV_PORT_FLAG(Kind, 0, 0x08)
ORV_PORT_FLAG(ZeroTime, 1, 0x10)
ORV_PORT_FLAG(ZeroPulses, 1, 0x08)
ORV_PORT_FLAG(ZeroCharge, 1, 0x04)
#undef ORV_PORT_FLAG

std::uint8_t K5GetPortOwner(std::uint8_t inst, std::uint8_t port) {
  return FromImage<std::uint8_t>(inst, [&](const std::uint8_t* img) {
    return static_cast<std::uint8_t>(img[PortOff(port) + 1] >> 5);
  });
}

bool K5SetPortOwner(std::uint8_t inst, std::uint8_t port, std::uint8_t owner) {
  return WithImage(inst, [&](std::uint8_t* img) {
    std::uint8_t& b = img[PortOff(port) + 1];
    b = static_cast<std::uint8_t>((b & 0x1F) | ((owner & 0x07) << 5));
  });
}

// ---- SMDR line, options and alarm thresholds ----

std::uint32_t K5GetSmdrSpeed(std::uint8_t inst) {
  return FromImage<std::uint32_t>(inst, [&](const std::uint8_t* img) {
    const std::uint32_t d = LoadBe16(Image(img), kK5BaudDivisor) & 0x0FFFu;
    const std::uint32_t div = (img[kK5DoubleSpeed] & 0x02) != 0 ? 8 : 16;
    return kK5Crystal / (div * (d + 1));
  });
}

bool K5SetSmdrSpeed(std::uint8_t inst, std::uint32_t baud) {
  std::uint32_t d = 0;
  if (baud != 0) {
    // A rate above 691,200 gives 0 - 1, which the 12-bit mask turns into 4,095.
    const auto q = static_cast<std::uint32_t>(kK5Crystal / (16ull * baud));
    d = (q - 1) & 0x0FFFu;
  }
  return WithImage(inst, [&](std::uint8_t* img) {
    img[kK5DoubleSpeed] = static_cast<std::uint8_t>(img[kK5DoubleSpeed] & ~0x02);
    (void)StoreBe16(Image(img), kK5BaudDivisor, static_cast<std::uint16_t>(d));
  });
}

std::uint8_t K5GetSmdrDataBits(std::uint8_t inst) {
  static constexpr std::uint8_t kBitsOfCode[8] = {5, 6, 7, 8, 0, 0, 0, 9};
  return FromImage<std::uint8_t>(inst, [&](const std::uint8_t* img) {
    const unsigned code = ((img[kK5CharSizeHigh] >> 2) & 1) << 2 |
                          ((img[kK5LineMode] >> 2) & 1) << 1 | ((img[kK5LineMode] >> 1) & 1);
    return kBitsOfCode[code];
  });
}

bool K5SetSmdrDataBits(std::uint8_t inst, std::uint8_t bits) {
  int code;
  switch (bits) {
    case 5: code = 0; break;
    case 6: code = 1; break;
    case 7: code = 2; break;
    case 8: code = 3; break;
    case 9: code = 7; break;
    default: return false;
  }
  return WithImage(inst, [&](std::uint8_t* img) {
    PutBit(img, kK5CharSizeHigh, 0x04, (code & 4) != 0);
    PutBit(img, kK5LineMode, 0x04, (code & 2) != 0);
    PutBit(img, kK5LineMode, 0x02, (code & 1) != 0);
  });
}

std::uint8_t K5GetSmdrParity(std::uint8_t inst) {
  return FromImage<std::uint8_t>(inst, [&](const std::uint8_t* img) {
    return static_cast<std::uint8_t>((img[kK5LineMode] >> 4) & 0x03);
  });
}

bool K5SetSmdrParity(std::uint8_t inst, std::uint8_t parity) {
  return WithImage(inst, [&](std::uint8_t* img) {
    PutBit(img, kK5LineMode, 0x20, (parity & 2) != 0);
    PutBit(img, kK5LineMode, 0x10, (parity & 1) != 0);
  });
}

std::uint8_t K5GetSmdrSynch(std::uint8_t inst, std::uint8_t n) {
  return GetByte(inst, static_cast<std::uint16_t>(kK5Synch + (n & 3)));
}
bool K5SetSmdrSynch(std::uint8_t inst, std::uint8_t n, std::uint8_t ch) {
  return SetByte(inst, static_cast<std::uint16_t>(kK5Synch + (n & 3)), ch);
}
std::uint8_t K5GetSmdrPulapka(std::uint8_t inst, std::uint8_t n) {
  return GetByte(inst, static_cast<std::uint16_t>(kK5Pulapka + (n & 7)));
}
bool K5SetSmdrPulapka(std::uint8_t inst, std::uint8_t n, std::uint8_t ch) {
  return SetByte(inst, static_cast<std::uint16_t>(kK5Pulapka + (n & 7)), ch);
}
std::uint8_t K5GetSmdrSeparator(std::uint8_t inst) { return GetByte(inst, kK5Separator); }
bool K5SetSmdrSeparator(std::uint8_t inst, std::uint8_t ch) {
  return SetByte(inst, kK5Separator, ch);
}

std::uint8_t K5GetSmdrDateOrder(std::uint8_t inst) { return GetBit(inst, kK5SmdrOptions, 0x80); }
bool K5SetSmdrDateOrder(std::uint8_t inst, std::uint8_t v) {
  if (v > 1) return false;
  return SetBit(inst, kK5SmdrOptions, 0x80, v == 1);
}
std::uint8_t K5GetSmdrHeaderTest(std::uint8_t inst) { return GetBit(inst, kK5SmdrOptions, 0x40); }
bool K5SetSmdrHeaderTest(std::uint8_t inst, std::uint8_t v) {
  if (v > 1) return false;
  return SetBit(inst, kK5SmdrOptions, 0x40, v == 1);
}

#define ORV_OPTION_FLAG(Name, Off, Mask)                                                 \
  std::uint8_t K5Get##Name(std::uint8_t inst) { return GetBit(inst, (Off), (Mask)); }    \
  bool K5Set##Name(std::uint8_t inst, std::uint8_t on) {                                 \
    return SetBit(inst, (Off), (Mask), on == 1);                                         \
  }

ORV_OPTION_FLAG(PabxLinkCheck, kK5SignalOptions, 0x80)
ORV_OPTION_FLAG(BufferBusySignal, kK5SignalOptions, 0x40)
ORV_OPTION_FLAG(NewHeaderSignal, kK5SignalOptions, 0x20)
ORV_OPTION_FLAG(RecK5At32, kK5RecOptions, 0x80)
ORV_OPTION_FLAG(RecAscii, kK5RecOptions, 0x40)
ORV_OPTION_FLAG(RecRecorderAlarms, kK5RecOptions, 0x20)
ORV_OPTION_FLAG(RecPabxAlarms, kK5RecOptions, 0x04)
ORV_OPTION_FLAG(RecLogins, kK5RecOptions, 0x02)
ORV_OPTION_FLAG(RecInternalCalls, kK5RecOptions, 0x01)
#undef ORV_OPTION_FLAG

std::uint32_t K5GetBufferAlarmLevel(std::uint8_t inst) {
  return FromImage<std::uint32_t>(inst,
                                  [&](const std::uint8_t* img) { return LoadBe32(Image(img), kK5BufferAlarm); });
}
bool K5SetBufferAlarmLevel(std::uint8_t inst, std::uint32_t records) {
  return WithImage(inst, [&](std::uint8_t* img) { (void)StoreBe32(Image(img), kK5BufferAlarm, records); });
}
std::uint32_t K5GetNoRecordAlarmTime(std::uint8_t inst) {
  return FromImage<std::uint32_t>(
      inst, [&](const std::uint8_t* img) { return LoadBe32(Image(img), kK5NoRecordAlarm); });
}
bool K5SetNoRecordAlarmTime(std::uint8_t inst, std::uint32_t tenths) {
  return WithImage(inst, [&](std::uint8_t* img) { (void)StoreBe32(Image(img), kK5NoRecordAlarm, tenths); });
}

// ---- Extension modules ----

bool K5HasExtModules(std::uint8_t inst) {
  return FromImage<bool>(inst, [&](const std::uint8_t* img) {
    for (std::uint8_t m = 0; m < kExtModuleCount; ++m) {
      if (ExtId(img + ExtOff(m)) != 0) return true;
    }
    return false;
  });
}

std::string K5GetExtModuleId(std::uint8_t inst, std::uint8_t m) {
  if (m >= kExtModuleCount) return {};
  return FromImage<std::string>(inst, [&](const std::uint8_t* img) -> std::string {
    const std::uint16_t id = ExtId(img + ExtOff(m));
    if (id == 0) return {};
    char buf[8];
    std::snprintf(buf, sizeof buf, "$%03X", id);
    return buf;
  });
}

std::string K5GetExtModuleType(std::uint8_t inst, std::uint8_t m) {
  if (m >= kExtModuleCount) return {};
  return FromImage<std::string>(inst, [&](const std::uint8_t* img) -> std::string {
    const std::uint8_t* e = img + ExtOff(m);
    if (ExtId(e) == 0) return {};
    return ((e[0] >> 4) & 0x07) == 1 ? "\"K5-\"" : "Nierozpoznany";
  });
}

std::uint8_t K5GetExtModulePorts(std::uint8_t inst, std::uint8_t m) {
  if (m >= kExtModuleCount) return 0;
  return FromImage<std::uint8_t>(inst, [&](const std::uint8_t* img) {
    const std::uint8_t* e = img + ExtOff(m);
    return static_cast<std::uint8_t>(ExtId(e) == 0 ? 255 : (e[0] & 0x0F));
  });
}

std::uint8_t K5GetExtModuleRunning(std::uint8_t inst, std::uint8_t m) {
  if (m >= kExtModuleCount) return 0;
  return FromImage<std::uint8_t>(inst, [&](const std::uint8_t* img) {
    const std::uint8_t* e = img + ExtOff(m);
    if (ExtId(e) == 0) return std::uint8_t{0};
    return static_cast<std::uint8_t>((e[0] & 0x80) != 0 ? 1 : 255);
  });
}

bool K5SetExtModuleRunning(std::uint8_t inst, std::uint8_t m, std::uint8_t on) {
  if (m >= kExtModuleCount) return false;
  bool done = false;
  (void)WithImage(inst, [&](std::uint8_t* img) {
    std::uint8_t* e = img + ExtOff(m);
    if (ExtId(e) == 0) return;
    PutBit(e, 0, 0x80, on == 1);
    done = true;
  });
  return done;
}

std::uint8_t K5GetExtModuleMapFrom(std::uint8_t inst, std::uint8_t m) {
  if (m >= kExtModuleCount) return 0;
  return FromImage<std::uint8_t>(inst, [&](const std::uint8_t* img) {
    const std::uint8_t* e = img + ExtOff(m);
    return static_cast<std::uint8_t>(ExtId(e) == 0 ? 255 : e[3]);
  });
}

bool K5SetExtModuleMapFrom(std::uint8_t inst, std::uint8_t m, std::uint8_t port) {
  if (m >= kExtModuleCount) return false;
  bool done = false;
  (void)WithImage(inst, [&](std::uint8_t* img) {
    std::uint8_t* e = img + ExtOff(m);
    if (ExtId(e) == 0) return;
    e[3] = port;
    done = true;
  });
  return done;
}

bool K5ClearExtModule(std::uint8_t inst, std::uint8_t m) {
  if (m >= kExtModuleCount) return false;
  return WithImage(inst, [&](std::uint8_t* img) { std::memset(img + ExtOff(m), 0, 4); });
}

// ---- Memory card ----

std::uint8_t K5GetCardState(std::uint8_t inst) { return GetByte(inst, kK5CardState); }

std::uint32_t K5GetCardCapacity(std::uint8_t inst) {
  return FromImage<std::uint32_t>(
      inst, [&](const std::uint8_t* img) { return LoadBe24(Image(img), kK5CardSize); });
}

// ---- The recorder's modem ----

#define ORV_MODEM_TEXT(Name, Off, Width)                                                \
  std::string K5Get##Name(std::uint8_t inst) { return GetFixedText(inst, (Off), (Width)); } \
  bool K5Set##Name(std::uint8_t inst, const std::string& s) {                           \
    return SetFixedText(inst, (Off), (Width), s);                                       \
  }

ORV_MODEM_TEXT(ModemResetStr, kK5ModemReset, kModemStrWidth)
ORV_MODEM_TEXT(ModemInitStr, kK5ModemInit, kModemStrWidth)
ORV_MODEM_TEXT(ModemAnswerStr, kK5ModemAnswer, kModemStrWidth)
ORV_MODEM_TEXT(ModemDialStr, kK5ModemDial, kModemStrWidth)
ORV_MODEM_TEXT(ModemPassword, kK5ModemPassword, kModemPasswordWidth)
ORV_MODEM_TEXT(ModemCallBackNumber, kK5ModemCallBackNumber, kModemStrWidth)
#undef ORV_MODEM_TEXT

std::uint8_t K5GetModemCallBack(std::uint8_t inst) { return GetBit(inst, kK5ModemFlags, 0x80); }
bool K5SetModemCallBack(std::uint8_t inst, std::uint8_t on) {
  return SetBit(inst, kK5ModemFlags, 0x80, on != 0);
}
std::uint8_t K5GetModemAutoDial(std::uint8_t inst) { return GetBit(inst, kK5ModemFlags, 0x40); }
bool K5SetModemAutoDial(std::uint8_t inst, std::uint8_t on) {
  return SetBit(inst, kK5ModemFlags, 0x40, on != 0);
}
std::uint8_t K5GetModemAutoDialHours(std::uint8_t inst) {
  return GetByte(inst, kK5ModemAutoDialHours);
}
bool K5SetModemAutoDialHours(std::uint8_t inst, std::uint32_t hours) {
  return SetByte(inst, kK5ModemAutoDialHours, static_cast<std::uint8_t>(hours & 0xFF));
}
std::uint8_t K5GetModemMaxMinutes(std::uint8_t inst) { return GetByte(inst, kK5ModemMaxMinutes); }
bool K5SetModemMaxMinutes(std::uint8_t inst, std::uint32_t minutes) {
  return SetByte(inst, kK5ModemMaxMinutes, static_cast<std::uint8_t>(minutes & 0xFF));
}

// ---- IP exchange link ----

std::uint8_t K5GetIpPbxProtocol(std::uint8_t inst) { return GetBit(inst, kK5IpPbxProtocol, 0x01); }
bool K5SetIpPbxProtocol(std::uint8_t inst, std::uint8_t protocol) {
  return SetByte(inst, kK5IpPbxProtocol, static_cast<std::uint8_t>(protocol & 1));
}
std::string K5GetIpPbxAddress(std::uint8_t inst) { return GetDotted(inst, kK5IpPbxAddress); }
bool K5SetIpPbxAddress(std::uint8_t inst, const std::string& dotted) {
  return K5SetIpBytes(inst, dotted, kK5IpPbxAddress);
}
std::uint16_t K5GetIpPbxPort(std::uint8_t inst) { return GetPort16(inst, kK5IpPbxPort); }
bool K5SetIpPbxPort(std::uint8_t inst, std::uint16_t port) {
  return SetPort16(inst, kK5IpPbxPort, port);
}

namespace {
// Login and password of the exchange link: zero-filled, and the text stored only when it has
// 1 to 16 characters. True when the text was stored.
bool SetIpPbxText(std::uint8_t inst, std::uint16_t off, const std::string& s) {
  const std::string a = ToAnsi(s);
  const bool fits = !a.empty() && a.size() <= kIpPbxTextWidth;
  const bool valid = WithImage(inst, [&](std::uint8_t* img) {
    std::memset(img + off, 0, kIpPbxTextWidth);
    if (fits) std::memcpy(img + off, a.data(), a.size());
  });
  return valid && fits;
}
}  // namespace

std::string K5GetIpPbxLogin(std::uint8_t inst) {
  return GetFixedText(inst, kK5IpPbxLogin, kIpPbxTextWidth, 0xFF);
}
bool K5SetIpPbxLogin(std::uint8_t inst, const std::string& s) {
  return SetIpPbxText(inst, kK5IpPbxLogin, s);
}
std::string K5GetIpPbxPassword(std::uint8_t inst) {
  return GetFixedText(inst, kK5IpPbxPassword, kIpPbxTextWidth, 0xFF);
}
bool K5SetIpPbxPassword(std::uint8_t inst, const std::string& s) {
  return SetIpPbxText(inst, kK5IpPbxPassword, s);
}

// ---- IP network module ----

bool K5GetIpProgram(std::uint8_t inst) {
  return FromImage<bool>(inst, [&](const std::uint8_t* img) {
    return img[kK5IpProgram] == 0x55 && img[kK5IpProgram + 1] == 0xAA;
  });
}

bool K5SetIpProgram(std::uint8_t inst, std::uint8_t on) {
  return WithImage(inst, [&](std::uint8_t* img) {
    img[kK5IpProgram] = on != 0 ? 0x55 : 0xFF;
    img[kK5IpProgram + 1] = on != 0 ? 0xAA : 0xFF;
  });
}

std::string K5GetIpMac(std::uint8_t inst) {
  return FromImage<std::string>(inst, [&](const std::uint8_t* img) {
    const std::uint8_t* p = img + kK5IpMac;
    char buf[18];
    std::snprintf(buf, sizeof buf, "%02X:%02X:%02X:%02X:%02X:%02X", p[0], p[1], p[2], p[3], p[4],
                  p[5]);
    return std::string(buf);
  });
}

bool K5SetIpMac(std::uint8_t inst, const std::string& mac) {
  const std::string a = ToAnsi(mac);
  if (a.size() != 17) return false;
  std::uint8_t bytes[6];
  for (std::size_t k = 0; k < 6; ++k) {
    // The characters between the pairs are not looked at.
    const std::string pair = "$" + a.substr(3 * k, 2);
    bytes[k] = static_cast<std::uint8_t>(StrToInt64Val(pair) & 0xFF);
  }
  return WithImage(inst, [&](std::uint8_t* img) { std::memcpy(img + kK5IpMac, bytes, 6); });
}

#define ORV_IP_ADDRESS(Name, Off)                                                      \
  std::string K5Get##Name(std::uint8_t inst) { return GetDotted(inst, (Off)); }        \
  bool K5Set##Name(std::uint8_t inst, const std::string& dotted) {                     \
    return K5SetIpBytes(inst, dotted, (Off));                                          \
  }

ORV_IP_ADDRESS(IpAddress, kK5IpAddress)
ORV_IP_ADDRESS(IpMask, kK5IpMask)
ORV_IP_ADDRESS(IpGateway, kK5IpGateway)
ORV_IP_ADDRESS(IpDns1, kK5IpDns1)
ORV_IP_ADDRESS(IpDns2, kK5IpDns2)
#undef ORV_IP_ADDRESS

std::string K5GetIpName(std::uint8_t inst) {
  return FromImage<std::string>(inst, [&](const std::uint8_t* img) {
    std::string s(kIpNameChars, ' ');
    for (std::size_t k = 0; k < kIpNameChars; ++k) {
      const std::uint8_t b = img[kK5IpName + k];
      if (IpNameChar(b)) s[k] = static_cast<char>(b);
    }
    return s;
  });
}

bool K5SetIpName(std::uint8_t inst, const std::string& name) {
  const std::string a = ToAnsi(name);
  if (a.empty() || a.size() > kIpNameChars) return false;
  std::string kept;
  for (const char c : a) {
    if (IpNameChar(static_cast<unsigned char>(c))) kept.push_back(c);
  }
  kept.resize(kIpNameChars, ' ');
  return WithImage(inst, [&](std::uint8_t* img) {
    std::memcpy(img + kK5IpName, kept.data(), kIpNameChars);
    img[kK5IpName + kIpNameChars] = 0;
  });
}

std::uint8_t K5GetIpDhcp(std::uint8_t inst) { return GetBit(inst, kK5IpDhcp, 0x01); }
bool K5SetIpDhcp(std::uint8_t inst, std::uint8_t on) {
  return SetBit(inst, kK5IpDhcp, 0x01, on != 0);
}

std::uint16_t K5GetIpTcpPort(std::uint8_t inst) { return GetPort16(inst, kK5IpTcpPort); }
bool K5SetIpTcpPort(std::uint8_t inst, std::uint16_t port) {
  return SetPort16(inst, kK5IpTcpPort, port);
}
std::uint16_t K5GetIpUdpPort(std::uint8_t inst) { return GetPort16(inst, kK5IpUdpPort); }
bool K5SetIpUdpPort(std::uint8_t inst, std::uint16_t port) {
  return SetPort16(inst, kK5IpUdpPort, port);
}
std::uint16_t K5GetIpHttpPort(std::uint8_t inst) { return GetPort16(inst, kK5IpHttpPort); }
bool K5SetIpHttpPort(std::uint8_t inst, std::uint16_t port) {
  return SetPort16(inst, kK5IpHttpPort, port);
}

bool K5SetIpBytes(std::uint8_t inst, const std::string& dotted, std::uint16_t offset) {
  if (std::size_t{offset} + 4 > kK5MemSize) return false;
  std::size_t dots = 0;
  for (const char c : dotted) dots += c == '.' ? 1 : 0;
  if (dots != 3) return false;
  std::uint8_t bytes[4];
  std::string_view rest = dotted;
  for (int k = 0; k < 3; ++k) {
    const std::size_t dot = rest.find('.');
    bytes[k] = static_cast<std::uint8_t>(StrToInt64Val(rest.substr(0, dot)) & 0xFF);
    rest.remove_prefix(dot + 1);
  }
  bytes[3] = static_cast<std::uint8_t>(StrToInt64Val(rest.substr(0, 16)) & 0xFF);
  return WithImage(inst, [&](std::uint8_t* img) { std::memcpy(img + offset, bytes, 4); });
}

}  // namespace orv
