// The PABX and SMDR settings page (page 1) with its SMDR header editor: the PABX definition's
// identity, the SMDR line with its framing characters and options, and the 16 SMDR headers. One
// table row per item; every value is read and written through the accessors of k5/UK5Config.h
// and k5/UK5Naglowek.h or one UpdateK5InstRec, so each write holds the instance-table lock for
// itself alone.
//
// A typed number that does not fit its byte (or, for a position in the separator form, its 5 bits)
// gets the range box and changes nothing, rather than keeping its low bits.
#include "ui/k5setup/UK5PagePabx.h"

#include <array>
#include <cstring>
#include <string>

#include "core/Ansi.h"
#include "core/UConvert.h"
#include "core/UMessage.h"
#include "k5/UK5Config.h"
#include "k5/UK5Inst.h"
#include "k5/UK5Naglowek.h"
#include "ui/common/PlText.h"
#include "ui/common/RangeBox.h"
#include "ui/k5setup/UK5Inst.h"
#include "ui/k5setup/UK5Pabx.h"
#include "ui/k5setup/UK5SmdrForm.h"

namespace orv {

namespace {

// Describes the page as one static table, kItems, whose rows tie a section and item number to a
// label, an editor and the functions that show, load and store the value. Build lays out the tree
// and takes its labels from the table, Fill writes the current value texts, and Refresh repeats
// that after a commit. A commit passes from the editor's text through a parser and a range check
// to one accessor. The node tag carries section, header and item, so one set of rows serves the 16
// headers. Positions are typed from 1 but stored from 0.
constexpr std::uint8_t kNone = 255;
constexpr std::uint8_t kHeaderCount = 16;
constexpr std::size_t kHeaderSize = 128;
// Five set bits, the largest field number that fits, stand for "no field number". Value texts then
// leave out the part after the semicolon.
constexpr std::uint8_t kNoField = 31;
// Positions are typed counted from 1: 251 at most, 32 in the separator form (5 bits).
constexpr std::int64_t kPosTypedMax = 251;
constexpr std::int64_t kSepPosTypedMax = 32;
constexpr std::int64_t kFieldNoMax = 31;  // 31: no field number
// The field-number bits that the position byte holds; all set with the position bits all set
// make the byte 255, which is "Pole wyłączone".
constexpr std::uint8_t kFieldLowBits = 0x07;
// A field number is split in two: these upper bits go to the extension byte. Field 12 (binary
// 01100) is 8 here and 4 in the low bits.
constexpr std::uint8_t kFieldHighBits = 0x18;
// Typed position 32 as it is stored, counted from 0.
constexpr std::uint8_t kSepPosLast = 31;
// Speeds whose 12-bit divisor of 11,059,200 / 16 exists; 0 is the fastest (691,200).
constexpr std::int64_t kSpeedMin = 169;
// 691,200 / 169 is about 4,090 and fits 12 bits (4,095 at most), while 691,200 / 168 is about
// 4,114 and does not; that makes 169 the lowest speed. The top speed has the divisor 1.
constexpr std::int64_t kSpeedMax = 691200;
constexpr std::int64_t kShiftMin = -128;
// The shift is stored as a signed byte, whose range these two limits are.
constexpr std::int64_t kShiftMax = 127;
constexpr std::size_t kPabxNameMax = 48;
// Both name limits count bytes of the 8-bit field and equal the maximum lengths that the table
// gives the editors.
constexpr std::size_t kNameMax = 32;

// ---- Lists

const char* const kPositionNames[] = {"Maska lokalizacji 1", "Maska lokalizacji 2",
                                      "Maska lokalizacji 3", "Maska lokalizacji 4",
                                      "Pole wyłączone"};
const char* const kLengthNames[] = {"Do pierwszej nie cyfry"};
// The index is the stored code, so the blank entry has to stay: without it Even and Odd would move
// from 2 and 3 to 1 and 2.
const char* const kParities[] = {"None", " ", "Even", "Odd"};
const char* const kDateOrders[] = {"Pobierana z każdego nagłówka", "Składana z kilku nagłówków"};
const char* const kHeaderTests[] = {"Dozwolone wszystkie nagłówki",
                                    "Rozpoznany nagłówek określa kolejne dozwolone nagłówki"};
// The place in the list is the byte stored in the header, 0 to 15, so reordering the entries would
// change what saved headers mean.
const char* const kRegisterAs[] = {
    "Nie rejestruj",
    "Rozmowa wychodząca",
    "Rozmowa przychodząca",
    "Rozmowa niedoszła",
    "Rozmowa nieodebrana",
    "Rozmowa wewnętrzna wychodząca",
    "Rozmowa wewnętrzna przychodząca",
    "Rozmowa wewnętrzna niedoszła",
    "Rozmowa wewnętrzna nieodebrana",
    "Alarm centrali",
    "Logowanie",
    "Wylogowanie",
    "Koniec transferu rozmowy",
    "F2",
    "F3",
    "F4",
};
const char* const kAccept[] = {"Nie akceptuj", "Akceptuj"};
const char* const kNoYes[] = {"Nie", "Tak"};
const char* const kNextTests[] = {"Nagłówek niedozwolony", "Dozwolony test nagłówka"};

// The number in a list is its highest index, not its count: 4 for these five names. Loops over a
// list therefore run up to and including it.
constexpr TK5List kPositionList{kPositionNames, 4};
constexpr TK5List kLengthList{kLengthNames, 0};
constexpr TK5List kParityList{kParities, 3};
constexpr TK5List kDateOrderList{kDateOrders, 1};
constexpr TK5List kHeaderTestList{kHeaderTests, 1};
constexpr TK5List kRegisterAsList{kRegisterAs, 15};
constexpr TK5List kAcceptList{kAccept, 1};
constexpr TK5List kNoYesList{kNoYes, 1};
constexpr TK5List kNextTestList{kNextTests, 1};

// The five names take the codes 251 to 255: 251 to 254 are location masks 1 to 4, and 255, equal
// to kNone, is the switched-off field. A plain position therefore ends at 251 typed, 250 stored.
constexpr std::uint8_t kPositionNameBase = 251;  // entry 0 of kPositionList

// Names of the control codes behind a character's value text.
struct TControlName {
  std::uint8_t code;
  const char* name;
};
// A code without an entry here is shown without a name.
constexpr TControlName kControlNames[] = {
    {0, "NULL"}, {7, "BELL"}, {8, "BS"},   {9, "HT"},   {10, "LF"},  {11, "VT"},
    {12, "FF"},  {13, "CR"},  {14, "SO"},  {15, "SI"},  {17, "DC1"}, {18, "DC2"},
    {19, "DC3"}, {20, "DC4"}, {24, "CAN"}, {27, "ESC"}, {32, "SP"},
};

// Group nodes under a header: section, text, item count.
struct TGroup {
  std::uint8_t section;
  const char* text;
  std::uint8_t items;
};
// The counts have to match the rows of kItems: AddItems walks from 1 to the count, and a number
// without a row gives a node with an empty label.
constexpr TGroup kFieldGroups[] = {
    {13, "Linia miejska", 2},          {14, "Data rozmowy", 8},
    {15, "Numer abonenta", 2},         {16, "Numer wybrany/CLIP", 2},
    {17, "Kod konta", 2},              {18, "Numer DDI/MSN", 2},
    {19, "Transfer", 2},               {20, "Licznik dzwonków", 2},
    {21, "Czas trwania dzwonienia", 3}, {22, "Czas trwania rozmowy", 13},
    {23, "Impulsy taryfikacyjne", 5},  {24, "Cena rozmowy", 8},
};

// ---- The record

std::uint8_t Inst(TK5Page& p) { return p.Instance(); }

QString FromRaw(std::string_view ansi) { return Qs(FromAnsi(ansi)); }

// The 8-bit text of an editor, cut to the field.
std::string Cut(const QString& text, std::size_t max) {
  // The cut comes after the conversion, so max counts bytes of the stored field and not the bytes
  // or characters of the typed text.
  std::string ansi = ToAnsi(Ss(text));
  if (ansi.size() > max) ansi.resize(max);
  return ansi;
}

enum class TCentralaText : std::uint8_t { Nazwa, Typ, Wersja, NagNam };

template <TCentralaText S>
QString CentralaText(TK5Page& p, std::uint8_t h) {
  // Filled inside the update and converted after it, so the record is held just for the copy.
  std::string raw;
  (void)UpdateK5InstRec(Inst(p), [&](TK5InstRec& r) {
    const TCentrala& c = r.Konfig.Centrala;
    // The selector is known at compile time, so an instantiation copies one field. h matters for
    // the header name alone, and its mask keeps the index within the 16 names.
    if constexpr (S == TCentralaText::Nazwa) raw = c.Nazwa.Raw();
    else if constexpr (S == TCentralaText::Typ) raw = c.Typ.Raw();
    else if constexpr (S == TCentralaText::Wersja) raw = c.Wersja.Raw();
    else raw = c.NagNam[h & 0x0F].Raw();
  });
  return FromRaw(raw);
}

template <TCentralaText S>
void CentralaStore(TK5Page& p, std::uint8_t h, const TK5EditValue& v) {
  // Converted and cut before the update starts, so the lambda has nothing to do but copy at most
  // 48 or 32 bytes into the field.
  const std::string ansi = Cut(v.text, S == TCentralaText::Nazwa ? kPabxNameMax : kNameMax);
  (void)UpdateK5InstRec(Inst(p), [&](TK5InstRec& r) {
    TCentrala& c = r.Konfig.Centrala;
    if constexpr (S == TCentralaText::Nazwa) (void)c.Nazwa.SetRaw(ansi);
    else if constexpr (S == TCentralaText::Typ) (void)c.Typ.SetRaw(ansi);
    else if constexpr (S == TCentralaText::Wersja) (void)c.Wersja.SetRaw(ansi);
    else (void)c.NagNam[h & 0x0F].SetRaw(ansi);
  });
}

// ---- Value kinds

// One byte of the line or of header h.
using ByteGet = std::uint8_t (*)(TK5Page& p, std::uint8_t h);
using ByteSet = bool (*)(TK5Page& p, std::uint8_t h, std::uint8_t v);

// The accessor is a template argument rather than a parameter, so each pairing of accessor and
// value kind becomes a plain function whose address the table can hold.
template <ByteGet G>
QString CharText(TK5Page& p, std::uint8_t h) { return CharValueText(G(p, h)); }
// The editor gets the bare hex code, such as $0D for 13, which fills its three characters. An
// unused character comes up as $FF here, although CharText shows nothing for it.
template <ByteGet G>
QString CharEdit(TK5Page& p, std::uint8_t h) { return QLatin1Char('$') + QHexPad(G(p, h), 2); }
template <ByteSet S>
void CharStore(TK5Page& p, std::uint8_t h, const TK5EditValue& v) {
  // An emptied editor yields 255 and so marks the character as unused.
  const std::int64_t c = ParseCharEntry(v.text);
  // The check has to come before the cast: 300 would otherwise be stored as its low byte, 44.
  if (!InRangeOrBox(c, 0, 255)) return;
  (void)S(p, h, static_cast<std::uint8_t>(c));
}

template <ByteGet G>
QString LengthText(TK5Page& p, std::uint8_t h) { return LengthValueText(G(p, h)); }
template <ByteGet G>
int LengthValue(TK5Page& p, std::uint8_t h) { return G(p, h); }
template <ByteSet S>
void LengthStore(TK5Page& p, std::uint8_t h, const TK5EditValue& v) {
  // The list's text becomes 255, and a typed 255 means the same: read up to the first character
  // that is not a digit.
  const std::int64_t n = ParseLengthEntry(v.text);
  if (!InRangeOrBox(n, 0, 255)) return;
  (void)S(p, h, static_cast<std::uint8_t>(n));
}

// A nonzero byte of whatever value reads as "Tak", while a commit of the check box writes exactly
// 0 or 1.
template <ByteGet G>
QString NoYesText(TK5Page& p, std::uint8_t h) { return K5ListText(kNoYesList, G(p, h) != 0 ? 1 : 0); }
template <ByteGet G>
int ByteValue(TK5Page& p, std::uint8_t h) { return G(p, h); }
template <ByteSet S>
void CheckStore(TK5Page& p, std::uint8_t h, const TK5EditValue& v) { (void)S(p, h, v.checked ? 1 : 0); }
template <ByteSet S>
void IndexStore(TK5Page& p, std::uint8_t h, const TK5EditValue& v) {
  // An index of -1, meaning no entry chosen, stores nothing; the cast would turn it into 255.
  if (v.index >= 0) (void)S(p, h, static_cast<std::uint8_t>(v.index));
}

// Adapters of the accessors to (page, header).
template <std::uint8_t (*G)(std::uint8_t, std::uint8_t)>
std::uint8_t NagGet(TK5Page& p, std::uint8_t h) { return G(Inst(p), h); }
// The accessor's result is passed on but the store functions discard it. The page is refilled from
// the record after a commit, so a write that did not take place shows up as the old value.
template <bool (*S)(std::uint8_t, std::uint8_t, std::uint8_t)>
bool NagSet(TK5Page& p, std::uint8_t h, std::uint8_t v) { return S(Inst(p), h, v); }

// N picks one of the synchronisation characters, counted from 0, while the table's labels count
// from 1. The header argument is ignored because the line settings are common to the 16 headers.
template <std::uint8_t N>
std::uint8_t SynchGet(TK5Page& p, std::uint8_t) { return K5GetSmdrSynch(Inst(p), N); }
template <std::uint8_t N>
bool SynchSet(TK5Page& p, std::uint8_t, std::uint8_t v) { return K5SetSmdrSynch(Inst(p), N, v); }
// The same pattern for the trap characters, with N from 0 to 7.
template <std::uint8_t N>
std::uint8_t TrapGet(TK5Page& p, std::uint8_t) { return K5GetSmdrPulapka(Inst(p), N); }
template <std::uint8_t N>
bool TrapSet(TK5Page& p, std::uint8_t, std::uint8_t v) { return K5SetSmdrPulapka(Inst(p), N, v); }
std::uint8_t SeparatorGet(TK5Page& p, std::uint8_t) { return K5GetSmdrSeparator(Inst(p)); }
bool SeparatorSet(TK5Page& p, std::uint8_t, std::uint8_t v) { return K5SetSmdrSeparator(Inst(p), v); }

// ---- The SMDR line

QString SpeedText(TK5Page& p, std::uint8_t) {
  return QString::number(K5GetSmdrSpeed(Inst(p))) + QStringLiteral(" bodów");
}
QString SpeedEdit(TK5Page& p, std::uint8_t) { return QString::number(K5GetSmdrSpeed(Inst(p))); }
void SpeedStore(TK5Page& p, std::uint8_t, const TK5EditValue& v) {
  // Read as 64 bits and checked before it is narrowed to the 32 bits that the accessor takes.
  const std::int64_t baud = StrToInt64Val(Ss(v.text));
  // 0 (and an empty text) is the line's fastest speed; any other speed needs a divisor of 12 bits.
  if (baud != 0 && !InRangeOrBox(baud, kSpeedMin, kSpeedMax)) return;
  (void)K5SetSmdrSpeed(Inst(p), static_cast<std::uint32_t>(baud));
}

QString DataBitsText(TK5Page& p, std::uint8_t) {
  return QString::number(K5GetSmdrDataBits(Inst(p))) + QStringLiteral(" bitów");
}
QString DataBitsEdit(TK5Page& p, std::uint8_t) { return QString::number(K5GetSmdrDataBits(Inst(p))); }
void DataBitsStore(TK5Page& p, std::uint8_t, const TK5EditValue& v) {
  // A count the line does not know leaves the setting as it was; the refreshed text shows it.
  const std::int64_t bits = StrToInt64Val(Ss(v.text));
  // Unlike the other numbers on the page, a count outside 5 to 9 brings up no range box.
  if (bits >= 5 && bits <= 9) (void)K5SetSmdrDataBits(Inst(p), static_cast<std::uint8_t>(bits));
}

std::uint8_t ParityGet(TK5Page& p, std::uint8_t) { return K5GetSmdrParity(Inst(p)); }
bool ParitySet(TK5Page& p, std::uint8_t, std::uint8_t v) { return K5SetSmdrParity(Inst(p), v); }
std::uint8_t DateOrderGet(TK5Page& p, std::uint8_t) { return K5GetSmdrDateOrder(Inst(p)); }
bool DateOrderSet(TK5Page& p, std::uint8_t, std::uint8_t v) { return K5SetSmdrDateOrder(Inst(p), v); }
std::uint8_t HeaderTestGet(TK5Page& p, std::uint8_t) { return K5GetSmdrHeaderTest(Inst(p)); }
bool HeaderTestSet(TK5Page& p, std::uint8_t, std::uint8_t v) { return K5SetSmdrHeaderTest(Inst(p), v); }

// The list is bound by reference at compile time, which needs an object of static storage such as
// the constexpr lists above. The stored byte is used as the index.
template <const TK5List& L, ByteGet G>
QString ListText(TK5Page& p, std::uint8_t h) { return K5ListText(L, G(p, h)); }

// ---- Header status

QString MinCharsText(TK5Page& p, std::uint8_t h) {
  // 0 is shown as "--", but MinCharsEdit still puts a plain 0 into the editor.
  const std::uint8_t n = K5GetNagMinChars(Inst(p), h);
  return n == 0 ? QStringLiteral("--") : QString::number(n);
}
QString MinCharsEdit(TK5Page& p, std::uint8_t h) { return QString::number(K5GetNagMinChars(Inst(p), h)); }
void MinCharsStore(TK5Page& p, std::uint8_t h, const TK5EditValue& v) {
  const std::int64_t n = StrToInt64Val(Ss(v.text));
  if (!InRangeOrBox(n, 0, 255)) return;
  (void)K5SetNagMinChars(Inst(p), h, static_cast<std::uint8_t>(n));
}

// ---- Positions

// What a position editor's text stores, checked: false after the range box when it does not
// fit. withField: the item takes a field number (sections 11-24); the separator form then
// counts positions inside a field, 1 to 32, and the location-mask choices cannot be held.
bool PositionOfEntry(TK5Page& p, std::uint8_t h, const QString& text, bool withField,
                     std::uint8_t currentField, std::uint8_t& position, std::uint8_t& field) {
  // The separator form applies to items with a field number alone. The identification characters
  // pass withField false and keep the plain form whatever the header's flag says.
  const bool separators = withField && K5GetNagSeparators(Inst(p), h) != 0;
  // The upper limit is for the number as typed, counted from 1; 0 is accepted in both forms and
  // switches the field off.
  const std::int64_t limit = separators ? kSepPosTypedMax : kPosTypedMax;
  bool named = false;
  // A chosen name has to be told apart from a typed number, because both can parse to the same
  // code: "Maska lokalizacji 1" gives 251, and so would a typed 252, which must be refused.
  for (int i = 0; i <= kPositionList.high; ++i) named = named || text == K5ListText(kPositionList, i);
  const std::int64_t parsed = ParsePositionEntry(text);
  if (named) {
    // Mask codes 251 to 254 do not fit 5 bits, so the separator form refuses them; of the names it
    // accepts just "Pole wyłączone".
    if (separators && parsed != kNone) {
      ShowRangeBox(0, limit);
      return false;
    }
  } else {
    // The part before the semicolon is checked as typed, not as parsed: a typed 0 has by then
    // become 255 and could no longer be judged against the limit.
    const std::int64_t typed = StrToInt64Val(Ss(text.section(QLatin1Char(';'), 0, 0)));
    if (!InRangeOrBox(typed, 0, limit)) return false;
  }
  // What gets here fits a byte: 0 to 250 for typed positions, 251 to 254 for masks and 255 for
  // off.
  position = static_cast<std::uint8_t>(parsed);
  // The plain form stops here with no field number, so a number typed after a semicolon has no
  // effect in it.
  field = kNoField;
  if (!separators) return true;
  // Reached by the name as well as by a typed 0. With a current field number of 12 the new one is
  // 8 | 7 = 15.
  if (position == kNone) {
    // Off in the separator form is the byte 255: its field-number bits all set, the two kept
    // in the extension byte left as they were.
    field = static_cast<std::uint8_t>((currentField & kFieldHighBits) | kFieldLowBits);
    return true;
  }
  // Without a semicolon this is 31, no field number, which passes the check below.
  const std::int64_t typedField = ParseFieldNoEntry(text);
  if (!InRangeOrBox(typedField, 0, kFieldNoMax)) return false;
  // The position byte holds the 5 position bits and the 3 low field bits. "32;7" and "32;15" would
  // set all eight and are refused, as is "32" alone, whose field number defaults to 31; "32;8" is
  // accepted.
  if (position == kSepPosLast && (typedField & kFieldLowBits) == kFieldLowBits) {
    // Position 32 with such a field number would be the byte 255: the field switched off.
    ShowRangeBox(0, kSepPosTypedMax - 1);
    return false;
  }
  // 0 to 31 here, so the cast loses nothing.
  field = static_cast<std::uint8_t>(typedField);
  return true;
}

// The position groups of the header record, by the accessor's name.
#define ORV_PABX_POS_TRAITS(Name, PosOff, ExtOff, MaskV) \
  struct P##Name {                                        \
    static constexpr std::uint8_t pos = PosOff;           \
    static constexpr std::uint8_t ext = ExtOff;           \
    static constexpr std::uint8_t mask = MaskV;           \
  };
// The position list is expanded with the macro above into one type per position, such as PRok or
// PPm. Each carries its byte offset, extension offset and mask as constants, so the templates
// below need just the type to reach the right bits.
ORV_K5_NAG_POSITIONS(ORV_PABX_POS_TRAITS)
#undef ORV_PABX_POS_TRAITS

template <class T>
int PosValue(TK5Page& p, std::uint8_t h) { return K5GetNagPosAt(Inst(p), h, T::pos); }
// Needs the extension offset and the mask as well, because the number is split over two bytes.
template <class T>
int PosFieldNo(TK5Page& p, std::uint8_t h) { return K5GetNagFieldNoAt(Inst(p), h, T::pos, T::ext, T::mask); }
template <class T>
QString PosText(TK5Page& p, std::uint8_t h) {
  return PositionValueText(static_cast<std::uint8_t>(PosValue<T>(p, h)),
                           static_cast<std::uint8_t>(PosFieldNo<T>(p, h)));
}
// Shared by the rows that have a field number. A refused entry returns before the accessor is
// called, so position and field number change together or not at all.
template <class T>
void PosStore(TK5Page& p, std::uint8_t h, const TK5EditValue& v) {
  std::uint8_t pos = 0, field = 0;
  // The current field number goes in because switching a field off in the separator form has to
  // keep its upper two bits.
  if (!PositionOfEntry(p, h, v.text, true, static_cast<std::uint8_t>(PosFieldNo<T>(p, h)), pos, field)) return;
  (void)K5SetNagPosAt(Inst(p), h, T::pos, T::ext, T::mask, pos, field);
}

// Identification characters: section 3 + j, plain positions without a field number.
template <std::uint8_t S>
std::uint8_t IdCharPosGet(TK5Page& p, std::uint8_t h) { return K5GetNagIdCharPos(Inst(p), h, S - kPabxSecIdChar1); }
// kNoField keeps the semicolon part out of the text, since these positions have no field number.
template <std::uint8_t S>
QString IdCharPosText(TK5Page& p, std::uint8_t h) { return PositionValueText(IdCharPosGet<S>(p, h), kNoField); }
template <std::uint8_t S>
int IdCharPosValue(TK5Page& p, std::uint8_t h) { return IdCharPosGet<S>(p, h); }
template <std::uint8_t S>
void IdCharPosStore(TK5Page& p, std::uint8_t h, const TK5EditValue& v) {
  std::uint8_t pos = 0, field = 0;
  // field is filled in but not used: with withField false it comes back as kNoField.
  if (!PositionOfEntry(p, h, v.text, false, kNoField, pos, field)) return;
  (void)K5SetNagIdCharPos(Inst(p), h, S - kPabxSecIdChar1, pos);
}
template <std::uint8_t S>
std::uint8_t IdCharGet(TK5Page& p, std::uint8_t h) { return K5GetNagIdChar(Inst(p), h, S - kPabxSecIdChar1); }
// Section numbers 3 to 10 become character indexes 0 to 7 by the subtraction, here and in the
// other functions of this group.
template <std::uint8_t S>
bool IdCharSet(TK5Page& p, std::uint8_t h, std::uint8_t v) { return K5SetNagIdChar(Inst(p), h, S - kPabxSecIdChar1, v); }
template <std::uint8_t S>
std::uint8_t AcceptGet(TK5Page& p, std::uint8_t h) { return K5GetNagIdCharAccept(Inst(p), h, S - kPabxSecIdChar1); }
// The stored byte is the index in kAcceptList: 0 to reject the character, 1 to accept it.
template <std::uint8_t S>
bool AcceptSet(TK5Page& p, std::uint8_t h, std::uint8_t v) { return K5SetNagIdCharAccept(Inst(p), h, S - kPabxSecIdChar1, v); }

// Long identifications: section 11 + k.
template <std::uint8_t S>
int IdFieldPosValue(TK5Page& p, std::uint8_t h) { return K5GetNagIdFieldPos(Inst(p), h, S - kPabxSecIdField1); }
// Long identifications are counted from 0 as well: section 11 is index 0 and section 12 is index
// 1.
template <std::uint8_t S>
int IdFieldNo(TK5Page& p, std::uint8_t h) { return K5GetNagIdFieldNo(Inst(p), h, S - kPabxSecIdField1); }
template <std::uint8_t S>
QString IdFieldPosText(TK5Page& p, std::uint8_t h) {
  return PositionValueText(static_cast<std::uint8_t>(IdFieldPosValue<S>(p, h)),
                           static_cast<std::uint8_t>(IdFieldNo<S>(p, h)));
}
template <std::uint8_t S>
void IdFieldPosStore(TK5Page& p, std::uint8_t h, const TK5EditValue& v) {
  std::uint8_t pos = 0, field = 0;
  // As in PosStore, the current field number is passed along so that its upper bits survive
  // switching the position off.
  if (!PositionOfEntry(p, h, v.text, true, static_cast<std::uint8_t>(IdFieldNo<S>(p, h)), pos, field)) return;
  (void)K5SetNagIdFieldPos(Inst(p), h, S - kPabxSecIdField1, pos, field);
}
// Serves as the value text and as the editor's text, so what is shown is what gets edited.
template <std::uint8_t S>
QString IdFieldText(TK5Page& p, std::uint8_t h) { return Qs(K5GetNagIdFieldText(Inst(p), h, S - kPabxSecIdField1)); }
// The text is cut to 8 bytes in its 8-bit form and converted back, because the accessor is handed
// ordinary text and not field bytes.
template <std::uint8_t S>
void IdFieldTextStore(TK5Page& p, std::uint8_t h, const TK5EditValue& v) {
  (void)K5SetNagIdFieldText(Inst(p), h, S - kPabxSecIdField1, FromAnsi(Cut(v.text, 8)));
}

// "Format": 24 hours unless a PM marker is looked for.
QString FormatText(TK5Page& p, std::uint8_t h) {
  // Derived from the PM marker's position and not stored itself, so its row has no editor. It
  // changes when item 6 of the same section is committed.
  return K5GetNagPmPos(Inst(p), h) == kNone ? QStringLiteral("24 h") : QStringLiteral("AM/PM");
}

// Location masks: section 25 + k.
template <std::uint8_t S>
QString ShiftText(TK5Page& p, std::uint8_t h) {
  // The value text goes through the signed formatter; ShiftEdit gives the editor the plain number
  // instead.
  return Qs(IntToStrSigned(K5GetNagLocationShift(Inst(p), h, S - kPabxSecMask1)));
}
template <std::uint8_t S>
QString ShiftEdit(TK5Page& p, std::uint8_t h) {
  return QString::number(K5GetNagLocationShift(Inst(p), h, S - kPabxSecMask1));
}
template <std::uint8_t S>
void ShiftStore(TK5Page& p, std::uint8_t h, const TK5EditValue& v) {
  const std::int64_t shift = StrToInt64Val(Ss(v.text));
  // Checked before the cast to a signed byte, where 128 would turn into -128.
  if (!InRangeOrBox(shift, kShiftMin, kShiftMax)) return;
  (void)K5SetNagLocationShift(Inst(p), h, S - kPabxSecMask1, static_cast<std::int8_t>(shift));
}
// Like IdFieldText, one function for showing and for editing; MaskStore cuts the entry to 3 bytes.
template <std::uint8_t S>
QString MaskText(TK5Page& p, std::uint8_t h) { return Qs(K5GetNagLocationMask(Inst(p), h, S - kPabxSecMask1)); }
template <std::uint8_t S>
void MaskStore(TK5Page& p, std::uint8_t h, const TK5EditValue& v) {
  (void)K5SetNagLocationMask(Inst(p), h, S - kPabxSecMask1, FromAnsi(Cut(v.text, 3)));
}

// Permissions: item n for header n - 1.
template <std::uint8_t N>
std::uint8_t NextTestGet(TK5Page& p, std::uint8_t h) { return K5GetNagNextTest(Inst(p), h, N - 1); }
// Item numbers run from 1 to 16 and the accessor's index from 0 to 15, hence N - 1. h is the
// header that grants the permission, N the one it is granted for.
template <std::uint8_t N>
bool NextTestSet(TK5Page& p, std::uint8_t h, std::uint8_t v) { return K5SetNagNextTest(Inst(p), h, N - 1, v); }

// ---- The table

using E = TK5EditorKind;
using F = TK5KeyFilter;

constexpr int kPositionWidth = 161;
constexpr int kLengthWidth = 177;
constexpr int kCharWidth = 33;
constexpr int kCharMax = 3;
// The first code that stands for a name instead of a number. The length rows pass 255 in the same
// place, their single named value.
constexpr std::uint8_t kPositionThreshold = kPositionNameBase;

// The initialisers run in this order: section, item, label, editor kind, width, text limit, key
// filter, list, value text, editor text, numeric value and store; combo rows may add a style, the
// first named code and a field-number getter.
#define ORV_CHAR_ROW(S, C, LABEL, GET, SET)                                                    \
  TK5Item{S, C, LABEL, E::Edit, kCharWidth, kCharMax, F::EnterOnly, {}, &CharText<GET>,       \
          &CharEdit<GET>, nullptr, &CharStore<SET>}
// T is one of the generated position types. There is no editor text function, because the combo
// starts from the numeric value, the list and the field number.
#define ORV_POS_ROW(S, C, LABEL, T)                                                            \
  TK5Item{S, C, LABEL, E::Combo, kPositionWidth, 0, F::Hex, kPositionList, &PosText<T>,        \
          nullptr, &PosValue<T>, &PosStore<T>, kK5ComboEditable, kPositionThreshold,          \
          &PosFieldNo<T>}
// The item is fixed at 2: in the sections that use this row the position is item 1 and the length
// follows it.
#define ORV_LEN_ROW(S, GETTER, SETTER)                                                         \
  TK5Item{S, 2, "Ilość znaków : ", E::Combo, kLengthWidth, 0, F::Hex, kLengthList,              \
          &LengthText<&NagGet<GETTER>>, nullptr, &LengthValue<&NagGet<GETTER>>,               \
          &LengthStore<&NagSet<SETTER>>, kK5ComboEditable, 255, nullptr}
// A check box row needs no width, limit or list. The getter is used twice, as text through
// NoYesText and as the raw byte.
#define ORV_FLAG_ROW(C, LABEL, GETTER, SETTER)                                                 \
  TK5Item{kPabxSecStatus, C, LABEL, E::Check, 0, 0, F::EnterOnly, {},                          \
          &NoYesText<&NagGet<GETTER>>, nullptr, &ByteValue<&NagGet<GETTER>>,                  \
          &CheckStore<&NagSet<SETTER>>}
// Expands to three rows for one identification character: its position, the character itself and
// how a match is taken. S is both the section number and the template argument, so it has to be a
// constant.
#define ORV_ID_CHAR_ROWS(S)                                                                    \
  TK5Item{S, 1, "Offset        : ", E::Combo, kPositionWidth, 0, F::Hex, kPositionList,        \
          &IdCharPosText<S>, nullptr, &IdCharPosValue<S>, &IdCharPosStore<S>,                 \
          kK5ComboEditable, kPositionThreshold, nullptr},                                    \
  ORV_CHAR_ROW(S, 2, "Znak          : ", &IdCharGet<S>, &IdCharSet<S>),                        \
  TK5Item{S, 3, "Interpretacja : ", E::Combo, 113, 0, F::EnterOnly, kAcceptList,               \
          &ListText<kAcceptList, &AcceptGet<S>>, nullptr, &ByteValue<&AcceptGet<S>>,          \
          &IndexStore<&AcceptSet<S>>}
// Two rows for one long identification. The limit of 8 characters agrees with the cut in
// IdFieldTextStore.
#define ORV_ID_FIELD_ROWS(S)                                                                   \
  TK5Item{S, 1, "Offset : ", E::Combo, kPositionWidth, 0, F::Hex, kPositionList,              \
          &IdFieldPosText<S>, nullptr, &IdFieldPosValue<S>, &IdFieldPosStore<S>,              \
          kK5ComboEditable, kPositionThreshold, &IdFieldNo<S>},                               \
  TK5Item{S, 2, "Znaki  : ", E::Edit, 65, 8, F::EnterOnly, {}, &IdFieldText<S>,               \
          &IdFieldText<S>, nullptr, &IdFieldTextStore<S>}
// Four characters are enough for the longest shift, -128, and three are what MaskStore keeps.
#define ORV_MASK_ROWS(S)                                                                       \
  TK5Item{S, 1, "Przesunięcie +/- : ", E::Edit, 41, 4, F::SignedNumber, {}, &ShiftText<S>,     \
          &ShiftEdit<S>, nullptr, &ShiftStore<S>},                                           \
  TK5Item{S, 2, "Maska            : ", E::Edit, 33, 3, F::EnterOnly, {}, &MaskText<S>,        \
          &MaskText<S>, nullptr, &MaskStore<S>}
// N is used as the item number and as the template argument, so a label and the header it controls
// cannot drift apart.
#define ORV_NEXT_ROW(N, LABEL)                                                                 \
  TK5Item{kPabxSecNextTest, N, LABEL, E::Check, 0, 0, F::EnterOnly, {},                         \
          &ListText<kNextTestList, &NextTestGet<N>>, nullptr, &ByteValue<&NextTestGet<N>>,    \
          &CheckStore<&NextTestSet<N>>}

// Rows are found by section and item, and the header is not part of the key. Item numbers must be
// unique within a section and run without gaps up to the counts used in Build and kFieldGroups.
// The status rows start at 2 because item 1 is the "Status nagłówka" node.
const TK5Item kItems[] = {
    // "Centrala"
    {kPabxSecCentrala, 1, "Nazwa  : ", E::Edit, 385, 48, F::EnterOnly, {},
     &CentralaText<TCentralaText::Nazwa>, &CentralaText<TCentralaText::Nazwa>, nullptr,
     &CentralaStore<TCentralaText::Nazwa>},
    {kPabxSecCentrala, 2, "Typ    : ", E::Edit, 257, 32, F::EnterOnly, {},
     &CentralaText<TCentralaText::Typ>, &CentralaText<TCentralaText::Typ>, nullptr,
     &CentralaStore<TCentralaText::Typ>},
    {kPabxSecCentrala, 3, "Wersja : ", E::Edit, 257, 32, F::EnterOnly, {},
     &CentralaText<TCentralaText::Wersja>, &CentralaText<TCentralaText::Wersja>, nullptr,
     &CentralaStore<TCentralaText::Wersja>},

    // The SMDR line
    {kPabxSecLine, 1, "Prędkość         : ", E::Edit, 49, 6, F::SignedNumber, {}, &SpeedText,
     &SpeedEdit, nullptr, &SpeedStore},
    {kPabxSecLine, 2, "Bity danych      : ", E::Edit, 17, 1, F::SignedNumber, {}, &DataBitsText,
     &DataBitsEdit, nullptr, &DataBitsStore},
    {kPabxSecLine, 3, "Parzystość       : ", E::Combo, 57, 0, F::EnterOnly, kParityList,
     &ListText<kParityList, &ParityGet>, nullptr, &ByteValue<&ParityGet>, &IndexStore<&ParitySet>},
    ORV_CHAR_ROW(kPabxSecLine, 4, "Synchronizacja 1 : ", &SynchGet<0>, &SynchSet<0>),
    ORV_CHAR_ROW(kPabxSecLine, 5, "Synchronizacja 2 : ", &SynchGet<1>, &SynchSet<1>),
    ORV_CHAR_ROW(kPabxSecLine, 6, "Synchronizacja 3 : ", &SynchGet<2>, &SynchSet<2>),
    ORV_CHAR_ROW(kPabxSecLine, 7, "Synchronizacja 4 : ", &SynchGet<3>, &SynchSet<3>),
    ORV_CHAR_ROW(kPabxSecLine, 8, "Pułapka 1        : ", &TrapGet<0>, &TrapSet<0>),
    ORV_CHAR_ROW(kPabxSecLine, 9, "Pułapka 2        : ", &TrapGet<1>, &TrapSet<1>),
    ORV_CHAR_ROW(kPabxSecLine, 10, "Pułapka 3        : ", &TrapGet<2>, &TrapSet<2>),
    ORV_CHAR_ROW(kPabxSecLine, 11, "Pułapka 4        : ", &TrapGet<3>, &TrapSet<3>),
    ORV_CHAR_ROW(kPabxSecLine, 12, "Pułapka 5        : ", &TrapGet<4>, &TrapSet<4>),
    ORV_CHAR_ROW(kPabxSecLine, 13, "Pułapka 6        : ", &TrapGet<5>, &TrapSet<5>),
    ORV_CHAR_ROW(kPabxSecLine, 14, "Pułapka 7        : ", &TrapGet<6>, &TrapSet<6>),
    ORV_CHAR_ROW(kPabxSecLine, 15, "Pułapka 8        : ", &TrapGet<7>, &TrapSet<7>),
    ORV_CHAR_ROW(kPabxSecLine, 16, "Separator        : ", &SeparatorGet, &SeparatorSet),
    {kPabxSecLine, 17, "Data rozmowy     : ", E::Combo, 225, 0, F::EnterOnly, kDateOrderList,
     &ListText<kDateOrderList, &DateOrderGet>, nullptr, &ByteValue<&DateOrderGet>,
     &IndexStore<&DateOrderSet>},
    {kPabxSecLine, 18, "Test nagłówków   : ", E::Combo, 385, 0, F::EnterOnly, kHeaderTestList,
     &ListText<kHeaderTestList, &HeaderTestGet>, nullptr, &ByteValue<&HeaderTestGet>,
     &IndexStore<&HeaderTestSet>},

    // "Status nagłówka"
    {kPabxSecStatus, 2, "Nazwa nagłówka         : ", E::Edit, 257, 32, F::EnterOnly, {},
     &CentralaText<TCentralaText::NagNam>, &CentralaText<TCentralaText::NagNam>, nullptr,
     &CentralaStore<TCentralaText::NagNam>},
    {kPabxSecStatus, 3, "Minimalna ilość znaków : ", E::Edit, 33, 3, F::SignedNumber, {},
     &MinCharsText, &MinCharsEdit, nullptr, &MinCharsStore},
    ORV_FLAG_ROW(4, "Analiza bufora SMDR    : ", K5GetNagAnalyse, K5SetNagAnalyse),
    ORV_FLAG_ROW(5, "Inicjuj bufor K5@      : ", K5GetNagInitBuffer, K5SetNagInitBuffer),
    {kPabxSecStatus, 6, "Zarejestruj jako       : ", E::Combo, 241, 0, F::EnterOnly,
     kRegisterAsList, &ListText<kRegisterAsList, &NagGet<K5GetNagRegisterAs>>, nullptr,
     &ByteValue<&NagGet<K5GetNagRegisterAs>>, &IndexStore<&NagSet<K5SetNagRegisterAs>>},
    ORV_FLAG_ROW(7, "Zwolnij bufor SMDR     : ", K5GetNagReleaseBuffer, K5SetNagReleaseBuffer),
    ORV_FLAG_ROW(8, "Obsługa separatorów    : ", K5GetNagSeparators, K5SetNagSeparators),

    // Identification
    ORV_ID_CHAR_ROWS(3), ORV_ID_CHAR_ROWS(4), ORV_ID_CHAR_ROWS(5), ORV_ID_CHAR_ROWS(6),
    ORV_ID_CHAR_ROWS(7), ORV_ID_CHAR_ROWS(8), ORV_ID_CHAR_ROWS(9), ORV_ID_CHAR_ROWS(10),
    ORV_ID_FIELD_ROWS(11), ORV_ID_FIELD_ROWS(12),

    // Number fields
    ORV_POS_ROW(13, 1, "Offset       : ", PNumerLinii),
    ORV_LEN_ROW(13, K5GetNagNumerLiniiLen, K5SetNagNumerLiniiLen),
    ORV_POS_ROW(15, 1, "Offset       : ", PNumerAbonenta),
    ORV_LEN_ROW(15, K5GetNagNumerAbonentaLen, K5SetNagNumerAbonentaLen),
    ORV_POS_ROW(16, 1, "Offset       : ", PNumerWybrany),
    ORV_LEN_ROW(16, K5GetNagNumerWybranyLen, K5SetNagNumerWybranyLen),
    ORV_POS_ROW(17, 1, "Offset       : ", PKodKonta),
    ORV_LEN_ROW(17, K5GetNagKodKontaLen, K5SetNagKodKontaLen),
    ORV_POS_ROW(18, 1, "Offset       : ", PNumerDDI),
    ORV_LEN_ROW(18, K5GetNagNumerDDILen, K5SetNagNumerDDILen),

    // "Data rozmowy" and "Transfer"
    ORV_POS_ROW(14, 1, "Offset rok     : ", PRok),
    ORV_POS_ROW(14, 2, "Offset miesiąc : ", PMiesiac),
    ORV_POS_ROW(14, 3, "Offset dzień   : ", PDzien),
    ORV_POS_ROW(14, 4, "Offset godzina : ", PGodzina),
    {14, 5, "Format         : ", E::None, 0, 0, F::EnterOnly, {}, &FormatText},
    ORV_POS_ROW(14, 6, "Offset PM      : ", PPm),
    ORV_CHAR_ROW(14, 7, "Znak PM        : ", &NagGet<K5GetNagPmChar>, &NagSet<K5SetNagPmChar>),
    ORV_POS_ROW(14, 8, "Offset minuta  : ", PMinuta),
    ORV_POS_ROW(19, 1, "Offset        : ", PTransfer),
    ORV_CHAR_ROW(19, 2, "Znak do testu : ", &NagGet<K5GetNagTransferChar>,
                 &NagSet<K5SetNagTransferChar>),

    // Digit positions
    ORV_POS_ROW(20, 1, "Offset dziesiątki * 10 : ", PDzwonkiTens),
    ORV_POS_ROW(20, 2, "Offset jednostki  * 1  : ", PDzwonkiUnits),
    ORV_POS_ROW(21, 1, "Offset minuty jednostki   * 1 min : ", PRingMinUnits),
    ORV_POS_ROW(21, 2, "Offset sekundy dziesiątki * 10 s  : ", PRingSecTens),
    ORV_POS_ROW(21, 3, "Offset sekundy jednostki  * 1 s   : ", PRingSecUnits),
    ORV_POS_ROW(22, 1, "Offset godziny dziesiątki         * 10 h       : ", PCzasHourTens),
    ORV_POS_ROW(22, 2, "Offset godziny jednostki          * 1 h        : ", PCzasHourUnits),
    ORV_POS_ROW(22, 3, "Offset minuty dziesiątki          * 10 min     : ", PCzasMinTens),
    ORV_POS_ROW(22, 4, "Offset minuty dziesiąte części    * (1 min/10) : ", PCzasMinTenths),
    ORV_POS_ROW(22, 5, "Offset minuty jednostki           * 1 min      : ", PCzasMinUnits),
    ORV_POS_ROW(22, 6, "Offset sekundy dziesiątki tysięcy * 10000 s    : ", PCzasSec10000),
    ORV_POS_ROW(22, 7, "Offset sekundy tysiące            * 1000 s     : ", PCzasSec1000),
    ORV_POS_ROW(22, 8, "Offset sekundy setki              * 100 s      : ", PCzasSec100),
    ORV_POS_ROW(22, 9, "Offset sekundy dziesiątki         * 10 s       : ", PCzasSecTens),
    ORV_POS_ROW(22, 10, "Offset sekundy jednostki          * 1 s        : ", PCzasSecUnits),
    ORV_POS_ROW(22, 11, "Offset odejmij godziny rozpoczęcia  - h        : ", PStartHour),
    ORV_POS_ROW(22, 12, "Offset odejmij minuty  rozpoczęcia  - min      : ", PStartMin),
    ORV_POS_ROW(22, 13, "Offset odejmij sekundy rozpoczęcia  - s        : ", PStartSec),
    ORV_POS_ROW(23, 1, "Offset dziesiątki tysięcy * 10000 : ", PImp10000),
    ORV_POS_ROW(23, 2, "Offset tysiące            * 1000  : ", PImp1000),
    ORV_POS_ROW(23, 3, "Offset setki              * 100   : ", PImp100),
    ORV_POS_ROW(23, 4, "Offset dziesiątki         * 10    : ", PImpTens),
    ORV_POS_ROW(23, 5, "Offset jednostki          * 1     : ", PImpUnits),
    ORV_POS_ROW(24, 1, "Offset złote tysiące           * 1000 zł : ", PCena1000),
    ORV_POS_ROW(24, 2, "Offset złote setki             * 100 zł  : ", PCena100),
    ORV_POS_ROW(24, 3, "Offset złote dziesiątki        * 10 zł   : ", PCena10),
    ORV_POS_ROW(24, 4, "Offset złote jednostki         * 1 zł    : ", PCena1),
    ORV_POS_ROW(24, 5, "Offset grosze dziesiątki       * 10 gr   : ", PCenaGrTens),
    ORV_POS_ROW(24, 6, "Offset grosze jednostki        * 1 gr    : ", PCenaGrUnits),
    ORV_POS_ROW(24, 7, "Offset groszy dziesiąte części * 0,1 gr  : ", PCenaGrTenths),
    ORV_POS_ROW(24, 8, "Offset grosze setne części     * 0,01 gr : ", PCenaGrHundredths),

    // Location masks and permissions
    ORV_MASK_ROWS(25), ORV_MASK_ROWS(26), ORV_MASK_ROWS(27), ORV_MASK_ROWS(28),
    ORV_NEXT_ROW(1, "Nagłówek 01 : "), ORV_NEXT_ROW(2, "Nagłówek 02 : "),
    ORV_NEXT_ROW(3, "Nagłówek 03 : "), ORV_NEXT_ROW(4, "Nagłówek 04 : "),
    ORV_NEXT_ROW(5, "Nagłówek 05 : "), ORV_NEXT_ROW(6, "Nagłówek 06 : "),
    ORV_NEXT_ROW(7, "Nagłówek 07 : "), ORV_NEXT_ROW(8, "Nagłówek 08 : "),
    ORV_NEXT_ROW(9, "Nagłówek 09 : "), ORV_NEXT_ROW(10, "Nagłówek 10 : "),
    ORV_NEXT_ROW(11, "Nagłówek 11 : "), ORV_NEXT_ROW(12, "Nagłówek 12 : "),
    ORV_NEXT_ROW(13, "Nagłówek 13 : "), ORV_NEXT_ROW(14, "Nagłówek 14 : "),
    ORV_NEXT_ROW(15, "Nagłówek 15 : "), ORV_NEXT_ROW(16, "Nagłówek 16 : "),
};

#undef ORV_CHAR_ROW
#undef ORV_POS_ROW
#undef ORV_LEN_ROW
#undef ORV_FLAG_ROW
#undef ORV_ID_CHAR_ROWS
#undef ORV_ID_FIELD_ROWS
#undef ORV_MASK_ROWS
#undef ORV_NEXT_ROW

// The editor's column by section: the label's width in characters.
int LabelColumn(std::uint8_t section) {
  // Counted in characters, not UTF-8 bytes: "Offset        : " has 16, and "Przesunięcie +/- : "
  // has 19 although its ę takes two bytes. A changed label needs its number here changed as well,
  // and labels within a section must share one width.
  if (section >= kPabxSecIdChar1 && section < kPabxSecIdField1) return 16;
  if (section == kPabxSecIdField1 || section == kPabxSecIdField1 + 1) return 9;
  if (section >= kPabxSecMask1 && section < kPabxSecNextTest) return 19;
  // The sections that are not part of a numbered run. These are the widths of the padded labels in
  // kItems, trailing space included.
  switch (section) {
    case kPabxSecCentrala: return 9;
    case kPabxSecLine: return 19;
    case kPabxSecStatus: return 25;
    case 13: return 15;
    case 14: return 17;
    case 15:
    case 16:
    case 17:
    case 18: return 15;
    case 19: return 16;
    case 20: return 25;
    case 21: return 36;
    case 22: return 49;
    case 23: return 36;
    case 24: return 43;
    case kPabxSecNextTest: return 14;
    // A section without labelled rows starts its editor at column 0.
    default: return 0;
  }
}

// Holds no values of its own: they are read from the instance record when needed. The one thing it
// remembers is where the header nodes are.
class TK5PabxPage final : public TK5Page {
 public:
  using TK5Page::TK5Page;
  std::uint8_t Number() const override { return kK5PagePabx; }
  std::uint8_t CommitKind() const override { return kK5CommitPabx; }
  // A view of the static table, which outlives the page.
  std::span<const TK5Item> Items() const override { return kItems; }
  int EditorColumn(std::uint8_t a) const override { return LabelColumn(a); }

