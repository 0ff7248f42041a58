#pragma once
// The finished-call queue: 256 entries of 7,225 bytes, each a call joined with its recording (or
// found to have none), under CallQueueLock (shared with the recording slots and the pending call
// records, held only to search and copy). QueueFinishedCall is its only writer; the register
// housekeeping handles the oldest entry once the clock has reached its queued time, then zeroes it.
//
// A full queue loses nothing: QueueFinishedCall says so and the caller keeps the call where it
// came from (its recording slot or pending call-record slot) for a later tick.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/DateTime.h"
#include "core/URozRecEx.h"
#include "core/USettingsStore.h"
#include "k6/URecordingSlots.h"

namespace orv {

inline constexpr std::size_t kFinishedCallSlotSize = 7225;
inline constexpr int kFinishedCallSlots = 256;

#pragma pack(push, 1)
struct TFinishedCallSlot {
  std::uint8_t Used;          // 0 free, 1 holds a call
  TDateTime Queued;           // handled once the clock has reached it
  TRozRecEx Call;
  TRecordingSlot Recording;   // all zero when the call has no recording
  std::uint8_t MailFlag;      // 1 when a notification mail is to be sent
  TMailRequest Mail;
};
#pragma pack(pop)
static_assert(sizeof(TFinishedCallSlot) == kFinishedCallSlotSize);
static_assert(alignof(TFinishedCallSlot) == 1);
static_assert(offsetof(TFinishedCallSlot, Used) == 0);
static_assert(offsetof(TFinishedCallSlot, Queued) == 1);
static_assert(offsetof(TFinishedCallSlot, Call) == 9);
static_assert(offsetof(TFinishedCallSlot, Recording) == 521);
static_assert(offsetof(TFinishedCallSlot, MailFlag) == 4149);
static_assert(offsetof(TFinishedCallSlot, Mail) == 4150);

// NumerWybrany of a call record built for a recording without call data: three blanks, the word,
// three blanks.
inline constexpr char kRecordingPlaceholder[] = "   nagranie   ";

// The signalling record kinds with a meaning here (TSignalRecord::Reserved).
inline constexpr std::uint8_t kSignalKindExtension = 1;  // numbers straight from the signalling
inline constexpr std::uint8_t kSignalKindDrop = 2;       // the call is not to be registered

// How far the register housekeeping got with an entry. It sits beside the entry (same index, same
// lock), goes to the call journal with it, and after a restart the housekeeping goes on from
// there, so nothing that reached a file is done twice. The housekeeping has a step in the journal
// before it writes what the step says to a file (write-ahead), so after a restart only the step
// under way can have reached its file.
enum : std::uint8_t {
  kFinishedQueued = 0,
  kFinishedMailed = 1,       // the notification mail went (or was not asked for)
  kFinishedStored = 2,       // the audio is in its day file (or the call keeps none)
  kFinishedRegistering = 3,  // Final is the call as the registers get it
  kFinishedRegistered = 4,   // both main registers hold it
};
// What becomes of the local recording file once the store is written down.
enum : std::uint8_t {
  kLocalFileKeep = 0,     // no recording, or a shared one another call stores
  kLocalFileDelete = 1,   // stored, exported or dropped
  kLocalFileSetAside = 2, // the audio could not be stored: kept under another name
};

#pragma pack(push, 1)
// Its layout is the call journal's.
struct TFinishedProgress {
  std::uint8_t Phase;
  std::uint8_t Output;      // 1: the call is registered and output after the store
  std::uint8_t Attribute;   // the attribute request taken for it, 0 none
  std::uint8_t Recovered;   // restored after a restart: the step under way may have reached its file
  std::uint8_t LocalFile;   // kLocalFile*
  std::uint8_t ImageAt;     // where the store was about to write the image (UDayFiles.h
                            // TImagePlace::At; 0 not yet)
  std::uint8_t LocalFileGone;  // 1: the local file went as LocalFile says
  std::uint8_t Reserved;
  std::uint64_t Targets;    // the registers the call goes to: bit 0 Rejestracja.XR6, bit 1
                            // Local.XR6, bit 1 + u the register of network user u (1-32)
  std::uint64_t Written;    // those of them that hold it
  TDateTime OutputSince;    // first failed try of the export output (0: none failed)
  TDateTime StoreSince;     // first try of the store that found the day files unwritable
  TRozRecEx Final;          // the call as registered, from kFinishedRegistering on
  ShortString<255> OutputName;  // the description file of export mode 1, once named
  std::uint64_t ImageOffset;    // with ImageAt: the offset the image was to start at
};
#pragma pack(pop)
// Grown at its end only: a journal written with a shorter layout reads its missing fields as 0.
static_assert(sizeof(TFinishedProgress) == 816);
static_assert(offsetof(TFinishedProgress, ImageAt) == 5);
static_assert(offsetof(TFinishedProgress, OutputName) == 552);

// A slot with every byte zero.
TFinishedCallSlot ZeroFinishedCallSlot();

// Frees every entry (start-up, before any thread runs; tests).
void ClearFinishedCallSlotsUsed();
// Used entries; the caller holds CallQueueLock.
int CountUsedFinishedCallSlots() REQUIRES(CallQueueLock());

// The settings QueueFinishedCall reads, read before CallQueueLock is taken.
struct TQueueSettings {
  std::uint8_t IsdnVoipData = 0;  // "Clip" of the recording's channel: call data from ISDN/VoIP
  std::uint8_t AnalogClip = 0;    // "AClip" of the recording's channel: analogue caller ID
  std::string ChannelNumber;      // "FNum" of the recording's channel
  std::uint8_t DdiDigits = 0;     // N_in
  std::uint8_t CallingDigits = 0; // N_out
  std::string DefaultDdi;
  std::string DefaultCalling;
  std::string IncomingRules[8];
  std::string OutgoingRules[8];
  bool PackDtmf = false;
  std::uint8_t CaseInfo1 = 0;     // the case-information bytes of the call's Channel
  std::uint8_t CaseInfo2 = 0;
};
// The settings as they stand now for this call and recording.
TQueueSettings ReadQueueSettings(const TRozRecEx& call, const TRecordingSlot& recording);

// Completes a copy of the call from the recording: its signalling identifier, numbers and type from
// the ISDN/VoIP signalling record or from analogue caller ID where the call record has none of its
// own, and the end code of an outgoing call not connected. False when the signalling record says
// the call is not to be registered (kind 2). Pure.
[[nodiscard]] bool MergeRecordingIntoCall(TRozRecEx& call, const TRecordingSlot& recording,
                                          const TQueueSettings& settings);

enum class QueueResult : std::uint8_t {
  Queued,   // in the queue; one more registration counted
  Full,     // all 256 entries in use: nothing changed, the caller keeps the call and retries
  Dropped,  // the signalling says the call is not registered: the recording's file was deleted
};

// Merges the recording into a copy of the call and stores it in the first free entry with now as
// its queued time. The mail goes with it: the recording's own request when the recording carries
// one, else the given request when mailFlag is set. recording all zero: no recording.
[[nodiscard]] QueueResult QueueFinishedCall(const TRozRecEx& call, const TRecordingSlot& recording,
                                            const TMailRequest& mail, std::uint8_t mailFlag);

// QueueFinishedCall in two halves, for a caller that frees the call's source slots in the same
// hold of CallQueueLock that stores the entry. MakeFinishedCall reads the settings and merges
// (no lock; Dropped deletes nothing: the caller deletes the recording's file); the caller then
// stores with StoreFinishedCallLocked (false when all 256 entries are in use) and counts the
// registration with IncRegistrationsTotal.
[[nodiscard]] QueueResult MakeFinishedCall(const TRozRecEx& call, const TRecordingSlot& recording,
                                           const TMailRequest& mail, std::uint8_t mailFlag,
                                           TFinishedCallSlot& out);
[[nodiscard]] bool StoreFinishedCallLocked(const TFinishedCallSlot& slot);

// The call record of a recording that has no call data.
TRozRecEx BuildRecordingCallRecord(const TRecordingSlot& recording);

// Deletes the recording's local file when the recording is in use.
void DeleteFinishedRecordingFile(const TRecordingSlot& recording);

// ---- for the register housekeeping ----------------------------------------------------------

// Entry 0-255 itself; the caller holds CallQueueLock over every access.
TFinishedCallSlot& FinishedCallSlotAt(int index) REQUIRES(CallQueueLock());
// Under CallQueueLock: the used entry with the smallest queued time (the first of equals), copied
// to out (with its progress) when the clock (now) has reached it. Its index, or -1 (out zeroed)
// when none is due. The entry stays in the queue until ClearFinishedCallSlot.
int FindOldestFinishedCall(TDateTime now, TFinishedCallSlot& out,
                           TFinishedProgress* progress = nullptr);
// Zeroes entry 0-255 and its progress under CallQueueLock.
void ClearFinishedCallSlot(int index);
// The progress of entry 0-255; the caller holds CallQueueLock.
TFinishedProgress& FinishedProgressAt(int index);
// Writes the progress of entry 0-255 under CallQueueLock, while the entry is in use.
void SetFinishedProgress(int index, const TFinishedProgress& progress);
// An entry and its progress as the call journal kept them, into the first free entry with the
// Recovered mark (start-up, before any thread runs). False when no entry is free.
bool RestoreFinishedCall(const TFinishedCallSlot& slot, const TFinishedProgress& progress);
// How many entries RestoreFinishedCall put back since the queue was last cleared: no more calls
// than that can have reached a register after the journal was last written, so a restored call
// is looked for among that many records at a register's end.
int RestoredFinishedCalls();

}  // namespace orv
