#include "k5/UK5Naglowek.h"

#include <cstring>
#include <mutex>

#include "core/Ansi.h"
#include "k5/UK5Config.h"
#include "k5/UK5Inst.h"
#include "platform/Mutex.h"

namespace orv {

namespace {

constexpr std::uint8_t kNoChar = 0xFF;
constexpr std::size_t kIdTextChars = 8;
constexpr std::size_t kMaskChars = 3;

// Runs f(format bytes) on format h of the instance's image under the table lock; false for an
// instance or format out of range.
template <class F>
bool WithNag(std::uint8_t inst, std::uint8_t h, F&& f) {
  if (h >= kK5NagCount) return false;
  MutexLock lk(K5InstTableLock());
  TK5InstRec* r = K5InstRecLocked(inst);
  if (r == nullptr) return false;
  f(r->Konfig.RBuf.Bytes + kK5SmdrFormats + kK5NagSize * h);
  return true;
}

template <class T, class F>
T FromNag(std::uint8_t inst, std::uint8_t h, F&& f) {
  T v{};
  (void)WithNag(inst, h, [&](const std::uint8_t* n) { v = f(n); });
  return v;
}

std::uint8_t GetByte(std::uint8_t inst, std::uint8_t h, std::uint8_t off) {
  return FromNag<std::uint8_t>(inst, h, [&](const std::uint8_t* n) { return n[off]; });
}
bool SetByte(std::uint8_t inst, std::uint8_t h, std::uint8_t off, std::uint8_t v) {
  return WithNag(inst, h, [&](std::uint8_t* n) { n[off] = v; });
}

std::uint8_t GetFlag(std::uint8_t inst, std::uint8_t h, std::uint8_t mask) {
  return FromNag<std::uint8_t>(
      inst, h, [&](const std::uint8_t* n) { return std::uint8_t{(n[kNagStatus] & mask) != 0}; });
}
bool SetFlag(std::uint8_t inst, std::uint8_t h, std::uint8_t mask, std::uint8_t v) {
  return WithNag(inst, h, [&](std::uint8_t* n) {
    n[kNagStatus] = static_cast<std::uint8_t>(v == 1 ? (n[kNagStatus] | mask)
                                                     : (n[kNagStatus] & ~mask));
  });
}

bool SeparatorsOf(const std::uint8_t* n) { return (n[kNagStatus] & kNagSeparators) != 0; }

// The characters of a field in order, every 0xFF skipped.
std::string GetChars(std::uint8_t inst, std::uint8_t h, std::uint8_t off, std::size_t width) {
  const std::string raw = FromNag<std::string>(inst, h, [&](const std::uint8_t* n) {
    std::string s;
    for (std::size_t i = 0; i < width; ++i)
      if (n[off + i] != kNoChar) s.push_back(static_cast<char>(n[off + i]));
    return s;
  });
  return FromAnsi(raw);
}

// The first `width` characters of the text, the rest of the field 0xFF.
bool SetChars(std::uint8_t inst, std::uint8_t h, std::uint8_t off, std::size_t width,
              const std::string& text) {
  const std::string a = ToAnsi(text);
  return WithNag(inst, h, [&](std::uint8_t* n) {
    std::memset(n + off, kNoChar, width);
    std::memcpy(n + off, a.data(), a.size() < width ? a.size() : width);
  });
}

std::uint8_t IdFieldPosOff(std::uint8_t k) { return k == 0 ? kNagIdFieldPos0 : kNagIdFieldPos1; }
std::uint8_t IdFieldMask(std::uint8_t k) { return k == 0 ? kNagGroupMask1 : kNagGroupMask2; }

}  // namespace

// ---- Coding ----

std::uint8_t K5DecodeFieldPos(std::uint8_t posByte, bool separators) {
  if (separators && posByte != kNagPosOff) return posByte & 0x1F;
  return posByte;
}

void K5EncodeFieldPos(std::uint8_t& posByte, std::uint8_t position, bool separators) {
  if (separators)
    posByte = static_cast<std::uint8_t>((posByte & 0xE0) | (position & 0x1F));
  else
    posByte = position;
}

namespace {
int MaskShift(std::uint8_t mask) {
  switch (mask) {
    case kNagGroupMask1: return 4;
    case kNagGroupMask2: return 2;
    case kNagGroupMask3: return 0;
    default: return -1;
  }
}
}  // namespace

std::uint8_t K5DecodeFieldNo(std::uint8_t posByte, std::uint8_t extByte, std::uint8_t mask,
                             bool separators) {
  if (!separators) return kNagNoFieldNo;
  std::uint8_t no = static_cast<std::uint8_t>(posByte >> 5);
  const int shift = MaskShift(mask);
  if (shift >= 0) no = static_cast<std::uint8_t>(no | (((extByte & mask) >> shift) << 3));
  return no;
}

void K5EncodeFieldNo(std::uint8_t& posByte, std::uint8_t& extByte, std::uint8_t mask,
                     std::uint8_t fieldNo, bool separators) {
  const int shift = MaskShift(mask);
  if (separators) {
    posByte = static_cast<std::uint8_t>((posByte & 0x1F) | ((fieldNo & 0x07) << 5));
    if (shift >= 0)
      extByte = static_cast<std::uint8_t>((extByte & ~mask) | (((fieldNo >> 3) & 0x03) << shift));
  } else if (shift >= 0) {
    extByte = static_cast<std::uint8_t>(extByte & ~mask);
  }
}

// ---- Status byte ----

std::uint8_t K5GetNagAnalyse(std::uint8_t inst, std::uint8_t h) {
  return GetFlag(inst, h, kNagAnalyse);
}
bool K5SetNagAnalyse(std::uint8_t inst, std::uint8_t h, std::uint8_t v) {
  return SetFlag(inst, h, kNagAnalyse, v);
}
std::uint8_t K5GetNagInitBuffer(std::uint8_t inst, std::uint8_t h) {
  return GetFlag(inst, h, kNagInitBuffer);
}
bool K5SetNagInitBuffer(std::uint8_t inst, std::uint8_t h, std::uint8_t v) {
  return SetFlag(inst, h, kNagInitBuffer, v);
}
std::uint8_t K5GetNagReleaseBuffer(std::uint8_t inst, std::uint8_t h) {
  return GetFlag(inst, h, kNagReleaseBuffer);
}
bool K5SetNagReleaseBuffer(std::uint8_t inst, std::uint8_t h, std::uint8_t v) {
  return SetFlag(inst, h, kNagReleaseBuffer, v);
}
std::uint8_t K5GetNagSeparators(std::uint8_t inst, std::uint8_t h) {
  return GetFlag(inst, h, kNagSeparators);
}
bool K5SetNagSeparators(std::uint8_t inst, std::uint8_t h, std::uint8_t v) {
  return SetFlag(inst, h, kNagSeparators, v);
}
std::uint8_t K5GetNagRegisterAs(std::uint8_t inst, std::uint8_t h) {
  return static_cast<std::uint8_t>(GetByte(inst, h, kNagStatus) & kNagRegisterAsMask);
}
bool K5SetNagRegisterAs(std::uint8_t inst, std::uint8_t h, std::uint8_t kind) {
  return WithNag(inst, h, [&](std::uint8_t* n) {
    n[kNagStatus] = static_cast<std::uint8_t>((n[kNagStatus] & 0xF0) | (kind & kNagRegisterAsMask));
  });
}

// ---- Plain bytes ----

#define ORV_K5_NAG_BYTE(Name, Off)                                                  \
  std::uint8_t K5GetNag##Name(std::uint8_t inst, std::uint8_t h) {                  \
    return GetByte(inst, h, Off);                                                   \
  }                                                                                 \
  bool K5SetNag##Name(std::uint8_t inst, std::uint8_t h, std::uint8_t v) {          \
    return SetByte(inst, h, Off, v);                                                \
  }
