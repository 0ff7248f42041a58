#pragma once
// Call records between their source and the pending call-record queue.
//
// A recorder deletes a record once it is confirmed, so a record read from a recorder is written
// down here, and the call journal made durable, before the confirmation goes out; it stays here,
// decoded, until QueueCallRecord has put it into a pending slot (which releases it in the same
// hold of CallQueueLock). A record from any other source (a file, Lumo, a plug-in) is written down
// when the collector hands it on. The server's call journal copies the entries with the three
// call tables, so after a crash each record is found either here or in the pending queue, never
// in both and never in neither.
//
// A confirmation whose answer did not come leaves its record unsure: the recorder may hold it
// still. The next read of that recorder settles it: the same 32 bytes at the head of the recorder
// are that record (confirmed now, decoded once), anything else means the recorder had deleted it.
//
// Everything here is under CallQueueLock, held only to copy; the "Locked" functions expect it.
#include <cstddef>
#include <cstdint>

#include "core/URozRecEx.h"

namespace orv {

inline constexpr int kK5IntakeSlots = 64;

enum class IntakeState : std::uint8_t {
  Free = 0,
  Unconfirmed = 1,  // read and written down; the confirmation's outcome is not known
  Confirmed = 2,    // the recorder has deleted it; not decoded yet
  Decoded = 3,      // a call record waiting for a pending slot
};

#pragma pack(push, 1)
// One entry as the call journal stores it (its layout is that file's).
struct TK5IntakeEntry {
  std::uint8_t State;      // IntakeState
  std::uint8_t Inst;       // 1-8
  std::uint8_t HandedOut;  // a Decoded record the collector holds now; 0 in the journal's copy
  std::uint8_t Reserved;
  std::uint64_t Ticket;    // unique within the process run; 0 never names an entry
  std::uint8_t Raw[32];    // the recorder's record (Unconfirmed, Confirmed)
  TRozRecEx Record;        // the decoded call record (Decoded)
};
#pragma pack(pop)
static_assert(sizeof(TK5IntakeEntry) == 556);
static_assert(offsetof(TK5IntakeEntry, Ticket) == 4);
static_assert(offsetof(TK5IntakeEntry, Raw) == 12);
static_assert(offsetof(TK5IntakeEntry, Record) == 44);

// Empties the area (start-up before any thread runs; tests).
void ClearK5Intake();

// A raw record of the instance, Unconfirmed; its ticket, or 0 when the area is full.
std::uint64_t AddK5IntakeRaw(std::uint8_t inst, const std::uint8_t (&raw)[32]);
// The first entry of the instance in that state, copied; false when there is none.
bool FindK5Intake(std::uint8_t inst, IntakeState state, TK5IntakeEntry& out);
void SetK5IntakeConfirmed(std::uint64_t ticket);
// The entry becomes the decoded record, not handed out (ticket 0: a new entry). Its ticket, or 0
// when a new entry found no room.
std::uint64_t SetK5IntakeDecoded(std::uint64_t ticket, std::uint8_t inst, const TRozRecEx& record);
// A decoded record handed to the collector at once (a source other than a recorder).
std::uint64_t AddK5IntakeHandedOut(std::uint8_t inst, const TRozRecEx& record);
// The oldest decoded record of the instance that nobody holds: copied, marked handed out.
bool TakeK5IntakeDecoded(std::uint8_t inst, TRozRecEx& record, std::uint64_t& ticket);
// Forgets the entry (a record that gives no call record, or one never confirmed).
void DropK5Intake(std::uint64_t ticket);
void DropK5IntakeLocked(std::uint64_t ticket);
// Entries in use (any state), for tests and the drain.
int CountK5Intake();

// ---- the call journal's side -------------------------------------------------------------------

// Copies the entries in use, in ticket order, with HandedOut cleared; their number. The caller
// holds CallQueueLock.
int CopyK5IntakeLocked(TK5IntakeEntry* out, int capacity);
// Puts journal entries back (start-up, before the collector runs); new tickets are given. False
// when an entry found no room or names no instance 1-8 (it is left out).
bool RestoreK5Intake(const TK5IntakeEntry& entry);

// Makes the call journal durable before a recorder's record is confirmed; the server installs its
// writer at start-up. Without one (tests of the collector alone) nothing is written and the
// confirmation goes ahead.
using K5IntakeDurable = bool (*)();
void SetK5IntakeDurable(K5IntakeDurable fn);
[[nodiscard]] bool MakeK5IntakeDurable();

}  // namespace orv
