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
#define ORV_FIELDS_TRecEventData(R) \
  ORV_RAW(R, Block, std::uint8_t, [3072], 0) \
  ORV_RAW(R, Value, std::uint16_t, , 3072) \
  ORV_RAW(R, Flag, std::uint8_t, , 3074)

// One CTI station of the snapshot (station 1-256); the names in comments are the columns of the
// CTI engine's "centrala" table.
#define ORV_FIELDS_TTapiStation(R) \
  ORV_TEXTG(R, Port, ShortString<8>, , 0, CHANNEL, TapiStationPort) /* "port" */ \
  ORV_G(R, Type, std::uint8_t, , 9, CHANNEL, TapiStationType) /* 2 = paired with a CTI station and filled, 0 = empty entry */ \
  ORV_TEXTG(R, Number, ShortString<16>, , 10, CHANNEL, TapiStationNumber) /* "numer"; a longer number keeps its last 16 characters */ \
  ORV_RAW(R, MessageMode, std::uint8_t, , 27) /* the channel's message mode */ \
  ORV_G(R, Dir, std::uint8_t, , 28, CHANNEL, TapiStationDir) /* "dir" */ \
  ORV_G(R, Lecturer, std::uint32_t, , 29, CHANNEL, TapiStationLecturer) /* "lecturer" */ \
  ORV_G(R, OnTime, TDateTime, , 33, CHANNEL, TapiStationOnTime) /* "ontime" */ \
  ORV_G(R, OnRing, std::uint8_t, , 41, CHANNEL, TapiStationOnRing) /* "onring" */ \
  ORV_G(R, OnHook, std::uint8_t, , 42, CHANNEL, TapiStationOnHook) /* "onhook" */ \
  ORV_G(R, OnConn, std::uint8_t, , 43, CHANNEL, TapiStationOnConn) /* "onconn" */

// The CTI station snapshot, sent whole to clients: station N (1-256) is TapiStations[N - 1].
#define ORV_FIELDS_TTapiInfo(R) \
  ORV_GS(R, ServerTime, TDateTime, , 0, ONE, TapiServerTime) \
  ORV_G(R, LastChange, TDateTime, , 8, ONE, TapiLastChange) \
  ORV_RAW(R, TapiStations, TTapiStation, [256], 16)

// Per channel (Channels: channel 1-256).
#define ORV_FIELDS_TRecChannelState(R) \
  ORV_TEXT(R, RecFileName, ShortString<255>, , 0, CHANNEL) \
  ORV_GS(R, RecStartTime, TDateTime, , 256, CHANNEL) \
  ORV_ATOMIC_GS(R, RecEventCode, std::uint8_t, , 264, CHANNEL) \
  ORV_RAW(R, RecEventData, TRecEventData, , 265) /* ReadRecEventData, WriteRecEventData */ \
  ORV_ATOMIC_GS(R, RecFileHandle, std::int64_t, , 3340, CHANNEL) \
  ORV_GS(R, DChannelTimeA, TDateTime, , 3348, CHANNEL) \
  ORV_GS(R, DChannelTimeB, TDateTime, , 3356, CHANNEL) \
  ORV_ATOMIC_GS(R, RecHoldOffDeadline, std::uint32_t, , 3364, CHANNEL) \
  ORV_ATOMIC_GS(R, PlayFileHandle, std::int64_t, , 3368, CHANNEL) \
  ORV_ATOMIC_GS(R, PlayDataLength, std::uint32_t, , 3376, CHANNEL) \
  ORV_ATOMIC_GS(R, PlayStartTick, std::uint32_t, , 3380, CHANNEL) \
  ORV_ATOMIC_GS(R, Playing, std::uint8_t, , 3384, CHANNEL, ChannelPlaying) /* the scripts' request to play a prompt (0 none) */ \
  ORV_ATOMIC_GSO(R, LineEvents, std::uint32_t, , 3385, CHANNEL, ChannelLineEvents) \
  ORV_ATOMIC_GS(R, CaseInfo0, std::uint8_t, , 3389, CHANNEL, ChannelCaseInfo0) \
  ORV_ATOMIC_GS(R, CaseInfo1, std::uint8_t, , 3390, CHANNEL, ChannelCaseInfo1) \
  ORV_ATOMIC_GS(R, MessageMode, std::uint8_t, , 3391, CHANNEL, ChannelMessageMode) \
  ORV_TEXT(R, MessageText, ShortString<128>, , 3392, CHANNEL, ChannelMessageText) \
  ORV_ATOMIC_GS(R, DtmfMode, std::uint8_t, , 3521, CHANNEL, ChannelDtmfMode) \
  ORV_ATOMIC_GS(R, ToneHold, std::uint8_t, , 3522, CHANNEL) /* and DecToneHold */ \
  ORV_ATOMIC_GS(R, PauseHold, std::uint8_t, , 3523, CHANNEL) /* and DecPauseHold */ \
  ORV_ATOMIC_GSI(R, PauseLength, std::uint32_t, , 3524, CHANNEL) \
  ORV_ATOMIC_GSI(R, ToneLength, std::uint32_t, , 3528, CHANNEL) \
  ORV_ATOMIC_GSI(R, CadenceMatch, std::uint8_t, [4], 3532, CHANNEL_SLOT) /* cadence 1-4 */

