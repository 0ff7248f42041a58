// A tariff table: the reader and the store's load of the raw input, then the pricing of calls
// with a tariff whose every field comes from the input (the walk through its periods must end
// and every conversion stay defined, whatever the prices and period starts).
//
// Input past the file checks: 24 bytes of call (start date, duration, metering pulses, transfer
// and line mode), then tariff 0 (1,227 bytes), its fees (512 bytes), VAT, pulse price and the
// metering flag; missing bytes are zero.
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

#include "billing/UBillingCost.h"
#include "billing/UBillingStore.h"
#include "billing/UBillingTables.h"
#include "core/USettingsStore.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orv;
  static TTablicaTaryf t;
  (void)DecodeTariffTable(data, size, t);
  std::lock_guard lock(BillingTablesLock());
  (void)LoadBillingTableImage(0, 1, TableKind::Tariff, data, size);

  constexpr std::size_t kCall = 24;
  constexpr std::size_t kTail = kCall + sizeof(TTaryfa) + sizeof(t.Taryfy2[0]) + 9;
  std::vector<std::uint8_t> in(kTail, 0);
  if (size > 0) std::memcpy(in.data(), data, size < kTail ? size : kTail);
  std::memset(&t, 0, sizeof t);
  std::size_t at = kCall;
  std::memcpy(&t.Taryfy[0], in.data() + at, sizeof(TTaryfa));
  at += sizeof(TTaryfa);
  std::memcpy(&t.Taryfy2[0], in.data() + at, sizeof(t.Taryfy2[0]));
  at += sizeof(t.Taryfy2[0]);
  std::memcpy(&t.TablicaVAT[0], in.data() + at, 4);
  std::memcpy(&t.TablicaJed[0], in.data() + at + 4, 4);
  t.Telezaliczanie[0] = in[at + 8];
  const auto image = EncodeTariffTable(t);
  if (LoadBillingTableImage(0, 0, TableKind::Tariff, image.data(), image.size()) != TableLoad::Ok)
    __builtin_trap();

  TRozRecEx r = ZeroRozRec();
  TDateTime start;
  std::memcpy(&start, in.data(), 8);
  r.DataRozmowy = start;
  std::memcpy(&r.CzasTrwania, in.data() + 8, 2);
  std::memcpy(&r.LicznikTTX, in.data() + 10, 2);
  r.Transfer = in[12] & 1;
  r.TrybLinii = in[13] & 3;
  r.RozmRozliczona = in[14] & 0x20;
  r.TypRozmowy = in[15] % 16;
  for (int side = 0; side < 2; ++side) {
    TRozRecEx c = r;
    if (side == 1) {
      c.PlanTaryfikacjiB = 0;
      c.NumerTaryfyB = 0;
    }
    (void)ComputeCallCost(c, side);
  }
  (void)BillCallLocked(r);
  return 0;
}
