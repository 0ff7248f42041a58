#pragma once
// The channel state block: per-channel script state, client logins, global script variables and
// semaphores, signalling records of the current calls and the CTI fields of each channel's
// extension (1,683,064 bytes). The login records are stored as LoginGrp.K5P; clients receive a copy
// of the whole block.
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
#include "core/ShortString.h"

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

#pragma pack(push, 1)
struct TScriptEmail {
  ShortString<255> To;
  ShortString<255> To1;
  ShortString<255> To2;
  ShortString<255> To3;
  ShortString<255> Subject;
  ShortString<255> Body;
  ShortString<255> Attachment;
  ShortString<255> From;
  ShortString<255> FromName;
  ShortString<255> User;
  ShortString<255> Password;
  ShortString<255> Host;
  std::uint8_t Auth;
  std::uint16_t Port;
};

struct TChannelScript {
  std::int32_t ReturnStack[kScriptReturnStack];
  std::uint8_t StackDepth;
  std::int32_t ResumeLine;
  std::int32_t HandlerLines[kScriptHandlers];
  std::uint32_t Timers[kScriptTimers];
  std::uint32_t Stopwatches[kScriptTimers];
  std::uint8_t Bools[kScriptLocals];
  std::int32_t Vars[kScriptLocals];
  ShortString<255> Strs[kScriptLocals];
  float Floats[kScriptLocals];
  std::uint8_t FindFlag;
  ShortString<16> DialNumber;
  ShortString<31> CallNumber;
  ShortString<16> CallSubscriber;
  ShortString<16> CallAccount;
  std::uint16_t CallDuration;
  ShortString<32> CallNote;
  TScriptEmail Email;
  std::uint8_t CtiConType;
  ShortString<16> CtiConExt1;
  ShortString<16> CtiConExt2;
  ShortString<16> CtiConCo1;
  ShortString<16> CtiConCo2;
  std::uint16_t CtiConTime;
  std::uint8_t CtiConDir;
  ShortString<31> CtiExtNumber;
  ShortString<31> CtiExtDdi;
  std::uint32_t Events;
  std::int32_t Result;
};

struct TPeerLogin {
  ShortString<15> PeerIp;
  std::uint16_t PeerPort;
  std::uint16_t PeerOpenPort;
  ShortString<16> PeerKey;
  ShortString<16> PeerPrevKey;
  TDateTime PeerExpiry;
};

struct TSignalCall {
  std::uint8_t Reserved;
  std::uint8_t Tei;
  std::uint16_t Crv;
  std::uint8_t DChannel;
  std::uint8_t CrvFlag;
  std::uint8_t BChannel;
  std::uint8_t Incoming;
  ShortString<64> CallId;
  ShortString<16> ExtraNumber;
  ShortString<16> CalledNumber;
  ShortString<16> CallingNumber;
  ShortString<16> ConnectedNumber;
  TDateTime SlotTime;
  std::uint8_t Connected;
  TDateTime StateTime;
  std::uint8_t CallSlot;
};

struct TChannelState {
  TChannelScript Scripts[kStateChannels];
  TPeerLogin Logins[kStateChannels];
  std::uint8_t GlobalBools[kScriptGlobals];
  std::int32_t GlobalVars[kScriptGlobals];
  ShortString<255> GlobalStrs[kScriptGlobals];
  ShortString<8> GlobalDates[kScriptGlobals];
  std::uint8_t Semaphores[kScriptSemaphores];
  TSignalCall Signals[kStateChannels];
  ShortString<16> CtiExtConnId[kStateChannels];
  std::uint32_t CtiConnId[kStateChannels];
  std::uint8_t CtiExtCalls[kStateChannels];
};
#pragma pack(pop)

static_assert(sizeof(TScriptEmail) == 3075);
static_assert(offsetof(TScriptEmail, To1) == 256);
static_assert(offsetof(TScriptEmail, To2) == 512);
static_assert(offsetof(TScriptEmail, To3) == 768);
static_assert(offsetof(TScriptEmail, Subject) == 1024);
static_assert(offsetof(TScriptEmail, Body) == 1280);
static_assert(offsetof(TScriptEmail, Attachment) == 1536);
static_assert(offsetof(TScriptEmail, From) == 1792);
static_assert(offsetof(TScriptEmail, FromName) == 2048);
static_assert(offsetof(TScriptEmail, User) == 2304);
static_assert(offsetof(TScriptEmail, Password) == 2560);
static_assert(offsetof(TScriptEmail, Host) == 2816);
static_assert(offsetof(TScriptEmail, Auth) == 3072);
static_assert(offsetof(TScriptEmail, Port) == 3073);

