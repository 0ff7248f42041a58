#pragma once
// The channel state block: per-channel script state, client logins, global script variables and
// semaphores, signalling records of the current calls and the CTI fields of each channel's
// extension (1,683,064 bytes). The login records are stored as LoginGrp.K5P; clients receive a copy
// of the whole block.
//
// The block is described once, by the tables below (core/RecordFields.h says how they are read):
// they give the packed structs, the check of every offset, and the accessors, Get and Set followed
// by the row's accessor name (GetScriptVar, SetPeerIp, GetSignalCrv, ...). A row of a nested
// struct is numbered by the channel of its array, then by its own bound: return stack entry 0-15,
// handler 0-31, timer and stopwatch 1-5, local variable 0-9; global variables 0-99, semaphores
// 1-256.
//
// How it is kept free of data races: the whole block is one packed image under ChannelStateLock.
// Every accessor, integer ones included, copies in or out under the lock and holds it for nothing
// else; nothing here is on a per-packet path, and the script interpreter's accessors stay one
// uncontended lock each. Operations that touch several fields (a login, a logout, the expiry pass,
// the event bits) run in one hold, so no update is lost between threads.
//
// Numbers from callers are checked: a channel outside 1-256 or an index outside its table is
// refused (getters give 0 or an empty text, setters do nothing).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/DateTime.h"
#include "core/RecordFields.h"
#include "core/ShortString.h"
#include "core/USettingsStore.h"

