#include "k5/UK5Config.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string_view>
#include <type_traits>

#include "core/Ansi.h"
#include "core/ByteOrder.h"
#include "core/UConvert.h"
#include "k5/UK5Inst.h"
#include "platform/Mutex.h"

namespace orv {

namespace {

constexpr std::uint8_t kExtModuleCount = 16;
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

// The image as a checked span, for its multi-byte (big-endian) fields.
ByteSpan Image(const std::uint8_t* img) { return ByteSpan(img, kK5MemSize); }
MutableByteSpan Image(std::uint8_t* img) { return MutableByteSpan(img, kK5MemSize); }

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

// ---- The fields of the table: one reader and one writer for each kind -------------------------

// Where element e of the field lies; false for a module past the entries (ports are every byte
// value; sync and trap numbers are masked to their characters).
bool ElementAt(const k5image::Field& f, unsigned e, std::size_t& at) {
  using k5image::Element;
  switch (f.element) {
    case Element::One: at = f.offset; return true;
    case Element::Port: at = f.offset + 8u * (e & 0xFFu); return true;
    case Element::Module:
      if (e >= kExtModuleCount) return false;
      at = f.offset + 4u * e;
      return true;
    case Element::Synch: at = f.offset + (e & 3u); return true;
    case Element::Trap: at = f.offset + (e & 7u); return true;
  }
  return false;
}

unsigned MaskShift(std::uint8_t mask) {
  unsigned shift = 0;
  while (shift < 8 && ((mask >> shift) & 1u) == 0) ++shift;
  return shift;
}

std::uint32_t LoadNumber(const std::uint8_t* img, const k5image::Field& f, std::size_t at) {
  using k5image::Kind;
  if (f.kind == Kind::Flag) return (img[at] & f.mask) != 0 ? 1 : 0;
  if (f.kind == Kind::Bits) return static_cast<std::uint32_t>((img[at] & f.mask) >> MaskShift(f.mask));
  if (f.order == k5image::Order::Byte) return img[at];
  switch (f.bytes) {
    case 2: return LoadBe16(Image(img), at);
    case 3: return LoadBe24(Image(img), at);
    default: return LoadBe32(Image(img), at);
  }
}

// False when the flag's rule refuses the value (nothing changes then).
bool StoreNumber(std::uint8_t* img, const k5image::Field& f, std::size_t at, std::uint32_t v) {
  using k5image::Kind;
  using k5image::Rule;
  if (f.kind == Kind::Flag) {
    if (f.rule == Rule::Binary && v > 1) return false;
    const bool on = f.rule == Rule::NonZero ? v != 0 : v == 1;
    return PutBit(img, static_cast<std::uint16_t>(at), f.mask, on);
  }
  if (f.kind == Kind::Bits) {
    img[at] = static_cast<std::uint8_t>((img[at] & ~f.mask) | ((v << MaskShift(f.mask)) & f.mask));
    return true;
  }
  if (f.order == k5image::Order::Byte) {
    img[at] = static_cast<std::uint8_t>(v & 0xFF);
    return true;
  }
  switch (f.bytes) {
    case 2: (void)StoreBe16(Image(img), at, static_cast<std::uint16_t>(v)); break;
    case 3: (void)StoreBe24(Image(img), at, v & 0xFFFFFFu); break;
    default: (void)StoreBe32(Image(img), at, v); break;
  }
  return true;
}

template <class T>
T GetField(const k5image::Field& f, std::uint8_t inst, unsigned e) {
  std::size_t at = 0;
  if (!ElementAt(f, e, at)) return T{};
  if constexpr (std::is_same_v<T, std::string>) {
    if (f.kind == k5image::Kind::Dotted) return GetDotted(inst, static_cast<std::uint16_t>(at));
    return GetFixedText(inst, static_cast<std::uint16_t>(at), f.bytes);
  } else {
    return FromImage<T>(inst, [&](const std::uint8_t* img) { return static_cast<T>(LoadNumber(img, f, at)); });
  }
}

bool SetField(const k5image::Field& f, std::uint8_t inst, unsigned e, std::uint32_t v) {
  std::size_t at = 0;
  if (!ElementAt(f, e, at)) return false;
  bool stored = false;
  const bool valid = WithImage(inst, [&](std::uint8_t* img) { stored = StoreNumber(img, f, at, v); });
  return valid && stored;
}

bool SetField(const k5image::Field& f, std::uint8_t inst, unsigned e, const std::string& text) {
  std::size_t at = 0;
  if (!ElementAt(f, e, at)) return false;
  if (f.kind == k5image::Kind::Dotted) return K5SetIpBytes(inst, text, static_cast<std::uint16_t>(at));
  return SetFixedText(inst, static_cast<std::uint16_t>(at), f.bytes, text);
}

}  // namespace

// ---------------------------------------------------------------------------------------------

// The accessors of the table's rows (an OWN row's are below).
#define ORV_K5_ELEM_ONE 0
#define ORV_K5_ELEM_PORT port
#define ORV_K5_ELEM_MODULE m
#define ORV_K5_ELEM_SYNCH n
#define ORV_K5_ELEM_TRAP n
#define ORV_K5_DEFINE(Name, Kind, Offset, Bytes, Order, Mask, Element, Rule, Access, GetType, SetType) \
  ORV_K5_DEFINE_##Kind(Name, Element, Access, GetType, SetType)
#define ORV_K5_DEFINE_Own(Name, Element, Access, GetType, SetType)
#define ORV_K5_DEFINE_Flag ORV_K5_DEFINE_FIELD
#define ORV_K5_DEFINE_Bits ORV_K5_DEFINE_FIELD
#define ORV_K5_DEFINE_Number ORV_K5_DEFINE_FIELD
#define ORV_K5_DEFINE_Text ORV_K5_DEFINE_FIELD
#define ORV_K5_DEFINE_Dotted ORV_K5_DEFINE_FIELD
#define ORV_K5_DEFINE_FIELD(Name, Element, Access, GetType, SetType)              \
  GetType K5Get##Name(std::uint8_t inst ORV_K5_PARAM_##Element) {                 \
    return GetField<GetType>(k5image::k##Name, inst, ORV_K5_ELEM_##Element);      \
  }                                                                               \
  ORV_K5_DEFINE_SET_##Access(Name, Element, SetType)
#define ORV_K5_DEFINE_SET_G(Name, Element, SetType)
#define ORV_K5_DEFINE_SET_GS(Name, Element, SetType)                              \
  bool K5Set##Name(std::uint8_t inst ORV_K5_PARAM_##Element, SetType v) {         \
    return SetField(k5image::k##Name, inst, ORV_K5_ELEM_##Element, v);            \
  }

ORV_K5_IMAGE(ORV_K5_DEFINE)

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

// ---- IP exchange link ----

std::uint8_t K5GetIpPbxProtocol(std::uint8_t inst) { return GetBit(inst, kK5IpPbxProtocol, 0x01); }
bool K5SetIpPbxProtocol(std::uint8_t inst, std::uint8_t protocol) {
  return SetByte(inst, kK5IpPbxProtocol, static_cast<std::uint8_t>(protocol & 1));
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
