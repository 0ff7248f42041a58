#pragma once
// The pending call-record queue and the pairing of call records with recordings.
//
// Every call record the server learns of (from a K5 instance, a CTI or record plug-in, or a
// channel script) enters the queue through QueueCallRecord. On entry it is matched with the
// recording channel that carried the call, by that channel's pairing mode, and a recording still
// running on that channel is cut so that its first part can be joined with the record. The
// collector's two passes (BreakJoinedCalls, AssignPairingNumbers) then give each matched record
// and its finished recording one common pairing number, 1-65,535. The register housekeeping
// takes the slots out: it joins a pending slot and a recording slot with the same pairing number,
// takes a pending slot alone once its wait deadline has passed, and frees it (state 0), all under
// CallQueueLock.
//
// Locks: the slot table, the pairing counter and both passes are under CallQueueLock (the
// recording slots of URecordingSlots.h share it); the Bil monitor ring is under
// MonitorBuffersLock, never taken while CallQueueLock is held. The pairing stages read channel
// settings and cut recordings without holding CallQueueLock, so a caller of QueueCallRecord or of
// the passes must hold neither lock.
#include <cstddef>
#include <cstdint>

#include "core/DateTime.h"
#include "core/URozRecEx.h"
#include "core/USettingsStore.h"
#include "k6/URecordingSlots.h"