static_assert(sizeof(TChannelScript) == 6225);
static_assert(offsetof(TChannelScript, StackDepth) == 64);
static_assert(offsetof(TChannelScript, ResumeLine) == 65);
static_assert(offsetof(TChannelScript, HandlerLines) == 69);
static_assert(offsetof(TChannelScript, Timers) == 197);
static_assert(offsetof(TChannelScript, Stopwatches) == 217);
static_assert(offsetof(TChannelScript, Bools) == 237);
static_assert(offsetof(TChannelScript, Vars) == 247);
static_assert(offsetof(TChannelScript, Strs) == 287);
static_assert(offsetof(TChannelScript, Floats) == 2847);
static_assert(offsetof(TChannelScript, FindFlag) == 2887);
static_assert(offsetof(TChannelScript, DialNumber) == 2888);
static_assert(offsetof(TChannelScript, CallNumber) == 2905);
static_assert(offsetof(TChannelScript, CallSubscriber) == 2937);
static_assert(offsetof(TChannelScript, CallAccount) == 2954);
static_assert(offsetof(TChannelScript, CallDuration) == 2971);
static_assert(offsetof(TChannelScript, CallNote) == 2973);
static_assert(offsetof(TChannelScript, Email) == 3006);
static_assert(offsetof(TChannelScript, CtiConType) == 6081);
static_assert(offsetof(TChannelScript, CtiConExt1) == 6082);
static_assert(offsetof(TChannelScript, CtiConExt2) == 6099);
static_assert(offsetof(TChannelScript, CtiConCo1) == 6116);
static_assert(offsetof(TChannelScript, CtiConCo2) == 6133);
static_assert(offsetof(TChannelScript, CtiConTime) == 6150);
static_assert(offsetof(TChannelScript, CtiConDir) == 6152);
static_assert(offsetof(TChannelScript, CtiExtNumber) == 6153);
static_assert(offsetof(TChannelScript, CtiExtDdi) == 6185);
static_assert(offsetof(TChannelScript, Events) == 6217);
static_assert(offsetof(TChannelScript, Result) == 6221);

static_assert(sizeof(TPeerLogin) == 62);
static_assert(offsetof(TPeerLogin, PeerPort) == 16);
static_assert(offsetof(TPeerLogin, PeerOpenPort) == 18);
static_assert(offsetof(TPeerLogin, PeerKey) == 20);
static_assert(offsetof(TPeerLogin, PeerPrevKey) == 37);
static_assert(offsetof(TPeerLogin, PeerExpiry) == 54);

static_assert(sizeof(TSignalCall) == 159);
static_assert(offsetof(TSignalCall, Tei) == 1);
static_assert(offsetof(TSignalCall, Crv) == 2);
static_assert(offsetof(TSignalCall, DChannel) == 4);
static_assert(offsetof(TSignalCall, CrvFlag) == 5);
static_assert(offsetof(TSignalCall, BChannel) == 6);
static_assert(offsetof(TSignalCall, Incoming) == 7);
static_assert(offsetof(TSignalCall, CallId) == 8);
static_assert(offsetof(TSignalCall, ExtraNumber) == 73);
static_assert(offsetof(TSignalCall, CalledNumber) == 90);
static_assert(offsetof(TSignalCall, CallingNumber) == 107);
static_assert(offsetof(TSignalCall, ConnectedNumber) == 124);
static_assert(offsetof(TSignalCall, SlotTime) == 141);
static_assert(offsetof(TSignalCall, Connected) == 149);
static_assert(offsetof(TSignalCall, StateTime) == 150);
static_assert(offsetof(TSignalCall, CallSlot) == 158);

