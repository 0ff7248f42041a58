#pragma once
// The system status block: run-time state and counters of the engines, modules, links and
// channels, shared by every thread of the server and sent whole to clients (165,475 bytes).
//
// How it is kept free of data races: every integer and flag field lives in a naturally aligned
// atomic (relaxed loads and stores, atomic read-modify-write for the Add, Inc and Or forms), so the
// per-packet counters cost one atomic instruction and no lock. Strings, date-times and the K5 line
// states live in the packed image itself under SystemStatusLock. ReadSystemStatus takes the lock,
// copies the image and writes every atomic into its place of the packed layout.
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

#pragma pack(push, 1)
struct TK6ModuleStatus {
  std::uint8_t ModuleState;
  std::uint32_t LinkQuality;
  std::uint32_t ErrorFlags;
  std::uint32_t SyncCount;
  std::uint32_t BufferFullCount;
  std::uint32_t BufferLevel;
  std::uint32_t WatchdogCount;
  std::uint32_t Watchdog2Count;
  std::uint8_t LinkState;
  std::uint8_t TxSyncState;
};

struct TScriptStatus {
  std::int32_t ProgramCounter;
  std::uint8_t Running;
  std::uint8_t Error;
  std::uint8_t DebugPause;
  ShortString<255> Message;
  ShortString<64> Info;
};

struct TSystemStatus {
  std::uint8_t RecordKind;
  std::uint32_t RecordSize;
  std::uint8_t SystemStopped;
  std::uint64_t K6BytesReceived;
  std::uint64_t K6BytesSent;
  std::uint32_t K6RateTick;
  std::uint32_t K6WindowBytesReceived;
  std::uint32_t K6SendRate;
  std::uint32_t K6WindowBytesSent;
  std::uint32_t K6CommandsReceived;
  std::uint32_t K6ReceiveRate;
  std::uint32_t K6CommandsSent;
  std::uint32_t UsbResetCount;
  std::uint32_t AnalogResetCount;
  std::uint32_t IsdnResetCount;
  std::uint32_t SystemResetCount;
  std::uint32_t RecordingsTotal;
  std::uint32_t CallsTotal;
  std::uint32_t RegistrationsTotal;
  TK6ModuleStatus Modules[kStatusK6Modules];
  std::uint8_t RecordingActive[kStatusChannels];
  std::uint32_t RecordedSamples[kStatusChannels];
  std::uint8_t RecPaused[kStatusChannels];
  std::uint16_t RecLevel[kStatusChannels];
  std::uint16_t LevelMax[kStatusChannels];
  std::uint32_t LevelCount[kStatusChannels];
  std::uint32_t LevelSum[kStatusChannels];
  std::uint8_t PlaybackActive[kStatusChannels];
  std::uint32_t PlayedSamples[kStatusChannels];
  std::uint8_t ListenChannel;
  std::uint16_t IsdnTraceChannel;
  std::uint8_t IsdnTei[kStatusChannels];
  std::uint16_t IsdnCrv[kStatusChannels];
  std::uint8_t PlayAutoStop[kStatusChannels];
  std::uint8_t PhoneKeys[kStatusChannels][kPhoneKeys];
  std::uint8_t PhoneModel[kStatusChannels];
  ShortString<kPhoneLcdWidth> PhoneLcd[kStatusChannels][kPhoneLcdLines];
  std::uint8_t PhoneState[kStatusChannels][2];
  std::uint8_t PhoneIntercom[kStatusChannels];
  std::uint8_t PhoneRing[kStatusChannels];
  std::uint8_t PhoneSpPhone[kStatusChannels];
  std::uint8_t PhoneAutoAnswer[kStatusChannels];
  std::uint8_t PhoneAutoDial[kStatusChannels];
  std::uint8_t PhoneFwdDnd[kStatusChannels];
  std::uint8_t PhoneConf[kStatusChannels];
  std::uint8_t PhoneMessage[kStatusChannels];
  ShortString<32> Dtmf[kStatusChannels];
  ShortString<16> Clip[kStatusChannels];
  std::uint32_t K6LoopCount;
  std::uint32_t K5LoopCount;
  std::uint32_t P7LoopCount;
  std::uint32_t W8LoopCount;
  std::uint32_t ServerTimerEntered;
  std::uint32_t ServerTimerFinished;
  std::uint32_t ClientLinesReceived;
  std::uint32_t ClientSessionPasses;
  std::uint8_t PriCard[kStatusK6Modules];
  std::uint8_t PriConfigFlag[kStatusK6Modules];
  std::uint8_t PriStatus[kStatusK6Modules][kPriStatusBytes];
  std::uint8_t RingCount[kStatusChannels];
  ShortString<255> ClientAlarmLine;
  std::uint8_t PendingMessageCode;
  std::uint8_t AlarmCode;
  std::uint8_t ReportedAlarmCode;
  std::uint8_t AlarmModule;
  std::uint8_t AlarmChannel;
  ShortString<255> AlarmText;
  TDateTime AlarmTime;
  TDateTime LastBillingTime;
  TDateTime LastRecordingTime;
  ShortString<31> CrmNumber[kStatusChannels];
  std::uint8_t CrmDirection[kStatusChannels];
  std::uint8_t CrmActive[kStatusChannels];
  std::uint8_t CrmRinging[kStatusChannels];
  std::uint8_t CrmConnected[kStatusChannels];
  TDateTime CrmStateTime[kStatusChannels];
  std::int32_t CrmLecturer[kStatusChannels];
  std::uint8_t K5LineState[256];
  TScriptStatus ScriptStatus[kStatusChannels];
  std::uint8_t ScriptDebug;
  std::uint32_t P7ReplyTick;
  std::uint8_t P7LineState[kStatusChannels];
  std::uint32_t P7ModuleTimeout[kStatusP7Modules];
  std::int32_t K5LinkState;
  std::int32_t CtiResult;
  std::uint8_t SqlState;
  ShortString<255> SqlServerInfo;
  std::uint16_t RecordingSlotsUsed;
  std::uint16_t PendingCallSlotsUsed;
  std::uint16_t FinishedCallSlotsUsed;
  std::uint8_t SystemTraceChannel;
  TDateTime StatusTime;
};
#pragma pack(pop)

