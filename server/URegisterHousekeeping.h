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

}  // namespace orv
