// A holiday table file: the editors' reader, the store's load and the holiday tests.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <mutex>

#include "billing/UBillingStore.h"
#include "billing/UBillingTables.h"
#include "core/USettingsStore.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orv;
  HolidayTableFile t;
  if (DecodeHolidayTable(data, size, t) == TableCheck::Ok) {
    if (t.Entries.size() > static_cast<std::size_t>(kMaxHolidays)) __builtin_trap();
    if (kTableHeaderSize + t.Entries.size() * kHolidayRecSize > size) __builtin_trap();
    (void)EncodeHolidayTable(t);  // sorting damaged dates must stay a valid order
  }
  std::lock_guard lock(BillingTablesLock());
  (void)LoadBillingTableImage(0, 0, TableKind::Holiday, data, size);
  TRozRecEx r = ZeroRozRec();
  for (std::size_t off = 0; off + 8 <= size && off < 800; off += 8) {
    TDateTime d;
    std::memcpy(&d, data + off, 8);
    r.DataRozmowy = d;
    (void)IsHoliday(r, 0);
    (void)IsHolidayNextDay(r, 0);
  }
  return 0;
}