static_assert(sizeof(TK6ModuleStatus) == 31);
static_assert(offsetof(TK6ModuleStatus, LinkQuality) == 1);
static_assert(offsetof(TK6ModuleStatus, ErrorFlags) == 5);
static_assert(offsetof(TK6ModuleStatus, SyncCount) == 9);
static_assert(offsetof(TK6ModuleStatus, BufferFullCount) == 13);
static_assert(offsetof(TK6ModuleStatus, BufferLevel) == 17);
static_assert(offsetof(TK6ModuleStatus, WatchdogCount) == 21);
static_assert(offsetof(TK6ModuleStatus, Watchdog2Count) == 25);
static_assert(offsetof(TK6ModuleStatus, LinkState) == 29);
static_assert(offsetof(TK6ModuleStatus, TxSyncState) == 30);

static_assert(sizeof(TScriptStatus) == 328);
static_assert(offsetof(TScriptStatus, Running) == 4);
static_assert(offsetof(TScriptStatus, Error) == 5);
static_assert(offsetof(TScriptStatus, DebugPause) == 6);
static_assert(offsetof(TScriptStatus, Message) == 7);
static_assert(offsetof(TScriptStatus, Info) == 263);

static_assert(sizeof(TSystemStatus) == 165475);
static_assert(offsetof(TSystemStatus, RecordSize) == 1);
static_assert(offsetof(TSystemStatus, SystemStopped) == 5);
static_assert(offsetof(TSystemStatus, K6BytesReceived) == 6);
static_assert(offsetof(TSystemStatus, K6BytesSent) == 14);
static_assert(offsetof(TSystemStatus, K6RateTick) == 22);
static_assert(offsetof(TSystemStatus, K6WindowBytesReceived) == 26);
static_assert(offsetof(TSystemStatus, K6SendRate) == 30);
static_assert(offsetof(TSystemStatus, K6WindowBytesSent) == 34);
static_assert(offsetof(TSystemStatus, K6CommandsReceived) == 38);
static_assert(offsetof(TSystemStatus, K6ReceiveRate) == 42);
static_assert(offsetof(TSystemStatus, K6CommandsSent) == 46);
static_assert(offsetof(TSystemStatus, UsbResetCount) == 50);
static_assert(offsetof(TSystemStatus, AnalogResetCount) == 54);
static_assert(offsetof(TSystemStatus, IsdnResetCount) == 58);
static_assert(offsetof(TSystemStatus, SystemResetCount) == 62);
static_assert(offsetof(TSystemStatus, RecordingsTotal) == 66);
static_assert(offsetof(TSystemStatus, CallsTotal) == 70);
static_assert(offsetof(TSystemStatus, RegistrationsTotal) == 74);
static_assert(offsetof(TSystemStatus, Modules) == 78);
static_assert(offsetof(TSystemStatus, RecordingActive) == 326);
static_assert(offsetof(TSystemStatus, RecordedSamples) == 582);
static_assert(offsetof(TSystemStatus, RecPaused) == 1606);
static_assert(offsetof(TSystemStatus, RecLevel) == 1862);
static_assert(offsetof(TSystemStatus, LevelMax) == 2374);
static_assert(offsetof(TSystemStatus, LevelCount) == 2886);
static_assert(offsetof(TSystemStatus, LevelSum) == 3910);
static_assert(offsetof(TSystemStatus, PlaybackActive) == 4934);
static_assert(offsetof(TSystemStatus, PlayedSamples) == 5190);
static_assert(offsetof(TSystemStatus, ListenChannel) == 6214);
static_assert(offsetof(TSystemStatus, IsdnTraceChannel) == 6215);
static_assert(offsetof(TSystemStatus, IsdnTei) == 6217);
static_assert(offsetof(TSystemStatus, IsdnCrv) == 6473);
static_assert(offsetof(TSystemStatus, PlayAutoStop) == 6985);
static_assert(offsetof(TSystemStatus, PhoneKeys) == 7241);
static_assert(offsetof(TSystemStatus, PhoneModel) == 13385);
static_assert(offsetof(TSystemStatus, PhoneLcd) == 13641);
static_assert(offsetof(TSystemStatus, PhoneState) == 52041);
static_assert(offsetof(TSystemStatus, PhoneIntercom) == 52553);
static_assert(offsetof(TSystemStatus, PhoneRing) == 52809);
static_assert(offsetof(TSystemStatus, PhoneSpPhone) == 53065);
static_assert(offsetof(TSystemStatus, PhoneAutoAnswer) == 53321);
static_assert(offsetof(TSystemStatus, PhoneAutoDial) == 53577);
static_assert(offsetof(TSystemStatus, PhoneFwdDnd) == 53833);
static_assert(offsetof(TSystemStatus, PhoneConf) == 54089);
static_assert(offsetof(TSystemStatus, PhoneMessage) == 54345);
static_assert(offsetof(TSystemStatus, Dtmf) == 54601);
static_assert(offsetof(TSystemStatus, Clip) == 63049);
static_assert(offsetof(TSystemStatus, K6LoopCount) == 67401);
static_assert(offsetof(TSystemStatus, K5LoopCount) == 67405);
static_assert(offsetof(TSystemStatus, P7LoopCount) == 67409);
static_assert(offsetof(TSystemStatus, W8LoopCount) == 67413);
static_assert(offsetof(TSystemStatus, ServerTimerEntered) == 67417);
static_assert(offsetof(TSystemStatus, ServerTimerFinished) == 67421);
static_assert(offsetof(TSystemStatus, ClientLinesReceived) == 67425);
static_assert(offsetof(TSystemStatus, ClientSessionPasses) == 67429);
static_assert(offsetof(TSystemStatus, PriCard) == 67433);
static_assert(offsetof(TSystemStatus, PriConfigFlag) == 67441);
static_assert(offsetof(TSystemStatus, PriStatus) == 67449);
static_assert(offsetof(TSystemStatus, RingCount) == 67561);
static_assert(offsetof(TSystemStatus, ClientAlarmLine) == 67817);
static_assert(offsetof(TSystemStatus, PendingMessageCode) == 68073);
static_assert(offsetof(TSystemStatus, AlarmCode) == 68074);
static_assert(offsetof(TSystemStatus, ReportedAlarmCode) == 68075);
static_assert(offsetof(TSystemStatus, AlarmModule) == 68076);
static_assert(offsetof(TSystemStatus, AlarmChannel) == 68077);
static_assert(offsetof(TSystemStatus, AlarmText) == 68078);
static_assert(offsetof(TSystemStatus, AlarmTime) == 68334);
static_assert(offsetof(TSystemStatus, LastBillingTime) == 68342);
static_assert(offsetof(TSystemStatus, LastRecordingTime) == 68350);
static_assert(offsetof(TSystemStatus, CrmNumber) == 68358);
static_assert(offsetof(TSystemStatus, CrmDirection) == 76550);
static_assert(offsetof(TSystemStatus, CrmActive) == 76806);
static_assert(offsetof(TSystemStatus, CrmRinging) == 77062);
static_assert(offsetof(TSystemStatus, CrmConnected) == 77318);
static_assert(offsetof(TSystemStatus, CrmStateTime) == 77574);
static_assert(offsetof(TSystemStatus, CrmLecturer) == 79622);
static_assert(offsetof(TSystemStatus, K5LineState) == 80646);
static_assert(offsetof(TSystemStatus, ScriptStatus) == 80902);
static_assert(offsetof(TSystemStatus, ScriptDebug) == 164870);
static_assert(offsetof(TSystemStatus, P7ReplyTick) == 164871);
static_assert(offsetof(TSystemStatus, P7LineState) == 164875);
static_assert(offsetof(TSystemStatus, P7ModuleTimeout) == 165131);
static_assert(offsetof(TSystemStatus, K5LinkState) == 165195);
static_assert(offsetof(TSystemStatus, CtiResult) == 165199);
static_assert(offsetof(TSystemStatus, SqlState) == 165203);
static_assert(offsetof(TSystemStatus, SqlServerInfo) == 165204);
static_assert(offsetof(TSystemStatus, RecordingSlotsUsed) == 165460);
static_assert(offsetof(TSystemStatus, PendingCallSlotsUsed) == 165462);
static_assert(offsetof(TSystemStatus, FinishedCallSlotsUsed) == 165464);
static_assert(offsetof(TSystemStatus, SystemTraceChannel) == 165466);
static_assert(offsetof(TSystemStatus, StatusTime) == 165467);