  // Creates the nodes with their bare labels; the values come with Fill. Header names are read
  // here, so the record must already be in the state that the tree is to show.
  void Build(TK5TreeModel& nodes) override {
    nodes.BeginUpdate();
    nodes.Clear();
    // Item 0 marks a heading. The root is the sole node added with the parent -1.
    const int root = nodes.Add(-1, QStringLiteral("Centrala"), PackNodeTag(kPabxSecCentrala, 0, 0));
    AddItems(nodes, root, kPabxSecCentrala, 0, 1, 3);
    const int line = nodes.Add(root, QStringLiteral("Ustawienia SMDR oraz opcje nagłówków"),
                               PackNodeTag(kPabxSecLine, 0, 0));
    // The line settings are not tied to a header, so their tags carry header 0.
    AddItems(nodes, line, kPabxSecLine, 0, 1, 18);
    for (std::uint8_t h = 0; h < kHeaderCount; ++h) {
      // Status section with item 0 is what IsHeaderNode recognises as a header node.
      const int head = nodes.Add(root, HeaderText(h), PackNodeTag(kPabxSecStatus, h, 0));
      // Fill sets the header captions through these indexes, so Build has to run before Fill, and
      // again whenever the tree is cleared.
      headerNodes_[h] = head;
      // This sub-heading takes item 1 of the section, which leaves items 2 to 8 for the values
      // below it.
      const int status = nodes.Add(head, QStringLiteral("Status nagłówka"), PackNodeTag(kPabxSecStatus, h, 1));
      AddItems(nodes, status, kPabxSecStatus, h, 2, 8);
      for (std::uint8_t j = 0; j < 8; ++j) {
        const std::uint8_t s = static_cast<std::uint8_t>(kPabxSecIdChar1 + j);
        // The caption counts from 1 while the section is the base plus a zero-based j: the first
        // character is section 3.
        AddGroup(nodes, head, QStringLiteral("Identyfikacja znak %1").arg(j + 1), s, h, 3);
      }
      for (std::uint8_t k = 0; k < 2; ++k) {
        const std::uint8_t s = static_cast<std::uint8_t>(kPabxSecIdField1 + k);
        AddGroup(nodes, head, QStringLiteral("Identyfikacja pole długie %1").arg(k + 1), s, h, 2);
      }
      // Group texts contain Polish letters and are decoded as UTF-8, unlike the control code
      // names, which are plain Latin-1.
      for (const TGroup& g : kFieldGroups)
        AddGroup(nodes, head, QString::fromUtf8(g.text), g.section, h, g.items);
      for (std::uint8_t k = 0; k < 4; ++k) {
        const std::uint8_t s = static_cast<std::uint8_t>(kPabxSecMask1 + k);
        AddGroup(nodes, head, QStringLiteral("Maska lokalizacji %1").arg(k + 1), s, h, 2);
      }
      // One item for each of the 16 headers that may be allowed next.
      AddGroup(nodes, head, QStringLiteral("Zezwolenia na test kolejnych nagłówków"),
               kPabxSecNextTest, h, 16);
    }
    nodes.EndUpdate();
  }

