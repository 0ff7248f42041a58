/*
 * Checks call pricing end to end: a test fills a tariff table in memory, Install writes it to a
 * temporary folder with a prefix and a holiday table and loads them into the billing store, and
 * BillCall prices a record whose fields are then compared. The in-memory table is one static
 * object shared by the fixture's tests, so it is initialised again before each use. Operator rules
 * are tested on a derived fixture with a second plan, rounding is tested directly, and the last
 * test prices calls while another thread reloads the tables.
 */
#include "billing/UBillingCost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/BillingTables.h"
#include "billing/UBillingStore.h"
#include "core/UNetUsers.h"
#include "core/USettingsStore.h"
#include "tests/support/TestSupport.h"

namespace orv {
namespace {

using billtest::Holiday;
using billtest::MakeTable;
using billtest::Prefix;

// 3 June 2024 is a Monday; 1 June a Saturday.
const TDateTime kMonday10 = EncodeDateTime(2024, 6, 3, 10, 0, 0);

using TariffSetup = std::function<void(TTablicaTaryf&)>;
using RecordSetup = std::function<void(TRozRecEx&)>;

// Every day type of tariff t: the same period starts and Cena60s prices.
void SetPeriods(TTablicaTaryf& trf, int t, const std::vector<std::pair<int, float>>& periods) {
  // Fills the listed slots and leaves the rest as they were, so the list may hold at most
  // kPeriodCount entries. Period lengths and pulse prices are not touched.
  for (int d = 0; d < kDayTypeCount; ++d) {
    for (std::size_t p = 0; p < periods.size(); ++p) {
      trf.Taryfy[t].Okresy[d][p].PoczatekMin = static_cast<std::uint16_t>(periods[p].first);
      trf.Taryfy2[t][d][p].Cena60s = periods[p].second;
    }
  }
}

// The order within a test matters: SetUp, then changes to Trf(), then Install, then BillCall. A
// change made to Trf() after Install does not reach the store, which was loaded from the encoded
// files.
class BillingCostTest : public ::testing::Test {
 protected:
  // Tests that loop over cases also call this by hand, so whatever one case leaves behind has to
  // be undone here.
  void SetUp() override {
    billtest::ResetBilling();
    InitTariffTable(Trf(), "T");
  }
  void TearDown() override { billtest::ResetBilling(); }

  // Static because the table is over 100 KB, too much to put on the stack lightly. It outlives
  // each test, hence the fresh initialisation in SetUp.
  static TTablicaTaryf& Trf() {
    static TTablicaTaryf t;
    return t;
  }

  // Plan 0 of profile 0: the tariff table above, a prefix table sending every number to tariff 0,
  // and the holidays of May 2024 (1, 3 and 4 May).
  void Install() {
    billtest::WriteBytes(dir / "T.TRF", EncodeTariffTable(Trf()));
    billtest::WriteBytes(dir / "P.PRX",
                         EncodePrefixTable(MakeTable<TPrefiksRec>("P", {Prefix("", 0, "Wszystkie")})));
    billtest::WriteBytes(dir / "S.SWX", EncodeHolidayTable(MakeTable<TSwietoRec>(
                                            "S", {Holiday(EncodeDateTime(2024, 5, 1), "a"),
                                                  Holiday(EncodeDateTime(2024, 5, 3), "b"),
                                                  Holiday(EncodeDateTime(2024, 5, 4), "c")})));
    SetProfilePrefixTable(0, 0, "P");
    SetProfileTariffTable(0, 0, "T");
    SetProfileHolidayTable(0, 0, "S");
    // The lock is held up to the end of Install. Loading comes last because the files and the
    // profile's table names have to be in place by then.
    std::lock_guard lock(BillingTablesLock());
    LoadBillingTablesFrom(dir.path());
  }

  // The zeroed record selects profile 0, plan 0, which is the plan that Install sets up.
  static TRozRecEx Call(TDateTime start, std::uint16_t seconds) {
    TRozRecEx r = ZeroRozRec();
    r.TypRozmowy = kTypOutgoing;
    r.DataRozmowy = start;
    r.CzasTrwania = seconds;
    r.NumerWybrany.Set("0221234567");
    return r;
  }