// Sets the block to its start-up state: all zero, engine stopped, no system phones with blank
// displays, K5 link stopped. Runs before any other thread exists.
void InitSystemStatus();

// Copies the whole block, in its packed layout, into buffer (sizeof(TSystemStatus) bytes).
void ReadSystemStatus(void* buffer);

// Header of a copy for a client.
void SetSystemStatusHeaderId(std::uint8_t id);
void SetSystemStatusHeaderSize(std::uint32_t size);

std::uint8_t GetSystemStopped();
void SetSystemStopped(std::uint8_t v);

// K6 link throughput.
void AddK6BytesReceived(std::uint64_t n);
std::uint64_t GetK6BytesReceived();
void SetK6BytesReceived(std::uint64_t v);
void AddK6BytesSent(std::uint64_t n);
std::uint64_t GetK6BytesSent();
void SetK6BytesSent(std::uint64_t v);
std::uint32_t GetK6RateTick();
void SetK6RateTick(std::uint32_t v);
void AddK6WindowBytesReceived(std::uint32_t n);
std::uint32_t GetK6WindowBytesReceived();
void SetK6WindowBytesReceived(std::uint32_t v);
std::uint32_t GetK6SendRate();
void SetK6SendRate(std::uint32_t v);
void AddK6WindowBytesSent(std::uint32_t n);
std::uint32_t GetK6WindowBytesSent();
void SetK6WindowBytesSent(std::uint32_t v);
std::uint32_t GetK6CommandsReceived();
void SetK6CommandsReceived(std::uint32_t v);
std::uint32_t GetK6ReceiveRate();
void SetK6ReceiveRate(std::uint32_t v);
std::uint32_t GetK6CommandsSent();
void SetK6CommandsSent(std::uint32_t v);
std::uint32_t GetUsbResetCount();
void SetUsbResetCount(std::uint32_t v);
std::uint32_t GetAnalogResetCount();
void SetAnalogResetCount(std::uint32_t v);
std::uint32_t GetIsdnResetCount();
void SetIsdnResetCount(std::uint32_t v);
std::uint32_t GetSystemResetCount();
void SetSystemResetCount(std::uint32_t v);
// Adds both byte counts to the totals and to the window, as the link handlers do.
void AddK6BytesReceivedAll(std::uint32_t n);
void AddK6BytesSentAll(std::uint32_t n);

