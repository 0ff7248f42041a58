#include "core/UChannelState.h"

#include <cstring>
#include <mutex>
#include <vector>

#include "core/LockedText.h"
#include "core/UConvert.h"
#include "core/USafeConfig.h"
#include "core/USettingsStore.h"
#include "core/UTextSetting.h"

namespace orv {
namespace {

struct Live {
  ORV_RECORD_TChannelState(ORV_TABLE_LIVE, _)
};
using StateBlock = record::Block<TChannelState, Live, ChannelStateLockTag>;

// The whole block is the packed image under the lock: zero-filled static storage.
constinit StateBlock gState{};

// The image, its bytes and a record of it; the caller holds the lock.
TChannelState& State() REQUIRES(ChannelStateLock()) { return gState.ImageLocked(); }
unsigned char* Bytes() REQUIRES(ChannelStateLock()) { return gState.Bytes(); }

bool ChannelOk(std::uint16_t c) { return c >= 1 && c <= kStateChannels; }
bool LoginChannelOk(std::uint16_t c) { return c >= 1 && c <= 255; }

constexpr std::size_t ScriptOff(std::uint16_t c) {
  return offsetof(TChannelState, Scripts) + (c - 1u) * sizeof(TChannelScript);
}
constexpr std::size_t LoginOff(std::uint16_t c) {
  return offsetof(TChannelState, Logins) + (c - 1u) * sizeof(TPeerLogin);
}
constexpr std::size_t SignalOff(std::uint16_t c) {
  return offsetof(TChannelState, Signals) + (c - 1u) * sizeof(TSignalCall);
}

// Multi-byte fields are reached by offset and copied with memcpy: the packed layout gives them
// no alignment. The caller holds the lock.
template <class T>
T PeekLocked(std::size_t off) REQUIRES(ChannelStateLock()) {
  T v;
  std::memcpy(&v, Bytes() + off, sizeof v);
  return v;
}
template <class T>
void PokeLocked(std::size_t off, T v) REQUIRES(ChannelStateLock()) {
  std::memcpy(Bytes() + off, &v, sizeof v);
}

// Empties a short string completely: length and characters, so nothing of it stays in a copy.
void Blank(unsigned char* base, std::size_t off, std::size_t fieldSize) {
  std::memset(base + off, 0, fieldSize);
}

}  // namespace

ORV_RECORD_TChannelState(ORV_TABLE_DEFINE, gState)

void ClearChannelState() {
  MutexLock lock(ChannelStateLock());
  std::memset(Bytes(), 0, sizeof(TChannelState));
}

void ReadChannelStateBlock(void* buffer) {
  auto* out = static_cast<unsigned char*>(buffer);
  {
    MutexLock lock(ChannelStateLock());
    std::memcpy(out, Bytes(), sizeof(TChannelState));
  }
  for (std::uint16_t c = 1; c <= kStateChannels; ++c) {
    Blank(out, ScriptOff(c) + offsetof(TChannelScript, Email) + offsetof(TScriptEmail, Password),
          sizeof(ShortString<255>));
    Blank(out, LoginOff(c) + offsetof(TPeerLogin, PeerKey), sizeof(ShortString<16>));
    Blank(out, LoginOff(c) + offsetof(TPeerLogin, PeerPrevKey), sizeof(ShortString<16>));
  }
}

// ---- script records ----

std::string GetScriptCallNumber(std::uint16_t c) {
  if (!ChannelOk(c)) return {};
  const ShortString<31> copy = CopyLockedText(
      ChannelStateLock(), gState.FieldAt<ShortString<31>>(ScriptOff(c) + offsetof(TChannelScript, CallNumber)));
  if (SpecialPackDtmf()) return FromAnsi(BCDToNumber(copy.Raw()));
  return copy.Get();
}
void SetScriptCallNumber(std::uint16_t c, std::string_view text) {
  if (!ChannelOk(c)) return;
  std::string stored = ToAnsi(text);
  if (stored.size() > 255) stored.resize(255);
  if (SpecialPackDtmf()) stored = NumberToBCD(stored);
  MutexLock lock(ChannelStateLock());
  State().Scripts[c - 1].CallNumber.SetRaw(stored);
}

bool ReadScriptEmail(std::uint16_t c, TScriptEmail& out) {
  if (!ChannelOk(c)) return false;
  MutexLock lock(ChannelStateLock());
  std::memcpy(&out, Bytes() + ScriptOff(c) + offsetof(TChannelScript, Email), sizeof out);
  return true;
}
void WriteScriptEmail(std::uint16_t c, const TScriptEmail& block) {
  if (!ChannelOk(c)) return;
  TScriptEmail local;
  std::memcpy(&local, &block, sizeof local);
  MutexLock lock(ChannelStateLock());
  std::memcpy(Bytes() + ScriptOff(c) + offsetof(TChannelScript, Email), &local, sizeof local);
}

namespace {
constexpr std::size_t EventsOff(std::uint16_t c) {
  return ScriptOff(c) + offsetof(TChannelScript, Events);
}
void OrEventsLocked(std::uint16_t c, std::uint32_t bits) REQUIRES(ChannelStateLock()) {
  PokeLocked<std::uint32_t>(EventsOff(c), PeekLocked<std::uint32_t>(EventsOff(c)) | bits);
}
}  // namespace

void OrScriptEvents(std::uint16_t c, std::uint32_t bits) {
  if (!ChannelOk(c)) return;
  MutexLock lock(ChannelStateLock());
  OrEventsLocked(c, bits);
}
void ClearScriptEvents(std::uint16_t c, std::uint32_t mask) {
  if (!ChannelOk(c)) return;
  MutexLock lock(ChannelStateLock());
  PokeLocked<std::uint32_t>(EventsOff(c), PeekLocked<std::uint32_t>(EventsOff(c)) & mask);
}

// ---- client logins ----

namespace {
// Empties the record as a logout does and raises the given event; the lock is held.
void LogoutLocked(std::uint16_t c, std::uint32_t event) REQUIRES(ChannelStateLock()) {
  TPeerLogin& r = State().Logins[c - 1];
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
  MutexLock lock(ChannelStateLock());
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
  MutexLock lock(ChannelStateLock());
  TPeerLogin& r = State().Logins[c - 1];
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
  MutexLock lock(ChannelStateLock());
  LogoutLocked(c, kEventCrmLogout);
  return true;
}

int ExpirePeerLogins(TDateTime now) {
  int count = 0;
  MutexLock lock(ChannelStateLock());
  for (std::uint16_t c = 1; c <= kStateChannels; ++c) {
    const TDateTime expiry = PeekLocked<TDateTime>(LoginOff(c) + offsetof(TPeerLogin, PeerExpiry));
    if (expiry != 0 && expiry < now && State().Logins[c - 1].PeerKey.Length() != 0) {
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
  MutexLock lock(ChannelStateLock());
  std::memcpy(Bytes() + offsetof(TChannelState, Logins), buf.data(), buf.size());
  return true;
}

bool SaveLoginGroup(const std::string& fileName) {
  std::vector<unsigned char> buf(kLoginGroupSize);
  {
    MutexLock lock(ChannelStateLock());
    std::memcpy(buf.data(), Bytes() + offsetof(TChannelState, Logins), buf.size());
  }
  return SafeConfigSaveJournalled(fileName, buf.data(), static_cast<std::int32_t>(buf.size()));
}

void CopyLoginGroupLocked(void* out) {
  std::memcpy(out, Bytes() + offsetof(TChannelState, Logins), kLoginGroupSize);
}

// ---- signalling records ----

void ClearSignalRecord(std::uint16_t c) {
  if (!ChannelOk(c)) return;
  MutexLock lock(ChannelStateLock());
  std::memset(Bytes() + SignalOff(c), 0, sizeof(TSignalCall));
}
bool ReadSignalRecord(std::uint16_t c, TSignalCall& out) {
  if (!ChannelOk(c)) return false;
  MutexLock lock(ChannelStateLock());
  std::memcpy(&out, Bytes() + SignalOff(c), sizeof out);
  return true;
}
void WriteSignalRecord(std::uint16_t c, const TSignalCall& record) {
  if (!ChannelOk(c)) return;
  MutexLock lock(ChannelStateLock());
  std::memcpy(Bytes() + SignalOff(c), &record, sizeof record);
}

}  // namespace orv
