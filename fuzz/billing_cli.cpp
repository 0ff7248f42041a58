// A caller-number table file: the editors' reader, the store's load and the matching of incoming
// numbers against whatever the table holds.
#include <cstdint>
#include <mutex>
#include <string>

#include "billing/UBillingStore.h"
#include "billing/UBillingTables.h"
#include "core/USettingsStore.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orv;
  ClipTableFile t;
  if (DecodeClipTable(data, size, t) == TableCheck::Ok) {
    // An accepted table must respect the entry limit, lie wholly within the input and encode back
    // to header plus entries.
    if (t.Entries.size() > static_cast<std::size_t>(kMaxClips)) __builtin_trap();
    if (kTableHeaderSize + t.Entries.size() * kClipRecSize > size) __builtin_trap();
    if (EncodeClipTable(t).size() != kTableHeaderSize + t.Entries.size() * kClipRecSize)
      __builtin_trap();
  }
  // Held over both the load and the matching, which use the shared tables. The load's result is
  // ignored, since matching must behave with a refused image too.
  std::lock_guard lock(BillingTablesLock());
  (void)LoadBillingTableImage(0, 0, TableKind::Clip, data, size);
  const std::size_t n = size < 40 ? size : 40;
  const std::string tail =
      n == 0 ? std::string() : std::string(reinterpret_cast<const char*>(data) + (size - n), n);
  // Numbers grow by five bytes: a 12-byte input gives lengths 0, 5 and 10.
  for (std::size_t cut = 0; cut <= n; cut += 5) {
    TRozRecEx r = ZeroRozRec();
    r.TypRozmowy = kTypIncoming;
    r.NumerWybrany.SetRaw(tail.substr(0, cut));
    if (MatchCallPrefix(r, 0) != 0) __builtin_trap();
    if (r.NumerTaryfy != 0 || r.NazwaTaryfy.len > 16) __builtin_trap();
  }
  return 0;
}
