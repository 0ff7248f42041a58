#pragma once
// The four billing table files: prefixes (.PRX), tariffs (.TRF), holidays (.SWX) and caller
// numbers (.CLI). The table editors write them, the billing store loads them; both go through the
// images and readers here, so there is one definition of each layout.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/DateTime.h"
#include "core/ShortString.h"

namespace orv {

inline constexpr int kMaxPrefixes = 4096;
inline constexpr int kMaxHolidays = 256;
inline constexpr int kMaxClips = 2048;
inline constexpr int kTariffCount = 64;
inline constexpr int kDayTypeCount = 8;  // Monday 0 ... Sunday 6, holiday 7
inline constexpr int kPeriodCount = 8;
inline constexpr int kHolidayDayType = 7;
inline constexpr int kMinutesPerDay = 1440;

inline constexpr std::size_t kTableHeaderSize = 76;
inline constexpr std::size_t kPrefixRecSize = 38;
inline constexpr std::size_t kHolidayRecSize = 34;
inline constexpr std::size_t kClipRecSize = 35;
inline constexpr std::size_t kPrefixFileSize = 155724;
inline constexpr std::size_t kTariffFileSize = 113554;
inline constexpr std::size_t kHolidayFileSize = 8780;
inline constexpr std::size_t kClipFileSize = 71756;

inline constexpr char kPrefixMagic[] = "K5PPrx";
inline constexpr char kTariffMagic[] = "K5PTrf";
inline constexpr char kHolidayMagic[] = "K5PSwx";
inline constexpr char kClipMagic[] = "K5PCli";

// The kinds in the order the store loads them; the numbers are those of LoadBillingTable.
enum class TableKind : int { Prefix = 1, Tariff = 2, Holiday = 3, Clip = 4 };

#pragma pack(push, 1)

struct TTablicaHeader {
  ShortString<6> IDPliku;
  ShortString<64> NazwaPliku;
  std::int32_t IleWpisow;
};

struct TPrefiksRec {
  ShortString<16> Prefiks;
  std::uint8_t Taryfa;
  ShortString<16> Kierunek;
  std::uint8_t Atrybut;
  std::uint8_t MinCyfr;
  std::uint8_t MaxCyfr;
};

struct TSwietoRec {
  TDateTime Data;
  ShortString<25> Opis;
};

struct TClipRec {
  ShortString<16> Numer;
  ShortString<16> Nazwa;
  std::uint8_t Atrybut;
};

struct TTablicaPrefiksow {
  TTablicaHeader Header;
  TPrefiksRec Wpisy[kMaxPrefixes];
};

struct TTablicaSwiat {
  TTablicaHeader Header;
  TSwietoRec Wpisy[kMaxHolidays];
};

struct TTablicaClip {
  TTablicaHeader Header;
  TClipRec Wpisy[kMaxClips];
};

struct TOkresTaryfy {
  std::uint16_t PoczatekMin;
  float OkresZal;
  float CenaOkresu;
  std::uint8_t IleOkresow2;
  float OkresZal2;
  float CenaOkresu2;
};

struct TTaryfa {
  TOkresTaryfy Okresy[kDayTypeCount][kPeriodCount];
  std::uint8_t Algorytm;
  std::uint16_t CzasBezplatny;
  float ProwizjaZl;
  float ProwizjaProc;
};

struct TOplatyOkresu {
  float OplataIni;
  float Cena60s;
};

struct TTaryfaHeader {
  ShortString<6> IDPliku;
  ShortString<64> NazwaPliku;
  std::uint8_t IleTaryfWPliku;
};

struct TTablicaTaryf {
  TTaryfaHeader TaryfaHeader;
  TTaryfa Taryfy[kTariffCount];
  float Jednostka;
  float Podatek;
  float TablicaVAT[kTariffCount];
  float TablicaJed[kTariffCount];
  std::uint8_t TaryfaLocal;
  ShortString<24> TaryfaNazwa[kTariffCount];
  TOplatyOkresu Taryfy2[kTariffCount][kDayTypeCount][kPeriodCount];
  std::uint8_t Telezaliczanie[kTariffCount];
};

#pragma pack(pop)

static_assert(sizeof(TTablicaHeader) == kTableHeaderSize);
static_assert(offsetof(TTablicaHeader, NazwaPliku) == 7);
static_assert(offsetof(TTablicaHeader, IleWpisow) == 72);

static_assert(sizeof(TPrefiksRec) == kPrefixRecSize);
static_assert(offsetof(TPrefiksRec, Taryfa) == 17);
static_assert(offsetof(TPrefiksRec, Kierunek) == 18);
static_assert(offsetof(TPrefiksRec, Atrybut) == 35);
static_assert(offsetof(TPrefiksRec, MinCyfr) == 36);
static_assert(offsetof(TPrefiksRec, MaxCyfr) == 37);

static_assert(sizeof(TSwietoRec) == kHolidayRecSize);
static_assert(offsetof(TSwietoRec, Opis) == 8);

static_assert(sizeof(TClipRec) == kClipRecSize);
static_assert(offsetof(TClipRec, Nazwa) == 17);
static_assert(offsetof(TClipRec, Atrybut) == 34);

static_assert(sizeof(TTablicaPrefiksow) == kPrefixFileSize);
static_assert(offsetof(TTablicaPrefiksow, Wpisy) == kTableHeaderSize);
static_assert(sizeof(TTablicaSwiat) == kHolidayFileSize);
static_assert(offsetof(TTablicaSwiat, Wpisy) == kTableHeaderSize);
static_assert(sizeof(TTablicaClip) == kClipFileSize);
static_assert(offsetof(TTablicaClip, Wpisy) == kTableHeaderSize);

static_assert(sizeof(TOkresTaryfy) == 19);
static_assert(offsetof(TOkresTaryfy, OkresZal) == 2);
static_assert(offsetof(TOkresTaryfy, CenaOkresu) == 6);
static_assert(offsetof(TOkresTaryfy, IleOkresow2) == 10);
static_assert(offsetof(TOkresTaryfy, OkresZal2) == 11);
static_assert(offsetof(TOkresTaryfy, CenaOkresu2) == 15);

static_assert(sizeof(TTaryfa) == 1227);
static_assert(offsetof(TTaryfa, Algorytm) == 1216);
static_assert(offsetof(TTaryfa, CzasBezplatny) == 1217);
static_assert(offsetof(TTaryfa, ProwizjaZl) == 1219);
static_assert(offsetof(TTaryfa, ProwizjaProc) == 1223);

static_assert(sizeof(TOplatyOkresu) == 8);
static_assert(sizeof(TTaryfaHeader) == 73);
static_assert(offsetof(TTaryfaHeader, NazwaPliku) == 7);
static_assert(offsetof(TTaryfaHeader, IleTaryfWPliku) == 72);

static_assert(sizeof(TTablicaTaryf) == kTariffFileSize);
static_assert(offsetof(TTablicaTaryf, Taryfy) == 73);
static_assert(offsetof(TTablicaTaryf, Jednostka) == 78601);
static_assert(offsetof(TTablicaTaryf, Podatek) == 78605);
static_assert(offsetof(TTablicaTaryf, TablicaVAT) == 78609);
static_assert(offsetof(TTablicaTaryf, TablicaJed) == 78865);
static_assert(offsetof(TTablicaTaryf, TaryfaLocal) == 79121);
static_assert(offsetof(TTablicaTaryf, TaryfaNazwa) == 79122);
static_assert(offsetof(TTablicaTaryf, Taryfy2) == 80722);
static_assert(offsetof(TTablicaTaryf, Telezaliczanie) == 113490);

// ---- Kinds --------------------------------------------------------------------------------

// ".PRX", ".TRF", ".SWX" or ".CLI".
const char* TableExtension(TableKind kind);
// "K5PPrx", ...
const char* TableMagic(TableKind kind);
// The most bytes a file of the kind may hold (and what a store slot holds).
std::size_t TableCapacity(TableKind kind);
// Entries of a .PRX, .SWX or .CLI file; 0 for the tariff kind.
int TableMaxEntries(TableKind kind);
std::size_t TableEntrySize(TableKind kind);

// True when a magic field holds exactly the six characters of the kind.
bool MagicMatches(const ShortString<6>& id, TableKind kind);

// ---- Reading ------------------------------------------------------------------------------

enum class TableCheck {
  Ok,
  ShortHeader,  // fewer bytes than the header
  BadMagic,     // the magic is not that of the kind
  ShortEntries, // fewer bytes than the entries the header counts
};

// The number of entries a header announces, as readers use it: below 0 counts as 0, above the
// kind's capacity as the capacity.
int EffectiveEntryCount(std::int32_t ileWpisow, TableKind kind);

// Checks the image of a .PRX, .SWX or .CLI file of `size` bytes (only its first capacity bytes
// count). On Ok, *count holds the entries to use. Never reads past data + size.
[[nodiscard]] TableCheck CheckListTable(const std::uint8_t* data, std::size_t size, TableKind kind,
                                        int* count);

// A table as the editors hold it: the header as read (its untouched bytes are kept) and the
// entries in file order.
template <typename Rec>
struct TableFile {
  TTablicaHeader Header{};
  std::vector<Rec> Entries;
};
using PrefixTableFile = TableFile<TPrefiksRec>;
using HolidayTableFile = TableFile<TSwietoRec>;
using ClipTableFile = TableFile<TClipRec>;

[[nodiscard]] TableCheck DecodePrefixTable(const std::uint8_t* data, std::size_t size,
                                           PrefixTableFile& out);
[[nodiscard]] TableCheck DecodeHolidayTable(const std::uint8_t* data, std::size_t size,
                                            HolidayTableFile& out);
[[nodiscard]] TableCheck DecodeClipTable(const std::uint8_t* data, std::size_t size,
                                         ClipTableFile& out);
// A tariff file is always whole: fewer bytes than 113,554 is ShortHeader, more are ignored.
[[nodiscard]] TableCheck DecodeTariffTable(const std::uint8_t* data, std::size_t size,
                                           TTablicaTaryf& out);

// ---- Writing ------------------------------------------------------------------------------

// The prefix order of .PRX and .CLI files: byte by byte over the common length, then the longer
// one is the greater. Returns <0, 0, >0.
int ComparePrefix(std::string_view a, std::string_view b);

// The whole file image: magic set, the entry count set, the entries (at most the capacity; more
// are refused with an empty result) sorted as the format requires, equal keys in their order.
// The name is taken from Header.NazwaPliku as the caller left it.
std::vector<std::uint8_t> EncodePrefixTable(const PrefixTableFile& t);
std::vector<std::uint8_t> EncodeHolidayTable(const HolidayTableFile& t);
std::vector<std::uint8_t> EncodeClipTable(const ClipTableFile& t);
// The whole 113,554-byte image with its magic set.
std::vector<std::uint8_t> EncodeTariffTable(const TTablicaTaryf& t);

// A new, empty tariff table: every byte zero but the magic and the name.
void InitTariffTable(TTablicaTaryf& t, std::string_view nameUtf8);

}  // namespace orv
