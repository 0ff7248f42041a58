#pragma once
// Call register files: plain sequences of 512-byte call records (no header) with the extension
// ".XR6" in the data folder. Rejestracja.XR6 is the permanent register of every output call;
// Local.XR6 and the registers of the network users are hand-over registers that a client fetches
// and deletes. The number of records of a register is its size div 512; a trailing partial record
// is ignored by every reader, and the next append overwrites it so the records stay aligned.
//
// Offsets are 64-bit throughout. The scans read the register in large blocks, so they run near the
// disk's sequential speed, and a deletion writes back only the records it changes.
//
// Locking: AppendCallRecord takes CallRegisterLock itself; the caller of FindOldestRecordingDate,
// DeleteOldestRecordingDay and ArchiveRegisterDay holds it (the register housekeeping).
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/DateTime.h"
#include "core/URozRecEx.h"

namespace orv {

inline constexpr char kMainRegisterName[] = "Rejestracja.XR6";
inline constexpr char kLocalRegisterName[] = "Local.XR6";
inline constexpr char kRegisterExtension[] = ".XR6";
// Free room an archive needs beyond the copy of the day file.
inline constexpr std::uint64_t kArchiveSpareBytes = 1048576;

inline constexpr char kArchiveNoRoomText[] =
    "Brak miejsca na archiwum we wskazanej lokalizacji. Archiwizacja została przerwana.";
inline constexpr char kArchiveNoRoomCaption[] = "Błąd";
inline constexpr std::uint32_t kArchiveNoRoomTimeoutMs = 30000;

// The register lines of LogSys.Log.
inline constexpr char kLogRegisterFailed[] = "Error -> XR6 Write ";       // + the register's name
inline constexpr char kLogRegisterNameRefused[] = "Error -> XR6 Name ";   // + the user's name

// Appends one record to the register file at path (opened, or created), at the end of its last
// whole record. A write that does not go through whole is cut back, so no partial record stays.
// False when the file could not be opened or created or the write failed.
[[nodiscard]] bool AppendRegisterRecord(const std::string& path, const TRozRecEx& record);

// A user's register name is the user's name as it stands plus ".XR6": only a plain file name can
// be one (no separator, ":", control character, "." or ".."), and none that would fall on the
// main or the local register.
bool IsUserRegisterName(std::string_view userName);

// Appends the call to Rejestracja.XR6 and Local.XR6 of the data folder, and to the register of
// every network user 1-32 with a name whose extension mask admits the call's NumerAbonenta: the
// record whole when the user's recording access (bit 0 of the voice byte) is set, otherwise with
// RecSize and RecPos 0. A register that cannot be written gets a LogSys.Log line; the others still
// get the call.
void AppendCallRecord(const TRozRecEx& call);

// The registers a call goes to, as a mask: bit 0 Rejestracja.XR6, bit 1 Local.XR6, bit 1 + u the
// register of network user u (1-32) whose name and extension mask admit the call.
inline constexpr std::uint64_t kRegisterMain = 1;
inline constexpr std::uint64_t kRegisterLocal = 2;
inline constexpr std::uint64_t kRegistersBoth = kRegisterMain | kRegisterLocal;
std::uint64_t CallRegisterTargets(const TRozRecEx& call);
// Appends the call to each register of targets not in written and returns written with those
// that took it. A register one of whose last tailRecords whole records already is the record (the
// append of a run that ended before it could note it) counts as written without a second append;
// 0 looks for nothing. A write that fails for want of space releases the disk reserve
// (UDiskReserve.h) and is tried once more. The caller holds CallRegisterLock; nothing is
// journalled here.
std::uint64_t AppendCallRecordTo(const TRozRecEx& call, std::uint64_t targets,
                                 std::uint64_t written, int tailRecords);
// Whether one of the register file's last `records` whole records is the record (read in one go:
// a few hundred records at most).
bool RegisterTailHolds(const std::string& path, const TRozRecEx& record, int records);

// ---- the permanent register ---------------------------------------------------------------------

// The oldest DataRozmowy of the records that still name a recording (RecSize neither 0 nor
// 0xFFFFFFFF), starting from now: the date stays now when the register is missing or none does.
// Sets the oldest recording date that DeleteOldestRecordingDay uses, and returns it.
TDateTime FindOldestRecordingDate();
TDateTime GetOldestRecordingDate();

// Marks every record of the oldest recording date (whole days compared), also those that had no
// recording, with RecSize 0xFFFFFFFF, then deletes that day's file in the main recordings folder.
// Day files of that date in the spare folders stay. Returns the number of records marked.
std::int64_t DeleteOldestRecordingDay();

// Writes "yyyy_mm_dd.ARA" in the archive folder (ending with '/') with the register records of the
// date, in register order, and with recordings a copy of that day's main-folder day file as
// "yyyy_mm_dd.AWA". Refuses with the message box "Brak miejsca..." when the archive drive has less
// free room than 1 MiB plus the day file. An archive that would be empty is not left behind.
// True when the archive was written.
bool ArchiveRegisterDay(const std::string& archiveFolder, TDateTime date, bool withRecordings);

// ---- register scans over an open file (also what the fuzz target reads) --------------------------

// The oldest DataRozmowy below start of the records naming a recording; start when there is none.
TDateTime ScanOldestRecordingDate(int fd, TDateTime start);
// Sets RecSize 0xFFFFFFFF in every record whose DataRozmowy falls on the day of `day`, writing back
// only the records that change. Returns the number of records of that day, or -1 on an I/O error.
std::int64_t MarkRegisterDay(int fd, TDateTime day);
// Appends the records of the day to out; returns their number, or -1 on an I/O error.
std::int64_t CopyRegisterDay(int fd, TDateTime day, int out);

// The whole-day part of a date-time, as the registers compare days (a damaged value, NaN, falls
// on no day).
inline double DayOf(TDateTime t) { return std::trunc(t); }

}  // namespace orv