ORV_K5_NAG_BYTE(MinChars, kNagMinChars)
ORV_K5_NAG_BYTE(NumerLiniiLen, kNagNumerLiniiLen)
ORV_K5_NAG_BYTE(PmChar, kNagPmChar)
ORV_K5_NAG_BYTE(NumerAbonentaLen, kNagNumerAbonentaLen)
ORV_K5_NAG_BYTE(NumerWybranyLen, kNagNumerWybranyLen)
ORV_K5_NAG_BYTE(KodKontaLen, kNagKodKontaLen)
ORV_K5_NAG_BYTE(NumerDDILen, kNagNumerDDILen)
ORV_K5_NAG_BYTE(TransferChar, kNagTransferChar)
#undef ORV_K5_NAG_BYTE

// ---- Identification characters ----

std::uint8_t K5GetNagIdCharAccept(std::uint8_t inst, std::uint8_t h, std::uint8_t j) {
  if (j > 7) return 0;
  return static_cast<std::uint8_t>((GetByte(inst, h, kNagIdCharAccept) >> j) & 1);
}
bool K5SetNagIdCharAccept(std::uint8_t inst, std::uint8_t h, std::uint8_t j, std::uint8_t v) {
  if (j > 7 || v > 1) return false;
  return WithNag(inst, h, [&](std::uint8_t* n) {
    const auto bit = static_cast<std::uint8_t>(1u << j);
    n[kNagIdCharAccept] =
        static_cast<std::uint8_t>(v == 1 ? (n[kNagIdCharAccept] | bit) : (n[kNagIdCharAccept] & ~bit));
  });
}
std::uint8_t K5GetNagIdCharPos(std::uint8_t inst, std::uint8_t h, std::uint8_t j) {
  if (j > 7) return 0;
  return GetByte(inst, h, static_cast<std::uint8_t>(kNagIdChars + 2 * j));
}
bool K5SetNagIdCharPos(std::uint8_t inst, std::uint8_t h, std::uint8_t j, std::uint8_t pos) {
  if (j > 7) return false;
  return SetByte(inst, h, static_cast<std::uint8_t>(kNagIdChars + 2 * j), pos);
}
std::uint8_t K5GetNagIdChar(std::uint8_t inst, std::uint8_t h, std::uint8_t j) {
  if (j > 7) return 0;
  return GetByte(inst, h, static_cast<std::uint8_t>(kNagIdChars + 1 + 2 * j));
}
bool K5SetNagIdChar(std::uint8_t inst, std::uint8_t h, std::uint8_t j, std::uint8_t ch) {
  if (j > 7) return false;
  return SetByte(inst, h, static_cast<std::uint8_t>(kNagIdChars + 1 + 2 * j), ch);
}

