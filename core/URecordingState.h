#pragma once
// The recording engine's shared run-time state: what every channel does with its recording file,
// playback, ringing and tone detection, what every K6 module runs with, the record-on-demand and
// call-attribute request lists, the CTI station snapshot, two housekeeping dates and the save times
// of the changed group files. Memory only, zero when the process starts.
//
// Plain numbers (bytes, words, handles, tick counts) are atomics and need no lock; texts, date-times,
// blocks and everything that spans several fields are copied under RecordingStateLock(), which is
// held for the copy only and never while another lock is taken. Channel, module and station numbers
// from outside are checked: a getter gives 0 (or an empty text) and a setter changes nothing for a
// number out of range.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/DateTime.h"
#include "core/ShortString.h"
#include "core/USettingsStore.h"  // RecordingStateLock(): the block's one lock

namespace orv {

class TK6Comm;  // the K6 link thread; the block only keeps a reference to it

inline constexpr std::uint16_t kChannelCount = 256;
inline constexpr std::uint8_t kK6ModuleCount = 8;
inline constexpr std::size_t kRequestSlotCount = 256;

inline bool ValidChannel(std::uint16_t channel) { return channel >= 1 && channel <= kChannelCount; }
inline bool ValidK6Module(std::uint8_t module) { return module >= 1 && module <= kK6ModuleCount; }

#pragma pack(push, 1)
// Call information that a stop-with-information request attaches to a recording.
struct TRecEventData {
  std::uint8_t Block[3072];
  std::uint16_t Value;
  std::uint8_t Flag;
};
static_assert(sizeof(TRecEventData) == 3075);
static_assert(offsetof(TRecEventData, Value) == 3072);
static_assert(offsetof(TRecEventData, Flag) == 3074);

// One CTI station of the snapshot; the names in comments are the columns of the CTI engine's
// "centrala" table.
struct TTapiStation {
  ShortString<8> Port;          // "port"
  std::uint8_t Type;            // 2 = paired with a CTI station and filled, 0 = empty entry
  ShortString<16> Number;       // "numer"; a longer number keeps its last 16 characters
  std::uint8_t MessageMode;     // the channel's message mode
  std::uint8_t Dir;             // "dir"
  std::uint32_t Lecturer;       // "lecturer"
  TDateTime OnTime;             // "ontime"
  std::uint8_t OnRing;          // "onring"
  std::uint8_t OnHook;          // "onhook"
  std::uint8_t OnConn;          // "onconn"
};
static_assert(sizeof(TTapiStation) == 44);
static_assert(offsetof(TTapiStation, Type) == 9);
static_assert(offsetof(TTapiStation, Number) == 10);
static_assert(offsetof(TTapiStation, MessageMode) == 27);
static_assert(offsetof(TTapiStation, Dir) == 28);
static_assert(offsetof(TTapiStation, Lecturer) == 29);
static_assert(offsetof(TTapiStation, OnTime) == 33);
static_assert(offsetof(TTapiStation, OnRing) == 41);
static_assert(offsetof(TTapiStation, OnHook) == 42);
static_assert(offsetof(TTapiStation, OnConn) == 43);

// The CTI station snapshot, sent whole to clients: station N (1-256) is TapiStations[N - 1].
struct TTapiInfo {
  TDateTime ServerTime;
  TDateTime LastChange;
  TTapiStation TapiStations[256];
};
static_assert(sizeof(TTapiInfo) == 11280);
static_assert(offsetof(TTapiInfo, LastChange) == 8);
static_assert(offsetof(TTapiInfo, TapiStations) == 16);
#pragma pack(pop)

// Zeroes the fields declared in this header, as they are when the process starts; the recording
// file headers, block buffers, ISDN call tables and listening slots have their own clearing
// (InitRecFileHeader, SetRecBufferCount, ClearIsdnCallTables, ClearSpySession).
void ClearRecordingState();

// ---- per channel (1-256) -------------------------------------------------------------------------

std::string GetRecFileName(std::uint16_t channel);
void SetRecFileName(std::uint16_t channel, const std::string& name);
TDateTime GetRecStartTime(std::uint16_t channel);
void SetRecStartTime(std::uint16_t channel, TDateTime t);
std::uint8_t GetRecEventCode(std::uint16_t channel);
void SetRecEventCode(std::uint16_t channel, std::uint8_t code);
bool ReadRecEventData(std::uint16_t channel, TRecEventData& out);
bool WriteRecEventData(std::uint16_t channel, const TRecEventData& data);
std::int64_t GetRecFileHandle(std::uint16_t channel);
void SetRecFileHandle(std::uint16_t channel, std::int64_t handle);

TDateTime GetDChannelTimeA(std::uint16_t channel);
void SetDChannelTimeA(std::uint16_t channel, TDateTime t);
TDateTime GetDChannelTimeB(std::uint16_t channel);
void SetDChannelTimeB(std::uint16_t channel, TDateTime t);

std::uint32_t GetRecHoldOffDeadline(std::uint16_t channel);
void SetRecHoldOffDeadline(std::uint16_t channel, std::uint32_t tick);

std::int64_t GetPlayFileHandle(std::uint16_t channel);
void SetPlayFileHandle(std::uint16_t channel, std::int64_t handle);
std::uint32_t GetPlayDataLength(std::uint16_t channel);
void SetPlayDataLength(std::uint16_t channel, std::uint32_t length);
std::uint32_t GetPlayStartTick(std::uint16_t channel);
void SetPlayStartTick(std::uint16_t channel, std::uint32_t tick);
// The scripts' request to play a prompt on the channel (0 none).
std::uint8_t GetChannelPlaying(std::uint16_t channel);
void SetChannelPlaying(std::uint16_t channel, std::uint8_t v);

TDateTime GetChannelRingStartTime(std::uint16_t channel);
void SetChannelRingStartTime(std::uint16_t channel, TDateTime t);

void OrChannelLineEvents(std::uint16_t channel, std::uint32_t bits);
std::uint32_t GetChannelLineEvents(std::uint16_t channel);
void SetChannelLineEvents(std::uint16_t channel, std::uint32_t mask);

std::string GetChannelClipName(std::uint16_t channel);
void SetChannelClipName(std::uint16_t channel, const std::string& name);

std::uint8_t GetChannelCaseInfo0(std::uint16_t channel);
void SetChannelCaseInfo0(std::uint16_t channel, std::uint8_t v);
std::uint8_t GetChannelCaseInfo1(std::uint16_t channel);
void SetChannelCaseInfo1(std::uint16_t channel, std::uint8_t v);

std::uint8_t GetChannelMessageMode(std::uint16_t channel);
void SetChannelMessageMode(std::uint16_t channel, std::uint8_t mode);
std::string GetChannelMessageText(std::uint16_t channel);
void SetChannelMessageText(std::uint16_t channel, const std::string& text);

void AddChannelClipSamples(std::uint16_t channel, std::uint32_t n);
std::uint32_t GetChannelClipSamples(std::uint16_t channel);
void SetChannelClipSamples(std::uint16_t channel, std::uint32_t n);

std::uint8_t GetChannelDtmfMode(std::uint16_t channel);
void SetChannelDtmfMode(std::uint16_t channel, std::uint8_t mode);

// ---- tone cadence detector state, per channel ----------------------------------------------------

// Line-event bits of the four ring-back and busy cadences.
inline constexpr std::uint32_t kCadenceEventBits[4] = {4, 8, 512, 1024};
// Tone and pause windows of the cadences, in samples (8 kHz), both ends included.
struct CadenceWindow {
  std::uint32_t toneMin, toneMax, pauseMin, pauseMax;
};
inline constexpr CadenceWindow kCadenceWindows[4] = {
    {3801, 4199, 3801, 4199},
    {1801, 2199, 1801, 2199},
    {2201, 2599, 2201, 2599},
    {1401, 1799, 3801, 4199},
};
// Quiet samples that still count as tone (and tone samples that still count as pause).
inline constexpr std::uint8_t kCadenceHoldSamples = 16;

void DecToneHold(std::uint16_t channel);
std::uint8_t GetToneHold(std::uint16_t channel);
void SetToneHold(std::uint16_t channel, std::uint8_t v);
void DecPauseHold(std::uint16_t channel);
std::uint8_t GetPauseHold(std::uint16_t channel);
void SetPauseHold(std::uint16_t channel, std::uint8_t v);
void IncPauseLength(std::uint16_t channel);
std::uint32_t GetPauseLength(std::uint16_t channel);
void SetPauseLength(std::uint16_t channel, std::uint32_t v);
void IncToneLength(std::uint16_t channel);
std::uint32_t GetToneLength(std::uint16_t channel);
void SetToneLength(std::uint16_t channel, std::uint32_t v);
// Cadence c is 1-4.
void IncCadenceMatch(std::uint16_t channel, int cadence);
std::uint8_t GetCadenceMatch(std::uint16_t channel, int cadence);
void SetCadenceMatch(std::uint16_t channel, int cadence, std::uint8_t v);
inline void IncCadenceMatch1(std::uint16_t ch) { IncCadenceMatch(ch, 1); }
inline void IncCadenceMatch2(std::uint16_t ch) { IncCadenceMatch(ch, 2); }
inline void IncCadenceMatch3(std::uint16_t ch) { IncCadenceMatch(ch, 3); }
inline void IncCadenceMatch4(std::uint16_t ch) { IncCadenceMatch(ch, 4); }
inline std::uint8_t GetCadenceMatch1(std::uint16_t ch) { return GetCadenceMatch(ch, 1); }
inline std::uint8_t GetCadenceMatch2(std::uint16_t ch) { return GetCadenceMatch(ch, 2); }
inline std::uint8_t GetCadenceMatch3(std::uint16_t ch) { return GetCadenceMatch(ch, 3); }
inline std::uint8_t GetCadenceMatch4(std::uint16_t ch) { return GetCadenceMatch(ch, 4); }
inline void SetCadenceMatch1(std::uint16_t ch, std::uint8_t v) { SetCadenceMatch(ch, 1, v); }
inline void SetCadenceMatch2(std::uint16_t ch, std::uint8_t v) { SetCadenceMatch(ch, 2, v); }
inline void SetCadenceMatch3(std::uint16_t ch, std::uint8_t v) { SetCadenceMatch(ch, 3, v); }
inline void SetCadenceMatch4(std::uint16_t ch, std::uint8_t v) { SetCadenceMatch(ch, 4, v); }

// Runs the cadence detector over a block of A-law samples of the channel: a sample is tone when
// its level ((s AND 0x7F) XOR 0x55) is above 19. A tone or pause that ends is tested against the
// four windows; a match count above 2 ORs the cadence's bit into the line-event mask. Only the
// channel's own audio handler feeds a channel.
void FeedToneCadence(std::uint16_t channel, const std::uint8_t* samples, std::size_t count);

// ---- per K6 module (1-8) -------------------------------------------------------------------------

std::uint32_t GetModuleDChannelDeadlineA(std::uint8_t module);
void SetModuleDChannelDeadlineA(std::uint8_t module, std::uint32_t tick);
std::uint32_t GetModuleDChannelDeadlineB(std::uint8_t module);
void SetModuleDChannelDeadlineB(std::uint8_t module, std::uint32_t tick);
std::string GetModuleActivePort(std::uint8_t module);
void SetModuleActivePort(std::uint8_t module, const std::string& port);
std::uint8_t GetModuleActiveKind(std::uint8_t module);
void SetModuleActiveKind(std::uint8_t module, std::uint8_t kind);
// The running link of the module, or nullptr. The block keeps the reference only; the K6
// supervisor owns the link and clears the reference before it frees it.
TK6Comm* GetModuleComm(std::uint8_t module);
void SetModuleComm(std::uint8_t module, TK6Comm* comm);

// ---- request lists (slot 0-255; a slot is free while its time is 0) ------------------------------

void ClearNumberRecordRequests();
void ClearNumberRecordRequest(std::uint8_t slot);
TDateTime GetNumberRecordRequestTime(std::uint8_t slot);
void SetNumberRecordRequestTime(std::uint8_t slot, TDateTime t);
std::string GetNumberRecordRequestNumber(std::uint8_t slot);
void SetNumberRecordRequestNumber(std::uint8_t slot, const std::string& number);
std::uint8_t GetNumberRecordRequestAction(std::uint8_t slot);
void SetNumberRecordRequestAction(std::uint8_t slot, std::uint8_t action);

void ClearChannelRecordRequests();
void ClearChannelRecordRequest(std::uint8_t slot);
TDateTime GetChannelRecordRequestTime(std::uint8_t slot);
void SetChannelRecordRequestTime(std::uint8_t slot, TDateTime t);
std::uint16_t GetChannelRecordRequestChannel(std::uint8_t slot);
void SetChannelRecordRequestChannel(std::uint8_t slot, std::uint16_t channel);
std::uint8_t GetChannelRecordRequestAction(std::uint8_t slot);
void SetChannelRecordRequestAction(std::uint8_t slot, std::uint8_t action);

void ClearAttributeRequests();
void ClearAttributeRequest(std::uint8_t slot);
TDateTime GetAttributeRequestTime(std::uint8_t slot);
void SetAttributeRequestTime(std::uint8_t slot, TDateTime t);
std::string GetAttributeRequestKey(std::uint8_t slot);
void SetAttributeRequestKey(std::uint8_t slot, const std::string& key);
std::uint8_t GetAttributeRequestValue(std::uint8_t slot);
void SetAttributeRequestValue(std::uint8_t slot, std::uint8_t value);

// Adding a request in one hold of the lock, so two adders never take the same slot: the first free
// slot gets now, the key and the action; when none is free, the slot with the smallest time (the
// first of equals) is cleared and taken. Returns the slot used. A channel outside 1-256 is refused
// (-1).
int AddNumberRecordRequest(const std::string& number, std::uint8_t action);
int AddChannelRecordRequest(std::uint16_t channel, std::uint8_t action);
int AddAttributeRequest(const std::string& key, std::uint8_t value);

// ---- single fields -------------------------------------------------------------------------------

TDateTime GetLastCleanupDate();
void SetLastCleanupDate(TDateTime t);
TDateTime GetAutoArchiveDate();
void SetAutoArchiveDate(TDateTime t);
TDateTime GetLoginGroupSaveTime();
void SetLoginGroupSaveTime(TDateTime t);
TDateTime GetNumberGroupSaveTime();
void SetNumberGroupSaveTime(TDateTime t);
TDateTime GetUserGroupSaveTime();
void SetUserGroupSaveTime(TDateTime t);
TDateTime GetRulesGroupSaveTime();
void SetRulesGroupSaveTime(TDateTime t);

// True when a save time is set (not 0) and has come (not later than now).
inline bool SaveTimeDue(TDateTime saveTime, TDateTime now) { return saveTime != 0 && saveTime <= now; }

// ---- CTI station snapshot (station 1-256) --------------------------------------------------------

TDateTime GetTapiServerTime();
void SetTapiServerTime(TDateTime t);
TDateTime GetTapiLastChange();
bool CompareTapiInfo(const TTapiInfo& info);
void WriteTapiInfo(const TTapiInfo& info);
void ReadTapiInfo(TTapiInfo& out);
std::string GetTapiStationPort(std::uint16_t station);
std::string GetTapiStationNumber(std::uint16_t station);
TDateTime GetTapiStationOnTime(std::uint16_t station);
std::uint8_t GetTapiStationType(std::uint16_t station);
std::uint8_t GetTapiStationDir(std::uint16_t station);
std::uint32_t GetTapiStationLecturer(std::uint16_t station);
std::uint8_t GetTapiStationOnRing(std::uint16_t station);
std::uint8_t GetTapiStationOnHook(std::uint16_t station);
std::uint8_t GetTapiStationOnConn(std::uint16_t station);
// False also for a station out of range.
bool CompareTapiStation(std::uint16_t station, const TTapiStation& entry);

}  // namespace orv
