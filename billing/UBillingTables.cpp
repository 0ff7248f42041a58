/*
 * Translates billing tables between their file images in memory and typed records. The prefix,
 * holiday and caller-number tables share one layout, a header followed by fixed-size entries, and
 * go through one checker and one pair of templates that take their limits from the table kind. The
 * tariff table is a single block of fixed size and has its own pair. Encoding also sorts, and for
 * prefixes that order is what lets the first match be the longest one.
 */
#include "billing/UBillingTables.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace orv {

const char* TableExtension(TableKind kind) {
  switch (kind) {
    case TableKind::Prefix: return ".PRX";
    case TableKind::Tariff: return ".TRF";
    case TableKind::Holiday: return ".SWX";
    case TableKind::Clip: return ".CLI";
  }
  return "";
}

// MagicMatches compares six bytes of the result, so each magic must be at least that long.
const char* TableMagic(TableKind kind) {
  switch (kind) {
    case TableKind::Prefix: return kPrefixMagic;
    case TableKind::Tariff: return kTariffMagic;
    case TableKind::Holiday: return kHolidayMagic;
    case TableKind::Clip: return kClipMagic;
  }
  return "";
}

// The size of a full file, header included; CheckListTable ignores bytes beyond it.
std::size_t TableCapacity(TableKind kind) {
  switch (kind) {
    case TableKind::Prefix: return kPrefixFileSize;
    case TableKind::Tariff: return kTariffFileSize;
    case TableKind::Holiday: return kHolidayFileSize;
    case TableKind::Clip: return kClipFileSize;
  }
  return 0;
}

int TableMaxEntries(TableKind kind) {
  switch (kind) {
    case TableKind::Prefix: return kMaxPrefixes;
    case TableKind::Holiday: return kMaxHolidays;
    case TableKind::Clip: return kMaxClips;
    case TableKind::Tariff: return 0;
  }
  return 0;
}

std::size_t TableEntrySize(TableKind kind) {
  switch (kind) {
    case TableKind::Prefix: return kPrefixRecSize;
    case TableKind::Holiday: return kHolidayRecSize;
    case TableKind::Clip: return kClipRecSize;
    case TableKind::Tariff: return 0;
  }
  return 0;
}

bool MagicMatches(const ShortString<6>& id, TableKind kind) {
  // The length byte itself must be 6, not merely clamp to it.
  return id.len == 6 && std::memcmp(id.data, TableMagic(kind), 6) == 0;
}

// The count comes from the file and may be anything: a negative one counts as 0, one above the
// limit as the limit.
int EffectiveEntryCount(std::int32_t ileWpisow, TableKind kind) {
  if (ileWpisow < 0) return 0;
  return std::min<std::int32_t>(ileWpisow, TableMaxEntries(kind));
}

// The order of the checks matters: the header is read only once the size covers it, and its count
// is used only once the magic fits. The count stays 0 unless everything passes, and it is limited
// before the multiplication. Bytes after the last entry are allowed.
TableCheck CheckListTable(const std::uint8_t* data, std::size_t size, TableKind kind, int* count) {
  *count = 0;
  const std::size_t cap = TableCapacity(kind);
  if (size > cap) size = cap;
  if (size < kTableHeaderSize) return TableCheck::ShortHeader;
  TTablicaHeader h;
  std::memcpy(&h, data, sizeof h);
  if (!MagicMatches(h.IDPliku, kind)) return TableCheck::BadMagic;
  const int n = EffectiveEntryCount(h.IleWpisow, kind);
  if (size < kTableHeaderSize + static_cast<std::size_t>(n) * TableEntrySize(kind))
    return TableCheck::ShortEntries;
  *count = n;
  return TableCheck::Ok;
}