// Closes the throughput window when more than 1,000 ms have passed since it began (32-bit tick,
// wrapping): the rates become the window's bytes per millisecond and a new window begins.
// Returns true when it closed one.
bool CloseK6RateWindow(std::uint32_t nowTick);

void IncRecordingsTotal();
std::uint32_t GetRecordingsTotal();
void IncCallsTotal();
std::uint32_t GetCallsTotal();
void IncRegistrationsTotal();
std::uint32_t GetRegistrationsTotal();

// K6 module records, module 1-8.
std::uint8_t GetModuleState(std::uint8_t module);
void SetModuleState(std::uint8_t module, std::uint8_t v);
std::uint32_t GetModuleLinkQuality(std::uint8_t module);
void SetModuleLinkQuality(std::uint8_t module, std::uint32_t v);
// Packet-error per cent in the top byte, mean round-trip time in the low 24 bits.
inline std::uint32_t MakeLinkQuality(std::uint32_t errorPercent, std::uint32_t roundTrip) {
  return (errorPercent << 24) | (roundTrip & 0xFFFFFFu);
}
std::uint32_t GetModuleErrorFlags(std::uint8_t module);
void SetModuleErrorFlags(std::uint8_t module, std::uint32_t v);
void OrModuleErrorFlags(std::uint8_t module, std::uint32_t bits);
void IncModuleSyncCount(std::uint8_t module);
std::uint32_t GetModuleSyncCount(std::uint8_t module);
void SetModuleSyncCount(std::uint8_t module, std::uint32_t v);
void IncModuleBufferFullCount(std::uint8_t module);
std::uint32_t GetModuleBufferFullCount(std::uint8_t module);
void SetModuleBufferFullCount(std::uint8_t module, std::uint32_t v);
std::uint32_t GetModuleBufferLevel(std::uint8_t module);
void SetModuleBufferLevel(std::uint8_t module, std::uint32_t v);
void IncModuleWatchdogCount(std::uint8_t module);
std::uint32_t GetModuleWatchdogCount(std::uint8_t module);
void SetModuleWatchdogCount(std::uint8_t module, std::uint32_t v);
void IncModuleWatchdog2Count(std::uint8_t module);
std::uint32_t GetModuleWatchdog2Count(std::uint8_t module);
void SetModuleWatchdog2Count(std::uint8_t module, std::uint32_t v);
std::uint8_t GetModuleLinkState(std::uint8_t module);
void SetModuleLinkState(std::uint8_t module, std::uint8_t v);
std::uint8_t GetModuleTxSyncState(std::uint8_t module);
void SetModuleTxSyncState(std::uint8_t module, std::uint8_t v);