static_assert(sizeof(TChannelState) == 1683064);
static_assert(offsetof(TChannelState, Logins) == 1593600);
static_assert(offsetof(TChannelState, GlobalBools) == 1609472);
static_assert(offsetof(TChannelState, GlobalVars) == 1609572);
static_assert(offsetof(TChannelState, GlobalStrs) == 1609972);
static_assert(offsetof(TChannelState, GlobalDates) == 1635572);
static_assert(offsetof(TChannelState, Semaphores) == 1636472);
static_assert(offsetof(TChannelState, Signals) == 1636728);
static_assert(offsetof(TChannelState, CtiExtConnId) == 1677432);
static_assert(offsetof(TChannelState, CtiConnId) == 1681784);
static_assert(offsetof(TChannelState, CtiExtCalls) == 1682808);

inline constexpr std::size_t kLoginGroupSize = sizeof(TPeerLogin) * kStateChannels;
static_assert(kLoginGroupSize == 15872);

// Zeroes the whole block (program start; tests).
void ClearChannelState();

// Copies the whole block, in its packed layout, into buffer (sizeof(TChannelState) bytes), as it
// goes to a client: every credential is blanked in the copy (each channel's SMTP password and the
// key ids of the client logins: length byte and characters zero). The block itself keeps them.
void ReadChannelStateBlock(void* buffer);

// Script record of channel 1-256. Return stack entry 0-15, handler 0-31, timer and stopwatch 1-5,
// local variable 0-9.
std::int32_t GetScriptReturnAddress(std::uint16_t channel, std::uint8_t index);
void SetScriptReturnAddress(std::uint16_t channel, std::uint8_t index, std::int32_t v);
std::uint8_t GetScriptStackDepth(std::uint16_t channel);
void SetScriptStackDepth(std::uint16_t channel, std::uint8_t v);
std::int32_t GetScriptResumeLine(std::uint16_t channel);
void SetScriptResumeLine(std::uint16_t channel, std::int32_t v);
std::int32_t GetScriptHandlerLine(std::uint16_t channel, std::uint8_t handler);
void SetScriptHandlerLine(std::uint16_t channel, std::uint8_t handler, std::int32_t v);
std::uint32_t GetScriptTimer(std::uint16_t channel, std::uint8_t timer);
void SetScriptTimer(std::uint16_t channel, std::uint8_t timer, std::uint32_t v);
std::uint32_t GetScriptStopwatch(std::uint16_t channel, std::uint8_t stopwatch);
void SetScriptStopwatch(std::uint16_t channel, std::uint8_t stopwatch, std::uint32_t v);
std::uint8_t GetScriptBool(std::uint16_t channel, std::uint8_t index);
void SetScriptBool(std::uint16_t channel, std::uint8_t index, std::uint8_t v);
std::int32_t GetScriptVar(std::uint16_t channel, std::uint8_t index);
void SetScriptVar(std::uint16_t channel, std::uint8_t index, std::int32_t v);
std::string GetScriptStr(std::uint16_t channel, std::uint8_t index);
void SetScriptStr(std::uint16_t channel, std::uint8_t index, std::string_view text);
float GetScriptFloat(std::uint16_t channel, std::uint8_t index);
void SetScriptFloat(std::uint16_t channel, std::uint8_t index, float v);
std::uint8_t GetScriptFindFlag(std::uint16_t channel);
void SetScriptFindFlag(std::uint16_t channel, std::uint8_t v);
std::string GetScriptDialNumber(std::uint16_t channel);
void SetScriptDialNumber(std::uint16_t channel, std::string_view text);
// Packed two digits a byte while the text setting special_pack_dtmf is on.
std::string GetScriptCallNumber(std::uint16_t channel);
void SetScriptCallNumber(std::uint16_t channel, std::string_view text);
std::string GetScriptCallSubscriber(std::uint16_t channel);
void SetScriptCallSubscriber(std::uint16_t channel, std::string_view text);
std::string GetScriptCallAccount(std::uint16_t channel);
void SetScriptCallAccount(std::uint16_t channel, std::string_view text);
std::uint16_t GetScriptCallDuration(std::uint16_t channel);
void SetScriptCallDuration(std::uint16_t channel, std::uint16_t v);
std::string GetScriptCallNote(std::uint16_t channel);
void SetScriptCallNote(std::uint16_t channel, std::string_view text);

