#pragma once
// The sixteen SMDR line formats of a K5 configuration image (TK5Naglowek, 128 bytes each at
// image offset 2,048 + 128 x H): how a format recognises an exchange's text line and where it
// finds each call field. Read and written field by field, like the rest of the image.
//
// Every accessor takes the instance (0-8) and the format H (0-15) first. An instance, format or
// sub-index out of range is refused: getters give 0 (or an empty text), setters change nothing
// and return false. Each accessor copies its bytes under the instance table's lock only. Texts
// are UTF-8 here and Windows-1250 in the image.
#include <cstddef>
#include <cstdint>
#include <string>

namespace orv {

inline constexpr std::uint8_t kK5NagCount = 16;
inline constexpr std::size_t kK5NagSize = 128;

// Byte offsets within a format.
enum : std::uint8_t {
  kNagStatus = 0,          // bit 7 in use, 6 new record, 5 stop, 4 separators, 3-0 register as
  kNagMinChars = 1,
  kNagIdCharAccept = 2,
  kNagIdChars = 3,         // 3 + 2J position, 4 + 2J character (J = 0-7)
  kNagIdFieldPos0 = 20,
  kNagIdFieldPos1 = 21,
  kNagTransferPos = 22,
  kNagExt20 = 23,          // extension byte of bytes 20, 21, 22
  kNagNumerLiniiLen = 24,
  kNagPmChar = 25,
  kNagNumerAbonentaLen = 26,
  kNagNumerWybranyLen = 27,
  kNagKodKontaLen = 28,
  kNagNumerDDILen = 29,
  kNagTransferChar = 30,
  kNagNumerLiniiPos = 32,
  kNagRokPos = 33,
  kNagMiesiacPos = 34,
  kNagDzienPos = 36,
  kNagGodzinaPos = 37,
  kNagPmPos = 38,
  kNagMinutaPos = 40,
  kNagNumerAbonentaPos = 42,
  kNagNumerWybranyPos = 44,
  kNagKodKontaPos = 45,
  kNagNumerDDIPos = 46,
  kNagDzwonkiTensPos = 48,
  kNagDzwonkiUnitsPos = 49,
  kNagRingMinUnitsPos = 50,
  kNagRingSecTensPos = 52,
  kNagRingSecUnitsPos = 53,
  kNagImp10000Pos = 56,
  kNagImp1000Pos = 57,
  kNagImp100Pos = 58,
  kNagImpTensPos = 60,
  kNagImpUnitsPos = 61,
  kNagCzasHourTensPos = 64,
  kNagCzasHourUnitsPos = 65,
  kNagCzasMinTensPos = 66,
  kNagCzasMinTenthsPos = 68,
  kNagCzasMinUnitsPos = 69,
  kNagCzasSec10000Pos = 70,
  kNagCzasSec1000Pos = 72,
  kNagCzasSec100Pos = 73,
  kNagCzasSecTensPos = 74,
  kNagCzasSecUnitsPos = 76,
  kNagStartHourPos = 77,
  kNagStartMinPos = 78,
  kNagCena1000Pos = 80,
  kNagCena100Pos = 81,
  kNagCena10Pos = 82,
  kNagCena1Pos = 84,
  kNagCenaGrTensPos = 85,
  kNagCenaGrUnitsPos = 86,
  kNagCenaGrTenthsPos = 88,
  kNagCenaGrHundredthsPos = 89,
  kNagStartSecPos = 90,
  kNagNextTest = 94,       // 16 bits, byte 94 low
  kNagLocation = 96,       // 96 + 4K mask (3 characters), 99 + 4K signed shift (K = 0-3)
  kNagIdFieldText = 112,   // 112 + 8K (K = 0, 1)
};

// Status byte bits.
inline constexpr std::uint8_t kNagAnalyse = 0x80;
inline constexpr std::uint8_t kNagInitBuffer = 0x40;
inline constexpr std::uint8_t kNagReleaseBuffer = 0x20;
inline constexpr std::uint8_t kNagSeparators = 0x10;
inline constexpr std::uint8_t kNagRegisterAsMask = 0x0F;

// Position byte values with a meaning of their own (separators off).
inline constexpr std::uint8_t kNagPosOff = 255;
inline constexpr std::uint8_t kNagPosMask0 = 251;  // 251-254: location masks 0-3
// Length byte: up to the first character that is not a digit.
inline constexpr std::uint8_t kNagLenToNonDigit = 255;
// The field number read when separators are off.
inline constexpr std::uint8_t kNagNoFieldNo = 31;

// Extension-byte masks of the first, second and third position of a group.
inline constexpr std::uint8_t kNagGroupMask1 = 48;
inline constexpr std::uint8_t kNagGroupMask2 = 12;
inline constexpr std::uint8_t kNagGroupMask3 = 3;

// ---- The coding of position bytes (plain functions on bytes) ----
std::uint8_t K5DecodeFieldPos(std::uint8_t posByte, bool separators);
void K5EncodeFieldPos(std::uint8_t& posByte, std::uint8_t position, bool separators);
std::uint8_t K5DecodeFieldNo(std::uint8_t posByte, std::uint8_t extByte, std::uint8_t mask,
                             bool separators);
void K5EncodeFieldNo(std::uint8_t& posByte, std::uint8_t& extByte, std::uint8_t mask,
                     std::uint8_t fieldNo, bool separators);

// ---- The status byte: flag setters set the bit for 1 and clear it for any other value ----
std::uint8_t K5GetNagAnalyse(std::uint8_t inst, std::uint8_t h);
bool K5SetNagAnalyse(std::uint8_t inst, std::uint8_t h, std::uint8_t v);
std::uint8_t K5GetNagInitBuffer(std::uint8_t inst, std::uint8_t h);
bool K5SetNagInitBuffer(std::uint8_t inst, std::uint8_t h, std::uint8_t v);
std::uint8_t K5GetNagReleaseBuffer(std::uint8_t inst, std::uint8_t h);
bool K5SetNagReleaseBuffer(std::uint8_t inst, std::uint8_t h, std::uint8_t v);
std::uint8_t K5GetNagSeparators(std::uint8_t inst, std::uint8_t h);
bool K5SetNagSeparators(std::uint8_t inst, std::uint8_t h, std::uint8_t v);
std::uint8_t K5GetNagRegisterAs(std::uint8_t inst, std::uint8_t h);
bool K5SetNagRegisterAs(std::uint8_t inst, std::uint8_t h, std::uint8_t kind);  // low 4 bits

// ---- Plain bytes ----
std::uint8_t K5GetNagMinChars(std::uint8_t inst, std::uint8_t h);
bool K5SetNagMinChars(std::uint8_t inst, std::uint8_t h, std::uint8_t v);
std::uint8_t K5GetNagNumerLiniiLen(std::uint8_t inst, std::uint8_t h);
bool K5SetNagNumerLiniiLen(std::uint8_t inst, std::uint8_t h, std::uint8_t v);
std::uint8_t K5GetNagPmChar(std::uint8_t inst, std::uint8_t h);
bool K5SetNagPmChar(std::uint8_t inst, std::uint8_t h, std::uint8_t v);
std::uint8_t K5GetNagNumerAbonentaLen(std::uint8_t inst, std::uint8_t h);
bool K5SetNagNumerAbonentaLen(std::uint8_t inst, std::uint8_t h, std::uint8_t v);
std::uint8_t K5GetNagNumerWybranyLen(std::uint8_t inst, std::uint8_t h);
bool K5SetNagNumerWybranyLen(std::uint8_t inst, std::uint8_t h, std::uint8_t v);
std::uint8_t K5GetNagKodKontaLen(std::uint8_t inst, std::uint8_t h);
bool K5SetNagKodKontaLen(std::uint8_t inst, std::uint8_t h, std::uint8_t v);
std::uint8_t K5GetNagNumerDDILen(std::uint8_t inst, std::uint8_t h);
bool K5SetNagNumerDDILen(std::uint8_t inst, std::uint8_t h, std::uint8_t v);
std::uint8_t K5GetNagTransferChar(std::uint8_t inst, std::uint8_t h);
bool K5SetNagTransferChar(std::uint8_t inst, std::uint8_t h, std::uint8_t v);

// ---- Identification characters (J = 0-7) ----
std::uint8_t K5GetNagIdCharAccept(std::uint8_t inst, std::uint8_t h, std::uint8_t j);
// 0 clears the bit, 1 sets it, any other value changes nothing (and returns false).
bool K5SetNagIdCharAccept(std::uint8_t inst, std::uint8_t h, std::uint8_t j, std::uint8_t v);
std::uint8_t K5GetNagIdCharPos(std::uint8_t inst, std::uint8_t h, std::uint8_t j);
bool K5SetNagIdCharPos(std::uint8_t inst, std::uint8_t h, std::uint8_t j, std::uint8_t pos);
std::uint8_t K5GetNagIdChar(std::uint8_t inst, std::uint8_t h, std::uint8_t j);
bool K5SetNagIdChar(std::uint8_t inst, std::uint8_t h, std::uint8_t j, std::uint8_t ch);

// ---- Identification texts (K = 0, 1): up to 8 characters, 0xFF for none ----
std::string K5GetNagIdFieldText(std::uint8_t inst, std::uint8_t h, std::uint8_t k);
bool K5SetNagIdFieldText(std::uint8_t inst, std::uint8_t h, std::uint8_t k,
                         const std::string& text);
// Their positions: K 0 selects byte 20, any other value byte 21.
std::uint8_t K5GetNagIdFieldPos(std::uint8_t inst, std::uint8_t h, std::uint8_t k);
bool K5SetNagIdFieldPos(std::uint8_t inst, std::uint8_t h, std::uint8_t k, std::uint8_t pos,
                        std::uint8_t fieldNo);
std::uint8_t K5GetNagIdFieldNo(std::uint8_t inst, std::uint8_t h, std::uint8_t k);

// ---- Formats permitted next (N = 0-15; the getter gives 0 and the setter does nothing above) ----
std::uint8_t K5GetNagNextTest(std::uint8_t inst, std::uint8_t h, std::uint8_t n);
bool K5SetNagNextTest(std::uint8_t inst, std::uint8_t h, std::uint8_t n, std::uint8_t flag);

// ---- Location masks (K = 0-3): up to 3 characters, 0xFF for none, and a signed shift ----
std::string K5GetNagLocationMask(std::uint8_t inst, std::uint8_t h, std::uint8_t k);
bool K5SetNagLocationMask(std::uint8_t inst, std::uint8_t h, std::uint8_t k,
                          const std::string& mask);
std::int8_t K5GetNagLocationShift(std::uint8_t inst, std::uint8_t h, std::uint8_t k);
bool K5SetNagLocationShift(std::uint8_t inst, std::uint8_t h, std::uint8_t k, std::int8_t shift);

// ---- Position groups: a position byte with its field-number bits in the group's extension byte.
// The getter decodes the position, the setter stores position and field number, the field-number
// getter decodes the field number; all read the format's separators flag each time.
// X(Name, position byte, extension byte, mask)
#define ORV_K5_NAG_POSITIONS(X)                 \
  X(Transfer, 22, 23, 3)                        \
  X(NumerLinii, 32, 35, 48)                     \
  X(Rok, 33, 35, 12)                            \
  X(Miesiac, 34, 35, 3)                         \
  X(Dzien, 36, 39, 48)                          \
  X(Godzina, 37, 39, 12)                        \
  X(Pm, 38, 39, 3)                              \
  X(Minuta, 40, 43, 48)                         \
  X(NumerAbonenta, 42, 43, 3)                   \
  X(NumerWybrany, 44, 47, 48)                   \
  X(KodKonta, 45, 47, 12)                       \
  X(NumerDDI, 46, 47, 3)                        \
  X(DzwonkiTens, 48, 51, 48)                    \
  X(DzwonkiUnits, 49, 51, 12)                   \
  X(RingMinUnits, 50, 51, 3)                    \
  X(RingSecTens, 52, 55, 48)                    \
  X(RingSecUnits, 53, 55, 12)                   \
  X(Imp10000, 56, 59, 48)                       \
  X(Imp1000, 57, 59, 12)                        \
  X(Imp100, 58, 59, 3)                          \
  X(ImpTens, 60, 63, 48)                        \
  X(ImpUnits, 61, 63, 12)                       \
  X(CzasHourTens, 64, 67, 48)                   \
  X(CzasHourUnits, 65, 67, 12)                  \
  X(CzasMinTens, 66, 67, 3)                     \
  X(CzasMinTenths, 68, 71, 48)                  \
  X(CzasMinUnits, 69, 71, 12)                   \
  X(CzasSec10000, 70, 71, 3)                    \
  X(CzasSec1000, 72, 75, 48)                    \
  X(CzasSec100, 73, 75, 12)                     \
  X(CzasSecTens, 74, 75, 3)                     \
  X(CzasSecUnits, 76, 79, 48)                   \
  X(StartHour, 77, 79, 12)                      \
  X(StartMin, 78, 79, 3)                        \
  X(Cena1000, 80, 83, 48)                       \
  X(Cena100, 81, 83, 12)                        \
  X(Cena10, 82, 83, 3)                          \
  X(Cena1, 84, 87, 48)                          \
  X(CenaGrTens, 85, 87, 12)                     \
  X(CenaGrUnits, 86, 87, 3)                     \
  X(CenaGrTenths, 88, 91, 48)                   \
  X(CenaGrHundredths, 89, 91, 12)               \
  X(StartSec, 90, 91, 3)

#define ORV_K5_NAG_DECLARE(Name, PosOff, ExtOff, MaskV)                                               \
  std::uint8_t K5GetNag##Name##Pos(std::uint8_t inst, std::uint8_t h);                         \
  bool K5SetNag##Name##Pos(std::uint8_t inst, std::uint8_t h, std::uint8_t pos,                \
                           std::uint8_t fieldNo);                                              \
  std::uint8_t K5GetNag##Name##FieldNo(std::uint8_t inst, std::uint8_t h);
ORV_K5_NAG_POSITIONS(ORV_K5_NAG_DECLARE)
#undef ORV_K5_NAG_DECLARE

// The same by byte offsets, for callers that walk the groups: the position byte, its extension
// byte and the group mask (3, 12 or 48).
std::uint8_t K5GetNagPosAt(std::uint8_t inst, std::uint8_t h, std::uint8_t posOff);
bool K5SetNagPosAt(std::uint8_t inst, std::uint8_t h, std::uint8_t posOff, std::uint8_t extOff,
                   std::uint8_t mask, std::uint8_t pos, std::uint8_t fieldNo);
std::uint8_t K5GetNagFieldNoAt(std::uint8_t inst, std::uint8_t h, std::uint8_t posOff,
                               std::uint8_t extOff, std::uint8_t mask);

// The whole 128 bytes of a format, for copies between formats and instances.
[[nodiscard]] bool K5ReadNaglowek(std::uint8_t inst, std::uint8_t h, std::uint8_t* out128);
[[nodiscard]] bool K5WriteNaglowek(std::uint8_t inst, std::uint8_t h, const std::uint8_t* in128);

}  // namespace orv
