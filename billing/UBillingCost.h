#pragma once
// Pricing of a finished call: BillCall matches the number, prices side A by its plan's tariff and
// lets the first operator rule that fits the dialled number re-price side A or price side B.
// ComputeCallCost walks the call through the tariff's periods and charges each piece by one of
// six algorithms ("Typ 1" to "Typ 6").
//
// Money is the call record's fixed point (ten-thousandths of a złoty). Table prices are Single;
// every addition is made in double precision and the new total rounded to a whole
// ten-thousandth, halves to even.
#include <cstdint>

#include "billing/UBillingTables.h"
#include "core/URozRecEx.h"
#include "core/USettingsStore.h"

namespace orv {

inline constexpr std::uint16_t kTtxNone = 0;
inline constexpr std::uint16_t kTtxUnknown = 2047;
inline constexpr std::uint8_t kLineModeFree = 3;

// Prices the record in place. Takes BillingTablesLock while it reads the store. Returns 0 or -1
// as the last matching did, -2 when a matching stopped the billing. Records of profiles above 8
// are left untouched (0).
int BillCall(TRozRecEx& r);
// The same for a caller that already holds BillingTablesLock.
int BillCallLocked(TRozRecEx& r) REQUIRES(BillingTablesLock());

// Prices side 0 (A) or 1 (B) of the record from the store; the caller holds BillingTablesLock.
int ComputeCallCost(TRozRecEx& r, int side) REQUIRES(BillingTablesLock());

// Money arithmetic: total + amount złoty, rounded to a ten-thousandth, halves to even. An amount
// that is not a number adds nothing; the total saturates instead of wrapping.
std::int64_t AddMoney(std::int64_t total, double amount);
double RoundHalfEven(double x);

// The charge of one piece of a call by "Typ 2": first the remaining additional periods (n, shared
// by the pieces of a call), then basic periods, one more for the final piece.
void ChargePeriods(std::int64_t& cost, double seconds, bool finalPiece, int& n,
                   const TOkresTaryfy& period);
// "Typ 6": the additional periods of the start period from the call's start; returns the
// seconds left to charge per second (0 when the additional periods cover the call).
double ChargeInitialPeriods(std::int64_t& cost, int& n, double seconds,
                            const TOkresTaryfy& startPeriod);

// The period a minute of the day (0-1439) falls in, and the minute a period ends. A period whose
// successor does not start later than itself (or not within the day) runs to the day's end, so
// a tariff with periods out of order still walks forward.
int StartPeriod(const TTaryfa& t, int dayType, int minute);
int PeriodEnd(const TTaryfa& t, int dayType, int period);

}  // namespace orv
