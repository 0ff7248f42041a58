// A prefix table file as it arrives from a client or the data folder: the editors' reader, the
// store's load and the matching of numbers against whatever the table holds.
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>

#include "billing/UBillingStore.h"
#include "billing/UBillingTables.h"
#include "core/USettingsStore.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orv;
  PrefixTableFile t;
  if (DecodePrefixTable(data, size, t) == TableCheck::Ok) {
    if (t.Entries.size() > static_cast<std::size_t>(kMaxPrefixes)) __builtin_trap();
    if (kTableHeaderSize + t.Entries.size() * kPrefixRecSize > size) __builtin_trap();
    if (EncodePrefixTable(t).size() != kTableHeaderSize + t.Entries.size() * kPrefixRecSize)
      __builtin_trap();
  }
  std::lock_guard lock(BillingTablesLock());
  (void)LoadBillingTableImage(0, 0, TableKind::Prefix, data, size);
  // Numbers taken from the input itself, so they can meet its prefixes.
  const std::size_t n = size < 40 ? size : 40;
  const std::string tail =
      n == 0 ? std::string() : std::string(reinterpret_cast<const char*>(data) + (size - n), n);
  const std::uint8_t types[] = {0, 2, 4, 12, 15, 200};
  for (std::size_t cut = 0; cut <= n; cut += 7) {
    for (std::uint8_t type : types) {
      TRozRecEx r = ZeroRozRec();
      r.TypRozmowy = type;
      r.NumerWybrany.SetRaw(tail.substr(0, cut));
      const int res = MatchCallPrefix(r, 0);
      if (res < -2 || res > 0) __builtin_trap();
      if (r.NumerWybrany.len > 31 || r.NazwaTaryfy.len > 16) __builtin_trap();
    }
  }
  return 0;
}