// Per-channel recording and playback state, channel 1-256.
std::uint8_t GetChannelRecordingActive(std::uint16_t channel);
void SetChannelRecordingActive(std::uint16_t channel, std::uint8_t v);
std::uint32_t GetChannelRecordedSamples(std::uint16_t channel);
void SetChannelRecordedSamples(std::uint16_t channel, std::uint32_t v);
void AddChannelRecordedSamples(std::uint16_t channel, std::uint32_t n);
std::uint8_t GetChannelRecPaused(std::uint16_t channel);
void SetChannelRecPaused(std::uint16_t channel, std::uint8_t v);
std::uint16_t GetChannelRecLevel(std::uint16_t channel);
void SetChannelRecLevel(std::uint16_t channel, std::uint16_t v);
std::uint16_t GetChannelLevelMax(std::uint16_t channel);
void SetChannelLevelMax(std::uint16_t channel, std::uint16_t v);
std::uint32_t GetChannelLevelCount(std::uint16_t channel);
void SetChannelLevelCount(std::uint16_t channel, std::uint32_t v);
std::uint32_t GetChannelLevelSum(std::uint16_t channel);
void SetChannelLevelSum(std::uint16_t channel, std::uint32_t v);
// One level value as the audio handler takes it: current level, maximum, sum and count, each
// field updated atomically (no lock).
void AddChannelLevel(std::uint16_t channel, std::uint16_t level);
std::uint8_t GetChannelPlaybackActive(std::uint16_t channel);
void SetChannelPlaybackActive(std::uint16_t channel, std::uint8_t v);
std::uint32_t GetChannelPlayedSamples(std::uint16_t channel);
void SetChannelPlayedSamples(std::uint16_t channel, std::uint32_t v);
void AddChannelPlayedSamples(std::uint16_t channel, std::uint32_t n);

