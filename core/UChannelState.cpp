#include "core/UChannelState.h"

#include <cstring>
#include <mutex>

#include "core/LockedText.h"
#include "core/USettingsStore.h"
#include <vector>

#include "core/UConvert.h"
#include "core/USafeConfig.h"
#include "core/UTextSetting.h"

namespace orv {
namespace {

TChannelState g_State;

unsigned char* Bytes() { return reinterpret_cast<unsigned char*>(&g_State); }

bool ChannelOk(std::uint16_t c) { return c >= 1 && c <= kStateChannels; }
bool LoginChannelOk(std::uint16_t c) { return c >= 1 && c <= 255; }

constexpr std::size_t ScriptOff(std::uint16_t c) { return (c - 1u) * sizeof(TChannelScript); }
constexpr std::size_t LoginOff(std::uint16_t c) {
  return offsetof(TChannelState, Logins) + (c - 1u) * sizeof(TPeerLogin);
}
constexpr std::size_t SignalOff(std::uint16_t c) {
  return offsetof(TChannelState, Signals) + (c - 1u) * sizeof(TSignalCall);
}

// Multi-byte fields are reached by offset and copied with memcpy: the packed layout gives them
// no alignment.
template <class T>
T ReadAt(std::size_t off) {
  T v;
  std::lock_guard lock(ChannelStateLock());
  std::memcpy(&v, Bytes() + off, sizeof v);
  return v;
}
template <class T>
void WriteAt(std::size_t off, T v) {
  std::lock_guard lock(ChannelStateLock());
  std::memcpy(Bytes() + off, &v, sizeof v);
}
template <class T>
T PeekLocked(std::size_t off) {
  T v;
  std::memcpy(&v, Bytes() + off, sizeof v);
  return v;
}
template <class T>
void PokeLocked(std::size_t off, T v) {
  std::memcpy(Bytes() + off, &v, sizeof v);
}


// Empties a short string completely: length and characters, so nothing of it stays in a copy.
void Blank(unsigned char* base, std::size_t off, std::size_t fieldSize) {
  std::memset(base + off, 0, fieldSize);
}

}  // namespace

void ClearChannelState() {
  std::lock_guard lock(ChannelStateLock());
  std::memset(&g_State, 0, sizeof g_State);
}

void ReadChannelStateBlock(void* buffer) {
  auto* out = static_cast<unsigned char*>(buffer);
  {
    std::lock_guard lock(ChannelStateLock());
    std::memcpy(out, &g_State, sizeof g_State);
  }
  for (std::uint16_t c = 1; c <= kStateChannels; ++c) {
    Blank(out, ScriptOff(c) + offsetof(TChannelScript, Email) + offsetof(TScriptEmail, Password),
          sizeof(ShortString<255>));
    Blank(out, LoginOff(c) + offsetof(TPeerLogin, PeerKey), sizeof(ShortString<16>));
    Blank(out, LoginOff(c) + offsetof(TPeerLogin, PeerPrevKey), sizeof(ShortString<16>));
  }
}

// ---- generated accessors ----

// An integer field of the script record.
#define ORV_SCRIPT_ORD(Name, Field, T)                                             \
  T Get##Name(std::uint16_t c) {                                                   \
    if (!ChannelOk(c)) return T{};                                                 \
    return ReadAt<T>(ScriptOff(c) + offsetof(TChannelScript, Field));              \
  }                                                                                \
  void Set##Name(std::uint16_t c, T v) {                                           \
    if (ChannelOk(c)) WriteAt<T>(ScriptOff(c) + offsetof(TChannelScript, Field), v); \
  }
// An element first..first+count-1 of an integer table of the script record.
#define ORV_SCRIPT_TABLE(Name, Field, T, first, count)                                  \
  T Get##Name(std::uint16_t c, std::uint8_t i) {                                        \
    if (!ChannelOk(c) || i < (first) || i >= (first) + (count)) return T{};             \
    return ReadAt<T>(ScriptOff(c) + offsetof(TChannelScript, Field) + (i - (first)) * sizeof(T)); \
  }                                                                                     \
  void Set##Name(std::uint16_t c, std::uint8_t i, T v) {                                \
    if (!ChannelOk(c) || i < (first) || i >= (first) + (count)) return;                 \
    WriteAt<T>(ScriptOff(c) + offsetof(TChannelScript, Field) + (i - (first)) * sizeof(T), v); \
  }
