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
#define ORV_FIELDS_TK6ModuleStatus(X, ...) \
  X(__VA_ARGS__, ModuleState, std::uint8_t, , 0, A, GS, ModuleState, SLOT) \
  X(__VA_ARGS__, LinkQuality, std::uint32_t, , 1, A, GS, ModuleLinkQuality, SLOT) \
  X(__VA_ARGS__, ErrorFlags, std::uint32_t, , 5, A, GSO, ModuleErrorFlags, SLOT) \
  X(__VA_ARGS__, SyncCount, std::uint32_t, , 9, A, GSI, ModuleSyncCount, SLOT) \
  X(__VA_ARGS__, BufferFullCount, std::uint32_t, , 13, A, GSI, ModuleBufferFullCount, SLOT) \
  X(__VA_ARGS__, BufferLevel, std::uint32_t, , 17, A, GS, ModuleBufferLevel, SLOT) \
  X(__VA_ARGS__, WatchdogCount, std::uint32_t, , 21, A, GSI, ModuleWatchdogCount, SLOT) \
  X(__VA_ARGS__, Watchdog2Count, std::uint32_t, , 25, A, GSI, ModuleWatchdog2Count, SLOT) \
  X(__VA_ARGS__, LinkState, std::uint8_t, , 29, A, GS, ModuleLinkState, SLOT) \
  X(__VA_ARGS__, TxSyncState, std::uint8_t, , 30, A, GS, ModuleTxSyncState, SLOT)

// The script status of channel 1-256 (the ScriptStatus array).
#define ORV_FIELDS_TScriptStatus(X, ...) \
  X(__VA_ARGS__, ProgramCounter, std::int32_t, , 0, A, GS, ScriptProgramCounter, CHANNEL) \
  X(__VA_ARGS__, Running, std::uint8_t, , 4, A, GS, ScriptRunning, CHANNEL) \
  X(__VA_ARGS__, Error, std::uint8_t, , 5, A, GS, ScriptError, CHANNEL) \
  X(__VA_ARGS__, DebugPause, std::uint8_t, , 6, A, GS, ScriptDebugPause, CHANNEL) \
  X(__VA_ARGS__, Message, ShortString<255>, , 7, L, TEXT, ScriptMessage, CHANNEL) \
  X(__VA_ARGS__, Info, ShortString<64>, , 263, L, TEXT, ScriptInfo, CHANNEL)