std::uint8_t GetListenChannel();
void SetListenChannel(std::uint8_t v);
std::uint16_t GetIsdnTraceChannel();
void SetIsdnTraceChannel(std::uint16_t v);
std::uint8_t GetChannelIsdnTei(std::uint16_t channel);
void SetChannelIsdnTei(std::uint16_t channel, std::uint8_t v);
std::uint16_t GetChannelIsdnCrv(std::uint16_t channel);
void SetChannelIsdnCrv(std::uint16_t channel, std::uint16_t v);
std::uint8_t GetChannelPlayAutoStop(std::uint16_t channel);
void SetChannelPlayAutoStop(std::uint16_t channel, std::uint8_t v);

// System phone of the channel. key 1-24, display line 0-5, state byte 0-1.
std::uint8_t GetChannelPhoneKey(std::uint16_t channel, std::uint8_t key);
std::uint8_t GetChannelPhoneModel(std::uint16_t channel);
void SetChannelPhoneModel(std::uint16_t channel, std::uint8_t v);
std::string GetChannelPhoneLcd(std::uint16_t channel, std::uint8_t line);
void SetChannelPhoneLcd(std::uint16_t channel, std::uint8_t line, std::string_view text);
std::uint8_t GetChannelPhoneState(std::uint16_t channel, std::uint8_t index);
void SetChannelPhoneState(std::uint16_t channel, std::uint8_t index, std::uint8_t v);
std::uint8_t GetChannelPhoneIntercom(std::uint16_t channel);
std::uint8_t GetChannelPhoneRing(std::uint16_t channel);
void SetChannelPhoneRing(std::uint16_t channel, std::uint8_t v);
std::uint8_t GetChannelPhoneSpPhone(std::uint16_t channel);
std::uint8_t GetChannelPhoneAutoAnswer(std::uint16_t channel);
std::uint8_t GetChannelPhoneAutoDial(std::uint16_t channel);
std::uint8_t GetChannelPhoneFwdDnd(std::uint16_t channel);
std::uint8_t GetChannelPhoneConf(std::uint16_t channel);
std::uint8_t GetChannelPhoneMessage(std::uint16_t channel);

