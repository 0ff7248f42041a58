/*
 * Prices a finished call inside its own record. BillCall takes the table lock and BillCallLocked
 * clears the earlier results, matches the number for side A and has ComputeCallCost price it. For
 * an outgoing call the operator rules are then tried in index order, and the first that fits may
 * match and price one side again and rewrites the dialled number. ComputeCallCost cuts the call at
 * period ends and midnights and charges the pieces in turn. Amounts go through AddMoney, which
 * rounds at each step, so splitting, merging or reordering additions can change a total.
 */
#include "billing/UBillingCost.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <string>

#include "billing/UBillingStore.h"
#include "core/Ansi.h"
#include "core/UNetUsers.h"
#include "core/USettingsStore.h"
#include "platform/Mutex.h"

namespace orv {
namespace {

// A price of 0.25 is held as 2500.
constexpr double kMoneyScale = 10000.0;
// Kept inside the range an int64 converts from exactly.
constexpr double kMoneyLimit = 9.0e18;
// The pulse fields are Words: a longer count is priced whole and stored capped.
constexpr std::int64_t kMaxStoredPulses = 65535;
// A call's Word duration spans at most one midnight: the periods of two days and one more piece
// are the most a walk can need.
constexpr int kMaxPieces = 2 * kPeriodCount + 1;

// The whole part of a quotient used as a count; a damaged table (negative, infinite or not a
// number) never turns into an undefined conversion.
std::int64_t WholeCount(double x) {
  // The negated comparison is also true for a quotient that is not a number, which x <= 0 would
  // let through to the cast.
  if (!(x > 0)) return 0;
  if (x > 1.0e9) return 1000000000;
  return static_cast<std::int64_t>(x);
}

bool IsOutgoing(std::uint8_t type) { return type <= 10 && type % 2 == 0; }

struct Side {
  std::uint8_t plan;
  std::uint8_t tariff;
};

Side SideOf(const TRozRecEx& r, int side) {
  if (side == 0) return {static_cast<std::uint8_t>(r.PlanTaryfikacji % kPlanEntryCount),
                         static_cast<std::uint8_t>(r.NumerTaryfy % kTariffCount)};
  return {static_cast<std::uint8_t>(r.PlanTaryfikacjiB % kPlanEntryCount),
          static_cast<std::uint8_t>(r.NumerTaryfyB % kTariffCount)};
}

// The holiday test comes first, so a holiday that falls on a Saturday is priced by the holiday
// row.
int DayTypeOf(std::uint8_t profile, std::uint8_t plan, double day) {
  return IsHolidayDay(profile, plan, day) ? kHolidayDayType : WeekdayOfDay(day);
}

}  // namespace

// A tie is settled by halving the floor: for -2.5 the floor is -3, half of it is not whole, so the
// result is -2.
double RoundHalfEven(double x) {
  const double f = std::floor(x);
  const double diff = x - f;
  if (diff > 0.5) return f + 1;
  if (diff < 0.5) return f;
  const double half = f * 0.5;
  return std::floor(half) == half ? f : f + 1;
}

std::int64_t AddMoney(std::int64_t total, double amount) {
  if (!std::isfinite(amount)) return total;
  double v = RoundHalfEven(static_cast<double>(total) + amount * kMoneyScale);
  // The clamp has to come before the cast, since converting a double outside the int64 range is
  // undefined.
  if (v > kMoneyLimit) v = kMoneyLimit;
  if (v < -kMoneyLimit) v = -kMoneyLimit;
  return static_cast<std::int64_t>(v);
}

// A next start of 0 means that no further period is set. With starts 0, 600 and 300, period 0 ends
// at 600 and period 1 at the day's end, because 300 is not later than 600.
int PeriodEnd(const TTaryfa& t, int dayType, int period) {
  if (period < 0 || period >= kPeriodCount - 1) return kMinutesPerDay;
  const int start = period == 0 ? 0 : t.Okresy[dayType][period].PoczatekMin;
  const int next = t.Okresy[dayType][period + 1].PoczatekMin;
  if (next == 0 || next <= start || next >= kMinutesPerDay) return kMinutesPerDay;
  return next;
}

// An end belongs to the next period: with starts 0 and 480, minute 479 gives period 0 and minute
// 480 gives period 1.
int StartPeriod(const TTaryfa& t, int dayType, int minute) {
  for (int p = 0; p < kPeriodCount; ++p)
    if (PeriodEnd(t, dayType, p) > minute) return p;
  return kPeriodCount - 1;
}

void ChargePeriods(std::int64_t& cost, double seconds, bool finalPiece, int& n,
                   const TOkresTaryfy& period) {
  double t = seconds;
  while (n > 0) {
    t -= period.OkresZal2;
    cost = AddMoney(cost, period.CenaOkresu2);
    --n;
    // An additional period that covers the rest of the piece ends the charge, so even a final
    // piece gets no basic period on top.
    if (t <= 0) return;
  }
  const double k = period.OkresZal;
  std::int64_t count = k == 0 ? 0 : WholeCount(t / k);
  if (finalPiece) ++count;
  cost = AddMoney(cost, static_cast<double>(count) * period.CenaOkresu);
}

double ChargeInitialPeriods(std::int64_t& cost, int& n, double seconds,
                            const TOkresTaryfy& startPeriod) {
  double t = seconds;
  while (n > 0) {
    t -= startPeriod.OkresZal2;
    cost = AddMoney(cost, startPeriod.CenaOkresu2);
    --n;
    if (t <= 0) break;
  }
  if (!(t > 0)) return 0;
  return RoundHalfEven(t);
}

int ComputeCallCost(TRozRecEx& r, int side) {
  const std::uint8_t profile = r.Profil;
  if (profile >= kBillingProfileCount) return 0;
  const Side s = SideOf(r, side);
  const TTablicaTaryf& trf = PlanTables(profile, s.plan).Trf;
  const std::uint8_t ti = s.tariff;
  const float vat = trf.TablicaVAT[ti];
  const double pulsePrice = trf.TablicaJed[ti];
  const TTaryfa& tariff = trf.Taryfy[ti];

  std::int64_t cost = side == 0 ? r.CenaRozmowy : r.CenaRozmowyB;
  std::int64_t pulses = 0;
  // Captures cost and pulses by reference and writes their values at the moment of the call, so
  // each way out has to call it after its last charge.
  auto store = [&](float v) {
    const auto stored = static_cast<std::uint16_t>(std::min(pulses, kMaxStoredPulses));
    if (side == 0) {
      r.LicznikImp = stored;
      r.CenaRozmowy = cost;
      r.VAT = v;
    } else {
      r.LicznikImpB = stored;
      r.CenaRozmowyB = cost;
      r.VATB = v;
    }
  };
  // The flat fee goes in first and the percentage is taken of the sum: 1.25 plus 0.10 is 1.35, and
  // 10 % more makes 1.485.
  auto commissions = [&] {
    cost = AddMoney(cost, tariff.ProwizjaZl);
    const double percent = tariff.ProwizjaProc;
    if (percent != 0) cost = AddMoney(cost, static_cast<double>(cost) / kMoneyScale / 100.0 * percent);
  };

  if (r.RozmRozliczona & kRozmKeepCost) {
    store(vat);
    return 0;
  }
  cost = 0;
  if (r.TrybLinii == kLineModeFree) {
    r.RozmRozliczona |= kRozmNoCost;
    store(vat);
    return 0;
  }
  const std::uint16_t ttx = r.LicznikTTX;
  // The exchange's count replaces timing altogether: neither the free time nor the initial fee is
  // looked at.
  if (trf.Telezaliczanie[ti] != 0 && ttx != kTtxNone && ttx != kTtxUnknown) {
    pulses = ttx;
    cost = AddMoney(cost, static_cast<double>(ttx) * pulsePrice);
    commissions();
    store(vat);
    return 0;
  }
  const std::uint16_t duration = r.CzasTrwania;
  const std::uint16_t freeTime = tariff.CzasBezplatny;
  // A call exactly as long as the free time also ends here, before the initial fee and the
  // commissions.
  if (duration <= freeTime) {
    store(vat);
    return 0;
  }
  double left = static_cast<double>(duration - freeTime);

  const CallStart start = SplitCallStart(r.DataRozmowy);
  int d = DayTypeOf(profile, s.plan, start.day);
  int o = start.minute;
  int p = StartPeriod(tariff, d, o);
  int m = PeriodEnd(tariff, d, p);
  cost = AddMoney(cost, trf.Taryfy2[ti][d][p].OplataIni);

  const std::uint8_t algorithm = tariff.Algorytm;
  // Taken from the start period alone and used up across the pieces; the counts of later periods
  // are not read.
  int n = tariff.Okresy[d][p].IleOkresow2;
  // "Typ 6": the additional periods come first; the seconds they leave are then walked from the
  // call's start and charged per second at the prices of the periods they fall in.
  if (algorithm == 5) left = ChargeInitialPeriods(cost, n, left, tariff.Okresy[d][p]);

  auto charge = [&](double secs, bool finalPiece) {
    const TOkresTaryfy& per = tariff.Okresy[d][p];
    switch (algorithm) {
      case 0: {
        const double k = per.OkresZal;
        std::int64_t add = 0;
        if (!finalPiece && secs == 0) {
          add = 1;
        } else if (k != 0) {
          // A started pulse counts in full and the last piece adds one more: 125 s on 60 s gives 3
          // pulses, and exactly 60 s gives 2.
          add = WholeCount(secs / k) + (finalPiece ? 1 : 0);
        }
        pulses += add;  // at most 10^9 + 1 a piece, over a bounded number of pieces
        break;
      }
      case 1:
        ChargePeriods(cost, secs, finalPiece, n, per);
        break;
      case 2: {
        const double k = per.OkresZal;
        if (k != 0) cost = AddMoney(cost, pulsePrice / k * secs);
        break;
      }
      case 4:
      case 5:
        cost = AddMoney(cost, secs * static_cast<double>(trf.Taryfy2[ti][d][p].Cena60s) / 60.0);
        break;
      default:  // "Typ 4" and unknown algorithms: the initial fee only
        break;
    }
  };

  double dayOffset = 0;
  for (int piece = 0; piece < kMaxPieces; ++piece) {
    // Compares whole minutes: from minute 479 with the period ending at 480, 90 s stay in one
    // piece, while 150 s are split after 60 s.
    if (o + WholeCount(left / 60.0) <= m) {
      charge(left, true);
      break;
    }
    const double c = static_cast<double>(m - o) * 60.0;
    charge(c, false);
    left -= c;
    if (c == 0) break;
    if (m == kMinutesPerDay) {
      o = 0;
      dayOffset += 1;
      d = DayTypeOf(profile, s.plan, start.day + dayOffset);
      p = 0;
    } else {
      o = m;
      ++p;
    }
    m = PeriodEnd(tariff, d, p);
  }

  if (algorithm == 0) {
    // Taken off before the multiplication, so the price and the stored count agree.
    if (r.Transfer != 0 && GetProfileTransferCallMode(profile) != 0 && pulses > 0) --pulses;
    cost = AddMoney(cost, static_cast<double>(pulses) * pulsePrice);
  }
  commissions();
  store(vat);
  return 0;
}

int BillCall(TRozRecEx& r) {
  if (r.Profil >= kBillingProfileCount) return 0;
  MutexLock lock(BillingTablesLock());
  return BillCallLocked(r);
}

// PlanTaryfikacji is not cleared, because it is the input that selects side A's plan.
int BillCallLocked(TRozRecEx& r) {
  const std::uint8_t profile = r.Profil;
  if (profile >= kBillingProfileCount) return 0;
  r.VAT = 0;
  r.VATB = 0;
  r.LicznikImp = 0;
  r.LicznikImpB = 0;
  r.CenaRozmowyB = 0;
  r.NumerTaryfy = 0;
  r.NumerTaryfyB = 0;
  r.PlanTaryfikacjiB = 0;
  r.NazwaTaryfy.Clear();
  if (!(r.RozmRozliczona & kRozmKeepCost)) r.CenaRozmowy = 0;

  int result = MatchCallPrefix(r, 0);
  if (result == -2) return -2;
  ComputeCallCost(r, 0);
  if (!IsOutgoing(r.TypRozmowy)) return result;

  // The number as the record holds it now; no rule changes it before the one that applies.
  const std::string number = ReadDialledNumber(r);
  for (std::uint8_t i = 0; i < kPlanEntryCount; ++i) {
    const std::uint8_t mode = GetProfileOperatorBillingMode(profile, i);
    if (mode == 0) continue;
    const std::string out = ToAnsi(GetProfileOutgoingPrefix(profile, i));
    const std::string op = ToAnsi(GetProfileOperatorPrefix(profile, i));
    const std::string head = out + op;
    // An empty head would fit every number, so such a rule is passed over.
    if (head.empty() || !number.starts_with(head)) continue;

    const auto plan = static_cast<std::uint8_t>(GetProfileOperatorPlan(profile, i) % kPlanEntryCount);
    if (mode == 1) r.PlanTaryfikacji = plan;
    if (mode == 2) r.PlanTaryfikacjiB = plan;

    std::string work = number;
    // Marks where the operator prefix starts in the copy. For 01033221234567 with prefixes 0 and
    // 1033, cutting the operator prefix alone leaves 0221234567, and cutting both leaves
    // 221234567.
    std::size_t pos = out.size();
    if (GetProfileCutOutgoingPrefix(profile, i) != 0) {
      work.erase(0, out.size());
      pos = 0;
    }
    if (GetProfileCutOperatorPrefix(profile, i) != 0) work.erase(pos, op.size());
    const std::string local = ToAnsi(GetProfileLocalPrefix(profile, i));
    if (GetProfileCutLocalPrefix(profile, i) != 0 && !local.empty() && work.starts_with(local))
      work.erase(0, local.size());

    if (mode == 1 || mode == 2) {
      const int side = mode == 1 ? 0 : 1;
      // The rule's plan matches the number as the record holds it, not the cut copy.
      result = MatchCallPrefix(r, side);
      if (result == -2) return -2;
      ComputeCallCost(r, side);
    }
    WriteDialledNumber(r, work);
    // The first fitting rule ends the search, whichever side it priced.
    break;
  }
  return result;
}

}  // namespace orv
