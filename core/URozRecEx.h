#pragma once
// The call record every part of the server shares: one call, recording, log-in or script event in
// 512 bytes. The recorder decoders and the SMDR parser build it, billing prices it, the register
// files store it raw and the client commands send it, so its layout never changes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "core/DateTime.h"
#include "core/ShortString.h"

namespace orv {

inline constexpr std::size_t kTRozRecExSize = 512;
inline constexpr std::size_t kRawSourceSize = 32;
inline constexpr int kGroupNames = 8;

// RozmRozliczona bits.
inline constexpr std::uint8_t kRozmNoCost = 0x08;       // the line's mode forbids a cost
inline constexpr std::uint8_t kRozmAttribute15 = 0x10;  // the call carries attribute 15
inline constexpr std::uint8_t kRozmKeepCost = 0x20;     // keep the cost already in CenaRozmowy

// RecSize values that are not sizes.
inline constexpr std::uint32_t kRecSizeDeleted = 0xFFFFFFFFu;
inline constexpr std::uint32_t kRecSizeNotOutput = 0xFFFFFFFEu;

// TypRozmowy values with a meaning of their own (0-11: bit 0 incoming, bit 1 not connected,
// 4-7 internal, 8-11 from the ISDN or VoIP signalling).
enum : std::uint8_t {
  kTypOutgoing = 0,
  kTypIncoming = 1,
  kTypNotConnected = 2,
  kTypUnanswered = 3,
  kTypRecordingOnly = 12,
  kTypMessage = 13,
  kTypOther = 14,
  kTypNotBillable = 15,
};

// KodZakonczenia values.
enum : std::uint8_t {
  kEndNone = 0,
  kEndNormal = 2,
  kEndBusy = 3,
  kEndNoAnswer = 4,
  kEndUnassigned = 5,
};

#pragma pack(push, 1)

struct TRozRecEx {
  std::uint8_t RozmRozliczona;
  std::uint8_t AtrybutRozmowy;
  std::uint8_t Zaznaczenie;
  std::uint8_t Profil;
  float VAT;
  float VATB;
  std::uint32_t TapiId;
  std::uint16_t TapiCn;
  std::uint8_t WlascicielPortu;
  std::uint8_t NumerNaglowka;
  std::uint8_t TrybLinii;
  std::uint8_t Transfer;  // Boolean
  std::uint8_t TypRozmowy;
  std::uint8_t PlanTaryfikacji;
  std::uint8_t PlanTaryfikacjiB;
  TDateTime DataRozmowy;
  std::uint8_t NumerLinii;
  ShortString<16> NazwaLinii;
  ShortString<16> NumerAbonenta;
  // Packed digits when "special_pack_dtmf" is on: the length byte then counts bytes, not digits.
  ShortString<31> NumerWybrany;
  ShortString<16> KodKonta;
  ShortString<16> NumerDDI_MSN;
  std::uint16_t CzasTrwania;
  std::uint16_t LicznikTTX;
  std::uint16_t LicznikImp;
  std::uint16_t LicznikImpB;
  std::uint8_t LicznikDzwonkow;
  std::int64_t CenaRozmowy;   // money x 10,000
  std::int64_t CenaRozmowyB;  // money x 10,000
  std::uint8_t NumerTaryfy;
  ShortString<16> NazwaTaryfy;
  std::uint8_t NumerTaryfyB;
  ShortString<32> Notatka;
  std::uint32_t RecSize;
  std::uint32_t RecPos;
  std::uint32_t RecPosEx;
  std::uint8_t RawSource[kRawSourceSize];
  ShortString<16> Osoba;
  ShortString<16> Grupa[kGroupNames];
  std::uint32_t Source;
  std::uint32_t IdRozmowcy;
  std::uint8_t KodZakonczenia;
  std::uint16_t Channel;
  std::uint8_t KodEnd1;
  std::uint8_t KodEnd2;
  std::uint32_t RecLink;
  std::uint8_t Location;
  ShortString<16> IdDialer;
  ShortString<64> IdRecord;
  std::uint8_t Rezerwa1[4];
};

#pragma pack(pop)

static_assert(sizeof(TRozRecEx) == kTRozRecExSize);
static_assert(alignof(TRozRecEx) == 1);
static_assert(offsetof(TRozRecEx, RozmRozliczona) == 0);
static_assert(offsetof(TRozRecEx, AtrybutRozmowy) == 1);
static_assert(offsetof(TRozRecEx, Zaznaczenie) == 2);
static_assert(offsetof(TRozRecEx, Profil) == 3);
static_assert(offsetof(TRozRecEx, VAT) == 4);
static_assert(offsetof(TRozRecEx, VATB) == 8);
static_assert(offsetof(TRozRecEx, TapiId) == 12);
static_assert(offsetof(TRozRecEx, TapiCn) == 16);
static_assert(offsetof(TRozRecEx, WlascicielPortu) == 18);
static_assert(offsetof(TRozRecEx, NumerNaglowka) == 19);
static_assert(offsetof(TRozRecEx, TrybLinii) == 20);
static_assert(offsetof(TRozRecEx, Transfer) == 21);
static_assert(offsetof(TRozRecEx, TypRozmowy) == 22);
static_assert(offsetof(TRozRecEx, PlanTaryfikacji) == 23);
static_assert(offsetof(TRozRecEx, PlanTaryfikacjiB) == 24);
static_assert(offsetof(TRozRecEx, DataRozmowy) == 25);
static_assert(offsetof(TRozRecEx, NumerLinii) == 33);
static_assert(offsetof(TRozRecEx, NazwaLinii) == 34);
static_assert(offsetof(TRozRecEx, NumerAbonenta) == 51);
static_assert(offsetof(TRozRecEx, NumerWybrany) == 68);
static_assert(offsetof(TRozRecEx, KodKonta) == 100);
static_assert(offsetof(TRozRecEx, NumerDDI_MSN) == 117);
static_assert(offsetof(TRozRecEx, CzasTrwania) == 134);
static_assert(offsetof(TRozRecEx, LicznikTTX) == 136);
static_assert(offsetof(TRozRecEx, LicznikImp) == 138);
static_assert(offsetof(TRozRecEx, LicznikImpB) == 140);
static_assert(offsetof(TRozRecEx, LicznikDzwonkow) == 142);
static_assert(offsetof(TRozRecEx, CenaRozmowy) == 143);
static_assert(offsetof(TRozRecEx, CenaRozmowyB) == 151);
static_assert(offsetof(TRozRecEx, NumerTaryfy) == 159);
static_assert(offsetof(TRozRecEx, NazwaTaryfy) == 160);
static_assert(offsetof(TRozRecEx, NumerTaryfyB) == 177);
static_assert(offsetof(TRozRecEx, Notatka) == 178);
static_assert(offsetof(TRozRecEx, RecSize) == 211);
static_assert(offsetof(TRozRecEx, RecPos) == 215);
static_assert(offsetof(TRozRecEx, RecPosEx) == 219);
static_assert(offsetof(TRozRecEx, RawSource) == 223);
static_assert(offsetof(TRozRecEx, Osoba) == 255);
static_assert(offsetof(TRozRecEx, Grupa) == 272);
static_assert(sizeof(TRozRecEx::Grupa) == 136);
static_assert(offsetof(TRozRecEx, Source) == 408);
static_assert(offsetof(TRozRecEx, IdRozmowcy) == 412);
static_assert(offsetof(TRozRecEx, KodZakonczenia) == 416);
static_assert(offsetof(TRozRecEx, Channel) == 417);
static_assert(offsetof(TRozRecEx, KodEnd1) == 419);
static_assert(offsetof(TRozRecEx, KodEnd2) == 420);
static_assert(offsetof(TRozRecEx, RecLink) == 421);
static_assert(offsetof(TRozRecEx, Location) == 425);
static_assert(offsetof(TRozRecEx, IdDialer) == 426);
static_assert(offsetof(TRozRecEx, IdRecord) == 443);
static_assert(offsetof(TRozRecEx, Rezerwa1) == 508);

// A record with every byte zero: how every new record starts.
inline TRozRecEx ZeroRozRec() {
  TRozRecEx r;
  std::memset(&r, 0, sizeof r);
  return r;
}
inline void ClearRozRec(TRozRecEx& r) { std::memset(&r, 0, sizeof r); }

// The record's 512 bytes and back; the layout is the format, so these are plain copies.
void RozRecToBytes(const TRozRecEx& r, std::uint8_t* out512);
void RozRecFromBytes(TRozRecEx& r, const std::uint8_t* in512);

// The 12-character name of a call type ("Wychodząca  " ... "Nietaryfiko."), UTF-8. A type above
// 15 has no name of its own; it is shown as "Typ " and the number, padded to 12.
std::string TypRozmowyName(std::uint8_t type);
// "Atrybut 00" to "Atrybut 15": the low four bits select the name.
std::string AtrybutName(std::uint8_t attribute);

// The 36-character key of a stored recording: "{~", year (4 hex digits), month and day (2 each),
// RecPosEx, RecPos and RecSize (8 each), "~}", hexadecimal upper case.
std::string RecordingKey(const TRozRecEx& r);
std::string RecordingKey(TDateTime date, std::uint32_t recPosEx, std::uint32_t recPos,
                         std::uint32_t recSize);

}  // namespace orv
