#pragma once
// The call journal: what the server holds of the calls it has taken and not yet registered, kept
// on disk so that a crash (or a stop) loses none of them. It is one file in the data folder,
// kCallJournalFile, replaced whole (written beside it, synced, renamed over it) each time it is
// written, holding a copy of:
//   - the K5 intake: records read from a recorder (written before the recorder is told to delete
//     them) and records handed on by the collector, until the pending queue has them;
//   - the pending call records, the finished recordings (table and overflow list) and the
//     finished-call queue with each entry's progress (how far the housekeeping got with it).
// The copy is taken in one hold of CallQueueLock, and every move of a call between those tables
// happens in one such hold, so each call is in the file exactly once.
//
// It is written before each step that would lose something otherwise: before a recorder's
// record is confirmed (by the collector), after a recording finished (by its link thread), and
// by the housekeeping before each step of a finished call (where the image is to go, where the
// audio went and the record the registers get, the registers' having it), which waits while the
// journal cannot be written; and at the end of each housekeeping tick when anything changed. A
// write that finds the disk full releases the disk reserve (billing/UDiskReserve.h) and tries
// once more.
//
// At start-up RestoreCallJournal puts everything back (with fresh waits for a partner, so a call
// cut by the crash still pairs within the pairing wait), and every local recording file left in
// the buffer folder that no restored recording names becomes a recording of a call cut short: its
// audio so far, the fields a recording ending now would get. The housekeeping then registers them
// as if nothing had happened, repeating nothing that had reached a register, Rozmowy.txt or the
// database spool.
//
// The file format (ours, little-endian): a 32-byte head ("OrvKolej", u32 version 1, u32 payload
// size, u32 packed size, u32 CRC-32 of the packed bytes, u64 write sequence), then the payload
// packed with zlib: items of u8 kind, u16 index, u32 size and the item's bytes, in the layouts of
// TPendingCallSlot, TRecordingSlot, TFinishedCallSlot, TFinishedProgress and TK5IntakeEntry, each
// without its trailing zero bytes (the size says how many are there). An item shorter than its
// layout reads as if its missing bytes were zero, so a layout may grow at its end by fields whose
// zero means "none" and older files still load (TFinishedProgress grew by ImageOffset so).
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "billing/UFinishedCalls.h"
#include "k5/UCallQueue.h"
#include "k5/UK5Intake.h"
#include "k6/URecordingSlots.h"

namespace orv {

inline constexpr char kCallJournalFile[] = "Kolejka.jnl";
inline constexpr std::uint32_t kCallJournalVersion = 1;
inline constexpr std::size_t kCallJournalHeadSize = 32;
// A part-recording's file kept after its audio could not be stored (its call is registered
// without audio): renamed with this ending, so the start-up does not take it in again.
inline constexpr char kSetAsideSuffix[] = ".bak";

// Everything the file holds.
struct TCallJournalImage {
  std::vector<TPendingCallSlot> Pending;
  std::vector<TRecordingSlot> Recordings;
  std::vector<TRecordingSlot> Overflow;  // oldest first
  std::vector<std::pair<TFinishedCallSlot, TFinishedProgress>> Finished;
  std::vector<TK5IntakeEntry> Intake;
  std::uint64_t Sequence = 0;
  bool Empty() const {
    return Pending.empty() && Recordings.empty() && Overflow.empty() && Finished.empty() &&
           Intake.empty();
  }
};

// The file's bytes and back. Decoding checks every size before it reads and refuses a head,
// checksum or item that is not right (false; out then holds the items read before the fault).
std::vector<std::uint8_t> EncodeCallJournal(const TCallJournalImage& image);
[[nodiscard]] bool DecodeCallJournal(std::span<const std::uint8_t> bytes, TCallJournalImage& out);

// The tables as they stand, in one hold of CallQueueLock.
TCallJournalImage CaptureCallJournal();

// Writes the journal now; true when the file holds the tables as they stood at the call (or a
// later state). Any thread, without CallQueueLock held.
bool WriteCallJournal();
// The same, but only when the tables differ from what was last written.
void WriteCallJournalIfChanged();

struct TCallJournalRestore {
  int Pending = 0;
  int Recordings = 0;
  int Finished = 0;
  int Intake = 0;
  int CutShort = 0;  // part-recordings of the buffer folder taken in
  bool Damaged = false;  // the file could not be read whole (kept aside)
};
// At start-up, after the settings are loaded and before the engine threads run: puts the calls of
// the journal back into the tables, takes the buffer folder's part-recordings in, arms the disk
// reserve, writes the journal and installs its writers (the collector's before each confirmation,
// the recording layer's after each finished recording). Sets the drain flag when it put anything
// back, so the housekeeping runs even without a start of recording.
TCallJournalRestore RestoreCallJournal();
// Removes the writers again (shut-down, once the engine threads have ended).
void StopCallJournal();

// Whether a file name of the buffer folder is a channel's local recording file
// ("Ch" + channel + "_YYYY_MM_DD_hh_mm_ss" [+ "_n"] + ".tk6"); channel and start come out of it.
[[nodiscard]] bool ParseRecordingFileName(const std::string& name, std::uint16_t& channel,
                                          TDateTime& start);
// The finished recording of a part-recording file as a recording ending now would have it; false
// for a file that is not one (its header is no ring).
[[nodiscard]] bool CutShortRecording(const std::string& path, std::uint16_t channel,
                                     TDateTime start, TRecordingSlot& out);

}  // namespace orv