  // Every value node, and the header nodes with their current names.
  void Fill() override {
    TK5TreeModel& nodes = *dlg_.TreeNodes;
    nodes.BeginTextUpdate();
    // Covers the tree from the first node to the last; Count() - 1 is the last index.
    FillRange(0, nodes.Count() - 1);
    // Header nodes carry item 0, for which the table has no row, so their captions are set
    // separately. This also brings a newly committed header name into the tree.
    for (std::uint8_t h = 0; h < kHeaderCount; ++h) nodes.SetText(headerNodes_[h], HeaderText(h));
    nodes.EndTextUpdate();
  }

  // After a commit: all of the page, and the edited header in the preview.
  void Refresh(std::uint32_t tag) override {
    // The whole page is refilled because one commit can change other texts: a header name also
    // shows in its heading, and the PM position decides the "Format" line.
    Fill();
    // The preview is redrawn after the texts, and just when it exists and a node is selected.
    if (dlg_.Smdr != nullptr && dlg_.SelectedNode() >= 0) {
      const TK5NodeTag t = UnpackNodeTag(tag);
      dlg_.Smdr->WyswietlNaglowek(t.a, t.b, t.c);
    }
  }

  // The 16 SMDR format headers back to unused (every byte 255, bytes 0 and 1 zero) and the PABX
  // definition header cleared, in one write; then the page again.
  void Initialise() override {
    (void)UpdateK5InstRec(Instance(), [](TK5InstRec& r) {
      std::uint8_t* headers = r.Konfig.RBuf.Bytes + kK5SmdrFormats;
      // 16 * 128 = 2,048 bytes. 255 is the unused or switched-off value of characters, positions
      // and lengths, so one fill resets them together.
      std::memset(headers, 0xFF, kHeaderCount * kHeaderSize);
      for (std::size_t h = 0; h < kHeaderCount; ++h) {
        // Has to follow the fill, which set these two bytes to 255 as well.
        headers[h * kHeaderSize] = 0;
        headers[h * kHeaderSize + 1] = 0;
      }
      // Clears the PABX name, type and version together with the 16 header names.
      std::memset(&r.Konfig.Centrala, 0, sizeof r.Konfig.Centrala);
    });
    // Runs after the update and not inside it, because Build and Fill read the header names
    // through updates of their own. The tree is cleared and rebuilt, which also renews the saved
    // header indexes.
    Build(*dlg_.TreeNodes);
    Fill();
  }

