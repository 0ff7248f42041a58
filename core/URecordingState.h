#pragma once
// The recording engine's shared run-time state: what every channel does with its recording file,
// playback, ringing and tone detection, what every K6 module runs with, the record-on-demand and
// call-attribute request lists, the CTI station snapshot, two housekeeping dates and the save times
// of the changed group files. Memory only, zero when the process starts.
//
// The block is described once, by the tables below (core/RecordFields.h says how they are read):
// they give its structs, the check of every offset, the atomics and the accessors, Get, Set, Inc,
// Add or Or followed by the row's accessor name (GetRecFileName, SetChannelLineEvents,
// GetTapiStationNumber, ...). The CTI station snapshot is a client format; the rest is memory only,
// laid out as the tables say.
//
// Plain numbers (bytes, words, handles, tick counts) are atomics (store A) and need no lock; texts, date-times,
// blocks and everything that spans several fields are copied under RecordingStateLock(), which is
// held for the copy only and never while another lock is taken. Channel, module and station numbers
// from outside are checked: a getter gives 0 (or an empty text) and a setter changes nothing for a
// number out of range.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/DateTime.h"
#include "core/RecordFields.h"
#include "core/ShortString.h"
#include "core/USettingsStore.h"  // RecordingStateLock(): the block's one lock
#include "core/USystemStatus.h"   // a channel's ring start, caller name and caller-ID samples