// DTMF digits of the current call (32 characters, the oldest kept) and the caller number. While
// the text setting special_pack_dtmf is on, DTMF and CRM numbers are held packed two digits a
// byte (NumberToBCD) and their getters unpack them.
void AppendChannelDtmf(std::uint16_t channel, std::string_view digits);
std::string GetChannelDtmf(std::uint16_t channel);
void SetChannelDtmf(std::uint16_t channel, std::string_view text);
std::string GetChannelClip(std::uint16_t channel);
void SetChannelClip(std::uint16_t channel, std::string_view text);

// Liveness counters of the engine loops and the server.
void IncK6LoopCount();
std::uint32_t GetK6LoopCount();
void SetK6LoopCount(std::uint32_t v);
void IncK5LoopCount();
std::uint32_t GetK5LoopCount();
void SetK5LoopCount(std::uint32_t v);
void IncP7LoopCount();
std::uint32_t GetP7LoopCount();
void SetP7LoopCount(std::uint32_t v);
void IncW8LoopCount();
std::uint32_t GetW8LoopCount();
void SetW8LoopCount(std::uint32_t v);
void IncServerTimerEntered();
std::uint32_t GetServerTimerEntered();
void SetServerTimerEntered(std::uint32_t v);
void IncServerTimerFinished();
std::uint32_t GetServerTimerFinished();
void SetServerTimerFinished(std::uint32_t v);
void IncClientLinesReceived();
std::uint32_t GetClientLinesReceived();
void SetClientLinesReceived(std::uint32_t v);
void IncClientSessionPasses();
std::uint32_t GetClientSessionPasses();
void SetClientSessionPasses(std::uint32_t v);

// PRI card of K6 module 1-8; status byte 0-13.
std::uint8_t GetModulePriCard(std::uint8_t module);
void SetModulePriCard(std::uint8_t module, std::uint8_t v);
std::uint8_t GetModulePriConfigFlag(std::uint8_t module);
void SetModulePriConfigFlag(std::uint8_t module, std::uint8_t v);
std::uint8_t GetModulePriStatusByte(std::uint8_t module, std::uint8_t index);

std::uint8_t GetChannelRingCount(std::uint16_t channel);
void SetChannelRingCount(std::uint16_t channel, std::uint8_t v);

// Alarms and messages.
void SetStatusAlarmLine(std::string_view text);
std::uint8_t GetPendingMessageCode();
void SetPendingMessageCode(std::uint8_t v);
std::uint8_t GetAlarmCode();
void SetAlarmCode(std::uint8_t v);
std::uint8_t GetReportedAlarmCode();
void SetReportedAlarmCode(std::uint8_t v);
std::uint8_t GetAlarmModule();
void SetAlarmModule(std::uint8_t v);
std::uint8_t GetAlarmChannel();
void SetAlarmChannel(std::uint8_t v);
std::string GetAlarmText();
void SetAlarmText(std::string_view text);
TDateTime GetAlarmTime();
void SetAlarmTime(TDateTime v);
TDateTime GetLastBillingTime();
void SetLastBillingTime(TDateTime v);
TDateTime GetLastRecordingTime();
void SetLastRecordingTime(TDateTime v);

// CRM state of the channel.
std::string GetCrmNumber(std::uint16_t channel);
void SetCrmNumber(std::uint16_t channel, std::string_view text);
std::uint8_t GetCrmDirection(std::uint16_t channel);
void SetCrmDirection(std::uint16_t channel, std::uint8_t v);
std::uint8_t GetCrmActive(std::uint16_t channel);
void SetCrmActive(std::uint16_t channel, std::uint8_t v);
std::uint8_t GetCrmRinging(std::uint16_t channel);
void SetCrmRinging(std::uint16_t channel, std::uint8_t v);
std::uint8_t GetCrmConnected(std::uint16_t channel);
void SetCrmConnected(std::uint16_t channel, std::uint8_t v);
TDateTime GetCrmStateTime(std::uint16_t channel);
void SetCrmStateTime(std::uint16_t channel, TDateTime v);
std::int32_t GetCrmLecturer(std::uint16_t channel);
void SetCrmLecturer(std::uint16_t channel, std::int32_t v);