// The e-mail block of the channel's script, whole (3,075 bytes) and by field.
bool ReadScriptEmail(std::uint16_t channel, TScriptEmail& out);
void WriteScriptEmail(std::uint16_t channel, const TScriptEmail& block);
std::string GetScriptEmailTo(std::uint16_t channel);
void SetScriptEmailTo(std::uint16_t channel, std::string_view text);
std::string GetScriptEmailTo1(std::uint16_t channel);
void SetScriptEmailTo1(std::uint16_t channel, std::string_view text);
std::string GetScriptEmailTo2(std::uint16_t channel);
void SetScriptEmailTo2(std::uint16_t channel, std::string_view text);
std::string GetScriptEmailTo3(std::uint16_t channel);
void SetScriptEmailTo3(std::uint16_t channel, std::string_view text);
std::string GetScriptEmailSubject(std::uint16_t channel);
void SetScriptEmailSubject(std::uint16_t channel, std::string_view text);
std::string GetScriptEmailBody(std::uint16_t channel);
void SetScriptEmailBody(std::uint16_t channel, std::string_view text);
std::string GetScriptEmailAttachment(std::uint16_t channel);
void SetScriptEmailAttachment(std::uint16_t channel, std::string_view text);
std::string GetScriptEmailFrom(std::uint16_t channel);
void SetScriptEmailFrom(std::uint16_t channel, std::string_view text);
std::string GetScriptEmailFromName(std::uint16_t channel);
void SetScriptEmailFromName(std::uint16_t channel, std::string_view text);
std::string GetScriptEmailUser(std::uint16_t channel);
void SetScriptEmailUser(std::uint16_t channel, std::string_view text);
std::string GetScriptEmailPassword(std::uint16_t channel);
void SetScriptEmailPassword(std::uint16_t channel, std::string_view text);
std::string GetScriptEmailHost(std::uint16_t channel);
void SetScriptEmailHost(std::uint16_t channel, std::string_view text);
std::uint8_t GetScriptEmailAuth(std::uint16_t channel);
void SetScriptEmailAuth(std::uint16_t channel, std::uint8_t v);
std::uint16_t GetScriptEmailPort(std::uint16_t channel);
void SetScriptEmailPort(std::uint16_t channel, std::uint16_t v);

// CTI connection data of the channel's script.
std::uint8_t GetCtiConType(std::uint16_t channel);
void SetCtiConType(std::uint16_t channel, std::uint8_t v);
std::string GetCtiConExt1(std::uint16_t channel);
void SetCtiConExt1(std::uint16_t channel, std::string_view text);
std::string GetCtiConExt2(std::uint16_t channel);
void SetCtiConExt2(std::uint16_t channel, std::string_view text);
std::string GetCtiConCo1(std::uint16_t channel);
void SetCtiConCo1(std::uint16_t channel, std::string_view text);
std::string GetCtiConCo2(std::uint16_t channel);
void SetCtiConCo2(std::uint16_t channel, std::string_view text);
std::uint16_t GetCtiConTime(std::uint16_t channel);
void SetCtiConTime(std::uint16_t channel, std::uint16_t v);
std::uint8_t GetCtiConDir(std::uint16_t channel);
void SetCtiConDir(std::uint16_t channel, std::uint8_t v);
std::string GetCtiExtNumber(std::uint16_t channel);
void SetCtiExtNumber(std::uint16_t channel, std::string_view text);
std::string GetCtiExtDdi(std::uint16_t channel);
void SetCtiExtDdi(std::uint16_t channel, std::string_view text);

// Pending script events: OR bits in, AND a mask in; each one indivisible.
void OrScriptEvents(std::uint16_t channel, std::uint32_t bits);
void ClearScriptEvents(std::uint16_t channel, std::uint32_t mask);
std::uint32_t GetScriptEvents(std::uint16_t channel);
void SetScriptEvents(std::uint16_t channel, std::uint32_t v);
std::int32_t GetScriptResult(std::uint16_t channel);
void SetScriptResult(std::uint16_t channel, std::int32_t v);

// Client login record of channel 1-256.
std::string GetPeerIp(std::uint16_t channel);
void SetPeerIp(std::uint16_t channel, std::string_view text);
std::uint16_t GetPeerPort(std::uint16_t channel);
void SetPeerPort(std::uint16_t channel, std::uint16_t v);
std::uint16_t GetPeerOpenPort(std::uint16_t channel);
void SetPeerOpenPort(std::uint16_t channel, std::uint16_t v);
std::string GetPeerKey(std::uint16_t channel);
void SetPeerKey(std::uint16_t channel, std::string_view text);
std::string GetPeerPrevKey(std::uint16_t channel);
void SetPeerPrevKey(std::uint16_t channel, std::string_view text);
TDateTime GetPeerExpiry(std::uint16_t channel);
void SetPeerExpiry(std::uint16_t channel, TDateTime v);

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
void CopyLoginGroupLocked(void* out);