namespace orv {

class TK6Comm;  // the K6 link thread; the block only keeps a reference to it

inline constexpr std::uint16_t kChannelCount = 256;
inline constexpr std::uint8_t kK6ModuleCount = 8;
inline constexpr std::size_t kRequestSlotCount = 256;

inline bool ValidChannel(std::uint16_t channel) { return channel >= 1 && channel <= kChannelCount; }
inline bool ValidK6Module(std::uint8_t module) { return module >= 1 && module <= kK6ModuleCount; }

// Call information that a stop-with-information request attaches to a recording.
#define ORV_FIELDS_TRecEventData(X, ...)                              \
  X(__VA_ARGS__, Block, std::uint8_t, [3072], 0, L, NONE, _, ONE)    \
  X(__VA_ARGS__, Value, std::uint16_t, , 3072, L, NONE, _, ONE)      \
  X(__VA_ARGS__, Flag, std::uint8_t, , 3074, L, NONE, _, ONE)

// One CTI station of the snapshot (station 1-256); the names in comments are the columns of the
// CTI engine's "centrala" table.
#define ORV_FIELDS_TTapiStation(X, ...)                                                          \
  X(__VA_ARGS__, Port, ShortString<8>, , 0, L, TEXTG, TapiStationPort, CHANNEL) /* "port" */      \
  X(__VA_ARGS__, Type, std::uint8_t, , 9, L, G, TapiStationType, CHANNEL) /* 2 = paired with a CTI station and filled, 0 = empty entry */ \
  X(__VA_ARGS__, Number, ShortString<16>, , 10, L, TEXTG, TapiStationNumber, CHANNEL) /* "numer"; a longer number keeps its last 16 characters */ \
  X(__VA_ARGS__, MessageMode, std::uint8_t, , 27, L, NONE, _, ONE) /* the channel's message mode */ \
  X(__VA_ARGS__, Dir, std::uint8_t, , 28, L, G, TapiStationDir, CHANNEL) /* "dir" */           \
  X(__VA_ARGS__, Lecturer, std::uint32_t, , 29, L, G, TapiStationLecturer, CHANNEL) /* "lecturer" */ \
  X(__VA_ARGS__, OnTime, TDateTime, , 33, L, G, TapiStationOnTime, CHANNEL) /* "ontime" */     \
  X(__VA_ARGS__, OnRing, std::uint8_t, , 41, L, G, TapiStationOnRing, CHANNEL) /* "onring" */  \
  X(__VA_ARGS__, OnHook, std::uint8_t, , 42, L, G, TapiStationOnHook, CHANNEL) /* "onhook" */  \
  X(__VA_ARGS__, OnConn, std::uint8_t, , 43, L, G, TapiStationOnConn, CHANNEL) /* "onconn" */

// The CTI station snapshot, sent whole to clients: station N (1-256) is TapiStations[N - 1].
#define ORV_FIELDS_TTapiInfo(X, ...)                                              \
  X(__VA_ARGS__, ServerTime, TDateTime, , 0, L, GS, TapiServerTime, ONE)         \
  X(__VA_ARGS__, LastChange, TDateTime, , 8, L, G, TapiLastChange, ONE)          \
  X(__VA_ARGS__, TapiStations, TTapiStation, [256], 16, L, NONE, _, ONE)

// Per channel (Channels: channel 1-256).
#define ORV_FIELDS_TRecChannelState(X, ...) \
  X(__VA_ARGS__, RecFileName, ShortString<255>, , 0, L, TEXT, RecFileName, CHANNEL) \
  X(__VA_ARGS__, RecStartTime, TDateTime, , 256, L, GS, RecStartTime, CHANNEL) \
  X(__VA_ARGS__, RecEventCode, std::uint8_t, , 264, A, GS, RecEventCode, CHANNEL) \
  X(__VA_ARGS__, RecEventData, TRecEventData, , 265, L, NONE, _, ONE) /* ReadRecEventData, WriteRecEventData */ \
  X(__VA_ARGS__, RecFileHandle, std::int64_t, , 3340, A, GS, RecFileHandle, CHANNEL) \
  X(__VA_ARGS__, DChannelTimeA, TDateTime, , 3348, L, GS, DChannelTimeA, CHANNEL) \
  X(__VA_ARGS__, DChannelTimeB, TDateTime, , 3356, L, GS, DChannelTimeB, CHANNEL) \
  X(__VA_ARGS__, RecHoldOffDeadline, std::uint32_t, , 3364, A, GS, RecHoldOffDeadline, CHANNEL) \
  X(__VA_ARGS__, PlayFileHandle, std::int64_t, , 3368, A, GS, PlayFileHandle, CHANNEL) \
  X(__VA_ARGS__, PlayDataLength, std::uint32_t, , 3376, A, GS, PlayDataLength, CHANNEL) \
  X(__VA_ARGS__, PlayStartTick, std::uint32_t, , 3380, A, GS, PlayStartTick, CHANNEL) \
  X(__VA_ARGS__, Playing, std::uint8_t, , 3384, A, GS, ChannelPlaying, CHANNEL) /* the scripts' request to play a prompt (0 none) */ \
  X(__VA_ARGS__, LineEvents, std::uint32_t, , 3385, A, GSO, ChannelLineEvents, CHANNEL) \
  X(__VA_ARGS__, CaseInfo0, std::uint8_t, , 3389, A, GS, ChannelCaseInfo0, CHANNEL) \
  X(__VA_ARGS__, CaseInfo1, std::uint8_t, , 3390, A, GS, ChannelCaseInfo1, CHANNEL) \
  X(__VA_ARGS__, MessageMode, std::uint8_t, , 3391, A, GS, ChannelMessageMode, CHANNEL) \
  X(__VA_ARGS__, MessageText, ShortString<128>, , 3392, L, TEXT, ChannelMessageText, CHANNEL) \
  X(__VA_ARGS__, DtmfMode, std::uint8_t, , 3521, A, GS, ChannelDtmfMode, CHANNEL) \
  X(__VA_ARGS__, ToneHold, std::uint8_t, , 3522, A, GS, ToneHold, CHANNEL) /* and DecToneHold */ \
  X(__VA_ARGS__, PauseHold, std::uint8_t, , 3523, A, GS, PauseHold, CHANNEL) /* and DecPauseHold */ \
  X(__VA_ARGS__, PauseLength, std::uint32_t, , 3524, A, GSI, PauseLength, CHANNEL) \
  X(__VA_ARGS__, ToneLength, std::uint32_t, , 3528, A, GSI, ToneLength, CHANNEL) \
  X(__VA_ARGS__, CadenceMatch, std::uint8_t, [4], 3532, A, GSI, CadenceMatch, CHANNEL_SLOT) /* cadence 1-4 */

// Per K6 module (Modules: module 1-8).
#define ORV_FIELDS_TRecModuleState(X, ...) \
  X(__VA_ARGS__, DChannelDeadlineA, std::uint32_t, , 0, A, GS, ModuleDChannelDeadlineA, SLOT) \
  X(__VA_ARGS__, DChannelDeadlineB, std::uint32_t, , 4, A, GS, ModuleDChannelDeadlineB, SLOT) \
  X(__VA_ARGS__, ActivePort, ShortString<64>, , 8, L, TEXT, ModuleActivePort, SLOT) \
  X(__VA_ARGS__, ActiveKind, std::uint8_t, , 73, A, GS, ModuleActiveKind, SLOT) \
  X(__VA_ARGS__, Comm, TK6Comm*, , 74, L, GS, ModuleComm, SLOT) /* the running link, or nullptr */

// The request lists (slot 0-255; a slot is free while its time is 0).
#define ORV_FIELDS_TNumberRecordRequest(X, ...) \
  X(__VA_ARGS__, Time, TDateTime, , 0, L, GS, NumberRecordRequestTime, INDEX) \
  X(__VA_ARGS__, Number, ShortString<16>, , 8, L, TEXT, NumberRecordRequestNumber, INDEX) \
  X(__VA_ARGS__, Action, std::uint8_t, , 25, A, GS, NumberRecordRequestAction, INDEX)

#define ORV_FIELDS_TChannelRecordRequest(X, ...) \
  X(__VA_ARGS__, Time, TDateTime, , 0, L, GS, ChannelRecordRequestTime, INDEX) \
  X(__VA_ARGS__, Channel, std::uint16_t, , 8, A, G, ChannelRecordRequestChannel, INDEX) /* SetChannelRecordRequestChannel takes 0 or 1-256 */ \
  X(__VA_ARGS__, Action, std::uint8_t, , 10, A, GS, ChannelRecordRequestAction, INDEX)

#define ORV_FIELDS_TAttributeRequest(X, ...) \
  X(__VA_ARGS__, Time, TDateTime, , 0, L, GS, AttributeRequestTime, INDEX) \
  X(__VA_ARGS__, Key, ShortString<16>, , 8, L, TEXT, AttributeRequestKey, INDEX) \
  X(__VA_ARGS__, Value, std::uint8_t, , 25, A, GS, AttributeRequestValue, INDEX)

#define ORV_FIELDS_TRecordingState(X, ...) \
  X(__VA_ARGS__, Channels, TRecChannelState, [256], 0, L, NONE, _, ONE) \
  X(__VA_ARGS__, Modules, TRecModuleState, [8], 905216, L, NONE, _, ONE) \
  X(__VA_ARGS__, NumberRequests, TNumberRecordRequest, [256], 905872, L, NONE, _, ONE) \
  X(__VA_ARGS__, ChannelRequests, TChannelRecordRequest, [256], 912528, L, NONE, _, ONE) \
  X(__VA_ARGS__, AttributeRequests, TAttributeRequest, [256], 915344, L, NONE, _, ONE) \
  X(__VA_ARGS__, LastCleanupDate, TDateTime, , 922000, L, GS, LastCleanupDate, ONE) \
  X(__VA_ARGS__, AutoArchiveDate, TDateTime, , 922008, L, GS, AutoArchiveDate, ONE) \
  X(__VA_ARGS__, LoginGroupSaveTime, TDateTime, , 922016, L, GS, LoginGroupSaveTime, ONE) \
  X(__VA_ARGS__, NumberGroupSaveTime, TDateTime, , 922024, L, GS, NumberGroupSaveTime, ONE) \
  X(__VA_ARGS__, UserGroupSaveTime, TDateTime, , 922032, L, GS, UserGroupSaveTime, ONE) \
  X(__VA_ARGS__, RulesGroupSaveTime, TDateTime, , 922040, L, GS, RulesGroupSaveTime, ONE) \
  X(__VA_ARGS__, Tapi, TTapiInfo, , 922048, L, NONE, _, ONE) /* the CTI station snapshot */

// The block's tables and where each lies in it.
#define ORV_RECORD_TRecordingState(T, B)                                                         \
  T(ORV_FIELDS_TRecordingState, TRecordingState, B, 0, 0, 0)                                     \
  T(ORV_FIELDS_TRecChannelState, TRecChannelState, B, offsetof(TRecordingState, Channels),       \
    sizeof(TRecChannelState), kChannelCount)                                                     \
  T(ORV_FIELDS_TRecModuleState, TRecModuleState, B, offsetof(TRecordingState, Modules),          \
    sizeof(TRecModuleState), kK6ModuleCount)                                                     \
  T(ORV_FIELDS_TNumberRecordRequest, TNumberRecordRequest, B,                                    \
    offsetof(TRecordingState, NumberRequests), sizeof(TNumberRecordRequest), kRequestSlotCount)  \
  T(ORV_FIELDS_TChannelRecordRequest, TChannelRecordRequest, B,                                  \
    offsetof(TRecordingState, ChannelRequests), sizeof(TChannelRecordRequest), kRequestSlotCount) \
  T(ORV_FIELDS_TAttributeRequest, TAttributeRequest, B,                                          \
    offsetof(TRecordingState, AttributeRequests), sizeof(TAttributeRequest), kRequestSlotCount)  \
  T(ORV_FIELDS_TTapiInfo, TTapiInfo, B, offsetof(TRecordingState, Tapi), sizeof(TTapiInfo), 1)   \
  T(ORV_FIELDS_TTapiStation, TTapiStation, B,                                                    \
    offsetof(TRecordingState, Tapi) + offsetof(TTapiInfo, TapiStations), sizeof(TTapiStation),   \
    kChannelCount)

#pragma pack(push, 1)
struct TRecEventData {
  ORV_FIELDS_TRecEventData(ORV_ROW_MEMBER, TRecEventData, _, 0, 0, 0)
};
struct TTapiStation {
  ORV_FIELDS_TTapiStation(ORV_ROW_MEMBER, TTapiStation, _, 0, 0, 0)
};
struct TTapiInfo {
  ORV_FIELDS_TTapiInfo(ORV_ROW_MEMBER, TTapiInfo, _, 0, 0, 0)
};
struct TRecChannelState {
  ORV_FIELDS_TRecChannelState(ORV_ROW_MEMBER, TRecChannelState, _, 0, 0, 0)
};
struct TRecModuleState {
  ORV_FIELDS_TRecModuleState(ORV_ROW_MEMBER, TRecModuleState, _, 0, 0, 0)
};
struct TNumberRecordRequest {
  ORV_FIELDS_TNumberRecordRequest(ORV_ROW_MEMBER, TNumberRecordRequest, _, 0, 0, 0)
};
struct TChannelRecordRequest {
  ORV_FIELDS_TChannelRecordRequest(ORV_ROW_MEMBER, TChannelRecordRequest, _, 0, 0, 0)
};
struct TAttributeRequest {
  ORV_FIELDS_TAttributeRequest(ORV_ROW_MEMBER, TAttributeRequest, _, 0, 0, 0)
};
struct TRecordingState {
  ORV_FIELDS_TRecordingState(ORV_ROW_MEMBER, TRecordingState, _, 0, 0, 0)
};
#pragma pack(pop)

static_assert(sizeof(TRecEventData) == 3075);
ORV_FIELDS_TRecEventData(ORV_ROW_OFFSET, TRecEventData, _, 0, 0, 0)
static_assert(sizeof(TTapiStation) == 44);
ORV_FIELDS_TTapiStation(ORV_ROW_OFFSET, TTapiStation, _, 0, 0, 0)
static_assert(sizeof(TTapiInfo) == 11280);
ORV_FIELDS_TTapiInfo(ORV_ROW_OFFSET, TTapiInfo, _, 0, 0, 0)
ORV_FIELDS_TRecChannelState(ORV_ROW_OFFSET, TRecChannelState, _, 0, 0, 0)
ORV_FIELDS_TRecModuleState(ORV_ROW_OFFSET, TRecModuleState, _, 0, 0, 0)
ORV_FIELDS_TNumberRecordRequest(ORV_ROW_OFFSET, TNumberRecordRequest, _, 0, 0, 0)
ORV_FIELDS_TChannelRecordRequest(ORV_ROW_OFFSET, TChannelRecordRequest, _, 0, 0, 0)
ORV_FIELDS_TAttributeRequest(ORV_ROW_OFFSET, TAttributeRequest, _, 0, 0, 0)
ORV_FIELDS_TRecordingState(ORV_ROW_OFFSET, TRecordingState, _, 0, 0, 0)

// A channel's ring start time, caller name and caller-ID samples are kept by the status block, in
// one place with the rest of its ring and caller ID (core/USystemStatus.h).
//
// Zeroes the fields declared in this header and those three, as they are when the process starts;
// the recording
// file headers, block buffers, ISDN call tables and listening slots have their own clearing
// (InitRecFileHeader, SetRecBufferCount, ClearIsdnCallTables, ClearSpySession).
void ClearRecordingState();

// ---- Field accessors -----------------------------------------------------------------------------

ORV_RECORD_TRecordingState(ORV_TABLE_DECLARE, _)

// ---- per channel (1-256) -------------------------------------------------------------------------

bool ReadRecEventData(std::uint16_t channel, TRecEventData& out);
bool WriteRecEventData(std::uint16_t channel, const TRecEventData& data);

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
void DecPauseHold(std::uint16_t channel);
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

// ---- request lists (slot 0-255; a slot is free while its time is 0) ------------------------------

void ClearNumberRecordRequests();
void ClearNumberRecordRequest(std::uint8_t slot);

void ClearChannelRecordRequests();
void ClearChannelRecordRequest(std::uint8_t slot);
void SetChannelRecordRequestChannel(std::uint8_t slot, std::uint16_t channel);

void ClearAttributeRequests();
void ClearAttributeRequest(std::uint8_t slot);

// Adding a request in one hold of the lock, so two adders never take the same slot: the first free
// slot gets now, the key and the action; when none is free, the slot with the smallest time (the
// first of equals) is cleared and taken. Returns the slot used. A channel outside 1-256 is refused
// (-1).
int AddNumberRecordRequest(const std::string& number, std::uint8_t action);
int AddChannelRecordRequest(std::uint16_t channel, std::uint8_t action);
int AddAttributeRequest(const std::string& key, std::uint8_t value);

// True when a save time is set (not 0) and has come (not later than now).
inline bool SaveTimeDue(TDateTime saveTime, TDateTime now) { return saveTime != 0 && saveTime <= now; }

// ---- CTI station snapshot (station 1-256) --------------------------------------------------------

bool CompareTapiInfo(const TTapiInfo& info);
void WriteTapiInfo(const TTapiInfo& info);
void ReadTapiInfo(TTapiInfo& out);
// False also for a station out of range.
bool CompareTapiStation(std::uint16_t station, const TTapiStation& entry);

}  // namespace orv