// ---- Identification texts ----

std::string K5GetNagIdFieldText(std::uint8_t inst, std::uint8_t h, std::uint8_t k) {
  if (k > 1) return {};
  return GetChars(inst, h, static_cast<std::uint8_t>(kNagIdFieldText + kIdTextChars * k),
                  kIdTextChars);
}
bool K5SetNagIdFieldText(std::uint8_t inst, std::uint8_t h, std::uint8_t k,
                         const std::string& text) {
  if (k > 1) return false;
  return SetChars(inst, h, static_cast<std::uint8_t>(kNagIdFieldText + kIdTextChars * k),
                  kIdTextChars, text);
}
std::uint8_t K5GetNagIdFieldPos(std::uint8_t inst, std::uint8_t h, std::uint8_t k) {
  return K5GetNagPosAt(inst, h, IdFieldPosOff(k));
}
bool K5SetNagIdFieldPos(std::uint8_t inst, std::uint8_t h, std::uint8_t k, std::uint8_t pos,
                        std::uint8_t fieldNo) {
  return K5SetNagPosAt(inst, h, IdFieldPosOff(k), kNagExt20, IdFieldMask(k), pos, fieldNo);
}
std::uint8_t K5GetNagIdFieldNo(std::uint8_t inst, std::uint8_t h, std::uint8_t k) {
  return K5GetNagFieldNoAt(inst, h, IdFieldPosOff(k), kNagExt20, IdFieldMask(k));
}

// ---- Next formats ----

std::uint8_t K5GetNagNextTest(std::uint8_t inst, std::uint8_t h, std::uint8_t n) {
  if (n > 15) return 0;
  return FromNag<std::uint8_t>(inst, h, [&](const std::uint8_t* b) {
    return static_cast<std::uint8_t>((b[kNagNextTest + n / 8] >> (n % 8)) & 1);
  });
}
bool K5SetNagNextTest(std::uint8_t inst, std::uint8_t h, std::uint8_t n, std::uint8_t flag) {
  if (n > 15) return false;
  return WithNag(inst, h, [&](std::uint8_t* b) {
    std::uint8_t& byte = b[kNagNextTest + n / 8];
    const auto bit = static_cast<std::uint8_t>(1u << (n % 8));
    byte = static_cast<std::uint8_t>(flag != 0 ? (byte | bit) : (byte & ~bit));
  });
}

// ---- Location masks ----

