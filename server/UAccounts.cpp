#include "server/UAccounts.h"

#include <cstring>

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

}  // namespace orv