  test::TempDir dir;
  // Collects messages raised while billing, so that a test can check that there were none.
  billtest::MessageCapture boxes;
};

// The tariff function changes a freshly initialised table before it is installed; the record
// function runs last, just before BillCall, and can override what Call set. Both expected results
// are those of side A.
struct CostCase {
  const char* name;
  TariffSetup tariff;
  TDateTime start;
  std::uint16_t seconds;
  RecordSetup record;
  std::int64_t cost;  // ten-thousandths
  std::uint16_t pulses;
};

TEST_F(BillingCostTest, CostExamples) {
  auto typ1 = [](float period, float price) {
    return [=](TTablicaTaryf& t) { billtest::SetFlatTariff(t, 0, 0, period, price); };
  };
  const RecordSetup none = [](TRozRecEx&) {};
  const std::vector<CostCase> cases = {
      {"Typ 1: 125 s is 3 pulses, with fee and commissions",
       [](TTablicaTaryf& t) {
         // Two whole minutes and a started one make 3 pulses, 0.75. The fee of 0.50 and the
         // commission of 0.10 bring it to 1.35, and 10 % of that makes 1.485.
         billtest::SetFlatTariff(t, 0, 0, 60, 0.25f);
         t.Taryfy2[0][0][0].OplataIni = 0.5f;
         t.Taryfy[0].ProwizjaZl = 0.1f;
         t.Taryfy[0].ProwizjaProc = 10;
       },
       kMonday10, 125, none, 14850, 3},
      {"Typ 1: 60 s is 2 pulses", typ1(60, 0.25f), kMonday10, 60, none, 5000, 2},
      {"Typ 1: no period length, no pulses", typ1(0, 0.25f), kMonday10, 600, none, 0, 0},
      {"Typ 1: a transferred call is one pulse less", typ1(60, 0.25f), kMonday10, 125,
       [](TRozRecEx& r) { r.Transfer = 1; }, 5000, 2},
      {"Typ 1: a transferred call of no pulses stays at none", typ1(0, 0.25f), kMonday10, 125,
       [](TRozRecEx& r) { r.Transfer = 1; }, 0, 0},
      {"Typ 5: a transferred call is priced in full",
       [](TTablicaTaryf& t) {
         // The transfer setting is on here too, but this algorithm counts no pulses that could be
         // taken off, so 60 s cost the full 0.60.
         t.Taryfy[0].Algorytm = 4;
         SetPeriods(t, 0, {{0, 0.6f}});
       },
       kMonday10, 60, [](TRozRecEx& r) { r.Transfer = 1; }, 6000, 0},
      {"last half-minute before a period change stays in the period",
       [](TTablicaTaryf& t) {
         // The call starts in minute 479 and holds one whole minute, which reaches 480 but does
         // not pass it. All 90 s are charged at 0.60 a minute, 0.90 in total.
         t.Taryfy[0].Algorytm = 4;
         SetPeriods(t, 0, {{0, 0.6f}, {480, 1.2f}});
       },
       EncodeDateTime(2024, 6, 3, 7, 59, 30), 90, none, 9000, 0},
      {"a call across a period change is split",
       [](TTablicaTaryf& t) {
         // With two whole minutes the call passes minute 480. The first 60 s cost 0.60 in period
         // 0, and the other 90 s cost 1.80 at 1.20 a minute.
         t.Taryfy[0].Algorytm = 4;
         SetPeriods(t, 0, {{0, 0.6f}, {480, 1.2f}});
       },
       EncodeDateTime(2024, 6, 3, 7, 59, 10), 150, none, 24000, 0},
      {"free time", [](TTablicaTaryf& t) {
         billtest::SetFlatTariff(t, 0, 0, 60, 0.25f);
         t.Taryfy[0].CzasBezplatny = 10;
         // A fee that would show in the result if the free-time check came after it.
         t.Taryfy2[0][0][0].OplataIni = 1;
       },
       kMonday10, 10, none, 0, 0},
      {"time beyond the free time", [](TTablicaTaryf& t) {
         billtest::SetFlatTariff(t, 0, 0, 60, 0.25f);
         // Of the 70 s, 60 are charged, and exactly one period's length counts as 2 pulses.
         t.Taryfy[0].CzasBezplatny = 10;
       },
       kMonday10, 70, none, 5000, 2},
      {"metering pulses from the exchange",
       [](TTablicaTaryf& t) {
         // The price is 12 pulses at 0.25, so 3.00; by time the 30 s would have been a single
         // pulse.
         billtest::SetFlatTariff(t, 0, 0, 60, 0.25f);
         t.Telezaliczanie[0] = 1;
         t.Taryfy2[0][0][0].OplataIni = 1;  // not charged with metering
       },
       kMonday10, 30, [](TRozRecEx& r) { r.LicznikTTX = 12; }, 30000, 12},
      {"metering pulses unknown: priced by time",
       [](TTablicaTaryf& t) {
         // The unknown marker, 2047, must not be taken for a count. The 30 s are priced as one
         // started pulse.
         billtest::SetFlatTariff(t, 0, 0, 60, 0.25f);
         t.Telezaliczanie[0] = 1;
       },
       kMonday10, 30, [](TRozRecEx& r) { r.LicznikTTX = kTtxUnknown; }, 2500, 1},
      {"metering off: the exchange's pulses are ignored", typ1(60, 0.25f), kMonday10, 30,
       [](TRozRecEx& r) { r.LicznikTTX = 12; }, 2500, 1},
      {"commissions", [](TTablicaTaryf& t) {
         t.Taryfy[0].Algorytm = 3;
         // The percentage covers the flat commission as well: 1.00 and 0.10 make 1.10, and 10 % of
         // that brings 1.21.
         t.Taryfy2[0][0][0].OplataIni = 1;
         t.Taryfy[0].ProwizjaZl = 0.1f;
         t.Taryfy[0].ProwizjaProc = 10;
       },
       kMonday10, 100, none, 12100, 0},
      {"Saturday 23:50 continues on Sunday",
       [](TTablicaTaryf& t) {
         t.Taryfy[0].Algorytm = 4;
         // Day types count from Monday as 0, so 5 is Saturday and 6 is Sunday. Ten minutes at 1
         // and ten at 2 make 30.
         t.Taryfy2[0][5][0].Cena60s = 1;
         t.Taryfy2[0][6][0].Cena60s = 2;
       },
       EncodeDateTime(2024, 6, 1, 23, 50), 1200, none, 300000, 0},
      {"a holiday continues on the next day's weekday",
       [](TTablicaTaryf& t) {
         t.Taryfy[0].Algorytm = 4;
         // The call starts on the holiday of 1 May: ten minutes at 5 and ten at 3 make 80.
         t.Taryfy2[0][kHolidayDayType][0].Cena60s = 5;
         t.Taryfy2[0][3][0].Cena60s = 3;  // 2 May 2024 is a Thursday
       },
       EncodeDateTime(2024, 5, 1, 23, 50), 1200, none, 800000, 0},
      {"a holiday followed by a holiday",
       [](TTablicaTaryf& t) {
         t.Taryfy[0].Algorytm = 4;
         t.Taryfy2[0][kHolidayDayType][0].Cena60s = 5;
         // 4 May 2024 is a Saturday as well as a holiday. This price would show if the weekday
         // won; the expected 100 is twenty minutes at 5.
         t.Taryfy2[0][5][0].Cena60s = 3;
       },
       EncodeDateTime(2024, 5, 3, 23, 50), 1200, none, 1000000, 0},
      {"from period 6 into period 7",
       [](TTablicaTaryf& t) {
         t.Taryfy[0].Algorytm = 4;
         // Uses all eight slots, so the second minute is charged in the last one, whose end is the
         // day's end and not a next start. One minute at 1 and one at 2 make 3.
         SetPeriods(t, 0, {{0, 0}, {60, 0}, {120, 0}, {180, 0}, {240, 0}, {300, 0}, {360, 1}, {420, 2}});
       },
       EncodeDateTime(2024, 6, 3, 6, 59), 120, none, 30000, 0},
      {"Typ 2: one additional period, then basic periods",
       [](TTablicaTaryf& t) {
         t.Taryfy[0].Algorytm = 1;
         // Of the 95 s, the additional period takes 30 for 0.10. The other 65 s are one whole
         // basic period and a started one, 0.40 together.
         TOkresTaryfy& o = t.Taryfy[0].Okresy[0][0];
         o.IleOkresow2 = 1;
         o.OkresZal2 = 30;
         o.CenaOkresu2 = 0.1f;
         o.OkresZal = 60;
         o.CenaOkresu = 0.2f;
       },
       kMonday10, 95, none, 5000, 0},
      {"Typ 2: additional periods carry over into the next period",
       [](TTablicaTaryf& t) {
         t.Taryfy[0].Algorytm = 1;
         for (int p = 0; p < 2; ++p) {
           TOkresTaryfy& o = t.Taryfy[0].Okresy[0][p];
           // Period 1 has no additional periods of its own, so the one charged there can come only
           // from those left over by period 0.
           o.IleOkresow2 = p == 0 ? 3 : 0;
           o.OkresZal2 = 30;
           o.CenaOkresu2 = 0.1f;
           o.OkresZal = 60;
           o.CenaOkresu = p == 0 ? 0.2f : 0.4f;
         }
         t.Taryfy[0].Okresy[0][1].PoczatekMin = 601;
       },
       // 60 s in period 0 (two additional periods), 70 s in period 1 (one additional, then
       // 40 s: 0 + 1 basic at 0.40).
       kMonday10, 130, none, 7000, 0},
      {"Typ 3: the pulse price spread over the seconds",
       [](TTablicaTaryf& t) { billtest::SetFlatTariff(t, 0, 2, 4, 0.25f); }, kMonday10, 100, none,
       62500, 0},
      {"Typ 4: the initial fee only",
       [](TTablicaTaryf& t) {
         t.Taryfy[0].Algorytm = 3;
         t.Taryfy2[0][0][0].OplataIni = 0.7f;
         // A price that would dominate the result if the call's length counted for anything.
         t.Taryfy2[0][0][0].Cena60s = 9;
       },
       kMonday10, 3000, none, 7000, 0},
      {"Typ 6: additional periods, then per second",
       [](TTablicaTaryf& t) {
         // The two additional periods cost 1.00 and cover 120 s. The other 80 s at 0.60 a minute
         // add 0.80.
         t.Taryfy[0].Algorytm = 5;
         TOkresTaryfy& o = t.Taryfy[0].Okresy[0][0];
         o.IleOkresow2 = 2;
         o.OkresZal2 = 60;
         o.CenaOkresu2 = 0.5f;
         t.Taryfy2[0][0][0].Cena60s = 0.6f;
       },
       kMonday10, 200, none, 18000, 0},
      {"Typ 6: the additional periods cover the call",
       [](TTablicaTaryf& t) {
         // The second additional period is charged in full although the call needs just 40 s of
         // it. Nothing is left for the price per second.
         t.Taryfy[0].Algorytm = 5;
         TOkresTaryfy& o = t.Taryfy[0].Okresy[0][0];
         o.IleOkresow2 = 2;
         o.OkresZal2 = 60;
         o.CenaOkresu2 = 0.5f;
         t.Taryfy2[0][0][0].Cena60s = 0.6f;
       },
       kMonday10, 100, none, 10000, 0},
      {"an unknown algorithm charges the initial fee",
       [](TTablicaTaryf& t) {
         t.Taryfy[0].Algorytm = 9;
         t.Taryfy2[0][0][0].OplataIni = 0.3f;
       },
       kMonday10, 100, none, 3000, 0},
      // Halves go to the even ten-thousandth: 0.03125 is 312.5 ten-thousandths.
      {"half of a ten-thousandth rounds down to even", typ1(60, 0.03125f), kMonday10, 30, none,
       312, 1},
      {"half of a ten-thousandth rounds up to even", typ1(60, 0.03125f), kMonday10, 125, none, 938,
       3},
      {"each addition rounds on its own",
       [](TTablicaTaryf& t) {
         // The fee alone rounds from 312.5 to 312, and adding the commission gives 624.5, which
         // rounds to 624. Rounding just once at the end would give 625.
         t.Taryfy[0].Algorytm = 3;
         t.Taryfy2[0][0][0].OplataIni = 0.03125f;
         t.Taryfy[0].ProwizjaZl = 0.03125f;
       },
       kMonday10, 30, none, 624, 0},
      {"periods out of order: a period runs to the day's end",
       [](TTablicaTaryf& t) {
         // Five minutes up to 10:00 cost 5. Period 1 is followed by an earlier start, so it runs
         // on to midnight, and the other 55 minutes at 2 cost 110.
         t.Taryfy[0].Algorytm = 4;
         SetPeriods(t, 0, {{0, 1}, {600, 2}, {300, 4}, {900, 8}});
       },
       EncodeDateTime(2024, 6, 3, 9, 55), 3600, none, 1150000, 0},
      {"periods with the same start: the first runs to the day's end",
       [](TTablicaTaryf& t) {
         // An equal start counts as not later, so the second of the twins is not reached and the
         // 55 minutes after 10:00 are priced at 2, not 4.
         t.Taryfy[0].Algorytm = 4;
         SetPeriods(t, 0, {{0, 1}, {600, 2}, {600, 4}, {900, 8}});
       },
       EncodeDateTime(2024, 6, 3, 9, 55), 3600, none, 1150000, 0},
  };
  for (const CostCase& c : cases) {
    // All cases run in one test body, so the fixture is reset by hand. The table has to be
    // complete, VAT included, before Install encodes it.
    SetUp();
    c.tariff(Trf());
    Trf().TablicaVAT[0] = 23;
    // Switched on for every case, so the cases without a transfer also show that the setting alone
    // takes off no pulse.
    SetProfileTransferCallMode(0, 1);
    Install();
    TRozRecEx r = Call(c.start, c.seconds);
    c.record(r);
    EXPECT_EQ(BillCall(r), 0) << c.name;
    // The unary plus gives the macro a copy of the value, so it binds no reference to a field of
    // the record.
    EXPECT_EQ(+r.CenaRozmowy, c.cost) << c.name;
    EXPECT_EQ(+r.LicznikImp, c.pulses) << c.name;
    EXPECT_EQ(+r.VAT, 23.0f) << c.name;
  }
  EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(BillingCostTest, LineModeAndKeptCost) {
  billtest::SetFlatTariff(Trf(), 0, 0, 60, 0.25f);
  Trf().TablicaVAT[0] = 8;
  Install();
  TRozRecEx r = Call(kMonday10, 125);
  r.TrybLinii = kLineModeFree;
  EXPECT_EQ(BillCall(r), 0);
  EXPECT_EQ(+r.CenaRozmowy, 0);
  EXPECT_EQ(+r.LicznikImp, 0);
  EXPECT_TRUE(r.RozmRozliczona & kRozmNoCost);
  // A free call still gets its tariff's VAT rate, because the early way out stores it.
  EXPECT_EQ(+r.VAT, 8.0f);

  r = Call(kMonday10, 125);
  r.RozmRozliczona = kRozmKeepCost;
  r.CenaRozmowy = 123456;
  r.LicznikImp = 77;
  EXPECT_EQ(BillCall(r), 0);
  EXPECT_EQ(+r.CenaRozmowy, 123456);
  // The flag protects the price alone: the old count of 77 is cleared and no new one is worked
  // out.
  EXPECT_EQ(+r.LicznikImp, 0);
  EXPECT_EQ(+r.VAT, 8.0f);
}

// Nothing is installed, so no prefix matches. The old price and VAT are preset to show that they
// are overwritten even then.
TEST_F(BillingCostTest, WithoutTablesEveryCallCostsNothing) {
  TRozRecEx r = Call(kMonday10, 600);
  r.VAT = 5;
  r.CenaRozmowy = 99;
  EXPECT_EQ(BillCall(r), -1);
  EXPECT_EQ(+r.CenaRozmowy, 0);
  EXPECT_EQ(+r.VAT, 0.0f);
  EXPECT_EQ(r.NazwaTaryfy.Get(), "Brak prefiksu");
}

TEST_F(BillingCostTest, RecordsOfNoProfileAreLeftAlone) {
  TRozRecEx r = Call(kMonday10, 600);
  // The profile is checked before any field is cleared, so the whole record has to stay the same
  // byte for byte.
  r.Profil = 250;
  r.CenaRozmowy = 42;
  r.VAT = 3;
  const TRozRecEx before = r;
  EXPECT_EQ(BillCall(r), 0);
  EXPECT_EQ(std::memcmp(&r, &before, sizeof r), 0);
}

TEST_F(BillingCostTest, IncomingCallsArePricedWithTariffZero) {
  billtest::SetFlatTariff(Trf(), 0, 0, 60, 0.25f);
  billtest::SetFlatTariff(Trf(), 5, 0, 60, 9);
  Install();
  TRozRecEx r = Call(kMonday10, 30);
  r.TypRozmowy = kTypIncoming;
  // A leftover tariff number that has to be cleared before matching. Priced by tariff 5, the one
  // pulse would cost 9 instead of 0.25.
  r.NumerTaryfy = 5;
  EXPECT_EQ(BillCall(r), 0);
  EXPECT_EQ(r.NumerTaryfy, 0);
  EXPECT_EQ(+r.CenaRozmowy, 2500);
}

// The worst a tariff table can do to the walk: periods out of order, a call of the longest
// duration starting just before a period change or midnight. The walk ends, charges forward, and
// every second of the call is charged once.
TEST_F(BillingCostTest, TheWalkEndsWhateverThePeriods) {
  const std::vector<std::vector<std::pair<int, float>>> tables = {
      {{0, 1}, {600, 1}, {300, 1}, {900, 1}},
      {{0, 1}, {1439, 1}, {1000, 1}, {500, 1}, {100, 1}, {2000, 1}, {60000, 1}, {1, 1}},
      {{0, 1}, {5, 1}, {5, 1}, {5, 1}, {4, 1}, {3, 1}, {2, 1}, {1, 1}},
  };
  // The longest call lasts a little over 18 hours and 12 minutes, so it crosses midnight from the
  // first two starts and stays within the day from the third.
  const TDateTime starts[] = {EncodeDateTime(2024, 6, 3, 9, 55), EncodeDateTime(2024, 6, 3, 23, 59),
                              EncodeDateTime(2024, 6, 3, 0, 4)};
  for (std::size_t i = 0; i < tables.size(); ++i) {
    for (TDateTime start : starts) {
      SetUp();
      Trf().Taryfy[0].Algorytm = 4;
      SetPeriods(Trf(), 0, tables[i]);
      Install();
      TRozRecEx r = Call(start, 65535);
      EXPECT_EQ(BillCall(r), 0);
      // With every price at 1 a minute, the total does not depend on where the walk cuts the call.
      // The pieces before the last are whole minutes and cost whole amounts, so rounding adds no
      // difference: 65,535 s come to 1092.25.
      EXPECT_EQ(+r.CenaRozmowy, 65535LL * 10000 / 60) << i << " " << FormatLongTime(start);
    }
  }
}

// A long call on a short period counts more pulses than the Word field holds: the call is priced
// by the whole count, and only the stored count stops at 65,535.
TEST_F(BillingCostTest, PulsesBeyondTheWordFieldArePricedWhole) {
  // Each expected count is the number of whole periods plus the final started pulse. From 10:00
  // there are 50,400 s to midnight, which these periods divide evenly, so the split there loses no
  // pulse.
  const struct {
    const char* name;
    float period;
    std::uint16_t seconds;
    std::int64_t pulses;
  } cases[] = {
      {"65,534 s on 1 s: the last count that fits", 1.0f, 65534, 65535},
      {"65,535 s on 1 s: one beyond", 1.0f, 65535, 65536},
      {"15 hours on 0.5 s, across midnight", 0.5f, 54000, 108001},
      {"18 hours on 0.25 s", 0.25f, 64800, 259201},
  };
  for (const auto& c : cases) {
    SetUp();
    billtest::SetFlatTariff(Trf(), 0, 0, c.period, 0.25f);
    Install();
    TRozRecEx r = Call(kMonday10, c.seconds);
    EXPECT_EQ(BillCall(r), 0) << c.name;
    EXPECT_EQ(+r.CenaRozmowy, c.pulses * 2500) << c.name;
    // The stored count stops at the largest Word value while the price above follows the full
    // count.
    EXPECT_EQ(+r.LicznikImp, std::min<std::int64_t>(c.pulses, 65535)) << c.name;
  }
}

TEST_F(BillingCostTest, DamagedPricesNeverOverflow) {
  // The tiny period makes a quotient that WholeCount caps at 10^9 a piece, and the huge price
  // drives the total to AddMoney's limit. The commission that is not a number must then leave that
  // total as it is.
  billtest::SetFlatTariff(Trf(), 0, 0, 1e-30f, 1e30f);
  Trf().Taryfy[0].ProwizjaZl = std::nanf("");
  Install();
  TRozRecEx r = Call(kMonday10, 65535);
  EXPECT_EQ(BillCall(r), 0);
  EXPECT_EQ(+r.LicznikImp, 65535);
  EXPECT_GT(+r.CenaRozmowy, 0);
}

// ---- Operator rules -----------------------------------------------------------------------

class OperatorRuleTest : public BillingCostTest {
 protected:
  // Plan 0: every number tariff 0 at a fee of 0.10; plan 3: numbers beginning 0 at tariff 2,
  // whose fee is 0.70; numbers beginning 01033 at tariff 4 (fee 0.90).
  void InstallPlans() {
    // Algorithm 3 charges nothing but the initial fee, so the price tells which tariff was
    // matched: 0.10, 0.70 or 0.90. The fees are set for day type 0 alone, which suits calls on a
    // Monday.
    Trf().Taryfy[0].Algorytm = 3;
    Trf().Taryfy2[0][0][0].OplataIni = 0.1f;
    Trf().Taryfy[2].Algorytm = 3;
    Trf().Taryfy2[2][0][0].OplataIni = 0.7f;
    Trf().Taryfy[4].Algorytm = 3;
    Trf().Taryfy2[4][0][0].OplataIni = 0.9f;
    billtest::WriteBytes(dir / "P3.PRX", EncodePrefixTable(MakeTable<TPrefiksRec>(
                                             "P3", {Prefix("0", 2, "Operator"),
                                                    Prefix("01033", 4, "Operator pełny")})));
    SetProfilePrefixTable(0, 3, "P3");
    SetProfileTariffTable(0, 3, "T");
    // Has to come last, because it loads the tables of every plan, plan 3 included. Both plans
    // share the tariff table T and differ in their prefixes.
    Install();
  }
  // Mode 0 turns a rule off, 1 prices side A again and 2 prices side B. The local prefix is left
  // alone, so a test that needs it sets it separately.
  static void Rule(std::uint8_t i, std::uint8_t mode, std::uint8_t plan, const std::string& out,
                   std::uint8_t cutOut, const std::string& op, std::uint8_t cutOp) {
    SetProfileOperatorBillingMode(0, i, mode);
    SetProfileOperatorPlan(0, i, plan);
    SetProfileOutgoingPrefix(0, i, out);
    SetProfileCutOutgoingPrefix(0, i, cutOut);
    SetProfileOperatorPrefix(0, i, op);
    SetProfileCutOperatorPrefix(0, i, cutOp);
  }
};

TEST_F(OperatorRuleTest, SideBIsPricedWithTheRulesPlan) {
  // Cutting 1033 but keeping the 0 in front turns 01033221234567 into 0221234567. That shorter
  // number would match tariff 2 in plan 3, so tariff 4 shows that matching came before the cut.
  Rule(0, 2, 3, "0", 0, "1033", 1);
  InstallPlans();
  TRozRecEx r = Call(kMonday10, 60);
  r.NumerWybrany.Set("01033221234567");
  EXPECT_EQ(BillCall(r), 0);
  EXPECT_EQ(r.NumerWybrany.Get(), "0221234567");
  EXPECT_EQ(r.PlanTaryfikacji, 0);
  EXPECT_EQ(r.PlanTaryfikacjiB, 3);
  EXPECT_EQ(+r.CenaRozmowy, 1000);
  EXPECT_EQ(r.NumerTaryfyB, 4);  // matched on the number as the record held it
  EXPECT_EQ(+r.CenaRozmowyB, 9000);
  // The name comes from the last matching, here the one for side B.
  EXPECT_EQ(r.NazwaTaryfy.Get(), "Operator pełny");
}

TEST_F(OperatorRuleTest, RuleCases) {
  // The rules are set up first, then the number is dialled; stored is what the record holds after
  // the cuts. A plan B and cost B of 0 mean that side B was not priced.
  struct Case {
    const char* name;
    std::function<void()> rules;
    const char* dialled;
    const char* stored;
    std::uint8_t planA, planB;
    std::int64_t costA, costB;
  };
  const std::vector<Case> cases = {
      {"mode 1 re-prices side A", [] { Rule(0, 1, 3, "0", 1, "1033", 0); }, "01033221234567",
       "1033221234567", 3, 0, 9000, 0},
      {"both prefixes cut", [] { Rule(0, 1, 3, "0", 1, "1033", 1); }, "01033221234567",
       "221234567", 3, 0, 9000, 0},
      {"a rule whose prefixes do not begin the number is skipped",
       [] {
         // The first rule's joined prefix, 01044, does not begin the number, so the search goes on
         // to the second, which cuts nothing.
         Rule(0, 2, 3, "0", 0, "1044", 1);
         Rule(1, 2, 3, "0", 0, "1033", 0);
       },
       "01033221234567", "01033221234567", 0, 3, 1000, 9000},
      {"only the first fitting rule applies",
       [] {
         // Both rules fit. Had the second run as well, it would have shortened the number and
         // moved side A to plan 3.
         Rule(0, 2, 3, "0", 0, "10", 0);
         Rule(1, 1, 3, "0", 1, "1033", 1);
       },
       "01033221234567", "01033221234567", 0, 3, 1000, 9000},
      {"a rule that is off is skipped",
       [] {
         // The prefixes of this rule fit and both cuts are on, so a number that keeps its leading
         // 0 shows that the rule did not run.
         Rule(0, 0, 3, "0", 1, "1033", 1);
         Rule(1, 1, 3, "0", 0, "1033", 1);
       },
       "01033221234567", "0221234567", 3, 0, 9000, 0},
      {"empty prefixes never fit", [] { Rule(0, 1, 3, "", 1, "", 1); }, "01033221234567",
       "01033221234567", 0, 0, 1000, 0},
      {"operator prefix alone", [] { Rule(0, 2, 19, "", 0, "010", 1); }, "01033221234567",
       "33221234567", 0, 3, 1000, 9000},
  };
  for (const Case& c : cases) {
    SetUp();
    // The rules go in after the reset, which would otherwise wipe them.
    c.rules();
    InstallPlans();
    TRozRecEx r = Call(kMonday10, 60);
    r.NumerWybrany.Set(c.dialled);
    BillCall(r);
    EXPECT_EQ(r.NumerWybrany.Get(), c.stored) << c.name;
    EXPECT_EQ(r.PlanTaryfikacji, c.planA) << c.name;
    // The last case names plan 19, which has to come out as 3: plan numbers are reduced to the
    // range of the plan entries.
    EXPECT_EQ(r.PlanTaryfikacjiB, c.planB) << c.name;
    EXPECT_EQ(+r.CenaRozmowy, c.costA) << c.name;
    EXPECT_EQ(+r.CenaRozmowyB, c.costB) << c.name;
  }
}

TEST_F(OperatorRuleTest, TheRulesLocalPrefixIsCutFromTheCopy) {
  Rule(0, 2, 3, "0", 1, "1033", 1);
  // The local prefix is looked for after the other cuts. They leave 221234567, and taking off 22
  // gives 1234567.
  SetProfileLocalPrefix(0, 0, "22");
  SetProfileCutLocalPrefix(0, 0, 1);
  InstallPlans();
  TRozRecEx r = Call(kMonday10, 60);
  r.NumerWybrany.Set("01033221234567");
  BillCall(r);
  EXPECT_EQ(r.NumerWybrany.Get(), "1234567");
}

TEST_F(OperatorRuleTest, IncomingCallsTakeNoRule) {
  // The joined prefix 0 does begin the number, so it is the call type alone that keeps side B
  // empty.
  Rule(0, 2, 3, "", 0, "0", 0);
  InstallPlans();
  TRozRecEx r = Call(kMonday10, 60);
  r.TypRozmowy = kTypIncoming;
  r.NumerWybrany.Set("01033221234567");
  BillCall(r);
  EXPECT_EQ(r.PlanTaryfikacjiB, 0);
  EXPECT_EQ(+r.CenaRozmowyB, 0);
}

TEST_F(OperatorRuleTest, AStoppedMatchingTriesNoRule) {
  Rule(0, 2, 3, "0", 0, "1033", 1);
  billtest::WriteBytes(dir / "P.PRX", EncodePrefixTable(MakeTable<TPrefiksRec>(
                                          "P", {Prefix("0", 1, "Krótki", 0, 20, 0)})));
  InstallPlans();
  // Install rewrote P.PRX; put the one with a minimum back and reload.
  billtest::WriteBytes(dir / "P.PRX", EncodePrefixTable(MakeTable<TPrefiksRec>(
                                          "P", {Prefix("0", 1, "Krótki", 0, 20, 0)})));
  {
    std::lock_guard lock(BillingTablesLock());
    LoadBillingTablesFrom(dir.path());
  }
  TRozRecEx r = Call(kMonday10, 60);
  r.NumerWybrany.Set("01033221234567");
  r.CenaRozmowy = 777;
  EXPECT_EQ(BillCall(r), -2);
  // The old price is cleared before the matching that stops, so the record is left at 0 and not at
  // 777.
  EXPECT_EQ(+r.CenaRozmowy, 0);
  EXPECT_EQ(r.PlanTaryfikacjiB, 0);
  EXPECT_EQ(r.NumerWybrany.Get(), "01033221234567");

  r = Call(kMonday10, 60);
  r.NumerWybrany.Set("01033221234567");
  r.RozmRozliczona = kRozmKeepCost;
  r.CenaRozmowy = 777;
  EXPECT_EQ(BillCall(r), -2);
  // With the keep flag the price is not cleared at the start, so it survives a stopped matching
  // too.
  EXPECT_EQ(+r.CenaRozmowy, 777);
}

// ---- Money --------------------------------------------------------------------------------

TEST(BillingMoney, RoundHalfEven) {
  // The negative halves check that ties go to the even neighbour and not simply upwards or away
  // from zero: -0.5 gives 0, while -1.5 and -2.5 both give -2.
  const std::pair<double, double> cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {2.4999, 2},
                                             {2.5001, 3}, {-0.5, 0}, {-1.5, -2}, {-2.5, -2}};
  for (const auto& [x, want] : cases) EXPECT_EQ(RoundHalfEven(x), want) << x;
  EXPECT_EQ(AddMoney(10000, 0.25), 12500);
  EXPECT_EQ(AddMoney(0, 0.03125), 312);
  EXPECT_EQ(AddMoney(5, std::nan("")), 5);
  // The total stops at the limit; casting 1e304 to an int64 would be undefined.
  EXPECT_EQ(AddMoney(0, 1e300), static_cast<std::int64_t>(9.0e18));
}

}  // namespace
}  // namespace orv