  // Closing offers to keep the definition in a file; a name that cannot be one keeps the page.
  bool MayClose() override { return K5SavePabxDefinition(dlg_); }

  // The preview follows the selected node of this page, so it is switched off with the page; with
  // none open there is nothing to do.
  void BeforeClose() override {
    if (dlg_.PreviewOpen()) dlg_.SmdrPreviewOff();
  }

  // While the preview is open, a selected node redraws its header there.
  bool BindsClick() const override { return true; }
  void Click(int node) override {
    // Without a preview a click has nothing to redraw, and a negative node means that none was
    // hit.
    if (dlg_.Smdr == nullptr || node < 0) return;
    const TK5NodeTag t = UnpackNodeTag(dlg_.TreeNodes->Tag(node));
    dlg_.Smdr->WyswietlNaglowek(t.a, t.b, t.c);
  }

  // Only a header node takes another header node.
  bool AcceptDrop(int from, int to) override { return IsHeaderNode(from) && IsHeaderNode(to); }

 private:
  bool IsHeaderNode(int node) const {
    const TK5NodeTag t = UnpackNodeTag(dlg_.TreeNodes->Tag(node));
    // The item number tells a header node from the "Status nagłówka" node below it: both have the
    // same section and header, but the latter has item 1.
    return node >= 0 && t.a == kPabxSecStatus && t.c == 0 && dlg_.TreeNodes->Parent(node) >= 0;
  }