// PhoneKeys: key 1-24; PhoneLcd: display line 0-5; PhoneState: state byte 0-1; PriStatus: module
// 1-8, status byte 0-13; K5LineState: line 0-255. Dtmf and CrmNumber have accessors of their own
// (below); PlaybackActive too.
#define ORV_FIELDS_TSystemStatus(X, ...) \
  X(__VA_ARGS__, RecordKind, std::uint8_t, , 0, A, S, SystemStatusHeaderId, ONE) \
  X(__VA_ARGS__, RecordSize, std::uint32_t, , 1, A, S, SystemStatusHeaderSize, ONE) \
  X(__VA_ARGS__, SystemStopped, std::uint8_t, , 5, A, GS, SystemStopped, ONE) \
  X(__VA_ARGS__, K6BytesReceived, std::uint64_t, , 6, A, GSA, K6BytesReceived, ONE) \
  X(__VA_ARGS__, K6BytesSent, std::uint64_t, , 14, A, GSA, K6BytesSent, ONE) \
  X(__VA_ARGS__, K6RateTick, std::uint32_t, , 22, A, GS, K6RateTick, ONE) \
  X(__VA_ARGS__, K6WindowBytesReceived, std::uint32_t, , 26, A, GSA, K6WindowBytesReceived, ONE) \
  X(__VA_ARGS__, K6SendRate, std::uint32_t, , 30, A, GS, K6SendRate, ONE) \
  X(__VA_ARGS__, K6WindowBytesSent, std::uint32_t, , 34, A, GSA, K6WindowBytesSent, ONE) \
  X(__VA_ARGS__, K6CommandsReceived, std::uint32_t, , 38, A, GSI, K6CommandsReceived, ONE) \
  X(__VA_ARGS__, K6ReceiveRate, std::uint32_t, , 42, A, GS, K6ReceiveRate, ONE) \
  X(__VA_ARGS__, K6CommandsSent, std::uint32_t, , 46, A, GSI, K6CommandsSent, ONE) \
  X(__VA_ARGS__, UsbResetCount, std::uint32_t, , 50, A, GS, UsbResetCount, ONE) \
  X(__VA_ARGS__, AnalogResetCount, std::uint32_t, , 54, A, GS, AnalogResetCount, ONE) \
  X(__VA_ARGS__, IsdnResetCount, std::uint32_t, , 58, A, GS, IsdnResetCount, ONE) \
  X(__VA_ARGS__, SystemResetCount, std::uint32_t, , 62, A, GS, SystemResetCount, ONE) \
  X(__VA_ARGS__, RecordingsTotal, std::uint32_t, , 66, A, GI, RecordingsTotal, ONE) \
  X(__VA_ARGS__, CallsTotal, std::uint32_t, , 70, A, GI, CallsTotal, ONE) \
  X(__VA_ARGS__, RegistrationsTotal, std::uint32_t, , 74, A, GI, RegistrationsTotal, ONE) \
  X(__VA_ARGS__, Modules, TK6ModuleStatus, [8], 78, L, NONE, _, ONE) \
  X(__VA_ARGS__, RecordingActive, std::uint8_t, [256], 326, A, GS, ChannelRecordingActive, CHANNEL) \
  X(__VA_ARGS__, RecordedSamples, std::uint32_t, [256], 582, A, GSA, ChannelRecordedSamples, CHANNEL) \
  X(__VA_ARGS__, RecPaused, std::uint8_t, [256], 1606, A, GS, ChannelRecPaused, CHANNEL) \
  X(__VA_ARGS__, RecLevel, std::uint16_t, [256], 1862, A, GS, ChannelRecLevel, CHANNEL) \
  X(__VA_ARGS__, LevelMax, std::uint16_t, [256], 2374, A, GS, ChannelLevelMax, CHANNEL) \
  X(__VA_ARGS__, LevelCount, std::uint32_t, [256], 2886, A, GS, ChannelLevelCount, CHANNEL) \
  X(__VA_ARGS__, LevelSum, std::uint32_t, [256], 3910, A, GS, ChannelLevelSum, CHANNEL) \
  X(__VA_ARGS__, PlaybackActive, std::uint8_t, [256], 4934, A, NONE, ChannelPlaybackActive, CHANNEL) \
  X(__VA_ARGS__, PlayedSamples, std::uint32_t, [256], 5190, A, GSA, ChannelPlayedSamples, CHANNEL) \
  X(__VA_ARGS__, ListenChannel, std::uint8_t, , 6214, A, GS, ListenChannel, ONE) \
  X(__VA_ARGS__, IsdnTraceChannel, std::uint16_t, , 6215, A, GS, IsdnTraceChannel, ONE) \
  X(__VA_ARGS__, IsdnTei, std::uint8_t, [256], 6217, A, GS, ChannelIsdnTei, CHANNEL) \
  X(__VA_ARGS__, IsdnCrv, std::uint16_t, [256], 6473, A, GS, ChannelIsdnCrv, CHANNEL) \
  X(__VA_ARGS__, PlayAutoStop, std::uint8_t, [256], 6985, A, GS, ChannelPlayAutoStop, CHANNEL) \
  X(__VA_ARGS__, PhoneKeys, std::uint8_t, [256][24], 7241, A, GS, ChannelPhoneKey, CHANNEL_SLOT) \
  X(__VA_ARGS__, PhoneModel, std::uint8_t, [256], 13385, A, GS, ChannelPhoneModel, CHANNEL) \
  X(__VA_ARGS__, PhoneLcd, ShortString<24>, [256][6], 13641, L, TEXT, ChannelPhoneLcd, CHANNEL_INDEX) \
  X(__VA_ARGS__, PhoneState, std::uint8_t, [256][2], 52041, A, GS, ChannelPhoneState, CHANNEL_INDEX) \
  X(__VA_ARGS__, PhoneIntercom, std::uint8_t, [256], 52553, A, GS, ChannelPhoneIntercom, CHANNEL) \
  X(__VA_ARGS__, PhoneRing, std::uint8_t, [256], 52809, A, GS, ChannelPhoneRing, CHANNEL) \
  X(__VA_ARGS__, PhoneSpPhone, std::uint8_t, [256], 53065, A, GS, ChannelPhoneSpPhone, CHANNEL) \
  X(__VA_ARGS__, PhoneAutoAnswer, std::uint8_t, [256], 53321, A, GS, ChannelPhoneAutoAnswer, CHANNEL) \
  X(__VA_ARGS__, PhoneAutoDial, std::uint8_t, [256], 53577, A, GS, ChannelPhoneAutoDial, CHANNEL) \
  X(__VA_ARGS__, PhoneFwdDnd, std::uint8_t, [256], 53833, A, GS, ChannelPhoneFwdDnd, CHANNEL) \
  X(__VA_ARGS__, PhoneConf, std::uint8_t, [256], 54089, A, GS, ChannelPhoneConf, CHANNEL) \
  X(__VA_ARGS__, PhoneMessage, std::uint8_t, [256], 54345, A, GS, ChannelPhoneMessage, CHANNEL) \
  X(__VA_ARGS__, Dtmf, ShortString<32>, [256], 54601, L, NONE, _, ONE) \
  X(__VA_ARGS__, Clip, ShortString<16>, [256], 63049, L, TEXT, ChannelClip, CHANNEL) \
  X(__VA_ARGS__, K6LoopCount, std::uint32_t, , 67401, A, GSI, K6LoopCount, ONE) \
  X(__VA_ARGS__, K5LoopCount, std::uint32_t, , 67405, A, GSI, K5LoopCount, ONE) \
  X(__VA_ARGS__, P7LoopCount, std::uint32_t, , 67409, A, GSI, P7LoopCount, ONE) \
  X(__VA_ARGS__, W8LoopCount, std::uint32_t, , 67413, A, GSI, W8LoopCount, ONE) \
  X(__VA_ARGS__, ServerTimerEntered, std::uint32_t, , 67417, A, GSI, ServerTimerEntered, ONE) \
  X(__VA_ARGS__, ServerTimerFinished, std::uint32_t, , 67421, A, GSI, ServerTimerFinished, ONE) \
  X(__VA_ARGS__, ClientLinesReceived, std::uint32_t, , 67425, A, GSI, ClientLinesReceived, ONE) \
  X(__VA_ARGS__, ClientSessionPasses, std::uint32_t, , 67429, A, GSI, ClientSessionPasses, ONE) \
  X(__VA_ARGS__, PriCard, std::uint8_t, [8], 67433, A, GS, ModulePriCard, SLOT) \
  X(__VA_ARGS__, PriConfigFlag, std::uint8_t, [8], 67441, A, GS, ModulePriConfigFlag, SLOT) \
  X(__VA_ARGS__, PriStatus, std::uint8_t, [8][14], 67449, A, GS, ModulePriStatusByte, SLOT_INDEX) \
  X(__VA_ARGS__, RingCount, std::uint8_t, [256], 67561, A, GS, ChannelRingCount, CHANNEL) \
  X(__VA_ARGS__, ClientAlarmLine, ShortString<255>, , 67817, L, TEXTS, StatusAlarmLine, ONE) \
  X(__VA_ARGS__, PendingMessageCode, std::uint8_t, , 68073, A, GS, PendingMessageCode, ONE) \
  X(__VA_ARGS__, AlarmCode, std::uint8_t, , 68074, A, GS, AlarmCode, ONE) \
  X(__VA_ARGS__, ReportedAlarmCode, std::uint8_t, , 68075, A, GS, ReportedAlarmCode, ONE) \
  X(__VA_ARGS__, AlarmModule, std::uint8_t, , 68076, A, GS, AlarmModule, ONE) \
  X(__VA_ARGS__, AlarmChannel, std::uint8_t, , 68077, A, GS, AlarmChannel, ONE) \
  X(__VA_ARGS__, AlarmText, ShortString<255>, , 68078, L, TEXT, AlarmText, ONE) \
  X(__VA_ARGS__, AlarmTime, TDateTime, , 68334, L, GS, AlarmTime, ONE) \
  X(__VA_ARGS__, LastBillingTime, TDateTime, , 68342, L, GS, LastBillingTime, ONE) \
  X(__VA_ARGS__, LastRecordingTime, TDateTime, , 68350, L, GS, LastRecordingTime, ONE) \
  X(__VA_ARGS__, CrmNumber, ShortString<31>, [256], 68358, L, NONE, _, ONE) \
  X(__VA_ARGS__, CrmDirection, std::uint8_t, [256], 76550, A, GS, CrmDirection, CHANNEL) \
  X(__VA_ARGS__, CrmActive, std::uint8_t, [256], 76806, A, GS, CrmActive, CHANNEL) \
  X(__VA_ARGS__, CrmRinging, std::uint8_t, [256], 77062, A, GS, CrmRinging, CHANNEL) \
  X(__VA_ARGS__, CrmConnected, std::uint8_t, [256], 77318, A, GS, CrmConnected, CHANNEL) \
  X(__VA_ARGS__, CrmStateTime, TDateTime, [256], 77574, L, GS, CrmStateTime, CHANNEL) \
  X(__VA_ARGS__, CrmLecturer, std::int32_t, [256], 79622, A, GS, CrmLecturer, CHANNEL) \
  X(__VA_ARGS__, K5LineState, std::uint8_t, [256], 80646, L, G, K5LineState, INDEX) \
  X(__VA_ARGS__, ScriptStatus, TScriptStatus, [256], 80902, L, NONE, _, ONE) \
  X(__VA_ARGS__, ScriptDebug, std::uint8_t, , 164870, A, GS, ScriptDebug, ONE) \
  X(__VA_ARGS__, P7ReplyTick, std::uint32_t, , 164871, A, GS, P7ReplyTick, ONE) \
  X(__VA_ARGS__, P7LineState, std::uint8_t, [256], 164875, A, GS, P7LineState, CHANNEL) \
  X(__VA_ARGS__, P7ModuleTimeout, std::uint32_t, [16], 165131, A, GS, P7ModuleTimeout, SLOT) \
  X(__VA_ARGS__, K5LinkState, std::int32_t, , 165195, A, GS, K5LinkState, ONE) \
  X(__VA_ARGS__, CtiResult, std::int32_t, , 165199, A, GS, CtiResult, ONE) \
  X(__VA_ARGS__, SqlState, std::uint8_t, , 165203, A, GS, SqlState, ONE) \
  X(__VA_ARGS__, SqlServerInfo, ShortString<255>, , 165204, L, TEXT, SqlServerInfo, ONE) \
  X(__VA_ARGS__, RecordingSlotsUsed, std::uint16_t, , 165460, A, SA, RecordingSlotsUsed, ONE) \
  X(__VA_ARGS__, PendingCallSlotsUsed, std::uint16_t, , 165462, A, SA, PendingCallSlotsUsed, ONE) \
  X(__VA_ARGS__, FinishedCallSlotsUsed, std::uint16_t, , 165464, A, SA, FinishedCallSlotsUsed, ONE) \
  X(__VA_ARGS__, SystemTraceChannel, std::uint8_t, , 165466, A, S, SystemTraceChannel, ONE) \
  X(__VA_ARGS__, StatusTime, TDateTime, , 165467, L, S, SystemStatusTime, ONE)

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
#define ORV_FIELDS_TChannelLineMemory(X, ...)                                                   \
  X(__VA_ARGS__, RingStartTime, TDateTime, , 0, L, GS, ChannelRingStartTime, CHANNEL)          \
  X(__VA_ARGS__, ClipName, ShortString<16>, , 8, L, TEXT, ChannelClipName, CHANNEL)            \
  X(__VA_ARGS__, ClipSamples, std::uint32_t, , 25, A, GSA, ChannelClipSamples, CHANNEL) /* of the caller-ID window taken so far */