namespace orv {
namespace {

// The K5 collector reloads the tables while the main thread prices calls: BillCall must see
// either the old tables or the new ones, never half of a load.
TEST(BillingConcurrency, PricingWhileTheTablesReload) {
  test::TempDir dir;
  // This test has no fixture, so it clears the shared store itself, here and at its end.
  billtest::ResetBilling();
  static TTablicaTaryf trf;
  InitTariffTable(trf, "T");
  billtest::SetFlatTariff(trf, 0, 0, 60, 0.25f);
  billtest::WriteBytes(dir / "T.TRF", EncodeTariffTable(trf));
  billtest::WriteBytes(dir / "P.PRX", EncodePrefixTable(MakeTable<TPrefiksRec>(
                                          "P", {Prefix("0", 0, "Krajowe"), Prefix("", 0, "Inne")})));
  SetProfilePrefixTable(0, 0, "P");
  SetProfileTariffTable(0, 0, "T");
  {
    // A first load before the thread starts, so that even the earliest call finds its tables.
    std::lock_guard lock(BillingTablesLock());
    LoadBillingTablesFrom(dir.path());
  }
  std::thread loader([&] {
    for (int i = 0; i < 30; ++i) {
      // The lock is taken anew for each reload, which lets pricing run between two loads.
      std::lock_guard lock(BillingTablesLock());
      LoadBillingTablesFrom(dir.path());
    }
  });
  for (int i = 0; i < 3000; ++i) {
    TRozRecEx r = ZeroRozRec();
    r.TypRozmowy = kTypOutgoing;
    r.DataRozmowy = EncodeDateTime(2024, 6, 3, 10, 0);
    r.CzasTrwania = 125;
    r.NumerWybrany.Set("0221234567");
    ASSERT_EQ(BillCall(r), 0);
    // 125 s are 3 pulses at 0.25. As every load brings the same tables, any other price or a
    // failed match would mean that a call saw a load in progress.
    ASSERT_EQ(+r.CenaRozmowy, 7500);
  }
  // The loader has to be finished before the store is reset, since it writes to the same tables.
  loader.join();
  billtest::ResetBilling();
}

}  // namespace
}  // namespace orv
