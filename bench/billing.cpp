// Calls priced per second by BillCall. "Realistic": 3,000 prefixes, a dozen tariffs with four
// periods a day, a year of holidays, a few operator rules of which one fits some numbers.
// "Worst": a full prefix table, numbers as long as the record holds, sixteen operator rules none
// of which fits, eight corrections, and calls that cross midnight through eight periods a day with
// the most additional periods of "Typ 2".
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "tests/support/BillingTables.h"
#include "billing/UBillingCost.h"
#include "billing/UBillingStore.h"
#include "core/USettingsStore.h"

namespace {

using namespace orv;
using billtest::Prefix;

std::string Digits(std::mt19937& rng, int len) {
  std::string s;
  for (int i = 0; i < len; ++i) s += static_cast<char>('0' + rng() % 10);
  return s;
}

struct Setup {
  std::string folder;
  std::vector<TRozRecEx> calls;
};

Setup Build(bool worst) {
  char tmpl[] = "/tmp/orv-bench-billing-XXXXXX";
  Setup s;
  s.folder = std::string(::mkdtemp(tmpl)) + "/";
  billtest::ResetBilling();
  std::mt19937 rng(7);

  std::vector<TPrefiksRec> prefixes;
  const int nPrefixes = worst ? kMaxPrefixes : 3000;
  prefixes.push_back(Prefix("", 0, "Inne"));
  while (static_cast<int>(prefixes.size()) < nPrefixes)
    prefixes.push_back(Prefix("0" + Digits(rng, 1 + static_cast<int>(rng() % (worst ? 15 : 6))),
                              static_cast<std::uint8_t>(rng() % 12), "Kierunek"));
  billtest::WriteBytes(s.folder + "P.PRX",
                       EncodePrefixTable(billtest::MakeTable<TPrefiksRec>("P", prefixes)));

  static TTablicaTaryf trf;
  InitTariffTable(trf, "T");
  for (int t = 0; t < 12; ++t) {
    trf.Taryfy[t].Algorytm = static_cast<std::uint8_t>(worst ? 1 : t % 6);
    trf.TablicaJed[t] = 0.25f;
    trf.TablicaVAT[t] = 23;
    trf.Taryfy[t].ProwizjaProc = 5;
    const int periods = worst ? kPeriodCount : 4;
    for (int d = 0; d < kDayTypeCount; ++d) {
      for (int p = 0; p < periods; ++p) {
        TOkresTaryfy& o = trf.Taryfy[t].Okresy[d][p];
        o.PoczatekMin = static_cast<std::uint16_t>(p * (kMinutesPerDay / periods));
        o.OkresZal = 60;
        o.CenaOkresu = 0.1f * (p + 1);
        o.IleOkresow2 = worst ? 255 : 1;
        o.OkresZal2 = worst ? 1 : 30;
        o.CenaOkresu2 = 0.05f;
        trf.Taryfy2[t][d][p] = TOplatyOkresu{0.2f, 0.6f};
      }
    }
  }
  billtest::WriteBytes(s.folder + "T.TRF", EncodeTariffTable(trf));

  std::vector<TSwietoRec> holidays;
  for (int i = 0; i < (worst ? kMaxHolidays : 13); ++i)
    holidays.push_back(billtest::Holiday(EncodeDateTime(2024, 1, 1) + i * (worst ? 1 : 28), "Święto"));
  billtest::WriteBytes(s.folder + "S.SWX",
                       EncodeHolidayTable(billtest::MakeTable<TSwietoRec>("S", holidays)));

  for (std::uint8_t plan = 0; plan < 4; ++plan) {
    SetProfilePrefixTable(0, plan, "P");
    SetProfileTariffTable(0, plan, "T");
    SetProfileHolidayTable(0, plan, "S");
  }
  SetProfileLocalPrefix(0, 0, "22");
  SetProfileLocalInsertDigits(0, 0, "0");
  if (worst) {
    for (std::uint8_t k = 1; k <= kPrefixCorrectionCount; ++k)
      SetProfilePrefixCorrectionFrom(0, 0, k, "9" + std::to_string(k));
    for (std::uint8_t i = 0; i < kPlanEntryCount; ++i) {
      SetProfileOperatorBillingMode(0, i, 1);
      SetProfileOperatorPlan(0, i, i);
      SetProfileOutgoingPrefix(0, i, "8");
      SetProfileOperatorPrefix(0, i, "10" + std::to_string(i));
    }
  } else {
    SetProfileOperatorBillingMode(0, 0, 2);
    SetProfileOperatorPlan(0, 0, 1);
    SetProfileOutgoingPrefix(0, 0, "0");
    SetProfileOperatorPrefix(0, 0, "1033");
    SetProfileCutOperatorPrefix(0, 0, 1);
  }
  {
    std::lock_guard lock(BillingTablesLock());
    LoadBillingTablesFrom(s.folder);
  }

  for (int i = 0; i < 1024; ++i) {
    TRozRecEx r = ZeroRozRec();
    r.TypRozmowy = worst ? 0 : static_cast<std::uint8_t>(rng() % 4);
    r.DataRozmowy = worst ? EncodeDateTime(2024, 3, 2, 23, 50)
                          : EncodeDateTime(2024, 1, 1) + rng() % 366 + (rng() % 1440) / 1440.0;
    r.CzasTrwania = static_cast<std::uint16_t>(worst ? 65535 : 5 + rng() % 900);
    r.NumerAbonenta.Set("2210");
    r.NumerWybrany.Set(worst ? "0" + Digits(rng, 30) : (i % 10 == 0 ? "01033" : "0") + Digits(rng, 9));
    s.calls.push_back(r);
  }
  return s;
}

void Run(benchmark::State& state, bool worst) {
  const Setup s = Build(worst);
  std::size_t i = 0;
  for (auto _ : state) {
    TRozRecEx r = s.calls[i++ & 1023];
    benchmark::DoNotOptimize(BillCall(r));
    benchmark::DoNotOptimize(r.CenaRozmowy);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
  std::filesystem::remove_all(s.folder);
}

void BM_BillCallRealistic(benchmark::State& state) { Run(state, false); }
void BM_BillCallWorst(benchmark::State& state) { Run(state, true); }

BENCHMARK(BM_BillCallRealistic);
BENCHMARK(BM_BillCallWorst);

}  // namespace