#define ORV_SCRIPT_STR(Name, Field)                                       \
  std::string Get##Name(std::uint16_t c) {                                \
    if (!ChannelOk(c)) return {};                                         \
    return GetLockedText(ChannelStateLock(), g_State.Scripts[c - 1].Field);                         \
  }                                                                       \
  void Set##Name(std::uint16_t c, std::string_view text) {                \
    if (ChannelOk(c)) SetLockedText(ChannelStateLock(), g_State.Scripts[c - 1].Field, text);        \
  }

ORV_SCRIPT_TABLE(ScriptReturnAddress, ReturnStack, std::int32_t, 0, kScriptReturnStack)
ORV_SCRIPT_ORD(ScriptStackDepth, StackDepth, std::uint8_t)
ORV_SCRIPT_ORD(ScriptResumeLine, ResumeLine, std::int32_t)
ORV_SCRIPT_TABLE(ScriptHandlerLine, HandlerLines, std::int32_t, 0, kScriptHandlers)
ORV_SCRIPT_TABLE(ScriptTimer, Timers, std::uint32_t, 1, kScriptTimers)
ORV_SCRIPT_TABLE(ScriptStopwatch, Stopwatches, std::uint32_t, 1, kScriptTimers)
ORV_SCRIPT_TABLE(ScriptBool, Bools, std::uint8_t, 0, kScriptLocals)
ORV_SCRIPT_TABLE(ScriptVar, Vars, std::int32_t, 0, kScriptLocals)
ORV_SCRIPT_TABLE(ScriptFloat, Floats, float, 0, kScriptLocals)

std::string GetScriptStr(std::uint16_t c, std::uint8_t i) {
  if (!ChannelOk(c) || i >= kScriptLocals) return {};
  return GetLockedText(ChannelStateLock(), g_State.Scripts[c - 1].Strs[i]);
}
void SetScriptStr(std::uint16_t c, std::uint8_t i, std::string_view text) {
  if (ChannelOk(c) && i < kScriptLocals) SetLockedText(ChannelStateLock(), g_State.Scripts[c - 1].Strs[i], text);
}

ORV_SCRIPT_ORD(ScriptFindFlag, FindFlag, std::uint8_t)
ORV_SCRIPT_STR(ScriptDialNumber, DialNumber)

std::string GetScriptCallNumber(std::uint16_t c) {
  if (!ChannelOk(c)) return {};
  const ShortString<31> copy = CopyLockedText(ChannelStateLock(), g_State.Scripts[c - 1].CallNumber);
  if (SpecialPackDtmf()) return FromAnsi(BCDToNumber(copy.Raw()));
  return copy.Get();
}
void SetScriptCallNumber(std::uint16_t c, std::string_view text) {
  if (!ChannelOk(c)) return;
  std::string stored = ToAnsi(text);
  if (stored.size() > 255) stored.resize(255);
  if (SpecialPackDtmf()) stored = NumberToBCD(stored);
  std::lock_guard lock(ChannelStateLock());
  g_State.Scripts[c - 1].CallNumber.SetRaw(stored);
}

ORV_SCRIPT_STR(ScriptCallSubscriber, CallSubscriber)
ORV_SCRIPT_STR(ScriptCallAccount, CallAccount)
ORV_SCRIPT_ORD(ScriptCallDuration, CallDuration, std::uint16_t)
ORV_SCRIPT_STR(ScriptCallNote, CallNote)

bool ReadScriptEmail(std::uint16_t c, TScriptEmail& out) {
  if (!ChannelOk(c)) return false;
  std::lock_guard lock(ChannelStateLock());
  std::memcpy(&out, Bytes() + ScriptOff(c) + offsetof(TChannelScript, Email), sizeof out);
  return true;
}
void WriteScriptEmail(std::uint16_t c, const TScriptEmail& block) {
  if (!ChannelOk(c)) return;
  TScriptEmail local;
  std::memcpy(&local, &block, sizeof local);
  std::lock_guard lock(ChannelStateLock());
  std::memcpy(Bytes() + ScriptOff(c) + offsetof(TChannelScript, Email), &local, sizeof local);
}