  // Header 0 named ABC gives: Nagłówek 01  "ABC". An empty name leaves out the quotes as well.
  QString HeaderText(std::uint8_t h) {
    QString text = QStringLiteral("Nagłówek ") + QZeroPad(h + 1, 2) + QStringLiteral("  ");
    const QString name = CentralaText<TCentralaText::NagNam>(*this, h);
    if (!name.isEmpty()) text += QLatin1Char('"') + name + QLatin1Char('"');
    return text;
  }

  // Both ends are included. The counter is a byte, so last has to stay below 255 or the loop would
  // not end; the largest value used here is 18.
  void AddItems(TK5TreeModel& nodes, int parent, std::uint8_t section, std::uint8_t h,
                std::uint8_t first, std::uint8_t last) {
    for (std::uint8_t c = first; c <= last; ++c) {
      // A number without a row still gets a node, with an empty label, so a gap in the table stays
      // visible in the tree.
      const TK5Item* row = FindItem(section, c);
      nodes.Add(parent, row != nullptr ? QString::fromUtf8(row->label) : QString(),
                PackNodeTag(section, h, c));
    }
  }

  void AddGroup(TK5TreeModel& nodes, int parent, const QString& text, std::uint8_t section,
                std::uint8_t h, std::uint8_t items) {
    // The group's heading takes item 0, and its values follow as items 1 to items.
    const int g = nodes.Add(parent, text, PackNodeTag(section, h, 0));
    AddItems(nodes, g, section, h, 1, items);
  }