// Per K6 module (Modules: module 1-8).
#define ORV_FIELDS_TRecModuleState(R) \
  ORV_ATOMIC_GS(R, DChannelDeadlineA, std::uint32_t, , 0, SLOT, ModuleDChannelDeadlineA) \
  ORV_ATOMIC_GS(R, DChannelDeadlineB, std::uint32_t, , 4, SLOT, ModuleDChannelDeadlineB) \
  ORV_TEXT(R, ActivePort, ShortString<64>, , 8, SLOT, ModuleActivePort) \
  ORV_ATOMIC_GS(R, ActiveKind, std::uint8_t, , 73, SLOT, ModuleActiveKind) \
  ORV_GS(R, Comm, TK6Comm*, , 74, SLOT, ModuleComm) /* the running link, or nullptr */

// The request lists (slot 0-255; a slot is free while its time is 0).
#define ORV_FIELDS_TNumberRecordRequest(R) \
  ORV_GS(R, Time, TDateTime, , 0, INDEX, NumberRecordRequestTime) \
  ORV_TEXT(R, Number, ShortString<16>, , 8, INDEX, NumberRecordRequestNumber) \
  ORV_ATOMIC_GS(R, Action, std::uint8_t, , 25, INDEX, NumberRecordRequestAction)

#define ORV_FIELDS_TChannelRecordRequest(R) \
  ORV_GS(R, Time, TDateTime, , 0, INDEX, ChannelRecordRequestTime) \
  ORV_ATOMIC_G(R, Channel, std::uint16_t, , 8, INDEX, ChannelRecordRequestChannel) /* SetChannelRecordRequestChannel takes 0 or 1-256 */ \
  ORV_ATOMIC_GS(R, Action, std::uint8_t, , 10, INDEX, ChannelRecordRequestAction)

#define ORV_FIELDS_TAttributeRequest(R) \
  ORV_GS(R, Time, TDateTime, , 0, INDEX, AttributeRequestTime) \
  ORV_TEXT(R, Key, ShortString<16>, , 8, INDEX, AttributeRequestKey) \
  ORV_ATOMIC_GS(R, Value, std::uint8_t, , 25, INDEX, AttributeRequestValue)