// Global script variables 0-99 and semaphores 1-256.
std::uint8_t GetScriptGlobalBool(std::uint8_t index);
void SetScriptGlobalBool(std::uint8_t index, std::uint8_t v);
std::int32_t GetScriptGlobalVar(std::uint8_t index);
void SetScriptGlobalVar(std::uint8_t index, std::int32_t v);
std::string GetScriptGlobalStr(std::uint8_t index);
void SetScriptGlobalStr(std::uint8_t index, std::string_view text);
std::string GetScriptGlobalDate(std::uint8_t index);
void SetScriptGlobalDate(std::uint8_t index, std::string_view text);
std::uint8_t GetScriptSemaphore(std::uint16_t number);
void SetScriptSemaphore(std::uint16_t number, std::uint8_t v);

// Signalling record of the channel's current ISDN or SIP call.
void ClearSignalRecord(std::uint16_t channel);
bool ReadSignalRecord(std::uint16_t channel, TSignalCall& out);
// Writes the whole record in one hold of the lock, so a reader never sees half of a call.
void WriteSignalRecord(std::uint16_t channel, const TSignalCall& record);
std::uint8_t GetSignalReserved(std::uint16_t channel);
void SetSignalReserved(std::uint16_t channel, std::uint8_t v);
std::uint8_t GetSignalTei(std::uint16_t channel);
void SetSignalTei(std::uint16_t channel, std::uint8_t v);
std::uint16_t GetSignalCrv(std::uint16_t channel);
void SetSignalCrv(std::uint16_t channel, std::uint16_t v);
std::uint8_t GetSignalDChannel(std::uint16_t channel);
void SetSignalDChannel(std::uint16_t channel, std::uint8_t v);
std::uint8_t GetSignalCrvFlag(std::uint16_t channel);
void SetSignalCrvFlag(std::uint16_t channel, std::uint8_t v);
std::uint8_t GetSignalBChannel(std::uint16_t channel);
void SetSignalBChannel(std::uint16_t channel, std::uint8_t v);
std::uint8_t GetSignalIncoming(std::uint16_t channel);
void SetSignalIncoming(std::uint16_t channel, std::uint8_t v);
std::string GetSignalCallId(std::uint16_t channel);
void SetSignalCallId(std::uint16_t channel, std::string_view text);
std::string GetSignalExtraNumber(std::uint16_t channel);
void SetSignalExtraNumber(std::uint16_t channel, std::string_view text);
std::string GetSignalCalledNumber(std::uint16_t channel);
void SetSignalCalledNumber(std::uint16_t channel, std::string_view text);
std::string GetSignalCallingNumber(std::uint16_t channel);
void SetSignalCallingNumber(std::uint16_t channel, std::string_view text);
std::string GetSignalConnectedNumber(std::uint16_t channel);
void SetSignalConnectedNumber(std::uint16_t channel, std::string_view text);
TDateTime GetSignalSlotTime(std::uint16_t channel);
void SetSignalSlotTime(std::uint16_t channel, TDateTime v);
std::uint8_t GetSignalConnected(std::uint16_t channel);
void SetSignalConnected(std::uint16_t channel, std::uint8_t v);
TDateTime GetSignalTime(std::uint16_t channel);
void SetSignalTime(std::uint16_t channel, TDateTime v);
std::uint8_t GetSignalCallSlot(std::uint16_t channel);
void SetSignalCallSlot(std::uint16_t channel, std::uint8_t v);

// CTI fields of the channel's extension.
std::string GetCtiExtConnId(std::uint16_t channel);
void SetCtiExtConnId(std::uint16_t channel, std::string_view text);
std::uint32_t GetCtiConnId(std::uint16_t channel);
void SetCtiConnId(std::uint16_t channel, std::uint32_t v);
std::uint8_t GetCtiExtCalls(std::uint16_t channel);
void SetCtiExtCalls(std::uint16_t channel, std::uint8_t v);

}  // namespace orv
