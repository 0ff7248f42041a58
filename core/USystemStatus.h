#pragma once
// The system status block: run-time state and counters of the engines, modules, links and
// channels, shared by every thread of the server and sent whole to clients (165,475 bytes).
//
// The block is described once, by the tables below (core/RecordFields.h says how they are read):
// they give the packed structs, the check of every offset, the atomics and the accessors, Get,
// Set, Inc, Add or Or followed by the row's accessor name (GetChannelRecLevel, IncK6LoopCount,
// OrModuleErrorFlags, ...).
//
// How it is kept free of data races: every integer and flag field (store A) lives in a naturally
// aligned atomic (relaxed loads and stores, atomic read-modify-write for the Add, Inc and Or
// forms), so the per-packet counters cost one atomic instruction and no lock. Strings, date-times
// and the K5 line states (store L) live in the packed image itself under SystemStatusLock.
// ReadSystemStatus takes the lock, copies the image and writes every atomic into its place of the
// packed layout.
//
// Numbers from callers are checked: a channel outside 1-256, a K6 module outside 1-8, a P7 module
// outside 1-16 or a sub-index outside its table is refused (getters give 0 or an empty text,
// setters do nothing).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/DateTime.h"
#include "core/RecordFields.h"
#include "core/ShortString.h"

namespace orv {

inline constexpr int kStatusChannels = 256;
inline constexpr int kStatusK6Modules = 8;
inline constexpr int kStatusP7Modules = 16;
inline constexpr int kPhoneLcdLines = 6;
inline constexpr int kPhoneLcdWidth = 24;
inline constexpr int kPhoneKeys = 24;
inline constexpr int kPriStatusBytes = 14;
inline constexpr std::uint8_t kSystemStatusRecordKind = 26;

// K6 module 1-8 (the Modules array).
#define ORV_FIELDS_TK6ModuleStatus(R) \
  ORV_ATOMIC_GS(R, ModuleState, std::uint8_t, , 0, SLOT) \
  ORV_ATOMIC_GS(R, LinkQuality, std::uint32_t, , 1, SLOT, ModuleLinkQuality) \
  ORV_ATOMIC_GSO(R, ErrorFlags, std::uint32_t, , 5, SLOT, ModuleErrorFlags) \
  ORV_ATOMIC_GSI(R, SyncCount, std::uint32_t, , 9, SLOT, ModuleSyncCount) \
  ORV_ATOMIC_GSI(R, BufferFullCount, std::uint32_t, , 13, SLOT, ModuleBufferFullCount) \
  ORV_ATOMIC_GS(R, BufferLevel, std::uint32_t, , 17, SLOT, ModuleBufferLevel) \
  ORV_ATOMIC_GSI(R, WatchdogCount, std::uint32_t, , 21, SLOT, ModuleWatchdogCount) \
  ORV_ATOMIC_GSI(R, Watchdog2Count, std::uint32_t, , 25, SLOT, ModuleWatchdog2Count) \
  ORV_ATOMIC_GS(R, LinkState, std::uint8_t, , 29, SLOT, ModuleLinkState) \
  ORV_ATOMIC_GS(R, TxSyncState, std::uint8_t, , 30, SLOT, ModuleTxSyncState)

// The script status of channel 1-256 (the ScriptStatus array).
#define ORV_FIELDS_TScriptStatus(R) \
  ORV_ATOMIC_GS(R, ProgramCounter, std::int32_t, , 0, CHANNEL, ScriptProgramCounter) \
  ORV_ATOMIC_GS(R, Running, std::uint8_t, , 4, CHANNEL, ScriptRunning) \
  ORV_ATOMIC_GS(R, Error, std::uint8_t, , 5, CHANNEL, ScriptError) \
  ORV_ATOMIC_GS(R, DebugPause, std::uint8_t, , 6, CHANNEL, ScriptDebugPause) \
  ORV_TEXT(R, Message, ShortString<255>, , 7, CHANNEL, ScriptMessage) \
  ORV_TEXT(R, Info, ShortString<64>, , 263, CHANNEL, ScriptInfo)

// PhoneKeys: key 1-24; PhoneLcd: display line 0-5; PhoneState: state byte 0-1; PriStatus: module
// 1-8, status byte 0-13; K5LineState: line 0-255. Dtmf and CrmNumber have accessors of their own
// (below); PlaybackActive too.
#define ORV_FIELDS_TSystemStatus(R) \
  ORV_ATOMIC_S(R, RecordKind, std::uint8_t, , 0, ONE, SystemStatusHeaderId) \
  ORV_ATOMIC_S(R, RecordSize, std::uint32_t, , 1, ONE, SystemStatusHeaderSize) \
  ORV_ATOMIC_GS(R, SystemStopped, std::uint8_t, , 5, ONE) \
  ORV_ATOMIC_GSA(R, K6BytesReceived, std::uint64_t, , 6, ONE) \
  ORV_ATOMIC_GSA(R, K6BytesSent, std::uint64_t, , 14, ONE) \
  ORV_ATOMIC_GS(R, K6RateTick, std::uint32_t, , 22, ONE) \
  ORV_ATOMIC_GSA(R, K6WindowBytesReceived, std::uint32_t, , 26, ONE) \
  ORV_ATOMIC_GS(R, K6SendRate, std::uint32_t, , 30, ONE) \
  ORV_ATOMIC_GSA(R, K6WindowBytesSent, std::uint32_t, , 34, ONE) \
  ORV_ATOMIC_GSI(R, K6CommandsReceived, std::uint32_t, , 38, ONE) \
  ORV_ATOMIC_GS(R, K6ReceiveRate, std::uint32_t, , 42, ONE) \
  ORV_ATOMIC_GSI(R, K6CommandsSent, std::uint32_t, , 46, ONE) \
  ORV_ATOMIC_GS(R, UsbResetCount, std::uint32_t, , 50, ONE) \
  ORV_ATOMIC_GS(R, AnalogResetCount, std::uint32_t, , 54, ONE) \
  ORV_ATOMIC_GS(R, IsdnResetCount, std::uint32_t, , 58, ONE) \
  ORV_ATOMIC_GS(R, SystemResetCount, std::uint32_t, , 62, ONE) \
  ORV_ATOMIC_GI(R, RecordingsTotal, std::uint32_t, , 66, ONE) \
  ORV_ATOMIC_GI(R, CallsTotal, std::uint32_t, , 70, ONE) \
  ORV_ATOMIC_GI(R, RegistrationsTotal, std::uint32_t, , 74, ONE) \
  ORV_RAW(R, Modules, TK6ModuleStatus, [8], 78) \
  ORV_ATOMIC_GS(R, RecordingActive, std::uint8_t, [256], 326, CHANNEL, ChannelRecordingActive) \
  ORV_ATOMIC_GSA(R, RecordedSamples, std::uint32_t, [256], 582, CHANNEL, ChannelRecordedSamples) \
  ORV_ATOMIC_GS(R, RecPaused, std::uint8_t, [256], 1606, CHANNEL, ChannelRecPaused) \
  ORV_ATOMIC_GS(R, RecLevel, std::uint16_t, [256], 1862, CHANNEL, ChannelRecLevel) \
  ORV_ATOMIC_GS(R, LevelMax, std::uint16_t, [256], 2374, CHANNEL, ChannelLevelMax) \
  ORV_ATOMIC_GS(R, LevelCount, std::uint32_t, [256], 2886, CHANNEL, ChannelLevelCount) \
  ORV_ATOMIC_GS(R, LevelSum, std::uint32_t, [256], 3910, CHANNEL, ChannelLevelSum) \
  ORV_ATOMIC_RAW(R, PlaybackActive, std::uint8_t, [256], 4934, ChannelPlaybackActive) \
  ORV_ATOMIC_GSA(R, PlayedSamples, std::uint32_t, [256], 5190, CHANNEL, ChannelPlayedSamples) \
  ORV_ATOMIC_GS(R, ListenChannel, std::uint8_t, , 6214, ONE) \
  ORV_ATOMIC_GS(R, IsdnTraceChannel, std::uint16_t, , 6215, ONE) \
  ORV_ATOMIC_GS(R, IsdnTei, std::uint8_t, [256], 6217, CHANNEL, ChannelIsdnTei) \
  ORV_ATOMIC_GS(R, IsdnCrv, std::uint16_t, [256], 6473, CHANNEL, ChannelIsdnCrv) \
  ORV_ATOMIC_GS(R, PlayAutoStop, std::uint8_t, [256], 6985, CHANNEL, ChannelPlayAutoStop) \
  ORV_ATOMIC_GS(R, PhoneKeys, std::uint8_t, [256][24], 7241, CHANNEL_SLOT, ChannelPhoneKey) \
  ORV_ATOMIC_GS(R, PhoneModel, std::uint8_t, [256], 13385, CHANNEL, ChannelPhoneModel) \
  ORV_TEXT(R, PhoneLcd, ShortString<24>, [256][6], 13641, CHANNEL_INDEX, ChannelPhoneLcd) \
  ORV_ATOMIC_GS(R, PhoneState, std::uint8_t, [256][2], 52041, CHANNEL_INDEX, ChannelPhoneState) \
  ORV_ATOMIC_GS(R, PhoneIntercom, std::uint8_t, [256], 52553, CHANNEL, ChannelPhoneIntercom) \
  ORV_ATOMIC_GS(R, PhoneRing, std::uint8_t, [256], 52809, CHANNEL, ChannelPhoneRing) \
  ORV_ATOMIC_GS(R, PhoneSpPhone, std::uint8_t, [256], 53065, CHANNEL, ChannelPhoneSpPhone) \
  ORV_ATOMIC_GS(R, PhoneAutoAnswer, std::uint8_t, [256], 53321, CHANNEL, ChannelPhoneAutoAnswer) \
  ORV_ATOMIC_GS(R, PhoneAutoDial, std::uint8_t, [256], 53577, CHANNEL, ChannelPhoneAutoDial) \
  ORV_ATOMIC_GS(R, PhoneFwdDnd, std::uint8_t, [256], 53833, CHANNEL, ChannelPhoneFwdDnd) \
  ORV_ATOMIC_GS(R, PhoneConf, std::uint8_t, [256], 54089, CHANNEL, ChannelPhoneConf) \
  ORV_ATOMIC_GS(R, PhoneMessage, std::uint8_t, [256], 54345, CHANNEL, ChannelPhoneMessage) \
  ORV_RAW(R, Dtmf, ShortString<32>, [256], 54601) \
  ORV_TEXT(R, Clip, ShortString<16>, [256], 63049, CHANNEL, ChannelClip) \
  ORV_ATOMIC_GSI(R, K6LoopCount, std::uint32_t, , 67401, ONE) \
  ORV_ATOMIC_GSI(R, K5LoopCount, std::uint32_t, , 67405, ONE) \
  ORV_ATOMIC_GSI(R, P7LoopCount, std::uint32_t, , 67409, ONE) \
  ORV_ATOMIC_GSI(R, W8LoopCount, std::uint32_t, , 67413, ONE) \
  ORV_ATOMIC_GSI(R, ServerTimerEntered, std::uint32_t, , 67417, ONE) \
  ORV_ATOMIC_GSI(R, ServerTimerFinished, std::uint32_t, , 67421, ONE) \
  ORV_ATOMIC_GSI(R, ClientLinesReceived, std::uint32_t, , 67425, ONE) \
  ORV_ATOMIC_GSI(R, ClientSessionPasses, std::uint32_t, , 67429, ONE) \
  ORV_ATOMIC_GS(R, PriCard, std::uint8_t, [8], 67433, SLOT, ModulePriCard) \
  ORV_ATOMIC_GS(R, PriConfigFlag, std::uint8_t, [8], 67441, SLOT, ModulePriConfigFlag) \
  ORV_ATOMIC_GS(R, PriStatus, std::uint8_t, [8][14], 67449, SLOT_INDEX, ModulePriStatusByte) \
  ORV_ATOMIC_GS(R, RingCount, std::uint8_t, [256], 67561, CHANNEL, ChannelRingCount) \
  ORV_TEXTS(R, ClientAlarmLine, ShortString<255>, , 67817, ONE, StatusAlarmLine) \
  ORV_ATOMIC_GS(R, PendingMessageCode, std::uint8_t, , 68073, ONE) \
  ORV_ATOMIC_GS(R, AlarmCode, std::uint8_t, , 68074, ONE) \
  ORV_ATOMIC_GS(R, ReportedAlarmCode, std::uint8_t, , 68075, ONE) \
  ORV_ATOMIC_GS(R, AlarmModule, std::uint8_t, , 68076, ONE) \
  ORV_ATOMIC_GS(R, AlarmChannel, std::uint8_t, , 68077, ONE) \
  ORV_TEXT(R, AlarmText, ShortString<255>, , 68078, ONE) \
  ORV_GS(R, AlarmTime, TDateTime, , 68334, ONE) \
  ORV_GS(R, LastBillingTime, TDateTime, , 68342, ONE) \
  ORV_GS(R, LastRecordingTime, TDateTime, , 68350, ONE) \
  ORV_RAW(R, CrmNumber, ShortString<31>, [256], 68358) \
  ORV_ATOMIC_GS(R, CrmDirection, std::uint8_t, [256], 76550, CHANNEL) \
  ORV_ATOMIC_GS(R, CrmActive, std::uint8_t, [256], 76806, CHANNEL) \
  ORV_ATOMIC_GS(R, CrmRinging, std::uint8_t, [256], 77062, CHANNEL) \
  ORV_ATOMIC_GS(R, CrmConnected, std::uint8_t, [256], 77318, CHANNEL) \
  ORV_GS(R, CrmStateTime, TDateTime, [256], 77574, CHANNEL) \
  ORV_ATOMIC_GS(R, CrmLecturer, std::int32_t, [256], 79622, CHANNEL) \
  ORV_G(R, K5LineState, std::uint8_t, [256], 80646, INDEX) \
  ORV_RAW(R, ScriptStatus, TScriptStatus, [256], 80902) \
  ORV_ATOMIC_GS(R, ScriptDebug, std::uint8_t, , 164870, ONE) \
  ORV_ATOMIC_GS(R, P7ReplyTick, std::uint32_t, , 164871, ONE) \
  ORV_ATOMIC_GS(R, P7LineState, std::uint8_t, [256], 164875, CHANNEL) \
  ORV_ATOMIC_GS(R, P7ModuleTimeout, std::uint32_t, [16], 165131, SLOT) \
  ORV_ATOMIC_GS(R, K5LinkState, std::int32_t, , 165195, ONE) \
  ORV_ATOMIC_GS(R, CtiResult, std::int32_t, , 165199, ONE) \
  ORV_ATOMIC_GS(R, SqlState, std::uint8_t, , 165203, ONE) \
  ORV_TEXT(R, SqlServerInfo, ShortString<255>, , 165204, ONE) \
  ORV_ATOMIC_SA(R, RecordingSlotsUsed, std::uint16_t, , 165460, ONE) \
  ORV_ATOMIC_SA(R, PendingCallSlotsUsed, std::uint16_t, , 165462, ONE) \
  ORV_ATOMIC_SA(R, FinishedCallSlotsUsed, std::uint16_t, , 165464, ONE) \
  ORV_ATOMIC_S(R, SystemTraceChannel, std::uint8_t, , 165466, ONE) \
  ORV_S(R, StatusTime, TDateTime, , 165467, ONE, SystemStatusTime)

// The block's tables and where each lies in it.
#define ORV_RECORD_TSystemStatus(T, B)                                                        \
  T(ORV_FIELDS_TSystemStatus, TSystemStatus, B, 0, 0, 0)                                      \
  T(ORV_FIELDS_TK6ModuleStatus, TK6ModuleStatus, B, offsetof(TSystemStatus, Modules),         \
    sizeof(TK6ModuleStatus), kStatusK6Modules)                                                \
  T(ORV_FIELDS_TScriptStatus, TScriptStatus, B, offsetof(TSystemStatus, ScriptStatus),        \
    sizeof(TScriptStatus), kStatusChannels)

// What the block keeps of a channel's ring and caller ID beside its packed layout: memory only,
// under the same lock as the texts of the layout, so that the ring and caller-ID views below are
// each taken in one step. Channel 1-256.
#define ORV_FIELDS_TChannelLineMemory(R) \
  ORV_GS(R, RingStartTime, TDateTime, , 0, CHANNEL, ChannelRingStartTime) \
  ORV_TEXT(R, ClipName, ShortString<16>, , 8, CHANNEL, ChannelClipName) \
  ORV_ATOMIC_GSA(R, ClipSamples, std::uint32_t, , 25, CHANNEL, ChannelClipSamples) /* of the caller-ID window taken so far */

#define ORV_FIELDS_TStatusMemory(R) \
  ORV_RAW(R, Lines, TChannelLineMemory, [256], 0)

#define ORV_RECORD_TStatusMemory(T, B)                                                        \
  T(ORV_FIELDS_TStatusMemory, TStatusMemory, B, 0, 0, 0)                                      \
  T(ORV_FIELDS_TChannelLineMemory, TChannelLineMemory, B, offsetof(TStatusMemory, Lines),     \
    sizeof(TChannelLineMemory), kStatusChannels)

#pragma pack(push, 1)
struct TChannelLineMemory {
  ORV_FIELDS_TChannelLineMemory((ORV_ROW_MEMBER, TChannelLineMemory, _, 0, 0, 0))
};
struct TStatusMemory {
  ORV_FIELDS_TStatusMemory((ORV_ROW_MEMBER, TStatusMemory, _, 0, 0, 0))
};
struct TK6ModuleStatus {
  ORV_FIELDS_TK6ModuleStatus((ORV_ROW_MEMBER, TK6ModuleStatus, _, 0, 0, 0))
};
struct TScriptStatus {
  ORV_FIELDS_TScriptStatus((ORV_ROW_MEMBER, TScriptStatus, _, 0, 0, 0))
};
struct TSystemStatus {
  ORV_FIELDS_TSystemStatus((ORV_ROW_MEMBER, TSystemStatus, _, 0, 0, 0))
};
#pragma pack(pop)

ORV_FIELDS_TChannelLineMemory((ORV_ROW_OFFSET, TChannelLineMemory, _, 0, 0, 0))
ORV_FIELDS_TStatusMemory((ORV_ROW_OFFSET, TStatusMemory, _, 0, 0, 0))
static_assert(sizeof(TK6ModuleStatus) == 31);
ORV_FIELDS_TK6ModuleStatus((ORV_ROW_OFFSET, TK6ModuleStatus, _, 0, 0, 0))
static_assert(sizeof(TScriptStatus) == 328);
ORV_FIELDS_TScriptStatus((ORV_ROW_OFFSET, TScriptStatus, _, 0, 0, 0))
static_assert(sizeof(TSystemStatus) == 165475);
ORV_FIELDS_TSystemStatus((ORV_ROW_OFFSET, TSystemStatus, _, 0, 0, 0))

// Sets the block to its start-up state: all zero, engine stopped, no system phones with blank
// displays, K5 link stopped. Runs before any other thread exists.
void InitSystemStatus();

// Copies the whole block, in its packed layout, into buffer (sizeof(TSystemStatus) bytes).
void ReadSystemStatus(void* buffer);

// Zeroes the ring start, caller name and caller-ID samples of every channel (InitSystemStatus does
// too; the recording state's clearing, which they once belonged to, still clears them).
void ClearChannelLineMemory();

// ---- Field accessors ------------------------------------------------------------------------

ORV_RECORD_TSystemStatus(ORV_TABLE_DECLARE, _)
ORV_DESCRIBE_RECORD(TSystemStatus)
ORV_RECORD_TStatusMemory(ORV_TABLE_DECLARE, _)
ORV_DESCRIBE_RECORD(TStatusMemory)

// ---- Per-channel views, each taken in one step ----------------------------------------------

// A channel's ring: whether it rings (255 while it does, as PhoneRing), the rings counted, when
// the ringing began and the 32-bit tick at which it counts as ended. Zero for a channel out of
// range.
struct TChannelRing {
  std::uint8_t Ringing = 0;
  std::uint8_t Count = 0;
  TDateTime StartTime = 0;
  std::uint32_t Deadline = 0;
};
TChannelRing ReadChannelRing(std::uint16_t channel);
// The line rings until deadline. A new call begins when the line did not ring before, or at every
// ring with newCallEachRing: its caller ID is cleared, one ring is counted and the start is now.
void ChannelRingOn(std::uint16_t channel, TDateTime now, std::uint32_t deadline,
                   bool newCallEachRing);
// The ringing ends, having counted count rings.
void ChannelRingOff(std::uint16_t channel, std::uint8_t count);

// A channel's caller ID: number and name as received, and the samples of the caller-ID window
// taken so far (the window is closed once a transmission was decoded). Empty for a channel out of
// range.
struct TChannelCallerId {
  std::string Number;
  std::string Name;
  std::uint32_t Samples = 0;
};
TChannelCallerId ReadChannelCallerId(std::uint16_t channel);
// A transmission was decoded: number, name and the samples count that closes the window.
void SetChannelCallerId(std::uint16_t channel, std::string_view number, std::string_view name,
                        std::uint32_t samples);

// A channel's levels: the current one, the maximum, and the count and sum of the levels taken.
// Each field moves by one atomic step of the audio handler (AddChannelLevel); the view reads the
// four together.
struct TChannelLevels {
  std::uint16_t Level = 0;
  std::uint16_t Max = 0;
  std::uint32_t Count = 0;
  std::uint32_t Sum = 0;
};
TChannelLevels ReadChannelLevels(std::uint16_t channel);
// Sets all four to zero.
void ClearChannelLevels(std::uint16_t channel);

// Packet-error per cent in the top byte, mean round-trip time in the low 24 bits.
inline std::uint32_t MakeLinkQuality(std::uint32_t errorPercent, std::uint32_t roundTrip) {
  return (errorPercent << 24) | (roundTrip & 0xFFFFFFu);
}

// Adds both byte counts to the totals and to the window, as the link handlers do.
void AddK6BytesReceivedAll(std::uint32_t n);
void AddK6BytesSentAll(std::uint32_t n);

// Closes the throughput window when more than 1,000 ms have passed since it began (32-bit tick,
// wrapping): the rates become the window's bytes per millisecond and a new window begins.
// Returns true when it closed one.
bool CloseK6RateWindow(std::uint32_t nowTick);

// One level value as the audio handler takes it: current level, maximum, sum and count, each
// field updated atomically (no lock).
void AddChannelLevel(std::uint16_t channel, std::uint16_t level);

// The flag publishes a playback: the play file, its length and start are set before it, on
// another thread than the link's that reads them after it (release and acquire).
std::uint8_t GetChannelPlaybackActive(std::uint16_t channel);
void SetChannelPlaybackActive(std::uint16_t channel, std::uint8_t v);

// DTMF digits of the current call (32 characters, the oldest kept) and the caller number. While
// the text setting special_pack_dtmf is on, DTMF and CRM numbers are held packed two digits a
// byte (NumberToBCD) and their getters unpack them.
void AppendChannelDtmf(std::uint16_t channel, std::string_view digits);
std::string GetChannelDtmf(std::uint16_t channel);
void SetChannelDtmf(std::uint16_t channel, std::string_view text);
std::string GetCrmNumber(std::uint16_t channel);
void SetCrmNumber(std::uint16_t channel, std::string_view text);

// K5 line states, line 0-255; written whole.
void WriteK5LineStates(const std::uint8_t (&states)[256]);

// What the session gathers from elsewhere before it sends the block to a client.
struct TStatusCopySources {
  std::uint32_t tick = 0;   // 32-bit tick count now
  TDateTime now = 0;        // local time now
  std::uint16_t recordingSlotsUsed = 0;
  std::uint16_t pendingCallSlotsUsed = 0;
  std::uint16_t finishedCallSlotsUsed = 0;
  // Takes the next unread line of the alarm ring (and advances its read index); false when none.
  std::function<bool(std::string&)> takeAlarmLine;
  // The link quality of a K6 module that has a live link, MakeLinkQuality form; false otherwise.
  std::function<bool(std::uint8_t module, std::uint32_t&)> moduleLinkQuality;
};

// Prepares the shared block for a client (throughput window, slot counts, time, header, one
// alarm line, link qualities) and copies it into buffer (sizeof(TSystemStatus) bytes).
void PrepareSystemStatusCopy(const TStatusCopySources& sources, void* buffer);

}  // namespace orv