  std::array<int, kHeaderCount> headerNodes_{};
};

}  // namespace

// ---- Value texts and parsers --------------------------------------------------------------------

QString CharValueText(std::uint8_t code) {
  // 255 means that no character is set and gives an empty text. Code 13 gives "$0D  .  CR" and
  // code 65 gives "$41  A".
  if (code == kNone) return {};
  QString text = QLatin1Char('$') + QHexPad(code, 2) + QStringLiteral("  ");
  // Control codes have no glyph and show as a dot. Other codes are decoded from the 8-bit
  // character set, so a Polish letter appears as itself.
  text += code < 32 ? QStringLiteral(".") : FromRaw(std::string(1, static_cast<char>(code)));
  for (const TControlName& n : kControlNames) {
    if (n.code != code) continue;
    text += QStringLiteral("  ") + QString::fromLatin1(n.name);
    break;
  }
  return text;
}

QString PositionValueText(std::uint8_t position, std::uint8_t fieldNo) {
  QString text;
  // Stored 4 shows as 5, and stored 250, the last plain position, as 251. From 251 up the code
  // picks a name: 251 is entry 0 and 255 is entry 4.
  if (position < kPositionNameBase) text = QString::number(position + 1);
  else text = K5ListText(kPositionList, position - kPositionNameBase);
  // Position 4 with field number 2 reads "5 ; 2"; ParsePositionEntry and ParseFieldNoEntry split
  // at the same semicolon.
  if (fieldNo != kNoField) text += QStringLiteral(" ; ") + QString::number(fieldNo);
  return text;
}