namespace {

// On failure the output is emptied, so no entries of an earlier table remain. Rec must have the
// size TableEntrySize gives for the kind, because the length was checked with that size and the
// copy uses sizeof(Rec).
template <typename Rec>
TableCheck DecodeList(const std::uint8_t* data, std::size_t size, TableKind kind,
                      TableFile<Rec>& out) {
  int n = 0;
  const TableCheck c = CheckListTable(data, size, kind, &n);
  out.Entries.clear();
  if (c != TableCheck::Ok) {
    out.Header = TTablicaHeader{};
    return c;
  }
  std::memcpy(&out.Header, data, sizeof out.Header);
  out.Entries.resize(static_cast<std::size_t>(n));
  if (n > 0) std::memcpy(out.Entries.data(), data + kTableHeaderSize, sizeof(Rec) * n);
  return TableCheck::Ok;
}

template <typename Rec, typename Less>
std::vector<std::uint8_t> EncodeList(const TableFile<Rec>& t, TableKind kind, Less less) {
  // An empty result means too many entries; a table without entries still gives a header.
  if (t.Entries.size() > static_cast<std::size_t>(TableMaxEntries(kind))) return {};
  std::vector<Rec> sorted = t.Entries;
  // Stable, so entries with equal prefixes keep their order and the same one is still found first.
  std::stable_sort(sorted.begin(), sorted.end(), less);
  TTablicaHeader h = t.Header;
  h.IDPliku.SetRaw(TableMagic(kind));
  h.IleWpisow = static_cast<std::int32_t>(sorted.size());
  std::vector<std::uint8_t> out(kTableHeaderSize + sizeof(Rec) * sorted.size());
  std::memcpy(out.data(), &h, sizeof h);
  if (!sorted.empty())
    std::memcpy(out.data() + kTableHeaderSize, sorted.data(), sizeof(Rec) * sorted.size());
  return out;
}

}  // namespace

TableCheck DecodePrefixTable(const std::uint8_t* data, std::size_t size, PrefixTableFile& out) {
  return DecodeList(data, size, TableKind::Prefix, out);
}
TableCheck DecodeHolidayTable(const std::uint8_t* data, std::size_t size, HolidayTableFile& out) {
  return DecodeList(data, size, TableKind::Holiday, out);
}
TableCheck DecodeClipTable(const std::uint8_t* data, std::size_t size, ClipTableFile& out) {
  return DecodeList(data, size, TableKind::Clip, out);
}

// Any file below the full size is reported as ShortHeader. The output is filled before the magic
// is checked, so after BadMagic it holds the file's bytes, unlike in DecodeList.
TableCheck DecodeTariffTable(const std::uint8_t* data, std::size_t size, TTablicaTaryf& out) {
  if (size < kTariffFileSize) return TableCheck::ShortHeader;
  std::memcpy(&out, data, kTariffFileSize);
  if (!MagicMatches(out.TaryfaHeader.IDPliku, TableKind::Tariff)) return TableCheck::BadMagic;
  return TableCheck::Ok;
}

// Compares bytes, and a prefix of the other text counts as smaller: 022 comes before 0221. An
// empty view may have a null pointer, so memcmp is skipped for length 0.
int ComparePrefix(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  const int c = n == 0 ? 0 : std::memcmp(a.data(), b.data(), n);
  if (c != 0) return c;
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

std::vector<std::uint8_t> EncodePrefixTable(const PrefixTableFile& t) {
  return EncodeList(t, TableKind::Prefix, [](const TPrefiksRec& x, const TPrefiksRec& y) {
    // Greater than zero gives descending order: 0221, 022, 0.
    return ComparePrefix(x.Prefiks.Raw(), y.Prefiks.Raw()) > 0;
  });
}

std::vector<std::uint8_t> EncodeClipTable(const ClipTableFile& t) {
  return EncodeList(t, TableKind::Clip, [](const TClipRec& x, const TClipRec& y) {
    return ComparePrefix(x.Numer.Raw(), y.Numer.Raw()) > 0;
  });
}

std::vector<std::uint8_t> EncodeHolidayTable(const HolidayTableFile& t) {
  return EncodeList(t, TableKind::Holiday, [](const TSwietoRec& x, const TSwietoRec& y) {
    // A damaged date (not a number) goes last, so the order stays a strict weak order.
    const TDateTime a = x.Data, b = y.Data;
    // With two damaged dates neither goes first; with one, the good date does.
    if (std::isnan(a) || std::isnan(b)) return !std::isnan(a) && std::isnan(b);
    return a < b;
  });
}

std::vector<std::uint8_t> EncodeTariffTable(const TTablicaTaryf& t) {
  std::vector<std::uint8_t> out(kTariffFileSize);
  std::memcpy(out.data(), &t, kTariffFileSize);
  // The header is changed in a copy and written back, as the output is plain bytes; the caller's
  // table is not touched.
  TTaryfaHeader h;
  std::memcpy(&h, out.data(), sizeof h);
  h.IDPliku.SetRaw(kTariffMagic);
  std::memcpy(out.data(), &h, sizeof h);
  return out;
}

void InitTariffTable(TTablicaTaryf& t, std::string_view nameUtf8) {
  // Clears padding bytes as well, which matters because EncodeTariffTable copies the structure
  // whole into the file.
  std::memset(&t, 0, sizeof t);
  t.TaryfaHeader.IDPliku.SetRaw(kTariffMagic);
  t.TaryfaHeader.NazwaPliku.Set(nameUtf8);
}

}  // namespace orv