std::string K5GetNagLocationMask(std::uint8_t inst, std::uint8_t h, std::uint8_t k) {
  if (k > 3) return {};
  return GetChars(inst, h, static_cast<std::uint8_t>(kNagLocation + 4 * k), kMaskChars);
}
bool K5SetNagLocationMask(std::uint8_t inst, std::uint8_t h, std::uint8_t k,
                          const std::string& mask) {
  if (k > 3) return false;
  return SetChars(inst, h, static_cast<std::uint8_t>(kNagLocation + 4 * k), kMaskChars, mask);
}
std::int8_t K5GetNagLocationShift(std::uint8_t inst, std::uint8_t h, std::uint8_t k) {
  if (k > 3) return 0;
  return static_cast<std::int8_t>(GetByte(inst, h, static_cast<std::uint8_t>(kNagLocation + 4 * k + 3)));
}
bool K5SetNagLocationShift(std::uint8_t inst, std::uint8_t h, std::uint8_t k, std::int8_t shift) {
  if (k > 3) return false;
  return SetByte(inst, h, static_cast<std::uint8_t>(kNagLocation + 4 * k + 3),
                 static_cast<std::uint8_t>(shift));
}

// ---- Position groups ----

std::uint8_t K5GetNagPosAt(std::uint8_t inst, std::uint8_t h, std::uint8_t posOff) {
  if (posOff >= kK5NagSize) return 0;
  return FromNag<std::uint8_t>(inst, h, [&](const std::uint8_t* n) {
    return K5DecodeFieldPos(n[posOff], SeparatorsOf(n));
  });
}

bool K5SetNagPosAt(std::uint8_t inst, std::uint8_t h, std::uint8_t posOff, std::uint8_t extOff,
                   std::uint8_t mask, std::uint8_t pos, std::uint8_t fieldNo) {
  if (posOff >= kK5NagSize || extOff >= kK5NagSize) return false;
  return WithNag(inst, h, [&](std::uint8_t* n) {
    std::uint8_t p = n[posOff];
    std::uint8_t e = n[extOff];
    K5EncodeFieldPos(p, pos, SeparatorsOf(n));
    K5EncodeFieldNo(p, e, mask, fieldNo, SeparatorsOf(n));
    n[posOff] = p;
    n[extOff] = e;
  });
}

std::uint8_t K5GetNagFieldNoAt(std::uint8_t inst, std::uint8_t h, std::uint8_t posOff,
                               std::uint8_t extOff, std::uint8_t mask) {
  if (posOff >= kK5NagSize || extOff >= kK5NagSize) return 0;
  return FromNag<std::uint8_t>(inst, h, [&](const std::uint8_t* n) {
    return K5DecodeFieldNo(n[posOff], n[extOff], mask, SeparatorsOf(n));
  });
}

#define ORV_K5_NAG_DEFINE(Name, PosOff, ExtOff, MaskV)                                         \
  std::uint8_t K5GetNag##Name##Pos(std::uint8_t inst, std::uint8_t h) {                 \
    return K5GetNagPosAt(inst, h, PosOff);                                                 \
  }                                                                                     \
  bool K5SetNag##Name##Pos(std::uint8_t inst, std::uint8_t h, std::uint8_t pos,         \
                           std::uint8_t fieldNo) {                                      \
    return K5SetNagPosAt(inst, h, PosOff, ExtOff, MaskV, pos, fieldNo);                        \
  }                                                                                     \
  std::uint8_t K5GetNag##Name##FieldNo(std::uint8_t inst, std::uint8_t h) {             \
    return K5GetNagFieldNoAt(inst, h, PosOff, ExtOff, MaskV);                                  \
  }
ORV_K5_NAG_POSITIONS(ORV_K5_NAG_DEFINE)
#undef ORV_K5_NAG_DEFINE

bool K5ReadNaglowek(std::uint8_t inst, std::uint8_t h, std::uint8_t* out128) {
  if (out128 == nullptr) return false;
  return WithNag(inst, h, [&](const std::uint8_t* n) { std::memcpy(out128, n, kK5NagSize); });
}

bool K5WriteNaglowek(std::uint8_t inst, std::uint8_t h, const std::uint8_t* in128) {
  if (in128 == nullptr) return false;
  return WithNag(inst, h, [&](std::uint8_t* n) { std::memcpy(n, in128, kK5NagSize); });
}

}  // namespace orv
