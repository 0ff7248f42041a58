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
#define ORV_FIELDS_TScriptEmail(X, ...) \
  X(__VA_ARGS__, To, ShortString<255>, , 0, L, TEXT, ScriptEmailTo, CHANNEL) \
  X(__VA_ARGS__, To1, ShortString<255>, , 256, L, TEXT, ScriptEmailTo1, CHANNEL) \
  X(__VA_ARGS__, To2, ShortString<255>, , 512, L, TEXT, ScriptEmailTo2, CHANNEL) \
  X(__VA_ARGS__, To3, ShortString<255>, , 768, L, TEXT, ScriptEmailTo3, CHANNEL) \
  X(__VA_ARGS__, Subject, ShortString<255>, , 1024, L, TEXT, ScriptEmailSubject, CHANNEL) \
  X(__VA_ARGS__, Body, ShortString<255>, , 1280, L, TEXT, ScriptEmailBody, CHANNEL) \
  X(__VA_ARGS__, Attachment, ShortString<255>, , 1536, L, TEXT, ScriptEmailAttachment, CHANNEL) \
  X(__VA_ARGS__, From, ShortString<255>, , 1792, L, TEXT, ScriptEmailFrom, CHANNEL) \
  X(__VA_ARGS__, FromName, ShortString<255>, , 2048, L, TEXT, ScriptEmailFromName, CHANNEL) \
  X(__VA_ARGS__, User, ShortString<255>, , 2304, L, TEXT, ScriptEmailUser, CHANNEL) \
  X(__VA_ARGS__, Password, ShortString<255>, , 2560, L, TEXT, ScriptEmailPassword, CHANNEL) \
  X(__VA_ARGS__, Host, ShortString<255>, , 2816, L, TEXT, ScriptEmailHost, CHANNEL) \
  X(__VA_ARGS__, Auth, std::uint8_t, , 3072, L, GS, ScriptEmailAuth, CHANNEL) \
  X(__VA_ARGS__, Port, std::uint16_t, , 3073, L, GS, ScriptEmailPort, CHANNEL)

// The script record of channel 1-256. CallNumber and the Email block have accessors of their
// own (below).
#define ORV_FIELDS_TChannelScript(X, ...) \
  X(__VA_ARGS__, ReturnStack, std::int32_t, [16], 0, L, GS, ScriptReturnAddress, CHANNEL_INDEX) \
  X(__VA_ARGS__, StackDepth, std::uint8_t, , 64, L, GS, ScriptStackDepth, CHANNEL) \
  X(__VA_ARGS__, ResumeLine, std::int32_t, , 65, L, GS, ScriptResumeLine, CHANNEL) \
  X(__VA_ARGS__, HandlerLines, std::int32_t, [32], 69, L, GS, ScriptHandlerLine, CHANNEL_INDEX) \
  X(__VA_ARGS__, Timers, std::uint32_t, [5], 197, L, GS, ScriptTimer, CHANNEL_SLOT) \
  X(__VA_ARGS__, Stopwatches, std::uint32_t, [5], 217, L, GS, ScriptStopwatch, CHANNEL_SLOT) \
  X(__VA_ARGS__, Bools, std::uint8_t, [10], 237, L, GS, ScriptBool, CHANNEL_INDEX) \
  X(__VA_ARGS__, Vars, std::int32_t, [10], 247, L, GS, ScriptVar, CHANNEL_INDEX) \
  X(__VA_ARGS__, Strs, ShortString<255>, [10], 287, L, TEXT, ScriptStr, CHANNEL_INDEX) \
  X(__VA_ARGS__, Floats, float, [10], 2847, L, GS, ScriptFloat, CHANNEL_INDEX) \
  X(__VA_ARGS__, FindFlag, std::uint8_t, , 2887, L, GS, ScriptFindFlag, CHANNEL) \
  X(__VA_ARGS__, DialNumber, ShortString<16>, , 2888, L, TEXT, ScriptDialNumber, CHANNEL) \
  X(__VA_ARGS__, CallNumber, ShortString<31>, , 2905, L, NONE, _, ONE) \
  X(__VA_ARGS__, CallSubscriber, ShortString<16>, , 2937, L, TEXT, ScriptCallSubscriber, CHANNEL) \
  X(__VA_ARGS__, CallAccount, ShortString<16>, , 2954, L, TEXT, ScriptCallAccount, CHANNEL) \
  X(__VA_ARGS__, CallDuration, std::uint16_t, , 2971, L, GS, ScriptCallDuration, CHANNEL) \
  X(__VA_ARGS__, CallNote, ShortString<32>, , 2973, L, TEXT, ScriptCallNote, CHANNEL) \
  X(__VA_ARGS__, Email, TScriptEmail, , 3006, L, NONE, _, ONE) \
  X(__VA_ARGS__, CtiConType, std::uint8_t, , 6081, L, GS, CtiConType, CHANNEL) \
  X(__VA_ARGS__, CtiConExt1, ShortString<16>, , 6082, L, TEXT, CtiConExt1, CHANNEL) \
  X(__VA_ARGS__, CtiConExt2, ShortString<16>, , 6099, L, TEXT, CtiConExt2, CHANNEL) \
  X(__VA_ARGS__, CtiConCo1, ShortString<16>, , 6116, L, TEXT, CtiConCo1, CHANNEL) \
  X(__VA_ARGS__, CtiConCo2, ShortString<16>, , 6133, L, TEXT, CtiConCo2, CHANNEL) \
  X(__VA_ARGS__, CtiConTime, std::uint16_t, , 6150, L, GS, CtiConTime, CHANNEL) \
  X(__VA_ARGS__, CtiConDir, std::uint8_t, , 6152, L, GS, CtiConDir, CHANNEL) \
  X(__VA_ARGS__, CtiExtNumber, ShortString<31>, , 6153, L, TEXT, CtiExtNumber, CHANNEL) \
  X(__VA_ARGS__, CtiExtDdi, ShortString<31>, , 6185, L, TEXT, CtiExtDdi, CHANNEL) \
  X(__VA_ARGS__, Events, std::uint32_t, , 6217, L, GS, ScriptEvents, CHANNEL) \
  X(__VA_ARGS__, Result, std::int32_t, , 6221, L, GS, ScriptResult, CHANNEL)