#define ORV_FIELDS_TRecordingState(R) \
  ORV_RAW(R, Channels, TRecChannelState, [256], 0) \
  ORV_RAW(R, Modules, TRecModuleState, [8], 905216) \
  ORV_RAW(R, NumberRequests, TNumberRecordRequest, [256], 905872) \
  ORV_RAW(R, ChannelRequests, TChannelRecordRequest, [256], 912528) \
  ORV_RAW(R, AttributeRequests, TAttributeRequest, [256], 915344) \
  ORV_GS(R, LastCleanupDate, TDateTime, , 922000, ONE) \
  ORV_GS(R, AutoArchiveDate, TDateTime, , 922008, ONE) \
  ORV_GS(R, LoginGroupSaveTime, TDateTime, , 922016, ONE) \
  ORV_GS(R, NumberGroupSaveTime, TDateTime, , 922024, ONE) \
  ORV_GS(R, UserGroupSaveTime, TDateTime, , 922032, ONE) \
  ORV_GS(R, RulesGroupSaveTime, TDateTime, , 922040, ONE) \
  ORV_RAW(R, Tapi, TTapiInfo, , 922048) /* the CTI station snapshot */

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
  ORV_FIELDS_TRecEventData((ORV_ROW_MEMBER, TRecEventData, _, 0, 0, 0))
};
struct TTapiStation {
  ORV_FIELDS_TTapiStation((ORV_ROW_MEMBER, TTapiStation, _, 0, 0, 0))
};
struct TTapiInfo {
  ORV_FIELDS_TTapiInfo((ORV_ROW_MEMBER, TTapiInfo, _, 0, 0, 0))
};
struct TRecChannelState {
  ORV_FIELDS_TRecChannelState((ORV_ROW_MEMBER, TRecChannelState, _, 0, 0, 0))
};
struct TRecModuleState {
  ORV_FIELDS_TRecModuleState((ORV_ROW_MEMBER, TRecModuleState, _, 0, 0, 0))
};
struct TNumberRecordRequest {
  ORV_FIELDS_TNumberRecordRequest((ORV_ROW_MEMBER, TNumberRecordRequest, _, 0, 0, 0))
};
struct TChannelRecordRequest {
  ORV_FIELDS_TChannelRecordRequest((ORV_ROW_MEMBER, TChannelRecordRequest, _, 0, 0, 0))
};
struct TAttributeRequest {
  ORV_FIELDS_TAttributeRequest((ORV_ROW_MEMBER, TAttributeRequest, _, 0, 0, 0))
};
struct TRecordingState {
  ORV_FIELDS_TRecordingState((ORV_ROW_MEMBER, TRecordingState, _, 0, 0, 0))
};
#pragma pack(pop)

static_assert(sizeof(TRecEventData) == 3075);
ORV_FIELDS_TRecEventData((ORV_ROW_OFFSET, TRecEventData, _, 0, 0, 0))
static_assert(sizeof(TTapiStation) == 44);
ORV_FIELDS_TTapiStation((ORV_ROW_OFFSET, TTapiStation, _, 0, 0, 0))
static_assert(sizeof(TTapiInfo) == 11280);
ORV_FIELDS_TTapiInfo((ORV_ROW_OFFSET, TTapiInfo, _, 0, 0, 0))
ORV_FIELDS_TRecChannelState((ORV_ROW_OFFSET, TRecChannelState, _, 0, 0, 0))
ORV_FIELDS_TRecModuleState((ORV_ROW_OFFSET, TRecModuleState, _, 0, 0, 0))
ORV_FIELDS_TNumberRecordRequest((ORV_ROW_OFFSET, TNumberRecordRequest, _, 0, 0, 0))
ORV_FIELDS_TChannelRecordRequest((ORV_ROW_OFFSET, TChannelRecordRequest, _, 0, 0, 0))
ORV_FIELDS_TAttributeRequest((ORV_ROW_OFFSET, TAttributeRequest, _, 0, 0, 0))
ORV_FIELDS_TRecordingState((ORV_ROW_OFFSET, TRecordingState, _, 0, 0, 0))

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
ORV_DESCRIBE_RECORD(TRecordingState)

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