// K5 line states, line 0-255; written whole.
void WriteK5LineStates(const std::uint8_t (&states)[256]);
std::uint8_t GetK5LineState(std::uint8_t line);

// Script status of the channel.
std::int32_t GetScriptProgramCounter(std::uint16_t channel);
void SetScriptProgramCounter(std::uint16_t channel, std::int32_t v);
std::uint8_t GetScriptRunning(std::uint16_t channel);
void SetScriptRunning(std::uint16_t channel, std::uint8_t v);
std::uint8_t GetScriptError(std::uint16_t channel);
void SetScriptError(std::uint16_t channel, std::uint8_t v);
std::uint8_t GetScriptDebugPause(std::uint16_t channel);
void SetScriptDebugPause(std::uint16_t channel, std::uint8_t v);
std::string GetScriptMessage(std::uint16_t channel);
void SetScriptMessage(std::uint16_t channel, std::string_view text);
std::string GetScriptInfo(std::uint16_t channel);
void SetScriptInfo(std::uint16_t channel, std::string_view text);
std::uint8_t GetScriptDebug();
void SetScriptDebug(std::uint8_t v);

// P7 modules, module 1-16.
std::uint32_t GetP7ReplyTick();
void SetP7ReplyTick(std::uint32_t v);
std::uint8_t GetP7LineState(std::uint16_t channel);
void SetP7LineState(std::uint16_t channel, std::uint8_t v);
std::uint32_t GetP7ModuleTimeout(std::uint8_t module);
void SetP7ModuleTimeout(std::uint8_t module, std::uint32_t v);

std::int32_t GetK5LinkState();
void SetK5LinkState(std::int32_t v);
std::int32_t GetCtiResult();
void SetCtiResult(std::int32_t v);
std::uint8_t GetSqlState();
void SetSqlState(std::uint8_t v);
std::string GetSqlServerInfo();
void SetSqlServerInfo(std::string_view text);

// Written while a copy is prepared for a client.
void SetRecordingSlotsUsed(std::uint16_t v);
void AddRecordingSlotsUsed(std::uint16_t n);
void SetPendingCallSlotsUsed(std::uint16_t v);
void AddPendingCallSlotsUsed(std::uint16_t n);
void SetFinishedCallSlotsUsed(std::uint16_t v);
void AddFinishedCallSlotsUsed(std::uint16_t n);
void SetSystemTraceChannel(std::uint8_t v);
void SetSystemStatusTime(TDateTime v);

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

// The system telephone's line keys (1-24, 4 bits each) and lamps, the PRI card's status bytes and
// the K6 command counts, as the USB modules of the x86 variant report them.
void SetChannelPhoneKey(std::uint16_t channel, std::uint8_t key, std::uint8_t v);
void SetChannelPhoneIntercom(std::uint16_t channel, std::uint8_t v);
void SetChannelPhoneSpPhone(std::uint16_t channel, std::uint8_t v);
void SetChannelPhoneAutoAnswer(std::uint16_t channel, std::uint8_t v);
void SetChannelPhoneAutoDial(std::uint16_t channel, std::uint8_t v);
void SetChannelPhoneFwdDnd(std::uint16_t channel, std::uint8_t v);
void SetChannelPhoneConf(std::uint16_t channel, std::uint8_t v);
void SetChannelPhoneMessage(std::uint16_t channel, std::uint8_t v);
void SetModulePriStatusByte(std::uint8_t module, std::uint8_t index, std::uint8_t v);
void IncK6CommandsReceived();
void IncK6CommandsSent();

}  // namespace orv