// The client login record of channel 1-256.
#define ORV_FIELDS_TPeerLogin(X, ...) \
  X(__VA_ARGS__, PeerIp, ShortString<15>, , 0, L, TEXT, PeerIp, CHANNEL) \
  X(__VA_ARGS__, PeerPort, std::uint16_t, , 16, L, GS, PeerPort, CHANNEL) \
  X(__VA_ARGS__, PeerOpenPort, std::uint16_t, , 18, L, GS, PeerOpenPort, CHANNEL) \
  X(__VA_ARGS__, PeerKey, ShortString<16>, , 20, L, TEXT, PeerKey, CHANNEL) \
  X(__VA_ARGS__, PeerPrevKey, ShortString<16>, , 37, L, TEXT, PeerPrevKey, CHANNEL) \
  X(__VA_ARGS__, PeerExpiry, TDateTime, , 54, L, GS, PeerExpiry, CHANNEL)

// The signalling record of the current ISDN or SIP call of channel 1-256.
#define ORV_FIELDS_TSignalCall(X, ...) \
  X(__VA_ARGS__, Reserved, std::uint8_t, , 0, L, GS, SignalReserved, CHANNEL) \
  X(__VA_ARGS__, Tei, std::uint8_t, , 1, L, GS, SignalTei, CHANNEL) \
  X(__VA_ARGS__, Crv, std::uint16_t, , 2, L, GS, SignalCrv, CHANNEL) \
  X(__VA_ARGS__, DChannel, std::uint8_t, , 4, L, GS, SignalDChannel, CHANNEL) \
  X(__VA_ARGS__, CrvFlag, std::uint8_t, , 5, L, GS, SignalCrvFlag, CHANNEL) \
  X(__VA_ARGS__, BChannel, std::uint8_t, , 6, L, GS, SignalBChannel, CHANNEL) \
  X(__VA_ARGS__, Incoming, std::uint8_t, , 7, L, GS, SignalIncoming, CHANNEL) \
  X(__VA_ARGS__, CallId, ShortString<64>, , 8, L, TEXT, SignalCallId, CHANNEL) \
  X(__VA_ARGS__, ExtraNumber, ShortString<16>, , 73, L, TEXT, SignalExtraNumber, CHANNEL) \
  X(__VA_ARGS__, CalledNumber, ShortString<16>, , 90, L, TEXT, SignalCalledNumber, CHANNEL) \
  X(__VA_ARGS__, CallingNumber, ShortString<16>, , 107, L, TEXT, SignalCallingNumber, CHANNEL) \
  X(__VA_ARGS__, ConnectedNumber, ShortString<16>, , 124, L, TEXT, SignalConnectedNumber, CHANNEL) \
  X(__VA_ARGS__, SlotTime, TDateTime, , 141, L, GS, SignalSlotTime, CHANNEL) \
  X(__VA_ARGS__, Connected, std::uint8_t, , 149, L, GS, SignalConnected, CHANNEL) \
  X(__VA_ARGS__, StateTime, TDateTime, , 150, L, GS, SignalTime, CHANNEL) \
  X(__VA_ARGS__, CallSlot, std::uint8_t, , 158, L, GS, SignalCallSlot, CHANNEL)

