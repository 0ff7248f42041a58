/*
 * Turns the bytes of a PABX definition file into a TKonfig and copies the parts a definition
 * carries from one configuration to another. The file's name gives its kind, and the kind its
 * exact size. A current file is then copied whole, while a legacy one goes through
 * K5ConvertLegacyPabx, which has ConvertHeader and ConvertPorts write the device image byte by
 * byte. The converter sets only what the legacy record holds, so the configuration passed to it
 * must already hold the live values. K5ApplyPabxDefinition comes last and moves the result into
 * the live configuration.
 */
#include "ui/k5setup/UK5PabxFile.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "core/ByteOrder.h"
#include "k5/UK5Config.h"
#include "k5/UK5Naglowek.h"

namespace orv {

namespace {

// Marks a position that is switched off, fills the headers before conversion and pads a port's
// identifier.
constexpr std::uint8_t kNone = 0xFF;
constexpr std::size_t kPorts = 256;
constexpr std::size_t kPortEntrySize = 8;
constexpr std::size_t kPortIdChars = 6;
constexpr std::size_t kNameChars = 32;     // header names, type, version
constexpr std::size_t kPabxNameChars = 48;

// ---- The legacy record's short strings

// The characters of the short string at off whose field holds cap characters: its length byte
// never reads past the field.
std::string_view LegacyString(const std::uint8_t* data, std::size_t off, std::size_t cap) {
  const std::size_t n = std::min<std::size_t>(data[off], cap);
  // The view points into data, so it is valid only while the file's bytes are. A length byte of
  // 200 in a field of 6 gives 6 characters.
  return std::string_view(reinterpret_cast<const char*>(data + off + 1), n);
}

// ---- The device image, byte for byte as its accessors (k5/UK5Config, k5/UK5Naglowek) keep it

void PutBit(std::uint8_t* img, std::size_t off, std::uint8_t mask, bool on) {
  img[off] = static_cast<std::uint8_t>(on ? (img[off] | mask) : (img[off] & ~mask));
}

// The divisor is crystal / (16 * baud) - 1, cut to 12 bits. 16ull makes the product 64 bits wide,
// so no 32-bit speed from the file overflows it; a speed of 0 skips the division and stores 0.
void SetSpeed(std::uint8_t* img, std::uint32_t baud) {
  std::uint32_t d = 0;
  if (baud != 0) d = (static_cast<std::uint32_t>(kK5Crystal / (16ull * baud)) - 1) & 0x0FFFu;
  PutBit(img, kK5DoubleSpeed, 0x02, false);
  (void)StoreBe16(MutableByteSpan(img, kK5MemSize), kK5BaudDivisor, static_cast<std::uint16_t>(d));
}

// Splits a three-bit size code over two bytes of the image. 8 data bits are code 3, binary 011:
// the high bit is cleared in kK5CharSizeHigh and both low bits are set in kK5LineMode.
void SetDataBits(std::uint8_t* img, std::uint8_t bits) {
  int code;
  switch (bits) {
    case 5: code = 0; break;
    case 6: code = 1; break;
    case 7: code = 2; break;
    case 8: code = 3; break;
    case 9: code = 7; break;
    default: return;  // any other count leaves the setting as it was
  }
  PutBit(img, kK5CharSizeHigh, 0x04, (code & 4) != 0);
  PutBit(img, kK5LineMode, 0x04, (code & 2) != 0);
  PutBit(img, kK5LineMode, 0x02, (code & 1) != 0);
}

void SetParity(std::uint8_t* img, std::uint8_t parity) {
  PutBit(img, kK5LineMode, 0x20, (parity & 2) != 0);
  PutBit(img, kK5LineMode, 0x10, (parity & 1) != 0);
}

// One position of a header, fixed-position form, field number 0: the position byte and the
// group's field-number bits cleared.
struct TPosField {
  std::uint8_t pos;
  std::uint8_t ext;
  std::uint8_t mask;
};

// Makes a TPosField constant of each list entry by putting k before its name, so kNumerLinii, kRok
// and the others have no written definition to search for.
#define ORV_POS_FIELD(Name, PosOff, ExtOff, MaskV) \
  constexpr TPosField k##Name{PosOff, ExtOff, MaskV};
ORV_K5_NAG_POSITIONS(ORV_POS_FIELD)
#undef ORV_POS_FIELD

void SetPos(std::uint8_t* n, const TPosField& f, std::uint8_t position) {
  K5EncodeFieldPos(n[f.pos], position, false);
  K5EncodeFieldNo(n[f.pos], n[f.ext], f.mask, 0, false);
}

// A digit followed by its units digit: the units at the next character, unless the digit is off.
void SetPair(std::uint8_t* n, const TPosField& tens, const TPosField& units, std::uint8_t position) {
  SetPos(n, tens, position);
  // A tens digit that is off leaves the units untouched; they read as off only because the header
  // was filled with 0xFF beforehand.
  if (position != kNone) SetPos(n, units, static_cast<std::uint8_t>(position + 1));
}

// Converts one 193-byte legacy header at l into the 128-byte device header at n. The caller must
// have filled n with 0xFF: fields the legacy record lacks, and digits skipped below, are not
// written here and keep that value.
void ConvertHeader(const std::uint8_t* l, std::uint8_t* n, ShortString<32>& name) {
  const std::uint8_t flags = l[129];
  n[kNagMinChars] = 0;
  std::uint8_t status = n[kNagStatus];
  status = static_cast<std::uint8_t>((flags & 0x80) != 0 ? status | kNagAnalyse : status & ~kNagAnalyse);
  status = static_cast<std::uint8_t>((flags & 0x10) != 0 ? status | kNagInitBuffer : status & ~kNagInitBuffer);
  status = static_cast<std::uint8_t>((flags & 0x20) != 0 ? status | kNagReleaseBuffer : status & ~kNagReleaseBuffer);
  status = static_cast<std::uint8_t>(status & ~kNagSeparators);
  // The legacy number counts from 0 and the device's from 1, so a low nibble of 1 is stored as 2.
  status = static_cast<std::uint8_t>((status & ~kNagRegisterAsMask) | (((flags & 0x0F) + 1) & kNagRegisterAsMask));
  n[kNagStatus] = status;
  (void)name.SetRaw(LegacyString(l, 0, 128).substr(0, kNameChars));

  // Five pairs of position and character; each also gets its own accept bit, bits 0 to 4.
  for (std::size_t j = 0; j < 5; ++j) {
    n[kNagIdChars + 2 * j] = l[130 + 2 * j];
    n[kNagIdChars + 2 * j + 1] = l[131 + 2 * j];
    n[kNagIdCharAccept] = static_cast<std::uint8_t>(n[kNagIdCharAccept] | (1u << j));
  }

  SetPos(n, kNumerLinii, l[140]);
  n[kNagNumerLiniiLen] = l[141];
  SetPos(n, kRok, l[142]);
  SetPos(n, kMiesiac, l[143]);
  SetPos(n, kDzien, l[144]);
  SetPos(n, kGodzina, l[145]);
  SetPos(n, kPm, l[146]);
  n[kNagPmChar] = l[147];
  SetPos(n, kMinuta, l[148]);
  SetPos(n, kNumerAbonenta, l[157]);
  n[kNagNumerAbonentaLen] = l[158];
  SetPos(n, kNumerWybrany, l[159]);
  n[kNagNumerWybranyLen] = l[160];
  SetPos(n, kTransfer, l[161]);
  n[kNagTransferChar] = l[162];
  SetPos(n, kKodKonta, l[163]);
  n[kNagKodKontaLen] = l[164];

  // The ring counter: bit 1 a tens digit at the position, bit 0 a units digit after it.
  const std::uint8_t rings = l[165];
  if ((l[166] & 0x02) != 0) SetPos(n, kDzwonkiTens, rings);
  // The units stay one character after the stored position even without a tens digit: position 70
  // with bit 0 alone gives units at 71.
  if ((l[166] & 0x01) != 0 && rings != kNone) SetPos(n, kDzwonkiUnits, static_cast<std::uint8_t>(rings + 1));

  SetPair(n, kCzasHourTens, kCzasHourUnits, l[167]);
  SetPair(n, kCzasMinTens, kCzasMinUnits, l[168]);
  SetPair(n, kCzasSecTens, kCzasSecUnits, l[169]);
  SetPos(n, kCzasMinTenths, l[170]);
  SetPos(n, kImp1000, l[171]);
  SetPos(n, kImp100, l[172]);
  SetPos(n, kImpTens, l[173]);
  SetPos(n, kImpUnits, l[174]);

  // The price in złoty: as many digits as given, on consecutive characters, the lowest places
  // last (one digit is the units alone).
  const std::uint8_t price = l[175];
  // Indexing from 4 - digits drops the highest places first. Two digits at 40 start at kPlaces[2],
  // giving tens at 40 and units at 41; a count of 0 sets no place.
  if (price != kNone) {
    static constexpr const TPosField* kPlaces[] = {&kCena1000, &kCena100, &kCena10, &kCena1};
    const std::size_t digits = std::min<std::size_t>(l[176], 4);
    for (std::size_t i = 0; i < digits; ++i)
      SetPos(n, *kPlaces[4 - digits + i], static_cast<std::uint8_t>(price + i));
  }
  SetPair(n, kCenaGrTens, kCenaGrUnits, l[177]);
  SetPos(n, kRingMinUnits, l[181]);
  SetPair(n, kRingSecTens, kRingSecUnits, l[182]);
  SetPos(n, kCzasSec10000, l[184]);
  SetPos(n, kCzasSec1000, l[185]);
  SetPos(n, kCzasSec100, l[186]);
}

// A time correction stored as its magnitude: negated when given, left alone when zero.
void SetCorrection(std::int16_t& field, std::uint8_t magnitude) {
  // A magnitude of 5 becomes -5. Because 0 writes nothing, the field must hold a meaningful value
  // before the call.
  if (magnitude != 0) field = static_cast<std::int16_t>(-static_cast<int>(magnitude));
}

// Rebuilds all 256 device port entries from zero, but updates the local port records in place, so
// a correction stored as 0 keeps what cfg had.
void ConvertPorts(const std::uint8_t* data, TKonfig& cfg) {
  std::uint8_t* entries = cfg.RBuf.Bytes + kK5PabxPortEntries;
  std::memset(entries, 0, kK5PabxPortEntriesSize);
  for (std::size_t p = 0; p < kPorts; ++p) {
    const std::uint8_t* l = data + k5x::kPortK5 + p * k5x::kPortSize;
    std::uint8_t* e = entries + p * kPortEntrySize;
    const std::string_view id = LegacyString(l, 0, kPortIdChars);
    // The identifier has no length byte in the device entry, so the characters after a shorter one
    // must read 0xFF.
    std::memset(e + 2, kNone, kPortIdChars);
    std::memcpy(e + 2, id.data(), id.size());
    e[0] = static_cast<std::uint8_t>((e[0] & ~0x07) | (l[7] != 0 ? 1 : 0));
    // The legacy direction is 1 for outgoing, 2 for incoming and 3 for both, which sets both bits.
    PutBit(e, 0, 0x80, l[8] == 1 || l[8] == 3);  // outgoing
    PutBit(e, 0, 0x40, l[8] == 2 || l[8] == 3);  // incoming
    PutBit(e, 0, 0x10, l[10] == 1);              // unanswered
    PutBit(e, 1, 0x10, false);                   // zero time
    PutBit(e, 1, 0x08, l[11] == 0);              // zero pulses
    PutBit(e, 1, 0x04, l[11] == 0);              // zero charge
    PutBit(e, 0, 0x08, l[13] == 1);              // port kind

    TKonfigPort& r = cfg.Port[p];
    (void)r.PortExtension.SetRaw(LegacyString(l, 14, 4));
    (void)r.LineName.SetRaw(LegacyString(l, 19, 16));
    r.PortPlan = l[36];
    // The local starts from the field's present value, so a zero magnitude writes the same value
    // back.
    std::int16_t corr = r.PortTimeCorr;
    SetCorrection(corr, l[37]);
    r.PortTimeCorr = corr;
    for (std::size_t k = 0; k < 4; ++k) {
      const std::uint8_t* x = l + 39 + 8 * k;
      TPortPrefixRule& rule = r.PortPrefixRule[k];
      (void)rule.Pattern.SetRaw(LegacyString(x, 0, 5));
      rule.Plan = x[6];
      std::int16_t t = rule.TimeCorr;
      SetCorrection(t, x[7]);
      rule.TimeCorr = t;
    }
  }
}

bool ContainsNoCase(std::string_view name, std::string_view part) {
  if (part.size() > name.size()) return false;
  for (std::size_t i = 0; i + part.size() <= name.size(); ++i) {
    bool same = true;
    for (std::size_t k = 0; k < part.size() && same; ++k) {
      const auto a = static_cast<unsigned char>(name[i + k]);
      const auto b = static_cast<unsigned char>(part[k]);
      same = std::toupper(a) == std::toupper(b);
    }
    if (same) return true;
  }
  return false;
}

bool EndsWithNoCase(std::string_view name, std::string_view tail) {
  // The size test comes first to keep the unsigned subtraction from wrapping. The piece cut off is
  // as long as tail, so containing tail means being equal to it.
  return name.size() >= tail.size() && ContainsNoCase(name.substr(name.size() - tail.size()), tail);
}

}  // namespace

TK5PabxKind K5PabxKindOf(std::string_view name) {
  // The longer extension must be tried first, since every name with ".K5XX" also contains ".K5X".
  if (ContainsNoCase(name, kK5PabxExt)) return TK5PabxKind::Current;
  if (ContainsNoCase(name, kK5PabxLegacyExt)) return TK5PabxKind::Legacy;
  return TK5PabxKind::None;
}

bool K5PabxLegacyListed(std::string_view name) {
  // The second test matters for a name such as "B.K5XX.K5X", which ends like a legacy file but
  // counts as a current one; neither list takes it.
  return EndsWithNoCase(name, kK5PabxLegacyExt) && !ContainsNoCase(name, kK5PabxExt);
}

bool K5PabxCurrentListed(std::string_view name) { return EndsWithNoCase(name, kK5PabxExt); }

bool K5PabxSizeFits(TK5PabxKind kind, std::size_t size) {
  switch (kind) {
    case TK5PabxKind::Current: return size == kK5PabxFileSize;
    case TK5PabxKind::Legacy: return size == kK5PabxLegacySize;
    case TK5PabxKind::None: return false;
  }
  return false;
}

bool K5LoadPabxDefinition(const std::uint8_t* data, std::size_t size, TKonfig& out) {
  if (data == nullptr || size != kK5PabxFileSize) return false;
  std::memcpy(&out, data, sizeof(TKonfig));
  return true;
}

bool K5LegacyPabxHasPorts(const std::uint8_t* data, std::size_t size) {
  return data != nullptr && size == kK5PabxLegacySize && data[k5x::kDefPort] != 0;
}

// Fields without a legacy counterpart keep cfg's values, and K5ApplyPabxDefinition later copies
// them on with the rest, so cfg should start as a copy of the live configuration. The size check
// guards all the fixed offsets read below.
bool K5ConvertLegacyPabx(const std::uint8_t* data, std::size_t size, TKonfig& cfg, bool withPorts) {
  if (data == nullptr || size != kK5PabxLegacySize) return false;
  TCentrala& c = cfg.Centrala;
  (void)c.Nazwa.SetRaw(LegacyString(data, k5x::kNazwa, 128).substr(0, kPabxNameChars));
  (void)c.Typ.SetRaw(LegacyString(data, k5x::kTyp, 64).substr(0, kNameChars));
  (void)c.Wersja.SetRaw(LegacyString(data, k5x::kWersja, 64).substr(0, kNameChars));

  std::uint8_t* img = cfg.RBuf.Bytes;
  SetSpeed(img, LoadLe32(ByteSpan(data, size), k5x::kSpeed));
  const std::uint8_t bits = data[k5x::kData];
  SetDataBits(img, bits);
  switch (data[k5x::kParity]) {
    case 0:
    case 3: SetParity(img, 0); break;
    case 1: SetParity(img, 3); break;
    case 2: SetParity(img, 2); break;
    // Code 4 means no parity and one data bit more, so 7 bits become 8. It must run after the
    // plain SetDataBits above, whose result it replaces.
    case 4:
      SetParity(img, 0);
      SetDataBits(img, static_cast<std::uint8_t>(bits + 1));
      break;
    default: break;
  }
  switch (data[k5x::kSynch]) {
    case 0:
    case 2: img[kK5Synch] = '\n'; break;
    case 1: img[kK5Synch] = '\r'; break;
    case 3: img[kK5Synch] = data[k5x::kZSynch]; break;
    default: break;
  }
  for (std::size_t k = 0; k < 4; ++k) img[kK5Pulapka + k] = data[k5x::kPulapka + k];

  // Switches every position off before the headers are converted; without this, digits the new
  // definition lacks would keep the positions of the previous one.
  std::memset(img + kK5PabxHeaders, kNone, kK5PabxHeadersSize);
  for (std::size_t h = 0; h < kK5NagCount; ++h)
    ConvertHeader(data + k5x::kNaglowki + h * k5x::kNaglowekSize,
                  img + kK5PabxHeaders + h * kK5NagSize, c.NagNam[h]);
  if (withPorts) ConvertPorts(data, cfg);
  return true;
}

void K5ApplyPabxDefinition(TKonfig& live, const TKonfig& def, bool withPorts) {
  std::memcpy(live.RBuf.Bytes + kK5PabxHeaders, def.RBuf.Bytes + kK5PabxHeaders, kK5PabxHeadersSize);
  // Covers image bytes 4096 to 4143; the bytes from 4144 on stay the live configuration's own.
  std::memcpy(live.RBuf.Bytes + kK5PabxLine, def.RBuf.Bytes + kK5PabxLine, kK5PabxLineSize);
  std::memcpy(&live.Centrala, &def.Centrala, sizeof(TCentrala));
  if (!withPorts) return;
  std::memcpy(live.RBuf.Bytes + kK5PabxPortEntries, def.RBuf.Bytes + kK5PabxPortEntries,
              kK5PabxPortEntriesSize);
  std::memcpy(live.Port, def.Port, sizeof live.Port);
}

bool K5PabxHeadersEqual(const TKonfig& a, const TKonfig& b) {
  return std::memcmp(a.RBuf.Bytes + kK5PabxHeaders, b.RBuf.Bytes + kK5PabxHeaders,
                     kK5PabxHeadersSize) == 0;
}

bool K5PabxNameUsable(std::string_view name) {
  if (name.empty() || name == "." || name.find("..") != std::string_view::npos) return false;
  for (const char ch : name) {
    // Compared as unsigned, the bytes of UTF-8 letters lie above 0x7F and pass; as signed char
    // they could be negative and count as control characters.
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F || ch == '/' || ch == '\\' || ch == ':') return false;
  }
  return true;
}

}  // namespace orv