#define ORV_EMAIL_STR(Name, Field) ORV_SCRIPT_STR(ScriptEmail##Name, Email.Field)
ORV_EMAIL_STR(To, To)
ORV_EMAIL_STR(To1, To1)
ORV_EMAIL_STR(To2, To2)
ORV_EMAIL_STR(To3, To3)
ORV_EMAIL_STR(Subject, Subject)
ORV_EMAIL_STR(Body, Body)
ORV_EMAIL_STR(Attachment, Attachment)
ORV_EMAIL_STR(From, From)
ORV_EMAIL_STR(FromName, FromName)
ORV_EMAIL_STR(User, User)
ORV_EMAIL_STR(Password, Password)
ORV_EMAIL_STR(Host, Host)
ORV_SCRIPT_ORD(ScriptEmailAuth, Email.Auth, std::uint8_t)
ORV_SCRIPT_ORD(ScriptEmailPort, Email.Port, std::uint16_t)

ORV_SCRIPT_ORD(CtiConType, CtiConType, std::uint8_t)
ORV_SCRIPT_STR(CtiConExt1, CtiConExt1)
ORV_SCRIPT_STR(CtiConExt2, CtiConExt2)
ORV_SCRIPT_STR(CtiConCo1, CtiConCo1)
ORV_SCRIPT_STR(CtiConCo2, CtiConCo2)
ORV_SCRIPT_ORD(CtiConTime, CtiConTime, std::uint16_t)
ORV_SCRIPT_ORD(CtiConDir, CtiConDir, std::uint8_t)
ORV_SCRIPT_STR(CtiExtNumber, CtiExtNumber)
ORV_SCRIPT_STR(CtiExtDdi, CtiExtDdi)

ORV_SCRIPT_ORD(ScriptEvents, Events, std::uint32_t)
ORV_SCRIPT_ORD(ScriptResult, Result, std::int32_t)

namespace {
constexpr std::size_t EventsOff(std::uint16_t c) {
  return ScriptOff(c) + offsetof(TChannelScript, Events);
}
void OrEventsLocked(std::uint16_t c, std::uint32_t bits) {
  PokeLocked<std::uint32_t>(EventsOff(c), PeekLocked<std::uint32_t>(EventsOff(c)) | bits);
}
}  // namespace

void OrScriptEvents(std::uint16_t c, std::uint32_t bits) {
  if (!ChannelOk(c)) return;
  std::lock_guard lock(ChannelStateLock());
  OrEventsLocked(c, bits);
}
void ClearScriptEvents(std::uint16_t c, std::uint32_t mask) {
  if (!ChannelOk(c)) return;
  std::lock_guard lock(ChannelStateLock());
  PokeLocked<std::uint32_t>(EventsOff(c), PeekLocked<std::uint32_t>(EventsOff(c)) & mask);
}

// ---- client logins ----

#define ORV_LOGIN_ORD(Name, T)                                                       \
  T Get##Name(std::uint16_t c) {                                                     \
    if (!ChannelOk(c)) return T{};                                                   \
    return ReadAt<T>(LoginOff(c) + offsetof(TPeerLogin, Name));                      \
  }                                                                                  \
  void Set##Name(std::uint16_t c, T v) {                                             \
    if (ChannelOk(c)) WriteAt<T>(LoginOff(c) + offsetof(TPeerLogin, Name), v);       \
  }
#define ORV_LOGIN_STR(Name)                                                          \
  std::string Get##Name(std::uint16_t c) {                                           \
    if (!ChannelOk(c)) return {};                                                    \
    return GetLockedText(ChannelStateLock(), g_State.Logins[c - 1].Name);                                      \
  }                                                                                  \
  void Set##Name(std::uint16_t c, std::string_view text) {                           \
    if (ChannelOk(c)) SetLockedText(ChannelStateLock(), g_State.Logins[c - 1].Name, text);                     \
  }

