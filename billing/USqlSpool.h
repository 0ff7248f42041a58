#pragma once
// The database spool: the rows of finished calls on their way to the database. The finished-call
// output appends each call here (durably) and the spool writes the rows out in order, each once:
// while the database answers, at once; while it does not, they wait in the spool file of the data
// folder, through a restart too, and go out when it answers again.
//
// Once each: before it inserts a call's row the spool counts the rows of `rozmowy` that hold the
// same values (the recording key, the date and time, the numbers and every other column but the
// four money and VAT figures), writes that count down, and inserts. When the outcome of an insert
// is not known (the connection broke during it, or the process ended), the next attempt counts
// again: one more row than written down means the insert got through. The audio row of
// `nagrania` goes the same way by its recording key.
//
// The spool holds at most SqlSpoolMax() rows (the quelda.inf setting "sql_spool_max="); a call
// that finds it full keeps no row (the registers still hold it) and raises the database alarm
// (code 24), once per spell; the message of code 24 follows when the spool has emptied.
//
// Main thread only (the finished-call output, the housekeeping, the shut-down); the inserts run
// under DatabaseLock on the process-wide connection with its time-outs.
#include <cstdint>
#include <string>

#include "core/URozRecEx.h"

namespace orv {

inline constexpr char kSqlSpoolFile[] = "SqlSpool.jnl";
inline constexpr std::uint32_t kSqlSpoolRecordSize = 532;
// After a failed attempt the database is not tried again for this long.
inline constexpr std::uint32_t kSqlSpoolRetryMs = 2000;
// The alarm code of the database and its alarm text while the spool is full.
inline constexpr std::uint8_t kAlarmDatabase = 24;

enum class SpoolResult : std::uint8_t {
  Added,     // written down
  Present,   // the spool's last row already was this one (a restart after the append)
  Full,      // the spool is full: no row for this call
  Failed,    // the spool file could not be written (the caller tries again later)
};

// Appends the call's rows (the audio row with withAudio). With checkTail the spool's last row is
// compared first.
[[nodiscard]] SpoolResult SpoolSqlRow(const TRozRecEx& call, bool withAudio, bool checkTail);

// Writes out what waits, in order, for at most budgetMs of the clock (the time-outs of a statement
// in progress aside); returns the rows still waiting. Nothing is tried while a failed attempt is
// younger than kSqlSpoolRetryMs, unless force.
std::uint32_t DrainSqlSpool(std::uint32_t budgetMs, bool force = false);

// The call's audio read from its day file into the recording blob stream: the first recordings
// folder whose day file holds a WAV image of RecSize bytes at the call's position. False when
// none does.
bool ReadStoredCallAudio(const TRozRecEx& call);

// Rows waiting (read from the file when the spool was not opened yet).
std::uint32_t SqlSpoolCount();

// Forgets the open file and the attempt times (tests; a new data folder).
void ResetSqlSpool();

}  // namespace orv
