#pragma once
// The register housekeeping: the single place where a finished call becomes a registered call.
// One tick of it runs on the main thread on every short tick of the server's first timer: the
// no-data and disk alarms, automatic archiving and deletion of old recordings, the four pairing
// steps that join finished recordings and pending call records into the finished-call queue, and
// then the oldest finished call (mail, filters, storage, attribute requests, output).
//
// It lives with the server because it joins the tables of the K6 recorder (recording slots), the
// K5 collector (pending call records) and billing (finished-call queue, registers).
//
// Nothing here waits without bound: CallQueueLock is held only to scan and copy; CallRegisterLock,
// which a client holds across a register transfer, is tried for a short while and the work waits
// for a later tick when it stays busy; mail and SQL have their 30 s time-outs. A full finished-call
// queue holds calls back in their slots (back-pressure), it never drops them.
//
// Nothing is lost to a crash or a full or read-only disk: a call moves between the tables in one
// hold of CallQueueLock, and each step of a finished call is in the call journal (UCallJournal.h)
// before it is done (write-ahead): where its image is to go before the first byte of it, where
// its audio went and the record the registers get before the local file goes and before any
// register gets it, the registers' having it before its line of Rozmowy.txt or its database row.
// So after a restart each call goes on from where it was and nothing that reached a file is done
// twice: an image begun is completed where it was begun, and a register is searched for the
// record among as many records at its end as the journal gave calls back. A call whose registers
// or journal cannot be written (read-only folder, full disk past its reserve) stays at the head
// of the queue and is tried again each tick until both main registers hold it and the journal
// says so; only then is it output. Such a spell is said once at its start and once at its end
// (Parvo32.OVL and the event log).
#include <cstdint>

#include "core/DateTime.h"

namespace orv {

inline constexpr char kArchiveQuestionText[] =
    "System wykrył konieczność automatycznej archiwizacji rejestracji, naciśnij \"Tak\" aby "
    "archiwizować lub \"Nie\" aby anulować archiwizację ?";
inline constexpr char kArchiveQuestionCaption[] = "Pytanie";
inline constexpr std::uint32_t kArchiveQuestionFlags = 0x24;
inline constexpr std::uint32_t kArchiveQuestionTimeoutMs = 30000;
// The journal line while the finished-call queue stays full (once per episode).
inline constexpr char kQueueFullJournal[] =
    "Kolejka rozmów zakończonych pełna: rozmowy czekają w tablicach";
// A call whose day files cannot be written (a read-only or forbidden recordings folder, with room
// on its drive) keeps its audio this long, tried again each tick; then it is registered without.
inline constexpr std::uint32_t kStoreRetryLimitMs = 10 * 60 * 1000;
// The call journal is brought up to date with the tick's moves at most this often.
inline constexpr std::uint32_t kJournalCatchUpMs = 1000;
// How long a tick tries CallRegisterLock before it leaves the work for a later tick.
inline constexpr std::uint32_t kRegisterLockTryMs = 20;

// The events of the housekeeping.
enum : std::uint8_t {
  kEventNoRecordings = 80,
  kEventRecordingsBack = 81,
  kEventNoCallRecords = 82,
  kEventCallRecordsBack = 83,
  kEventDiskFull = 96,
  kEventDiskOk = 97,
  kEventRegisterFailed = 127,  // the registers or day files cannot be written: calls wait
  kEventRegisterBack = 128,    // they can again (Par0: calls in the queue)
  kEventOutputFailed = 129,    // the export output cannot be written
  kEventOutputBack = 130,
};

// Age limits of "Usuwaj rejestrację starszą niż" (setting 1-8) in days; 0 for another value.
int DeletionAgeDays(std::uint8_t setting);

// One tick of every step below, in order.
void RegisterHousekeeping();

// ---- the steps (public for tests and benchmarks) ------------------------------------------------
void CheckNoDataAlarms(TDateTime now);
// Archives one due day (after its question); true when the date moved on.
bool AutoArchiveStep(TDateTime now);
// Deletion by age (one day per calendar day) and by disk use (one day per tick, never today).
void AutoDeleteStep(TDateTime now);
void DiskAlarms();
// The pairing steps: each takes at most one slot, and only while a finished-call entry is free.
// True when it queued, deleted or dropped something.
bool TakeExpiredRecording(TDateTime now);
bool TakeExpiredCallRecord(TDateTime now);
bool PairByRecording();
bool PairByCallRecord();
// Handles the oldest due finished call; true when one was handled (and its entry cleared).
bool HandleOldestFinishedCall(TDateTime now);

// Whether the last pairing pass found the queue full (the journal line was written).
bool FinishedQueueHeldBack();

// How long a stop goes on registering calls after the engine threads have ended.
inline constexpr std::uint32_t kStopDrainMs = 30000;
// At a stop, once the engine threads have ended (so nothing new comes): runs the pairing steps
// and the finished calls back to back until nothing more can go on without a partner that can
// no longer come, or the registers cannot be written, or boundMs pass; then writes the database
// spool out within what is left and the call journal, which keeps what is still not registered
// for the next start. Main thread.
void DrainCallsAtStop(std::uint32_t boundMs = kStopDrainMs);

}  // namespace orv