ORV_LOGIN_STR(PeerIp)
ORV_LOGIN_ORD(PeerPort, std::uint16_t)
ORV_LOGIN_ORD(PeerOpenPort, std::uint16_t)
ORV_LOGIN_STR(PeerKey)
ORV_LOGIN_STR(PeerPrevKey)
ORV_LOGIN_ORD(PeerExpiry, TDateTime)

namespace {
// Empties the record as a logout does and raises the given event; the lock is held.
void LogoutLocked(std::uint16_t c, std::uint32_t event) {
  TPeerLogin& r = g_State.Logins[c - 1];
  r.PeerIp.Clear();
  PokeLocked<std::uint16_t>(LoginOff(c) + offsetof(TPeerLogin, PeerPort), 0);
  PokeLocked<std::uint16_t>(LoginOff(c) + offsetof(TPeerLogin, PeerOpenPort), 0);
  r.PeerPrevKey.SetRaw(r.PeerKey.Raw());
  r.PeerKey.Clear();
  PokeLocked<TDateTime>(LoginOff(c) + offsetof(TPeerLogin, PeerExpiry), 0.0);
  OrEventsLocked(c, event);
}
}  // namespace

TPeerLogin ReadPeerLogin(std::uint16_t c) {
  TPeerLogin r;
  std::memset(&r, 0, sizeof r);
  if (!ChannelOk(c)) return r;
  std::lock_guard lock(ChannelStateLock());
  std::memcpy(&r, Bytes() + LoginOff(c), sizeof r);
  return r;
}

bool PeerLogin(std::uint16_t c, std::string_view ip, std::uint16_t port, std::uint16_t openPort,
               std::string_view key, TDateTime now, std::uint32_t* event) {
  if (event) *event = 0;
  if (!LoginChannelOk(c)) return false;
  const std::string ipAnsi = ToAnsi(ip);
  std::string keyAnsi = ToAnsi(key);
  if (keyAnsi.size() > 16) keyAnsi.resize(16);  // compared as it will be stored
  // The comparison with the stored key and the update are one step, so two stations logging in
  // to the same channel at once cannot both see the old key.
  std::lock_guard lock(ChannelStateLock());
  TPeerLogin& r = g_State.Logins[c - 1];
  r.PeerIp.SetRaw(ipAnsi);
  PokeLocked<std::uint16_t>(LoginOff(c) + offsetof(TPeerLogin, PeerPort), port);
  PokeLocked<std::uint16_t>(LoginOff(c) + offsetof(TPeerLogin, PeerOpenPort), openPort);
  const std::string_view stored = r.PeerKey.Raw();
  std::uint32_t raised = 0;
  if (stored.empty() && !keyAnsi.empty()) {
    raised = kEventCrmLogin;
  } else if (!stored.empty() && !keyAnsi.empty() && stored != keyAnsi) {
    r.PeerPrevKey.SetRaw(stored);
    raised = kEventCrmRelog;
  } else if (!stored.empty() && keyAnsi.empty()) {
    r.PeerPrevKey.SetRaw(stored);
    raised = kEventCrmLogout;
  }
  r.PeerKey.SetRaw(keyAnsi);
  if (!keyAnsi.empty())
    PokeLocked<TDateTime>(LoginOff(c) + offsetof(TPeerLogin, PeerExpiry), now + kPeerLoginLifetime);
  else
    PokeLocked<std::uint16_t>(LoginOff(c) + offsetof(TPeerLogin, PeerOpenPort), 0);
  if (raised) OrEventsLocked(c, raised);
  if (event) *event = raised;
  return true;
}

bool PeerLogout(std::uint16_t c) {
  if (!LoginChannelOk(c)) return false;
  std::lock_guard lock(ChannelStateLock());
  LogoutLocked(c, kEventCrmLogout);
  return true;
}

int ExpirePeerLogins(TDateTime now) {
  int count = 0;
  std::lock_guard lock(ChannelStateLock());
  for (std::uint16_t c = 1; c <= kStateChannels; ++c) {
    const TDateTime expiry = PeekLocked<TDateTime>(LoginOff(c) + offsetof(TPeerLogin, PeerExpiry));
    if (expiry != 0 && expiry < now && g_State.Logins[c - 1].PeerKey.Length() != 0) {
      LogoutLocked(c, kEventCrmTmpLog);
      ++count;
    }
  }
  return count;
}