namespace orv {

inline constexpr int kStateChannels = 256;
inline constexpr int kScriptReturnStack = 16;
inline constexpr int kScriptHandlers = 32;
inline constexpr int kScriptTimers = 5;
inline constexpr int kScriptLocals = 10;
inline constexpr int kScriptGlobals = 100;
inline constexpr int kScriptSemaphores = 256;
inline constexpr char kLoginGroupFileName[] = "LoginGrp.K5P";

// Script event bits; bit n starts handler n.
inline constexpr std::uint32_t kEventCrmLogin = 0x10;
inline constexpr std::uint32_t kEventCrmLogout = 0x20;
inline constexpr std::uint32_t kEventCrmRelog = 0x40;
inline constexpr std::uint32_t kEventCrmTmpLog = 0x80;

// A script's e-mail.
#define ORV_FIELDS_TScriptEmail(R) \
  ORV_TEXT(R, To, ShortString<255>, , 0, CHANNEL, ScriptEmailTo) \
  ORV_TEXT(R, To1, ShortString<255>, , 256, CHANNEL, ScriptEmailTo1) \
  ORV_TEXT(R, To2, ShortString<255>, , 512, CHANNEL, ScriptEmailTo2) \
  ORV_TEXT(R, To3, ShortString<255>, , 768, CHANNEL, ScriptEmailTo3) \
  ORV_TEXT(R, Subject, ShortString<255>, , 1024, CHANNEL, ScriptEmailSubject) \
  ORV_TEXT(R, Body, ShortString<255>, , 1280, CHANNEL, ScriptEmailBody) \
  ORV_TEXT(R, Attachment, ShortString<255>, , 1536, CHANNEL, ScriptEmailAttachment) \
  ORV_TEXT(R, From, ShortString<255>, , 1792, CHANNEL, ScriptEmailFrom) \
  ORV_TEXT(R, FromName, ShortString<255>, , 2048, CHANNEL, ScriptEmailFromName) \
  ORV_TEXT(R, User, ShortString<255>, , 2304, CHANNEL, ScriptEmailUser) \
  ORV_TEXT(R, Password, ShortString<255>, , 2560, CHANNEL, ScriptEmailPassword) \
  ORV_TEXT(R, Host, ShortString<255>, , 2816, CHANNEL, ScriptEmailHost) \
  ORV_GS(R, Auth, std::uint8_t, , 3072, CHANNEL, ScriptEmailAuth) \
  ORV_GS(R, Port, std::uint16_t, , 3073, CHANNEL, ScriptEmailPort)

// The script record of channel 1-256. CallNumber and the Email block have accessors of their
// own (below).
#define ORV_FIELDS_TChannelScript(R) \
  ORV_GS(R, ReturnStack, std::int32_t, [16], 0, CHANNEL_INDEX, ScriptReturnAddress) \
  ORV_GS(R, StackDepth, std::uint8_t, , 64, CHANNEL, ScriptStackDepth) \
  ORV_GS(R, ResumeLine, std::int32_t, , 65, CHANNEL, ScriptResumeLine) \
  ORV_GS(R, HandlerLines, std::int32_t, [32], 69, CHANNEL_INDEX, ScriptHandlerLine) \
  ORV_GS(R, Timers, std::uint32_t, [5], 197, CHANNEL_SLOT, ScriptTimer) \
  ORV_GS(R, Stopwatches, std::uint32_t, [5], 217, CHANNEL_SLOT, ScriptStopwatch) \
  ORV_GS(R, Bools, std::uint8_t, [10], 237, CHANNEL_INDEX, ScriptBool) \
  ORV_GS(R, Vars, std::int32_t, [10], 247, CHANNEL_INDEX, ScriptVar) \
  ORV_TEXT(R, Strs, ShortString<255>, [10], 287, CHANNEL_INDEX, ScriptStr) \
  ORV_GS(R, Floats, float, [10], 2847, CHANNEL_INDEX, ScriptFloat) \
  ORV_GS(R, FindFlag, std::uint8_t, , 2887, CHANNEL, ScriptFindFlag) \
  ORV_TEXT(R, DialNumber, ShortString<16>, , 2888, CHANNEL, ScriptDialNumber) \
  ORV_RAW(R, CallNumber, ShortString<31>, , 2905) \
  ORV_TEXT(R, CallSubscriber, ShortString<16>, , 2937, CHANNEL, ScriptCallSubscriber) \
  ORV_TEXT(R, CallAccount, ShortString<16>, , 2954, CHANNEL, ScriptCallAccount) \
  ORV_GS(R, CallDuration, std::uint16_t, , 2971, CHANNEL, ScriptCallDuration) \
  ORV_TEXT(R, CallNote, ShortString<32>, , 2973, CHANNEL, ScriptCallNote) \
  ORV_RAW(R, Email, TScriptEmail, , 3006) \
  ORV_GS(R, CtiConType, std::uint8_t, , 6081, CHANNEL) \
  ORV_TEXT(R, CtiConExt1, ShortString<16>, , 6082, CHANNEL) \
  ORV_TEXT(R, CtiConExt2, ShortString<16>, , 6099, CHANNEL) \
  ORV_TEXT(R, CtiConCo1, ShortString<16>, , 6116, CHANNEL) \
  ORV_TEXT(R, CtiConCo2, ShortString<16>, , 6133, CHANNEL) \
  ORV_GS(R, CtiConTime, std::uint16_t, , 6150, CHANNEL) \
  ORV_GS(R, CtiConDir, std::uint8_t, , 6152, CHANNEL) \
  ORV_TEXT(R, CtiExtNumber, ShortString<31>, , 6153, CHANNEL) \
  ORV_TEXT(R, CtiExtDdi, ShortString<31>, , 6185, CHANNEL) \
  ORV_GS(R, Events, std::uint32_t, , 6217, CHANNEL, ScriptEvents) \
  ORV_GS(R, Result, std::int32_t, , 6221, CHANNEL, ScriptResult)

// The client login record of channel 1-256.
#define ORV_FIELDS_TPeerLogin(R) \
  ORV_TEXT(R, PeerIp, ShortString<15>, , 0, CHANNEL) \
  ORV_GS(R, PeerPort, std::uint16_t, , 16, CHANNEL) \
  ORV_GS(R, PeerOpenPort, std::uint16_t, , 18, CHANNEL) \
  ORV_TEXT(R, PeerKey, ShortString<16>, , 20, CHANNEL) \
  ORV_TEXT(R, PeerPrevKey, ShortString<16>, , 37, CHANNEL) \
  ORV_GS(R, PeerExpiry, TDateTime, , 54, CHANNEL)

// The signalling record of the current ISDN or SIP call of channel 1-256.
#define ORV_FIELDS_TSignalCall(R) \
  ORV_GS(R, Reserved, std::uint8_t, , 0, CHANNEL, SignalReserved) \
  ORV_GS(R, Tei, std::uint8_t, , 1, CHANNEL, SignalTei) \
  ORV_GS(R, Crv, std::uint16_t, , 2, CHANNEL, SignalCrv) \
  ORV_GS(R, DChannel, std::uint8_t, , 4, CHANNEL, SignalDChannel) \
  ORV_GS(R, CrvFlag, std::uint8_t, , 5, CHANNEL, SignalCrvFlag) \
  ORV_GS(R, BChannel, std::uint8_t, , 6, CHANNEL, SignalBChannel) \
  ORV_GS(R, Incoming, std::uint8_t, , 7, CHANNEL, SignalIncoming) \
  ORV_TEXT(R, CallId, ShortString<64>, , 8, CHANNEL, SignalCallId) \
  ORV_TEXT(R, ExtraNumber, ShortString<16>, , 73, CHANNEL, SignalExtraNumber) \
  ORV_TEXT(R, CalledNumber, ShortString<16>, , 90, CHANNEL, SignalCalledNumber) \
  ORV_TEXT(R, CallingNumber, ShortString<16>, , 107, CHANNEL, SignalCallingNumber) \
  ORV_TEXT(R, ConnectedNumber, ShortString<16>, , 124, CHANNEL, SignalConnectedNumber) \
  ORV_GS(R, SlotTime, TDateTime, , 141, CHANNEL, SignalSlotTime) \
  ORV_GS(R, Connected, std::uint8_t, , 149, CHANNEL, SignalConnected) \
  ORV_GS(R, StateTime, TDateTime, , 150, CHANNEL, SignalTime) \
  ORV_GS(R, CallSlot, std::uint8_t, , 158, CHANNEL, SignalCallSlot)

#define ORV_FIELDS_TChannelState(R) \
  ORV_RAW(R, Scripts, TChannelScript, [256], 0) \
  ORV_RAW(R, Logins, TPeerLogin, [256], 1593600) \
  ORV_GS(R, GlobalBools, std::uint8_t, [100], 1609472, INDEX, ScriptGlobalBool) \
  ORV_GS(R, GlobalVars, std::int32_t, [100], 1609572, INDEX, ScriptGlobalVar) \
  ORV_TEXT(R, GlobalStrs, ShortString<255>, [100], 1609972, INDEX, ScriptGlobalStr) \
  ORV_TEXT(R, GlobalDates, ShortString<8>, [100], 1635572, INDEX, ScriptGlobalDate) \
  ORV_GS(R, Semaphores, std::uint8_t, [256], 1636472, CHANNEL, ScriptSemaphore) \
  ORV_RAW(R, Signals, TSignalCall, [256], 1636728) \
  ORV_TEXT(R, CtiExtConnId, ShortString<16>, [256], 1677432, CHANNEL) \
  ORV_GS(R, CtiConnId, std::uint32_t, [256], 1681784, CHANNEL) \
  ORV_GS(R, CtiExtCalls, std::uint8_t, [256], 1682808, CHANNEL)

// The block's tables and where each lies in it.
#define ORV_RECORD_TChannelState(T, B)                                                        \
  T(ORV_FIELDS_TChannelState, TChannelState, B, 0, 0, 0)                                      \
  T(ORV_FIELDS_TChannelScript, TChannelScript, B, offsetof(TChannelState, Scripts),           \
    sizeof(TChannelScript), kStateChannels)                                                   \
  T(ORV_FIELDS_TScriptEmail, TScriptEmail, B,                                                 \
    offsetof(TChannelState, Scripts) + offsetof(TChannelScript, Email), sizeof(TChannelScript), \
    kStateChannels)                                                                           \
  T(ORV_FIELDS_TPeerLogin, TPeerLogin, B, offsetof(TChannelState, Logins), sizeof(TPeerLogin), \
    kStateChannels)                                                                           \
  T(ORV_FIELDS_TSignalCall, TSignalCall, B, offsetof(TChannelState, Signals),                 \
    sizeof(TSignalCall), kStateChannels)

#pragma pack(push, 1)
struct TScriptEmail {
  ORV_FIELDS_TScriptEmail((ORV_ROW_MEMBER, TScriptEmail, _, 0, 0, 0))
};
struct TChannelScript {
  ORV_FIELDS_TChannelScript((ORV_ROW_MEMBER, TChannelScript, _, 0, 0, 0))
};
struct TPeerLogin {
  ORV_FIELDS_TPeerLogin((ORV_ROW_MEMBER, TPeerLogin, _, 0, 0, 0))
};
struct TSignalCall {
  ORV_FIELDS_TSignalCall((ORV_ROW_MEMBER, TSignalCall, _, 0, 0, 0))
};
struct TChannelState {
  ORV_FIELDS_TChannelState((ORV_ROW_MEMBER, TChannelState, _, 0, 0, 0))
};
#pragma pack(pop)

static_assert(sizeof(TScriptEmail) == 3075);
ORV_FIELDS_TScriptEmail((ORV_ROW_OFFSET, TScriptEmail, _, 0, 0, 0))
static_assert(sizeof(TChannelScript) == 6225);
ORV_FIELDS_TChannelScript((ORV_ROW_OFFSET, TChannelScript, _, 0, 0, 0))
static_assert(sizeof(TPeerLogin) == 62);
ORV_FIELDS_TPeerLogin((ORV_ROW_OFFSET, TPeerLogin, _, 0, 0, 0))
static_assert(sizeof(TSignalCall) == 159);
ORV_FIELDS_TSignalCall((ORV_ROW_OFFSET, TSignalCall, _, 0, 0, 0))
static_assert(sizeof(TChannelState) == 1683064);
ORV_FIELDS_TChannelState((ORV_ROW_OFFSET, TChannelState, _, 0, 0, 0))

inline constexpr std::size_t kLoginGroupSize = sizeof(TPeerLogin) * kStateChannels;
static_assert(kLoginGroupSize == 15872);

// Zeroes the whole block (program start; tests).
void ClearChannelState();

// Copies the whole block, in its packed layout, into buffer (sizeof(TChannelState) bytes), as it
// goes to a client: every credential is blanked in the copy (each channel's SMTP password and the
// key ids of the client logins: length byte and characters zero). The block itself keeps them.
void ReadChannelStateBlock(void* buffer);

// ---- Field accessors ------------------------------------------------------------------------

ORV_RECORD_TChannelState(ORV_TABLE_DECLARE, _)
ORV_DESCRIBE_RECORD(TChannelState)

// The caller number of the channel's script, packed two digits a byte while the text setting
// special_pack_dtmf is on.
std::string GetScriptCallNumber(std::uint16_t channel);
void SetScriptCallNumber(std::uint16_t channel, std::string_view text);

// The e-mail block of the channel's script, whole (3,075 bytes).
bool ReadScriptEmail(std::uint16_t channel, TScriptEmail& out);
void WriteScriptEmail(std::uint16_t channel, const TScriptEmail& block);

// Pending script events: OR bits in, AND a mask in; each one indivisible.
void OrScriptEvents(std::uint16_t channel, std::uint32_t bits);
void ClearScriptEvents(std::uint16_t channel, std::uint32_t mask);

// The whole login record of channel 1-256 in one hold of the lock, so its fields belong to one
// login; all zero for another channel.
TPeerLogin ReadPeerLogin(std::uint16_t channel);

// A client station logs in to channel 1-255 from ip:port, naming its listening port and an
// operator key id (may be empty). Raises on the channel's script the event the key change calls
// for (login, relog or logout; none when the key stays) and returns it in *event. False (and no
// change) for a channel outside 1-255. The caller schedules the save of LoginGrp.K5P.
bool PeerLogin(std::uint16_t channel, std::string_view ip, std::uint16_t port,
               std::uint16_t openPort, std::string_view key, TDateTime now,
               std::uint32_t* event = nullptr);
// The station logs out of channel 1-255: the record is emptied, the key kept as the previous
// one, and the logout event raised. False for a channel outside 1-255.
bool PeerLogout(std::uint16_t channel);
// Logs out, with the temporary-login event, every channel whose login with a key has expired
// (PeerExpiry not 0 and earlier than now). Returns how many were logged out.
int ExpirePeerLogins(TDateTime now);
// True while the channel's login is valid (PeerExpiry later than now).
bool PeerLoginValid(std::uint16_t channel, TDateTime now);
// How long a login with a key stays valid without being renewed.
inline constexpr TDateTime kPeerLoginLifetime = 6.0 / (24 * 60);

// The 256 login records whole (LoginGrp.K5P), through the safe-config store. A load that fails
// leaves the records as they were and keeps a damaged file aside; a save that does not hold is
// journalled.
bool LoadLoginGroup(const std::string& fileName);
bool SaveLoginGroup(const std::string& fileName);
// A copy of the login records (kLoginGroupSize bytes); the caller holds ChannelStateLock.
void CopyLoginGroupLocked(void* out) REQUIRES(ChannelStateLock());

// The signalling record of the channel's current ISDN or SIP call, whole.
void ClearSignalRecord(std::uint16_t channel);
bool ReadSignalRecord(std::uint16_t channel, TSignalCall& out);
// Writes the whole record in one hold of the lock, so a reader never sees half of a call.
void WriteSignalRecord(std::uint16_t channel, const TSignalCall& record);

}  // namespace orv
