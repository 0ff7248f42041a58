#include "billing/UBillingStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstring>

#include "core/Ansi.h"
#include "core/Paths.h"
#include "core/UConvert.h"
#include "core/UMessage.h"
#include "core/UNetUsers.h"
#include "core/UTextSetting.h"
#include "core/UTypy.h"

namespace orv {
namespace {

constexpr int kProfiles = kBillingProfileCount;  // 0-8
constexpr int kPlans = kPlanEntryCount;          // 0-15

// Open-addressing index of a prefix or caller-number slot: for every distinct key the first
// entry (in table order) that carries it, stored as entry + 1 (0 = empty bucket). Twice as many
// buckets as entries keep the probes short.
constexpr std::size_t kPrefixBuckets = 2 * kMaxPrefixes;
constexpr std::size_t kClipBuckets = 2 * kMaxClips;
constexpr std::size_t kMaxKeyLength = 16;

// The store: one block for the life of the process (about 50 MB, zero until first touched, so
// absent tables cost no memory). Guarded by BillingTablesLock.
TPlanTables g_tables[kProfiles][kPlans];
std::uint16_t g_prefixIndex[kProfiles][kPlans][kPrefixBuckets];
std::uint16_t g_clipIndex[kProfiles][kPlans][kClipBuckets];
// Entries a present table's scan covers (0 = absent).
int g_prefixCount[kProfiles][kPlans];
int g_clipCount[kProfiles][kPlans];
// Slots written since they were last cleared; only these need clearing again.
bool g_dirty[kProfiles][kPlans][4];

constexpr std::uint32_t kFnvBasis = 2166136261u;
constexpr std::uint32_t kFnvPrime = 16777619u;

std::uint32_t HashKey(std::string_view key) {
  std::uint32_t h = kFnvBasis;
  for (unsigned char c : key) h = (h ^ c) * kFnvPrime;
  return h;
}

template <typename Rec, typename KeyOf>
void BuildIndex(const Rec* entries, int count, std::uint16_t* buckets, std::size_t nBuckets,
                KeyOf keyOf) {
  std::memset(buckets, 0, nBuckets * sizeof buckets[0]);
  const std::size_t mask = nBuckets - 1;
  for (int e = 0; e < count; ++e) {
    const std::string_view key = keyOf(entries[e]);
    std::size_t b = HashKey(key) & mask;
    while (buckets[b] != 0) {
      if (keyOf(entries[buckets[b] - 1]) == key) break;  // an earlier entry keeps the key
      b = (b + 1) & mask;
    }
    if (buckets[b] == 0) buckets[b] = static_cast<std::uint16_t>(e + 1);
  }
}

// The smallest entry whose key begins the number: one probe per possible key length.
template <typename Rec, typename KeyOf>
int LookUp(const Rec* entries, const std::uint16_t* buckets, std::size_t nBuckets,
           std::string_view number, KeyOf keyOf) {
  const std::size_t mask = nBuckets - 1;
  const std::size_t maxLen = std::min(number.size(), kMaxKeyLength);
  int best = -1;
  std::uint32_t h = kFnvBasis;
  for (std::size_t len = 0; len <= maxLen; ++len) {
    if (len > 0) h = (h ^ static_cast<unsigned char>(number[len - 1])) * kFnvPrime;
    const std::string_view head = number.substr(0, len);
    for (std::size_t b = h & mask; buckets[b] != 0; b = (b + 1) & mask) {
      const int e = buckets[b] - 1;
      if (keyOf(entries[e]) == head) {
        if (best < 0 || e < best) best = e;
        break;
      }
    }
  }
  return best;
}

std::string_view PrefixKey(const TPrefiksRec& r) { return r.Prefiks.Raw(); }
std::string_view ClipKey(const TClipRec& r) { return r.Numer.Raw(); }

void* SlotImage(TPlanTables& t, TableKind kind) {
  switch (kind) {
    case TableKind::Prefix: return &t.Prx;
    case TableKind::Tariff: return &t.Trf;
    case TableKind::Holiday: return &t.Swx;
    case TableKind::Clip: return &t.Cli;
  }
  return nullptr;
}

void ClearSlot(std::uint8_t p, std::uint8_t n, TableKind kind) {
  const int k = static_cast<int>(kind) - 1;
  if (kind == TableKind::Prefix) g_prefixCount[p][n] = 0;
  if (kind == TableKind::Clip) g_clipCount[p][n] = 0;
  if (!g_dirty[p][n][k]) return;
  std::memset(SlotImage(g_tables[p][n], kind), 0, TableCapacity(kind));
  g_dirty[p][n][k] = false;
}

// Present: a name in the header and at least one entry.
int ScanCount(const TTablicaHeader& h, TableKind kind) {
  if (h.NazwaPliku.len == 0 || h.IleWpisow <= 0) return 0;
  return EffectiveEntryCount(h.IleWpisow, kind);
}

void IndexSlot(std::uint8_t p, std::uint8_t n, TableKind kind) {
  TPlanTables& t = g_tables[p][n];
  if (kind == TableKind::Prefix) {
    g_prefixCount[p][n] = ScanCount(t.Prx.Header, kind);
    BuildIndex(t.Prx.Wpisy, g_prefixCount[p][n], g_prefixIndex[p][n], kPrefixBuckets, PrefixKey);
  } else if (kind == TableKind::Clip) {
    g_clipCount[p][n] = ScanCount(t.Cli.Header, kind);
    BuildIndex(t.Cli.Wpisy, g_clipCount[p][n], g_clipIndex[p][n], kClipBuckets, ClipKey);
  }
}

void ShowLoadError(const std::string& text) {
  (void)ShowMessageBox(text, "Błąd", kMbIconError, 30000, kIdOk);
}

// The checks of a slot that holds the first `got` bytes of a file of `fileSize` bytes.
TableLoad CheckLoaded(const std::uint8_t* slot, TableKind kind, std::size_t fileSize,
                      std::size_t got) {
  const std::size_t cap = TableCapacity(kind);
  // A tariff file is read whole; a longer one is used up to the table's size without a word.
  if (kind == TableKind::Tariff) return got < cap ? TableLoad::ReadError : TableLoad::Ok;
  if (got < kTableHeaderSize) return TableLoad::ReadError;
  TTablicaHeader h;
  std::memcpy(&h, slot, sizeof h);
  if (!MagicMatches(h.IDPliku, kind)) return TableLoad::FormatError;
  if (got < std::min(fileSize, cap)) return TableLoad::ReadError;
  if (fileSize > cap) return TableLoad::LoadedButLong;
  // The entries the header counts must all be there; a table cut short is not used at all.
  int count = 0;
  if (CheckListTable(slot, got, kind, &count) != TableCheck::Ok) return TableLoad::ReadError;
  return TableLoad::Ok;
}

TableLoad LoadInto(int fd, std::uint8_t p, std::uint8_t n, TableKind kind) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return TableLoad::ReadError;
  const std::size_t fileSize = st.st_size > 0 ? static_cast<std::size_t>(st.st_size) : 0;
  const std::size_t cap = TableCapacity(kind);
  auto* slot = static_cast<std::uint8_t*>(SlotImage(g_tables[p][n], kind));
  g_dirty[p][n][static_cast<int>(kind) - 1] = true;
  const std::size_t want = kind == TableKind::Tariff ? cap : std::min(fileSize, cap);
  return CheckLoaded(slot, kind, fileSize, ReadFully(fd, slot, want));
}

// Indexes what may be used and clears what may not.
void FinishLoad(std::uint8_t p, std::uint8_t n, TableKind kind, TableLoad r) {
  if (r == TableLoad::Ok || r == TableLoad::LoadedButLong)
    IndexSlot(p, n, kind);
  else
    ClearSlot(p, n, kind);
}

}  // namespace