QString LengthValueText(std::uint8_t length) {
  // A length is shown as stored, without the shift by one that positions have.
  return length == kNone ? K5ListText(kLengthList, 0) : QString::number(length);
}

// The result is not limited to a byte; the caller checks the range before storing.
std::int64_t ParseCharEntry(const QString& text) {
  if (text.isEmpty()) return kNone;
  // A single character stands for itself, even a digit: "5" gives 53, its character code, while
  // "13" is read as the number 13. To enter code 5 the text must be longer, such as "05".
  if (text.size() == 1) {
    const std::string ansi = ToAnsi(Ss(text));
    // If the character does not become exactly one byte, the text is read as a number after all.
    return ansi.size() == 1 ? static_cast<unsigned char>(ansi[0]) : StrToInt64Val(ansi);
  }
  return StrToInt64Val(Ss(text));
}

std::int64_t ParsePositionEntry(const QString& text) {
  // Names are compared first and must match in full; they give the codes 251 to 255 directly.
  for (int i = 0; i <= kPositionList.high; ++i)
    if (text == K5ListText(kPositionList, i)) return kPositionNameBase + i;
  const std::int64_t typed = StrToInt64Val(Ss(text.section(QLatin1Char(';'), 0, 0)));
  // "12" gives 11 and 0 gives 255, off. There is no limit here, so "300" gives 299;
  // PositionOfEntry checks the typed number before it narrows the result.
  return typed == 0 ? kNone : typed - 1;
}

std::int64_t ParseFieldNoEntry(const QString& text) {
  const int at = text.indexOf(QLatin1Char(';'));
  // A missing semicolon means no field number, 31. With one, as in "5;12", the text after it is
  // read, giving 12.
  if (at < 0) return kNoField;
  return StrToInt64Val(Ss(text.mid(at + 1)));
}

std::int64_t ParseLengthEntry(const QString& text) {
  // Just the full list text means "up to the first non-digit"; other texts are read as a number,
  // which LengthStore then checks.
  if (text == K5ListText(kLengthList, 0)) return kNone;
  return StrToInt64Val(Ss(text));
}

// The caller owns the page. The page works on the dialog passed in, so the dialog has to outlive
// it.
std::unique_ptr<TK5Page> MakeK5PabxPage(TK5Inst& dlg) { return std::make_unique<TK5PabxPage>(dlg); }

}  // namespace orv
