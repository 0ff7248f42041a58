#include "server/UAccountCommands.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>

#include "core/UChannelState.h"
#include "core/UConvert.h"
#include "core/UFiles.h"
#include "core/URecordingSettings.h"
#include "core/URecordingState.h"
#include "core/USettingsStore.h"
#include "platform/Mutex.h"
#include "server/UAccounts.h"
#include "server/UClientSession.h"

namespace orv {
namespace {

constexpr std::size_t kAccountBytes = sizeof(TKontoD);  // 3931
constexpr TDateTime kLoginGroupSaveDelay = 3.0 / (24 * 60);
constexpr std::int64_t kMaxLoginChannel = 255;

bool AllZeroKey(const TKontoD& a) {
  static constexpr std::uint8_t kFree[16] = {};
  return std::memcmp(a.KeyNr, kFree, sizeof kFree) == 0;
}

// The account block of "~~ACCSADD" and "~~ACCSMOD": the size line, then exactly 3931 bytes.
// False when the command is over (an "ERROR" was sent, or the session ends).
bool ReceiveAccount(TClientSession& s, TKontoD& out) {
  std::int64_t count;
  if (!s.ReadCountLine(count)) {
    s.EndSession();
    return false;
  }
  if (count != static_cast<std::int64_t>(kAccountBytes)) {
    (void)s.SendLine("ERROR");  // no bytes are read: the next line is a command
    return false;
  }
  if (s.ReceiveFromClient(&out, kAccountBytes) != kAccountBytes) {
    (void)s.SendLine("ERROR");
    return false;
  }
  return true;
}

// Slot n of the line after the word, checked before it is cut to a slot number.
bool AccountSlot(const TClientSession& s, std::size_t wordLength, int& slot) {
  const std::int64_t n = StrToInt64Val(s.Rest(wordLength));
  if (n < 0 || n >= kAccountSlots) return false;
  slot = static_cast<int>(n);
  return true;
}

// Stores the account at slot n; a blank password keeps the stored one (the clients get the
// accounts with blank passwords). The read, the patch and the write are one hold of GroupsLock.
void StoreAccountKeepingPassword(TKontoD account, int slot) {
  {
    MutexLock g(GroupsLock());
    TKontoD& stored = LockedGroups().Accounts[slot];
    if (account.Haslo.Length() == 0) account.Haslo = stored.Haslo;
    std::memcpy(&stored, &account, sizeof account);
  }
  SetUserGroupSaveTime(Now() + kAccountSaveDelay);
}

// The channel number of "LOGIN" and "LOGOUT": the three characters after the word.
std::int64_t LoginChannel(const std::string& rest) { return StrToInt64Val(rest.substr(0, 3)); }

bool ValidLoginChannel(std::int64_t c) { return c >= 1 && c <= kMaxLoginChannel; }

// The key id of a login line's key text: 32 hexadecimal digits give it; any other length gives
// an empty one. False for 32 characters that are not all hexadecimal (no valid key).
bool LoginKeyId(const std::string& text, std::string& keyId) {
  keyId.clear();
  if (text.size() != 32) return true;
  std::uint8_t record[16];
  for (int i = 0; i < 16; ++i) {
    const char hi = text[2 * i], lo = text[2 * i + 1];
    if (!std::isxdigit(static_cast<unsigned char>(hi)) ||
        !std::isxdigit(static_cast<unsigned char>(lo)))
      return false;
    record[i] = static_cast<std::uint8_t>(std::stoi(text.substr(2 * i, 2), nullptr, 16));
  }
  keyId = KeyRecordToHex(record);
  return true;
}

void ScheduleLoginSave() { SetLoginGroupSaveTime(Now() + kLoginGroupSaveDelay); }

}  // namespace

std::uint16_t FindChannelByNumber(const std::string& number) {
  for (std::uint16_t c = 1; c <= 256; ++c) {
    const std::uint8_t pairing = GetChannelPabxPairing(c);
    if ((pairing == 2 || pairing == 6) && GetChannelNumber(c) == number) return c;
  }
  return 0;
}

// ---- accounts ---------------------------------------------------------------------------------

void CmdAccsSize(TClientSession& s) { (void)s.SendLine(std::to_string(CountAccounts())); }

void CmdAccsRead(TClientSession& s) {
  const std::int64_t n = StrToInt64Val(s.Rest(10));
  TKontoD a;
  GetAccount(a, n >= 0 && n < kAccountSlots ? static_cast<int>(n) : -1);
  // Passwords never leave the server; a write with a blank one keeps the stored one.
  std::memset(&a.Haslo, 0, sizeof a.Haslo);
  (void)s.SendBlock(&a, sizeof a);
}

void CmdAccsAdd(TClientSession& s) {
  TKontoD a;
  if (!ReceiveAccount(s, a)) return;
  // An all-zero key marks a free slot: such a record would be lost at once.
  if (AllZeroKey(a) || AddAccountToFirstFreeSlot(a) < 0) return (void)s.SendLine("ERROR");
  SetUserGroupSaveTime(Now() + kAccountSaveDelay);
  (void)s.SendLine("OK");
}

void CmdAccsMod(TClientSession& s) {
  int slot = -1;
  const bool slotOk = AccountSlot(s, 9, slot);
  TKontoD a;
  if (!ReceiveAccount(s, a)) return;
  if (!slotOk) return (void)s.SendLine("ERROR");
  StoreAccountKeepingPassword(a, slot);
  (void)s.SendLine("OK");
}

void CmdAccsDel(TClientSession& s) {
  const std::int64_t n = StrToInt64Val(s.Rest(9));
  // Any number schedules the save, as the table's own delete does; only 0-511 removes a slot.
  DeleteAccount(n >= 0 && n < kAccountSlots ? static_cast<int>(n) : -1);
  (void)s.SendLine("OK");
}

// ---- channel logins ---------------------------------------------------------------------------

void CmdLogin(TClientSession& s) {
  const std::string rest = s.Rest(5);
  const std::int64_t channel = LoginChannel(rest);
  const std::int64_t port = StrToInt64Val(rest.size() > 3 ? rest.substr(3, 5) : std::string());
  std::string keyId;
  if (!LoginKeyId(rest.size() > 8 ? rest.substr(8) : std::string(), keyId) ||
      !ValidLoginChannel(channel) || port < 0 || port > 0xFFFF)
    return (void)s.SendLine("ERROR");
  // The whole record, the key comparison and the event are one step under ChannelStateLock.
  if (!PeerLogin(static_cast<std::uint16_t>(channel), DWordToIPv4Str(s.PeerAddress()),
                 s.PeerPort(), static_cast<std::uint16_t>(port), keyId, Now()))
    return (void)s.SendLine("ERROR");
  ScheduleLoginSave();
  (void)s.SendLine("OK");
}

void CmdLogout(TClientSession& s) {
  const std::int64_t channel = LoginChannel(s.Rest(6));
  if (!ValidLoginChannel(channel) || !PeerLogout(static_cast<std::uint16_t>(channel)))
    return (void)s.SendLine("ERROR");
  ScheduleLoginSave();
  (void)s.SendLine("OK");
}

void CmdLogTst(TClientSession& s) {
  const std::uint16_t c = FindChannelByNumber(s.Rest(6));
  if (c == 0) return (void)s.SendLine("ERROR");
  char digits[8];
  std::snprintf(digits, sizeof digits, "%03u", static_cast<unsigned>(c));
  const TPeerLogin login = ReadPeerLogin(c);
  TDateTime expiry;
  std::memcpy(&expiry, reinterpret_cast<const char*>(&login) + offsetof(TPeerLogin, PeerExpiry),
              sizeof expiry);
  if (!(expiry > Now())) return (void)s.SendLine(std::string(digits) + ";;0;");
  std::uint16_t openPort;
  std::memcpy(&openPort, reinterpret_cast<const char*>(&login) + offsetof(TPeerLogin, PeerOpenPort),
              sizeof openPort);
  // Key ids log clients in: a station's key id goes only to the session whose own key it is, or
  // to an account that administers the site.
  std::string key = login.PeerKey.Get();
  const TKontoD* own = s.Account();
  const bool mayKnow = s.HasRight(&TKontoD::KonfAdm) ||
                       (own != nullptr && !AllZeroKey(*own) && KeyRecordToHex(own->KeyNr) == key);
  if (!mayKnow) key.clear();
  (void)s.SendLine(std::string(digits) + ";" + login.PeerIp.Get() + ";" + std::to_string(openPort) +
                   ";" + key);
}

void CmdDirTst(TClientSession& s) {
  std::error_code ec;
  const std::string path = s.Rest(6);
  (void)s.SendLine(!path.empty() && std::filesystem::is_directory(path, ec) ? "OK" : "ER");
}

}  // namespace orv