bool IsPlainTableName(std::string_view name) {
  if (name.empty()) return false;
  if (name.find("..") != std::string_view::npos) return false;
  for (unsigned char c : name) {
    if (c == '/' || c == '\\' || c < 0x20 || c == 0x7F) return false;
  }
  return true;
}

std::string TableReadErrorText(const std::string& path) {
  return "Błąd odczytu pliku \"" + path + "\".";
}

std::string TableFormatErrorText(const std::string& path) {
  return "Niewłaściwy format pliku \"" + path + "\".";
}

void ClearBillingTables() {
  for (std::uint8_t p = 0; p < kProfiles; ++p)
    for (std::uint8_t n = 0; n < kPlans; ++n)
      for (TableKind k : {TableKind::Prefix, TableKind::Tariff, TableKind::Holiday,
                          TableKind::Clip})
        ClearSlot(p, n, k);
}

void LoadBillingTable(std::uint8_t profile, std::uint8_t plan, TableKind kind,
                      const std::string& name) {
  LoadBillingTableFrom(GetDataFolder(), profile, plan, kind, name);
}

void LoadBillingTableFrom(const std::string& folder, std::uint8_t profile, std::uint8_t plan,
                          TableKind kind, const std::string& name) {
  if (profile >= kProfiles) return;
  plan %= kPlans;
  const int k = static_cast<int>(kind);
  if (k < 1 || k > 4) return;
  ClearSlot(profile, plan, kind);
  if (name.empty() || name == kNoTableName) return;

  const std::string file = name + TableExtension(kind);
  // The names come from profiles that clients can write: only a file of the data folder itself.
  if (!IsPlainTableName(name)) {
    ShowLoadError(TableReadErrorText(folder + file));
    return;
  }
  const std::string path = ResolveNameNoCase(folder, file);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    ShowLoadError(TableReadErrorText(folder + file));
    return;
  }
  const TableLoad r = LoadInto(fd, profile, plan, kind);
  ::close(fd);
  FinishLoad(profile, plan, kind, r);
  if (r == TableLoad::FormatError)
    ShowLoadError(TableFormatErrorText(folder + file));
  else if (r != TableLoad::Ok)
    ShowLoadError(TableReadErrorText(folder + file));
}