#define ORV_FIELDS_TStatusMemory(X, ...) \
  X(__VA_ARGS__, Lines, TChannelLineMemory, [256], 0, L, NONE, _, ONE)

#define ORV_RECORD_TStatusMemory(T, B)                                                        \
  T(ORV_FIELDS_TStatusMemory, TStatusMemory, B, 0, 0, 0)                                      \
  T(ORV_FIELDS_TChannelLineMemory, TChannelLineMemory, B, offsetof(TStatusMemory, Lines),     \
    sizeof(TChannelLineMemory), kStatusChannels)

#pragma pack(push, 1)
struct TChannelLineMemory {
  ORV_FIELDS_TChannelLineMemory(ORV_ROW_MEMBER, TChannelLineMemory, _, 0, 0, 0)
};
struct TStatusMemory {
  ORV_FIELDS_TStatusMemory(ORV_ROW_MEMBER, TStatusMemory, _, 0, 0, 0)
};
struct TK6ModuleStatus {
  ORV_FIELDS_TK6ModuleStatus(ORV_ROW_MEMBER, TK6ModuleStatus, _, 0, 0, 0)
};
struct TScriptStatus {
  ORV_FIELDS_TScriptStatus(ORV_ROW_MEMBER, TScriptStatus, _, 0, 0, 0)
};
struct TSystemStatus {
  ORV_FIELDS_TSystemStatus(ORV_ROW_MEMBER, TSystemStatus, _, 0, 0, 0)
};
#pragma pack(pop)

ORV_FIELDS_TChannelLineMemory(ORV_ROW_OFFSET, TChannelLineMemory, _, 0, 0, 0)
ORV_FIELDS_TStatusMemory(ORV_ROW_OFFSET, TStatusMemory, _, 0, 0, 0)
static_assert(sizeof(TK6ModuleStatus) == 31);
ORV_FIELDS_TK6ModuleStatus(ORV_ROW_OFFSET, TK6ModuleStatus, _, 0, 0, 0)
static_assert(sizeof(TScriptStatus) == 328);
ORV_FIELDS_TScriptStatus(ORV_ROW_OFFSET, TScriptStatus, _, 0, 0, 0)
static_assert(sizeof(TSystemStatus) == 165475);
ORV_FIELDS_TSystemStatus(ORV_ROW_OFFSET, TSystemStatus, _, 0, 0, 0)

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
ORV_RECORD_TStatusMemory(ORV_TABLE_DECLARE, _)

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