bool PeerLoginValid(std::uint16_t c, TDateTime now) {
  if (!ChannelOk(c)) return false;
  return GetPeerExpiry(c) > now;
}

bool LoadLoginGroup(const std::string& fileName) {
  // The file is read outside the lock; the records change in one copy, so a client's copy never
  // shows a half-loaded table, and a file that does not load leaves them as they were.
  std::vector<unsigned char> buf(kLoginGroupSize);
  if (!SafeConfigLoadOrKeep(fileName, buf.data(), static_cast<std::int32_t>(buf.size())))
    return false;
  std::lock_guard lock(ChannelStateLock());
  std::memcpy(Bytes() + offsetof(TChannelState, Logins), buf.data(), buf.size());
  return true;
}

bool SaveLoginGroup(const std::string& fileName) {
  std::vector<unsigned char> buf(kLoginGroupSize);
  {
    std::lock_guard lock(ChannelStateLock());
    std::memcpy(buf.data(), Bytes() + offsetof(TChannelState, Logins), buf.size());
  }
  return SafeConfigSaveJournalled(fileName, buf.data(), static_cast<std::int32_t>(buf.size()));
}

void CopyLoginGroupLocked(void* out) {
  std::memcpy(out, Bytes() + offsetof(TChannelState, Logins), kLoginGroupSize);
}

// ---- globals ----

std::uint8_t GetScriptGlobalBool(std::uint8_t i) {
  if (i >= kScriptGlobals) return 0;
  return ReadAt<std::uint8_t>(offsetof(TChannelState, GlobalBools) + i);
}
void SetScriptGlobalBool(std::uint8_t i, std::uint8_t v) {
  if (i < kScriptGlobals) WriteAt<std::uint8_t>(offsetof(TChannelState, GlobalBools) + i, v);
}
std::int32_t GetScriptGlobalVar(std::uint8_t i) {
  if (i >= kScriptGlobals) return 0;
  return ReadAt<std::int32_t>(offsetof(TChannelState, GlobalVars) + i * 4u);
}
void SetScriptGlobalVar(std::uint8_t i, std::int32_t v) {
  if (i < kScriptGlobals) WriteAt<std::int32_t>(offsetof(TChannelState, GlobalVars) + i * 4u, v);
}
std::string GetScriptGlobalStr(std::uint8_t i) {
  if (i >= kScriptGlobals) return {};
  return GetLockedText(ChannelStateLock(), g_State.GlobalStrs[i]);
}
void SetScriptGlobalStr(std::uint8_t i, std::string_view text) {
  if (i < kScriptGlobals) SetLockedText(ChannelStateLock(), g_State.GlobalStrs[i], text);
}
std::string GetScriptGlobalDate(std::uint8_t i) {
  if (i >= kScriptGlobals) return {};
  return GetLockedText(ChannelStateLock(), g_State.GlobalDates[i]);
}
void SetScriptGlobalDate(std::uint8_t i, std::string_view text) {
  if (i < kScriptGlobals) SetLockedText(ChannelStateLock(), g_State.GlobalDates[i], text);
}
std::uint8_t GetScriptSemaphore(std::uint16_t n) {
  if (n < 1 || n > kScriptSemaphores) return 0;
  return ReadAt<std::uint8_t>(offsetof(TChannelState, Semaphores) + n - 1);
}
void SetScriptSemaphore(std::uint16_t n, std::uint8_t v) {
  if (n >= 1 && n <= kScriptSemaphores)
    WriteAt<std::uint8_t>(offsetof(TChannelState, Semaphores) + n - 1, v);
}

// ---- signalling records ----