TableLoad LoadBillingTableImage(std::uint8_t profile, std::uint8_t plan, TableKind kind,
                                const std::uint8_t* data, std::size_t size) {
  const int k = static_cast<int>(kind);
  if (profile >= kProfiles || k < 1 || k > 4) return TableLoad::ReadError;
  plan %= kPlans;
  ClearSlot(profile, plan, kind);
  const std::size_t cap = TableCapacity(kind);
  const std::size_t got = std::min(size, cap);
  auto* slot = static_cast<std::uint8_t*>(SlotImage(g_tables[profile][plan], kind));
  g_dirty[profile][plan][k - 1] = true;
  if (got > 0) std::memcpy(slot, data, got);
  const TableLoad r = CheckLoaded(slot, kind, size, got);
  FinishLoad(profile, plan, kind, r);
  return r;
}

void LoadBillingTables() { LoadBillingTablesFrom(GetDataFolder()); }

void LoadBillingTablesFrom(const std::string& folder) {
  for (std::uint8_t p = 0; p < kProfiles; ++p) {
    for (std::uint8_t n = 0; n < kPlans; ++n) {
      LoadBillingTableFrom(folder, p, n, TableKind::Prefix, GetProfilePrefixTable(p, n));
      LoadBillingTableFrom(folder, p, n, TableKind::Tariff, GetProfileTariffTable(p, n));
      LoadBillingTableFrom(folder, p, n, TableKind::Holiday, GetProfileHolidayTable(p, n));
      LoadBillingTableFrom(folder, p, n, TableKind::Clip, GetProfileClipTable(p, n));
    }
  }
}

const TPlanTables& PlanTables(std::uint8_t profile, std::uint8_t plan) {
  return g_tables[profile < kProfiles ? profile : 0][plan % kPlans];
}

bool PrefixTablePresent(std::uint8_t profile, std::uint8_t plan) {
  return profile < kProfiles && g_prefixCount[profile][plan % kPlans] > 0;
}

bool ClipTablePresent(std::uint8_t profile, std::uint8_t plan) {
  return profile < kProfiles && g_clipCount[profile][plan % kPlans] > 0;
}