namespace orv {

inline constexpr std::size_t kPendingCallSlotSize = 3618;
inline constexpr int kPendingCallSlots = 256;
inline constexpr int kBilMonitorEntries = 256;

// Slot states.
inline constexpr std::uint8_t kPendingFree = 0;
inline constexpr std::uint8_t kPendingWaiting = 2;
// Pairing numbers below 1.
inline constexpr std::int32_t kPairingNoChannel = -1;  // no channel matched the record
inline constexpr std::int32_t kPairingMatched = 0;     // channel matched, number not given yet

// Call types counted as internal calls.
inline constexpr std::uint8_t kTypInternalOutgoing = 4;
inline constexpr std::uint8_t kTypInternalIncoming = 5;

// "Lost" calls of pairing mode 9 pair only when the record started this close to the call.
inline constexpr std::uint16_t kLostCallMaxSeconds = 30;
// Two numbers are near when FuzzyCompare gives at least this.
inline constexpr std::int32_t kNearNumberMinimum = -3;

#pragma pack(push, 1)
struct TPendingCallSlot {
  std::uint8_t State;             // 0 free, 2 pending
  std::int32_t PairingNumber;     // -1 no channel, 0 channel found, 1-65,535 paired
  TRozRecEx Record;               // Channel holds the matched channel
  TDateTime WaitDeadline;         // queueing time + billing delay
  TDateTime TransferDeadline;     // matching time + the channel's transfer test time; 0 unset
  std::uint8_t Joined;            // joined-calls setting when the transfer deadline was set
  std::uint8_t Reserved;
  TMailRequest MailRequest;       // not written by the queue; blanked in the Bil monitor copy
  TDateTime StartEstimate;        // queueing time - CzasTrwania seconds
};
#pragma pack(pop)
static_assert(sizeof(TPendingCallSlot) == kPendingCallSlotSize);
static_assert(offsetof(TPendingCallSlot, PairingNumber) == 1);
static_assert(offsetof(TPendingCallSlot, Record) == 5);
static_assert(offsetof(TPendingCallSlot, WaitDeadline) == 517);
static_assert(offsetof(TPendingCallSlot, TransferDeadline) == 525);
static_assert(offsetof(TPendingCallSlot, Joined) == 533);
static_assert(offsetof(TPendingCallSlot, Reserved) == 534);
static_assert(offsetof(TPendingCallSlot, MailRequest) == 535);
static_assert(offsetof(TPendingCallSlot, StartEstimate) == 3610);

TPendingCallSlot ZeroPendingCallSlot();

// ---- The table ------------------------------------------------------------------------------

// Frees every slot (start-up, before any thread runs; tests).
void ClearPendingCallSlotsUsed();
// Used slots; takes CallQueueLock.
int CountUsedPendingCallSlots();
// The same for a caller that holds CallQueueLock (the status copy counts all three tables).
int CountUsedPendingCallSlotsLocked() REQUIRES(CallQueueLock());
// Slot 0-255 of the table itself; the caller holds CallQueueLock over every access (the register
// housekeeping consumes and frees slots this way).
TPendingCallSlot& PendingCallSlotAt(int index) REQUIRES(CallQueueLock());
// Copies slot 0-255 out under CallQueueLock; false (out zeroed) for an index out of range.
bool ReadPendingCallSlot(int index, TPendingCallSlot& out);
// Frees slot 0-255 under CallQueueLock.
void FreePendingCallSlot(int index);

// True when a slot is free and not promised to a producer still pairing (under CallQueueLock).
// Only a hint: another producer may take the slot first, so QueueCallRecord's result counts.
bool HasFreeQueueSlot();

// Queues a call record: promises itself a free slot, builds the pending entry (state 2, pairing
// number -1, Profil := profile, wait deadline now + the billing delay, start estimate now -
// CzasTrwania), runs the four pairing stages (which may set Channel and pairing number 0 and cut
// the matched channel's recording) and stores the entry in the first free slot; while the Bil
// monitor is on a copy goes into its ring. Returns false when no slot was free: the record is
// NOT stored and nothing else happened (no stage ran, no recording was cut), so a caller that
// took it from a source that will not give it again keeps it and offers it again later (the
// collector and the scripts do).
// Callers: the K5 collector (profile = instance 1-8) and the channel scripts. Any thread; the
// caller holds neither CallQueueLock nor MonitorBuffersLock. intakeTicket names the collector's
// written-down copy of the record (UK5Intake.h), released in the same hold that stores the slot.
[[nodiscard]] bool QueueCallRecord(const TRozRecEx& record, std::uint8_t profile,
                                   std::uint64_t intakeTicket = 0);

// The stages QueueCallRecord runs, in order; each returns true to let the next one run. Public
// for the tests and benchmarks; they act on the entry only (never on the table).
bool PairLiveChannel(TPendingCallSlot& entry);
bool PairFinishedRecording(TPendingCallSlot& entry);
bool PairLostLiveChannel(TPendingCallSlot& entry);
bool PairLostRecording(TPendingCallSlot& entry);

// Where the stages send the cuts (ChannelRecBreak) and stops (ChannelRecOff) of matched
// channels; nullptr restores those two. Tests watch the actions this way.
using PairingRecordingAction = void (*)(std::uint16_t channel);
void SetPairingRecordingActions(PairingRecordingAction cut, PairingRecordingAction off);

// ---- Enrichment the collector applies before QueueCallRecord ---------------------------------

// Puts a group name into the first empty Grupa entry; false when all eight are used.
bool AddRecordGroup(TRozRecEx& record, const std::string& name);
// Dynamic groups the channel scripts filled (dyn_grp_ab): matched by NumerAbonenta (state 1) or
// by the record's TapiId (state 2); each use lowers the entry's remaining uses.
void AddDynamicGroups(TRozRecEx& record);
// The first number group named after NumerAbonenta: its group names whose rule applies.
void AddNumberGroups(TRozRecEx& record);
// The operator logged in on the extension's channel (pairing mode 2 or 6, client login valid,
// key set): Osoba := the account's login, and its group names whose rule applies.
void AddOperatorGroups(TRozRecEx& record);

// ---- The collector's two passes ----------------------------------------------------------------

// With joined calls on: for each pending slot whose transfer deadline passed, cuts the recording
// of the channel that carries its line (pairing modes 1, 3, 6) and clears its joined flag.
void BreakJoinedCalls();
// Gives each waiting recording and the pending records that match it one pairing number.
void AssignPairingNumbers();

// The next pairing number (1-65,535, never 0); the caller holds CallQueueLock.
std::int32_t NextPairingNumberLocked() REQUIRES(CallQueueLock());
// Sets the counter (start-up sets 1; tests).
void SetPairingCounter(std::uint16_t value);

// ---- The Bil monitor ring ---------------------------------------------------------------------

// Starts or stops the ring (subscribed flag, both indexes 0).
void StartBilMonitor();
void StopBilMonitor();
bool BilMonitorSubscribed();
// Fills out with zeros; when an entry waits, copies the oldest one and returns true.
bool ReadBilMonitor(TPendingCallSlot& out);
// While subscribed, copies the entry to the write index with its SMTP login blanked and advances
// the index. A write that would lap the reader drops the oldest unread entry (counted; the first
// drop of a spell journalled), so the ring keeps the newest 255. Takes MonitorBuffersLock.
void PutBilMonitor(const TPendingCallSlot& entry);
// Entries dropped since the ring was started.
std::uint32_t BilMonitorDropped();

}  // namespace orv