void ClearSignalRecord(std::uint16_t c) {
  if (!ChannelOk(c)) return;
  std::lock_guard lock(ChannelStateLock());
  std::memset(Bytes() + SignalOff(c), 0, sizeof(TSignalCall));
}
bool ReadSignalRecord(std::uint16_t c, TSignalCall& out) {
  if (!ChannelOk(c)) return false;
  std::lock_guard lock(ChannelStateLock());
  std::memcpy(&out, Bytes() + SignalOff(c), sizeof out);
  return true;
}
void WriteSignalRecord(std::uint16_t c, const TSignalCall& record) {
  if (!ChannelOk(c)) return;
  std::lock_guard lock(ChannelStateLock());
  std::memcpy(Bytes() + SignalOff(c), &record, sizeof record);
}

#define ORV_SIGNAL_ORD(Name, Field, T)                                             \
  T GetSignal##Name(std::uint16_t c) {                                             \
    if (!ChannelOk(c)) return T{};                                                 \
    return ReadAt<T>(SignalOff(c) + offsetof(TSignalCall, Field));                 \
  }                                                                                \
  void SetSignal##Name(std::uint16_t c, T v) {                                     \
    if (ChannelOk(c)) WriteAt<T>(SignalOff(c) + offsetof(TSignalCall, Field), v);  \
  }
#define ORV_SIGNAL_STR(Name)                                                       \
  std::string GetSignal##Name(std::uint16_t c) {                                   \
    if (!ChannelOk(c)) return {};                                                  \
    return GetLockedText(ChannelStateLock(), g_State.Signals[c - 1].Name);                                   \
  }                                                                                \
  void SetSignal##Name(std::uint16_t c, std::string_view text) {                   \
    if (ChannelOk(c)) SetLockedText(ChannelStateLock(), g_State.Signals[c - 1].Name, text);                  \
  }

ORV_SIGNAL_ORD(Reserved, Reserved, std::uint8_t)
ORV_SIGNAL_ORD(Tei, Tei, std::uint8_t)
ORV_SIGNAL_ORD(Crv, Crv, std::uint16_t)
ORV_SIGNAL_ORD(DChannel, DChannel, std::uint8_t)
ORV_SIGNAL_ORD(CrvFlag, CrvFlag, std::uint8_t)
ORV_SIGNAL_ORD(BChannel, BChannel, std::uint8_t)
ORV_SIGNAL_ORD(Incoming, Incoming, std::uint8_t)
ORV_SIGNAL_STR(CallId)
ORV_SIGNAL_STR(ExtraNumber)
ORV_SIGNAL_STR(CalledNumber)
ORV_SIGNAL_STR(CallingNumber)
ORV_SIGNAL_STR(ConnectedNumber)
ORV_SIGNAL_ORD(SlotTime, SlotTime, TDateTime)
ORV_SIGNAL_ORD(Connected, Connected, std::uint8_t)
ORV_SIGNAL_ORD(Time, StateTime, TDateTime)
ORV_SIGNAL_ORD(CallSlot, CallSlot, std::uint8_t)

// ---- CTI fields of the extension ----

std::string GetCtiExtConnId(std::uint16_t c) {
  if (!ChannelOk(c)) return {};
  return GetLockedText(ChannelStateLock(), g_State.CtiExtConnId[c - 1]);
}
void SetCtiExtConnId(std::uint16_t c, std::string_view text) {
  if (ChannelOk(c)) SetLockedText(ChannelStateLock(), g_State.CtiExtConnId[c - 1], text);
}
std::uint32_t GetCtiConnId(std::uint16_t c) {
  if (!ChannelOk(c)) return 0;
  return ReadAt<std::uint32_t>(offsetof(TChannelState, CtiConnId) + (c - 1u) * 4);
}
void SetCtiConnId(std::uint16_t c, std::uint32_t v) {
  if (ChannelOk(c)) WriteAt<std::uint32_t>(offsetof(TChannelState, CtiConnId) + (c - 1u) * 4, v);
}
std::uint8_t GetCtiExtCalls(std::uint16_t c) {
  if (!ChannelOk(c)) return 0;
  return ReadAt<std::uint8_t>(offsetof(TChannelState, CtiExtCalls) + (c - 1u));
}
void SetCtiExtCalls(std::uint16_t c, std::uint8_t v) {
  if (ChannelOk(c)) WriteAt<std::uint8_t>(offsetof(TChannelState, CtiExtCalls) + (c - 1u), v);
}

}  // namespace orv