int FindPrefixEntry(std::uint8_t profile, std::uint8_t plan, std::string_view number) {
  if (!PrefixTablePresent(profile, plan)) return -1;
  plan %= kPlans;
  return LookUp(g_tables[profile][plan].Prx.Wpisy, g_prefixIndex[profile][plan], kPrefixBuckets,
                number, PrefixKey);
}

int FindClipEntry(std::uint8_t profile, std::uint8_t plan, std::string_view number) {
  if (!ClipTablePresent(profile, plan)) return -1;
  plan %= kPlans;
  return LookUp(g_tables[profile][plan].Cli.Wpisy, g_clipIndex[profile][plan], kClipBuckets,
                number, ClipKey);
}

// ---- Numbers ------------------------------------------------------------------------------

std::string ReadDialledNumber(const TRozRecEx& r) {
  std::string s(r.NumerWybrany.Raw());
  if (SpecialPackDtmf()) s = BCDToNumber(s);
  if (s.size() > kWorkNumberMax) s.resize(kWorkNumberMax);
  return s;
}

void WriteDialledNumber(TRozRecEx& r, std::string_view number) {
  if (SpecialPackDtmf()) {
    r.NumerWybrany.SetRaw(NumberToBCD(number));  // cut to the field's 31 bytes
  } else {
    r.NumerWybrany.SetRaw(number);
  }
}

std::string_view UnmatchedLabel(std::uint8_t callType) {
  if (callType <= 3) return "Brak prefiksu";
  if (callType <= 7) return "Wewnętrzna   ";
  if (callType <= 11) return "Rozmowa ISDN ";
  switch (callType) {
    case 12: return "Nagranie     ";
    case 13: return "Komunikat    ";
    case 14: return "Inna         ";
    case 15: return "Nietaryfikow.";
  }
  return {};
}

namespace {

void PutInFront(std::string& number, std::string_view head) {
  number.insert(0, head);
  if (number.size() > kWorkNumberMax) number.resize(kWorkNumberMax);
}

std::size_t CountNonBlank(std::string_view s) {
  std::size_t n = 0;
  for (char c : s)
    if (c != ' ') ++n;
  return n;
}

void CorrectOutgoingNumber(std::string& number, std::uint8_t profile, std::uint8_t plan) {
  for (std::uint8_t k = 1; k <= kPrefixCorrectionCount; ++k) {
    const std::string from = ToAnsi(GetProfilePrefixCorrectionFrom(profile, plan, k));
    if (from.empty() || !number.starts_with(from)) continue;
    number.erase(0, from.size());
    const std::string to = ToAnsi(GetProfilePrefixCorrectionTo(profile, plan, k));
    if (!to.empty()) PutInFront(number, to);
  }
  const std::string local = ToAnsi(GetProfileLocalPrefix(profile, plan));
  if (!local.empty() && number.starts_with(local)) {
    if (GetProfileCutLocalPrefix(profile, plan) != 0) number.erase(0, local.size());
    PutInFront(number, ToAnsi(GetProfileLocalInsertDigits(profile, plan)));
  } else {
    PutInFront(number, ToAnsi(GetProfileOtherInsertDigits(profile, plan)));
  }
}

}  // namespace

