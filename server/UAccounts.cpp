#include "server/UAccounts.h"

#include <array>
#include <cstring>
#include <mutex>

#include "core/UFiles.h"
#include "core/URecordingState.h"
#include "core/USettingsStore.h"

namespace orv {
namespace {

void ScheduleSave() { SetUserGroupSaveTime(Now() + kAccountSaveDelay); }

bool ValidSlot(int n) { return n >= 0 && n < kAccountSlots; }

}  // namespace

int CountAccounts() {
  static constexpr std::array<std::uint8_t, 16> kFree{};
  int used = 0;
  for (int n = 0; n < kAccountSlots; ++n)
    if (GetAccountKeyPtr(static_cast<std::uint16_t>(n)) != kFree) ++used;
  return used;
}

void GetAccount(TKontoD& dest, int n) {
  if (!ValidSlot(n)) {
    std::memset(&dest, 0, sizeof dest);
    return;
  }
  dest = ReadAccount(static_cast<std::uint16_t>(n));
}

void AddAccount(const TKontoD& account) {
  if (AddAccountToFirstFreeSlot(account) >= 0) ScheduleSave();
}

void SetAccount(const TKontoD& account, int n) {
  if (!ValidSlot(n)) return;
  WriteAccount(static_cast<std::uint16_t>(n), account);
  ScheduleSave();
}

void DeleteAccount(int n) {
  ScheduleSave();
  if (ValidSlot(n)) (void)RemoveAccountSlot(static_cast<std::uint16_t>(n));
}

bool FindRemoteLoginAccount(const std::string& keyId, TKontoD& out) {
  struct Slot {
    std::uint8_t key[16];
    bool usable;
  };
  static constexpr std::uint8_t kFree[16] = {};
  std::array<Slot, kAccountSlots> slots;
  int count = 0;
  {
    MutexLock g(GroupsLock());
    const TKontoD* accounts = LockedGroups().Accounts;
    for (int n = 0; n < kAccountSlots; ++n)
      count += std::memcmp(accounts[n].KeyNr, kFree, sizeof kFree) != 0;
    for (int n = 0; n < count; ++n) {
      std::memcpy(slots[n].key, accounts[n].KeyNr, sizeof slots[n].key);
      slots[n].usable = accounts[n].Enabled && accounts[n].ParvoRemote;
    }
  }
  for (int n = 0; n < count; ++n) {
    if (!slots[n].usable || KeyRecordToHex(slots[n].key) != keyId) continue;
    MutexLock g(GroupsLock());
    const TKontoD& a = LockedGroups().Accounts[n];
    // The slot changed since the keys were copied: look on, as a later slot may hold the key.
    if (std::memcmp(a.KeyNr, slots[n].key, sizeof slots[n].key) != 0 || !a.Enabled ||
        !a.ParvoRemote)
      continue;
    std::memcpy(&out, &a, sizeof out);
    return true;
  }
  return false;
}

}  // namespace orv