#define ORV_FIELDS_TChannelState(X, ...) \
  X(__VA_ARGS__, Scripts, TChannelScript, [256], 0, L, NONE, _, ONE) \
  X(__VA_ARGS__, Logins, TPeerLogin, [256], 1593600, L, NONE, _, ONE) \
  X(__VA_ARGS__, GlobalBools, std::uint8_t, [100], 1609472, L, GS, ScriptGlobalBool, INDEX) \
  X(__VA_ARGS__, GlobalVars, std::int32_t, [100], 1609572, L, GS, ScriptGlobalVar, INDEX) \
  X(__VA_ARGS__, GlobalStrs, ShortString<255>, [100], 1609972, L, TEXT, ScriptGlobalStr, INDEX) \
  X(__VA_ARGS__, GlobalDates, ShortString<8>, [100], 1635572, L, TEXT, ScriptGlobalDate, INDEX) \
  X(__VA_ARGS__, Semaphores, std::uint8_t, [256], 1636472, L, GS, ScriptSemaphore, CHANNEL) \
  X(__VA_ARGS__, Signals, TSignalCall, [256], 1636728, L, NONE, _, ONE) \
  X(__VA_ARGS__, CtiExtConnId, ShortString<16>, [256], 1677432, L, TEXT, CtiExtConnId, CHANNEL) \
  X(__VA_ARGS__, CtiConnId, std::uint32_t, [256], 1681784, L, GS, CtiConnId, CHANNEL) \
  X(__VA_ARGS__, CtiExtCalls, std::uint8_t, [256], 1682808, L, GS, CtiExtCalls, CHANNEL)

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
  ORV_FIELDS_TScriptEmail(ORV_ROW_MEMBER, TScriptEmail, _, 0, 0, 0)
};
struct TChannelScript {
  ORV_FIELDS_TChannelScript(ORV_ROW_MEMBER, TChannelScript, _, 0, 0, 0)
};
struct TPeerLogin {
  ORV_FIELDS_TPeerLogin(ORV_ROW_MEMBER, TPeerLogin, _, 0, 0, 0)
};
struct TSignalCall {
  ORV_FIELDS_TSignalCall(ORV_ROW_MEMBER, TSignalCall, _, 0, 0, 0)
};
struct TChannelState {
  ORV_FIELDS_TChannelState(ORV_ROW_MEMBER, TChannelState, _, 0, 0, 0)
};
#pragma pack(pop)

static_assert(sizeof(TScriptEmail) == 3075);
ORV_FIELDS_TScriptEmail(ORV_ROW_OFFSET, TScriptEmail, _, 0, 0, 0)
static_assert(sizeof(TChannelScript) == 6225);
ORV_FIELDS_TChannelScript(ORV_ROW_OFFSET, TChannelScript, _, 0, 0, 0)
static_assert(sizeof(TPeerLogin) == 62);
ORV_FIELDS_TPeerLogin(ORV_ROW_OFFSET, TPeerLogin, _, 0, 0, 0)
static_assert(sizeof(TSignalCall) == 159);
ORV_FIELDS_TSignalCall(ORV_ROW_OFFSET, TSignalCall, _, 0, 0, 0)
static_assert(sizeof(TChannelState) == 1683064);
ORV_FIELDS_TChannelState(ORV_ROW_OFFSET, TChannelState, _, 0, 0, 0)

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
