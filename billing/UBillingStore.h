#pragma once
// The billing store: the tables of every profile (0-8) and plan (0-15), loaded whole when the K5
// collector starts and read by billing until the next start. Also the matching of a call's number
// against the prefix table (outgoing) or the caller-number table (incoming), and the holidays.
//
// Locking: LoadBillingTables and every function that reads the store expect the caller to hold
// BillingTablesLock() (the K5 collector while it loads, BillCall while it prices). The profile
// accessors take the profiles lock themselves, always after the tables lock.
#include <cstdint>
#include <string>
#include <string_view>

#include "billing/UBillingTables.h"
#include "core/URozRecEx.h"

namespace orv {

inline constexpr char kNoTableName[] = "( brak )";

// One plan's four tables, each the whole file image, header included.
struct TPlanTables {
  TTablicaPrefiksow Prx;
  TTablicaTaryf Trf;
  TTablicaSwiat Swx;
  TTablicaClip Cli;
};

// ---- Loading ------------------------------------------------------------------------------

// Every table of every profile and plan, from the data folder, by the names in the profiles.
// Runs on the K5 collector thread, never on the GUI thread: its error boxes are then posted, and a
// box shown modally under BillingTablesLock would let the GUI thread's own pricing wait on it.
void LoadBillingTables();
// The same from another folder (ending in '/').
void LoadBillingTablesFrom(const std::string& folder);
// One slot: kind 1 prefix, 2 tariff, 3 holiday, 4 caller numbers; name without extension. The
// slot is cleared first; a failure is shown to the operator and leaves the table absent (a file
// longer than its slot excepted: it is used up to the slot's size).
void LoadBillingTable(std::uint8_t profile, std::uint8_t plan, TableKind kind,
                      const std::string& name);
void LoadBillingTableFrom(const std::string& folder, std::uint8_t profile, std::uint8_t plan,
                          TableKind kind, const std::string& name);
// The same from a file image in memory, without a message: what the load of a file of `size`
// bytes would give.
enum class TableLoad { Ok, ReadError, FormatError, LoadedButLong };
TableLoad LoadBillingTableImage(std::uint8_t profile, std::uint8_t plan, TableKind kind,
                                const std::uint8_t* data, std::size_t size);
// Every slot back to zero (every table absent), as at process start.
void ClearBillingTables();

// A name the profiles may give a table: a plain file name in the data folder, without a
// separator, "..", or a control character.
bool IsPlainTableName(std::string_view name);

// The error texts of a load, for the full path of the file.
std::string TableReadErrorText(const std::string& path);
std::string TableFormatErrorText(const std::string& path);

// ---- Reading the store --------------------------------------------------------------------

// The tables of a profile and plan (plan taken mod 16); profile must be 0-8.
const TPlanTables& PlanTables(std::uint8_t profile, std::uint8_t plan);
bool PrefixTablePresent(std::uint8_t profile, std::uint8_t plan);
bool ClipTablePresent(std::uint8_t profile, std::uint8_t plan);

// The entry of the plan's prefix (caller-number) table that takes the number: the first in table
// order whose prefix begins it. -1 when none does or the table is absent. Looked up through an
// index built at load, so a call never scans the whole table.
int FindPrefixEntry(std::uint8_t profile, std::uint8_t plan, std::string_view number);
int FindClipEntry(std::uint8_t profile, std::uint8_t plan, std::string_view number);

// ---- Matching -----------------------------------------------------------------------------

// Side 0 (A) or 1 (B). Corrects the number of an outgoing call, finds its entry and writes the
// tariff, tariff name and attribute. 0: taken (or an incoming call); -1: no entry or no table;
// -2: taken but shorter than the entry's minimum, the call is not billed further.
int MatchCallPrefix(TRozRecEx& r, int side);

// The dialled number of the record as text (unpacked when numbers are kept packed), and back
// (packed again, cut to the field).
inline constexpr std::size_t kWorkNumberMax = 64;
std::string ReadDialledNumber(const TRozRecEx& r);
void WriteDialledNumber(TRozRecEx& r, std::string_view number);

// The 13-character label of a call type no entry takes; empty for types above 15.
std::string_view UnmatchedLabel(std::uint8_t callType);

// ---- Holidays -----------------------------------------------------------------------------

bool IsHoliday(const TRozRecEx& r, std::uint8_t plan);
bool IsHolidayNextDay(const TRozRecEx& r, std::uint8_t plan);
// Whether the day (whole day number) is in the plan's holiday table.
bool IsHolidayDay(std::uint8_t profile, std::uint8_t plan, double day);

// The calendar day number and minute of the day of a call's start, as billing reads them (a date
// that is not a usable number counts as day 0, midnight).
struct CallStart {
  double day = 0;
  int minute = 0;
};
CallStart SplitCallStart(TDateTime t);
// Monday 0 ... Sunday 6 of a day number.
int WeekdayOfDay(double day);

}  // namespace orv