int MatchCallPrefix(TRozRecEx& r, int side) {
  const std::uint8_t profile = r.Profil;
  if (profile >= kProfiles) return -1;
  const std::uint8_t plan = (side == 0 ? r.PlanTaryfikacji : r.PlanTaryfikacjiB) % kPlans;
  auto setTariff = [&](std::uint8_t t) {
    if (side == 0)
      r.NumerTaryfy = t;
    else
      r.NumerTaryfyB = t;
  };
  const std::uint8_t type = r.TypRozmowy;
  std::string number = ReadDialledNumber(r);

  if (type <= 11 && type % 2 == 0) {
    CorrectOutgoingNumber(number, profile, plan);
    WriteDialledNumber(r, number);
  } else if (type <= 11) {
    setTariff(0);
    // Digits (and the six code points after them that some exchanges send as digits) get the
    // insert digits; a caller number beginning with a letter or '*' is taken as it is.
    if (!number.empty() && number[0] >= '0' && number[0] <= '?') {
      PutInFront(number, ToAnsi(GetProfileClipInsertDigits(profile, plan)));
      WriteDialledNumber(r, number);
    }
    const int e = FindClipEntry(profile, plan, number);
    if (e >= 0) {
      const TClipRec& c = g_tables[profile][plan].Cli.Wpisy[e];
      // Through the text, so a damaged length byte in the file never reaches the record.
      r.NazwaTaryfy.SetRaw(c.Nazwa.Raw());
      r.AtrybutRozmowy = c.Atrybut;
    } else {
      r.NazwaTaryfy.Clear();
      r.AtrybutRozmowy = 0;
    }
    return 0;
  }

  if (!PrefixTablePresent(profile, plan)) {
    setTariff(0);
    r.NazwaTaryfy.Set(UnmatchedLabel(0));
    r.AtrybutRozmowy = 0;
    return -1;
  }

  const int e = FindPrefixEntry(profile, plan, number);
  if (e >= 0) {
    const TPrefiksRec& pr = g_tables[profile][plan].Prx.Wpisy[e];
    setTariff(pr.Taryfa);
    r.NazwaTaryfy.SetRaw(pr.Kierunek.Raw());
    r.AtrybutRozmowy = pr.Atrybut;
    if (pr.MinCyfr != 0 && CountNonBlank(number) < pr.MinCyfr) {
      setTariff(0);
      r.AtrybutRozmowy = 0;
      if (type >= 1 && type <= 15) {
        r.NazwaTaryfy.Set(UnmatchedLabel(type));
        return 0;
      }
      return -2;
    }
    if (pr.MaxCyfr != 0) {
      if (number.size() > pr.MaxCyfr) number.resize(pr.MaxCyfr);
      WriteDialledNumber(r, number);
    }
  }

  const std::uint8_t local = g_tables[profile][plan].Trf.TaryfaLocal;
  if (GetProfileLocalCallMode(profile) != 0 && local != 0) {
    const std::string_view own = r.NumerAbonenta.Raw();
    if (own.size() >= 3 && number.size() >= 3 &&
        own.substr(0, 3) == std::string_view(number).substr(0, 3))
      setTariff(static_cast<std::uint8_t>(local - 1));
  }

  if (e >= 0) return 0;
  setTariff(0);
  if (type <= 15) r.NazwaTaryfy.Set(UnmatchedLabel(type));
  r.AtrybutRozmowy = 0;
  return -1;
}

// ---- Holidays -----------------------------------------------------------------------------

CallStart SplitCallStart(TDateTime t) {
  CallStart s;
  // Beyond these bounds a date is no calendar date at all (years before 1 or after 9999).
  if (!std::isfinite(t) || t < -693593.0 || t > 2958466.0) return s;
  double whole = std::trunc(t);
  long long ms = std::llround(std::fabs(t - whole) * 86400000.0);
  if (ms >= 86400000) {
    ms -= 86400000;
    whole += t >= 0 ? 1 : -1;
  }
  s.day = whole;
  s.minute = static_cast<int>(ms / 60000);
  return s;
}

int WeekdayOfDay(double day) {
  // Day 0, 30 December 1899, was a Saturday.
  if (!std::isfinite(day)) return 0;
  double w = std::fmod(day + 5.0, 7.0);
  if (w < 0) w += 7.0;
  return static_cast<int>(w);
}

bool IsHolidayDay(std::uint8_t profile, std::uint8_t plan, double day) {
  if (profile >= kProfiles) return false;
  const TTablicaSwiat& t = g_tables[profile][plan % kPlans].Swx;
  for (int i = 0; i < kMaxHolidays; ++i) {
    const TDateTime d = t.Wpisy[i].Data;
    if (d == 0) return false;
    if (std::trunc(d) == day) return true;
  }
  return false;
}

bool IsHoliday(const TRozRecEx& r, std::uint8_t plan) {
  return IsHolidayDay(r.Profil, plan, SplitCallStart(r.DataRozmowy).day);
}

bool IsHolidayNextDay(const TRozRecEx& r, std::uint8_t plan) {
  return IsHolidayDay(r.Profil, plan, SplitCallStart(r.DataRozmowy).day + 1);
}

}  // namespace orv
