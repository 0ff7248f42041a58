#include "k5/UK5Intake.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

#include "core/USettingsStore.h"
#include "platform/Mutex.h"

namespace orv {
namespace {

using Guard = MutexLock;

// Under CallQueueLock.
TK5IntakeEntry g_entries[kK5IntakeSlots];
std::uint64_t g_nextTicket = 1;

std::atomic<K5IntakeDurable> g_durable{nullptr};

TK5IntakeEntry* FindTicketLocked(std::uint64_t ticket) {
  if (ticket == 0) return nullptr;
  for (auto& e : g_entries)
    if (e.State != static_cast<std::uint8_t>(IntakeState::Free) && e.Ticket == ticket) return &e;
  return nullptr;
}

TK5IntakeEntry* FreeEntryLocked() {
  for (auto& e : g_entries)
    if (e.State == static_cast<std::uint8_t>(IntakeState::Free)) return &e;
  return nullptr;
}

void Clear(TK5IntakeEntry& e) { std::memset(&e, 0, sizeof e); }

// A new entry with its ticket; nullptr when the area is full.
TK5IntakeEntry* NewEntryLocked(std::uint8_t inst, IntakeState state) {
  TK5IntakeEntry* e = FreeEntryLocked();
  if (e == nullptr) return nullptr;
  Clear(*e);
  e->State = static_cast<std::uint8_t>(state);
  e->Inst = inst;
  e->Ticket = g_nextTicket++;
  return e;
}

}  // namespace

void ClearK5Intake() {
  Guard g(CallQueueLock());
  for (auto& e : g_entries) Clear(e);
}

std::uint64_t AddK5IntakeRaw(std::uint8_t inst, const std::uint8_t (&raw)[32]) {
  Guard g(CallQueueLock());
  TK5IntakeEntry* e = NewEntryLocked(inst, IntakeState::Unconfirmed);
  if (e == nullptr) return 0;
  std::memcpy(e->Raw, raw, sizeof e->Raw);
  return e->Ticket;
}

bool FindK5Intake(std::uint8_t inst, IntakeState state, TK5IntakeEntry& out) {
  Guard g(CallQueueLock());
  const TK5IntakeEntry* best = nullptr;
  for (const auto& e : g_entries)
    if (e.State == static_cast<std::uint8_t>(state) && e.Inst == inst &&
        (best == nullptr || e.Ticket < best->Ticket))
      best = &e;
  if (best == nullptr) return false;
  out = *best;
  return true;
}

void SetK5IntakeConfirmed(std::uint64_t ticket) {
  Guard g(CallQueueLock());
  if (TK5IntakeEntry* e = FindTicketLocked(ticket))
    e->State = static_cast<std::uint8_t>(IntakeState::Confirmed);
}

std::uint64_t SetK5IntakeDecoded(std::uint64_t ticket, std::uint8_t inst, const TRozRecEx& record) {
  Guard g(CallQueueLock());
  TK5IntakeEntry* e = FindTicketLocked(ticket);
  if (e == nullptr) e = NewEntryLocked(inst, IntakeState::Decoded);
  if (e == nullptr) return 0;
  e->State = static_cast<std::uint8_t>(IntakeState::Decoded);
  e->HandedOut = 0;
  e->Record = record;
  return e->Ticket;
}

std::uint64_t AddK5IntakeHandedOut(std::uint8_t inst, const TRozRecEx& record) {
  Guard g(CallQueueLock());
  TK5IntakeEntry* e = NewEntryLocked(inst, IntakeState::Decoded);
  if (e == nullptr) return 0;
  e->HandedOut = 1;
  e->Record = record;
  return e->Ticket;
}

bool TakeK5IntakeDecoded(std::uint8_t inst, TRozRecEx& record, std::uint64_t& ticket) {
  Guard g(CallQueueLock());
  TK5IntakeEntry* best = nullptr;
  for (auto& e : g_entries)
    if (e.State == static_cast<std::uint8_t>(IntakeState::Decoded) && e.Inst == inst &&
        e.HandedOut == 0 && (best == nullptr || e.Ticket < best->Ticket))
      best = &e;
  if (best == nullptr) return false;
  best->HandedOut = 1;
  record = best->Record;
  ticket = best->Ticket;
  return true;
}

void DropK5IntakeLocked(std::uint64_t ticket) {
  if (TK5IntakeEntry* e = FindTicketLocked(ticket)) Clear(*e);
}

void DropK5Intake(std::uint64_t ticket) {
  Guard g(CallQueueLock());
  DropK5IntakeLocked(ticket);
}

int CountK5Intake() {
  Guard g(CallQueueLock());
  return static_cast<int>(std::count_if(std::begin(g_entries), std::end(g_entries), [](const auto& e) {
    return e.State != static_cast<std::uint8_t>(IntakeState::Free);
  }));
}

int CopyK5IntakeLocked(TK5IntakeEntry* out, int capacity) {
  int n = 0;
  for (const auto& e : g_entries) {
    if (e.State == static_cast<std::uint8_t>(IntakeState::Free) || n >= capacity) continue;
    out[n] = e;
    out[n].HandedOut = 0;
    ++n;
  }
  std::sort(out, out + n, [](const TK5IntakeEntry& a, const TK5IntakeEntry& b) {
    return a.Ticket < b.Ticket;
  });
  return n;
}

bool RestoreK5Intake(const TK5IntakeEntry& entry) {
  const auto state = static_cast<IntakeState>(entry.State);
  if (entry.Inst < 1 || entry.Inst > 8 ||
      (state != IntakeState::Unconfirmed && state != IntakeState::Confirmed &&
       state != IntakeState::Decoded))
    return false;
  Guard g(CallQueueLock());
  TK5IntakeEntry* e = NewEntryLocked(entry.Inst, state);
  if (e == nullptr) return false;
  const std::uint64_t ticket = e->Ticket;
  *e = entry;
  e->Ticket = ticket;
  e->HandedOut = 0;
  e->Reserved = 0;
  return true;
}

void SetK5IntakeDurable(K5IntakeDurable fn) { g_durable.store(fn); }

bool MakeK5IntakeDurable() {
  const K5IntakeDurable fn = g_durable.load();
  return fn == nullptr || fn();
}

}  // namespace orv
