#include "core/USettingsStore.h"

#include <atomic>
#include <cassert>
#include <cstring>
#include <memory>

#include "core/LockedText.h"
#include "core/USafeConfig.h"

namespace orv {
namespace {

// Static storage: see the header. Zero-initialised blocks, as at process start.
std::mutex g_locks[kSyncSectionCount];
std::atomic<bool> g_created{false};

TGroups g_groups;
TSipTable g_sip;
std::atomic<std::uint8_t> g_dynNext{0};

using Lock = std::lock_guard<std::mutex>;

bool ValidSlot(std::uint16_t slot) { return slot < kAccountSlots; }
bool ValidMember(int m) { return m >= 0 && m < 8; }

bool LoadPart(const std::string& name, void* part, std::int32_t len) {
  Lock l(GroupsLock());
  return SafeConfigLoadOrKeep(name, part, len);
}

bool SavePart(const std::string& name, const void* part, std::int32_t len) {
  Lock l(GroupsLock());
  return SafeConfigSaveJournalled(name, part, len);
}

}  // namespace

void CreateSyncSections() { g_created.store(true, std::memory_order_release); }
void FreeSyncSections() { g_created.store(false, std::memory_order_release); }
bool SyncSectionsCreated() { return g_created.load(std::memory_order_acquire); }

std::mutex& SyncLock(SyncSection s) {
  assert(s != SyncSection::K5Access);
  return g_locks[static_cast<int>(s) - 1];
}

std::recursive_mutex& K5AccessLock() {
  static std::recursive_mutex lock;  // static storage like the others
  return lock;
}

TGroups& LockedGroups() { return g_groups; }

// ---- Dynamic groups. Single bytes too are read under the lock: the entries are shared between
// the script interpreter and the pairing, and a plain concurrent access would be a data race.

std::uint8_t GetDynGroupState(std::uint8_t n) {
  Lock l(GroupsLock());
  return g_groups.DynGroups[n].State;
}
void SetDynGroupState(std::uint8_t n, std::uint8_t v) {
  Lock l(GroupsLock());
  g_groups.DynGroups[n].State = v;
}
std::string GetDynGroupNumber(std::uint8_t n) {
  return GetLockedText(GroupsLock(), g_groups.DynGroups[n].Number);
}
void SetDynGroupNumber(std::uint8_t n, const std::string& v) {
  SetLockedText(GroupsLock(), g_groups.DynGroups[n].Number, v);
}
std::uint8_t GetDynGroupFlag(std::uint8_t n) {
  Lock l(GroupsLock());
  return g_groups.DynGroups[n].Flag;
}
void SetDynGroupFlag(std::uint8_t n, std::uint8_t v) {
  Lock l(GroupsLock());
  g_groups.DynGroups[n].Flag = v;
}
std::int32_t GetDynGroupRecordId(std::uint8_t n) {
  Lock l(GroupsLock());
  return g_groups.DynGroups[n].RecordId;
}
void SetDynGroupRecordId(std::uint8_t n, std::int32_t v) {
  Lock l(GroupsLock());
  g_groups.DynGroups[n].RecordId = v;
}
std::uint8_t GetDynGroupTtl(std::uint8_t n) {
  Lock l(GroupsLock());
  return g_groups.DynGroups[n].Ttl;
}
void SetDynGroupTtl(std::uint8_t n, std::uint8_t v) {
  Lock l(GroupsLock());
  g_groups.DynGroups[n].Ttl = v;
}
void DecDynGroupTtl(std::uint8_t n) {
  Lock l(GroupsLock());
  --g_groups.DynGroups[n].Ttl;
}
std::string GetDynGroupName(std::uint8_t n) {
  return GetLockedText(GroupsLock(), g_groups.DynGroups[n].Name);
}
void SetDynGroupName(std::uint8_t n, const std::string& v) {
  SetLockedText(GroupsLock(), g_groups.DynGroups[n].Name, v);
}
std::int32_t GetDynGroupValue(std::uint8_t n) {
  Lock l(GroupsLock());
  return g_groups.DynGroups[n].Value;
}
void SetDynGroupValue(std::uint8_t n, std::int32_t v) {
  Lock l(GroupsLock());
  g_groups.DynGroups[n].Value = v;
}
void ClearDynGroup(std::uint8_t n) {
  Lock l(GroupsLock());
  std::memset(&g_groups.DynGroups[n], 0, sizeof(TDynGroupEntry));
}
void ClearDynGroups() {
  Lock l(GroupsLock());
  std::memset(g_groups.DynGroups, 0, sizeof g_groups.DynGroups);
}
std::uint8_t GetDynGroupNextIndex() { return g_dynNext.load(); }
void SetDynGroupNextIndex(std::uint8_t n) { g_dynNext.store(n); }
std::uint8_t TakeDynGroupNextIndex() { return g_dynNext.fetch_add(1); }

// ---- Number groups

std::string GetNumberGroupName(std::uint8_t n) {
  return GetLockedText(GroupsLock(), g_groups.NumberGroups[n].Name);
}
void SetNumberGroupName(std::uint8_t n, const std::string& v) {
  SetLockedText(GroupsLock(), g_groups.NumberGroups[n].Name, v);
}
std::string GetNumberGroupNumber(std::uint8_t n, int m) {
  if (!ValidMember(m)) return {};
  return GetLockedText(GroupsLock(), g_groups.NumberGroups[n].Numbers[m]);
}
void SetNumberGroupNumber(std::uint8_t n, int m, const std::string& v) {
  if (ValidMember(m)) SetLockedText(GroupsLock(), g_groups.NumberGroups[n].Numbers[m], v);
}

// ---- Accounts

void ClearAccount(std::uint16_t slot) {
  if (!ValidSlot(slot)) return;
  Lock l(GroupsLock());
  std::memset(&g_groups.Accounts[slot], 0, sizeof(TKontoD));
}
TKontoD ReadAccount(std::uint16_t slot) {
  TKontoD a;
  std::memset(&a, 0, sizeof a);
  if (!ValidSlot(slot)) return a;
  Lock l(GroupsLock());
  std::memcpy(&a, &g_groups.Accounts[slot], sizeof a);
  return a;
}
void WriteAccount(std::uint16_t slot, const TKontoD& account) {
  if (!ValidSlot(slot)) return;
  TKontoD copy;
  std::memcpy(&copy, &account, sizeof copy);  // outside the lock: the caller's record may be shared
  Lock l(GroupsLock());
  std::memcpy(&g_groups.Accounts[slot], &copy, sizeof copy);
}
std::array<std::uint8_t, 16> GetAccountKeyPtr(std::uint16_t slot) {
  std::array<std::uint8_t, 16> key{};
  if (!ValidSlot(slot)) return key;
  Lock l(GroupsLock());
  std::memcpy(key.data(), g_groups.Accounts[slot].KeyNr, key.size());
  return key;
}
std::string GetAccountLogin(std::uint16_t slot) {
  if (!ValidSlot(slot)) return {};
  return GetLockedText(GroupsLock(), g_groups.Accounts[slot].Login);
}
int AddAccountToFirstFreeSlot(const TKontoD& account) {
  TKontoD copy;
  std::memcpy(&copy, &account, sizeof copy);
  static constexpr std::uint8_t kFree[16] = {};
  Lock l(GroupsLock());
  for (int slot = 0; slot < kAccountSlots; ++slot) {
    if (std::memcmp(g_groups.Accounts[slot].KeyNr, kFree, sizeof kFree) != 0) continue;
    std::memcpy(&g_groups.Accounts[slot], &copy, sizeof copy);
    return slot;
  }
  return -1;
}
bool RemoveAccountSlot(std::uint16_t slot) {
  if (!ValidSlot(slot)) return false;
  Lock l(GroupsLock());
  std::memmove(&g_groups.Accounts[slot], &g_groups.Accounts[slot + 1],
               sizeof(TKontoD) * (kAccountSlots - 1 - slot));
  std::memset(&g_groups.Accounts[kAccountSlots - 1], 0, sizeof(TKontoD));
  return true;
}
std::string GetAccountGroup(std::uint16_t slot, int m) {
  if (!ValidSlot(slot) || !ValidMember(m)) return {};
  return GetLockedText(GroupsLock(), g_groups.Accounts[slot].Group[m]);
}
void SetAccountGroup(std::uint16_t slot, int m, const std::string& v) {
  if (ValidSlot(slot) && ValidMember(m)) SetLockedText(GroupsLock(), g_groups.Accounts[slot].Group[m], v);
}

// ---- Rules

std::string GetRuleName(std::uint8_t n) { return GetLockedText(GroupsLock(), g_groups.Rules[n].Name); }
void SetRuleName(std::uint8_t n, const std::string& v) {
  SetLockedText(GroupsLock(), g_groups.Rules[n].Name, v);
}
std::uint8_t GetRuleIncoming(std::uint8_t n) {
  Lock l(GroupsLock());
  return g_groups.Rules[n].Incoming;
}
std::uint8_t GetRuleOutgoing(std::uint8_t n) {
  Lock l(GroupsLock());
  return g_groups.Rules[n].Outgoing;
}
TGroupRule ReadRule(std::uint8_t n) {
  Lock l(GroupsLock());
  return g_groups.Rules[n];
}
void WriteRule(std::uint8_t n, const TGroupRule& rule) {
  const TGroupRule copy = rule;
  Lock l(GroupsLock());
  g_groups.Rules[n] = copy;
}

bool LoadNumberGroups(const std::string& folder) {
  return LoadPart(folder + "NumerGrp.K5P", g_groups.NumberGroups, kNumerGrpFileSize);
}
bool LoadAccounts(const std::string& folder) {
  return LoadPart(folder + "UserGrp.K5P", g_groups.Accounts, kUserGrpFileSize);
}
bool LoadRules(const std::string& folder) {
  return LoadPart(folder + "RulesGrp.K5P", g_groups.Rules, kRulesGrpFileSize);
}
bool SaveNumberGroups(const std::string& folder) {
  return SavePart(folder + "NumerGrp.K5P", g_groups.NumberGroups, kNumerGrpFileSize);
}
bool SaveAccounts(const std::string& folder) {
  return SavePart(folder + "UserGrp.K5P", g_groups.Accounts, kUserGrpFileSize);
}
bool SaveRules(const std::string& folder) {
  return SavePart(folder + "RulesGrp.K5P", g_groups.Rules, kRulesGrpFileSize);
}

bool SaveGroupFiles(const std::string& folder) {
  // 2 MB: on the heap. The lock is held for the copy only, never while a file is written.
  auto copy = std::make_unique<TGroups>();
  {
    Lock l(GroupsLock());
    std::memcpy(copy.get(), &g_groups, sizeof(TGroups));
  }
  bool held =
      SafeConfigSaveJournalled(folder + "NumerGrp.K5P", copy->NumberGroups, kNumerGrpFileSize);
  held &= SafeConfigSaveJournalled(folder + "UserGrp.K5P", copy->Accounts, kUserGrpFileSize);
  held &= SafeConfigSaveJournalled(folder + "RulesGrp.K5P", copy->Rules, kRulesGrpFileSize);
  return held;
}

const char* GroupFileName(GroupFile f) {
  switch (f) {
    case GroupFile::Numbers: return "NumerGrp.K5P";
    case GroupFile::Accounts: return "UserGrp.K5P";
    case GroupFile::Rules: return "RulesGrp.K5P";
  }
  return "";
}

std::int32_t GroupFileSize(GroupFile f) {
  switch (f) {
    case GroupFile::Numbers: return kNumerGrpFileSize;
    case GroupFile::Accounts: return kUserGrpFileSize;
    case GroupFile::Rules: return kRulesGrpFileSize;
  }
  return 0;
}

void CopyGroupFileLocked(GroupFile f, void* out) {
  const void* part = f == GroupFile::Numbers    ? static_cast<const void*>(g_groups.NumberGroups)
                     : f == GroupFile::Accounts ? static_cast<const void*>(g_groups.Accounts)
                                                : static_cast<const void*>(g_groups.Rules);
  std::memcpy(out, part, static_cast<std::size_t>(GroupFileSize(f)));
}

// ---- SIP table

void SetSipTableHeaderId(std::uint8_t v) {
  Lock l(SipTableLock());
  g_sip.HeaderId = v;
}
void SetSipTableHeaderSize(std::int32_t v) {
  Lock l(SipTableLock());
  g_sip.HeaderSize = v;
}
std::uint8_t GetSipTableOptions() {
  Lock l(SipTableLock());
  return g_sip.Options;
}
void SetSipTableOptions(std::uint8_t v) {
  Lock l(SipTableLock());
  g_sip.Options = v;
}
std::string GetSipTableNumber(std::uint8_t row) {
  return GetLockedText(SipTableLock(), g_sip.Rows[row].Number);
}
void SetSipTableNumber(std::uint8_t row, const std::string& v) {
  SetLockedText(SipTableLock(), g_sip.Rows[row].Number, v);
}
std::string GetSipTableName(std::uint8_t row) {
  return GetLockedText(SipTableLock(), g_sip.Rows[row].Name);
}
void SetSipTableName(std::uint8_t row, const std::string& v) {
  SetLockedText(SipTableLock(), g_sip.Rows[row].Name, v);
}
std::string GetSipTableExtension(std::uint8_t row) {
  return GetLockedText(SipTableLock(), g_sip.Rows[row].Extension);
}
void SetSipTableExtension(std::uint8_t row, const std::string& v) {
  SetLockedText(SipTableLock(), g_sip.Rows[row].Extension, v);
}
TSipTable ReadSipTable() {
  Lock l(SipTableLock());
  return g_sip;
}
void WriteSipTable(const TSipTable& table) {
  const TSipTable copy = table;
  Lock l(SipTableLock());
  g_sip = copy;
}
TSipTable ReadSipTableForClient() {
  Lock l(SipTableLock());
  g_sip.HeaderId = 26;
  g_sip.HeaderSize = static_cast<std::int32_t>(sizeof(TSipTable));
  return g_sip;
}
bool LoadSipTable(const std::string& fileName) {
  Lock l(SipTableLock());
  return SafeConfigLoadOrKeep(fileName, &g_sip, sizeof g_sip);
}
bool SaveSipTable(const std::string& fileName) {
  Lock l(SipTableLock());
  return SafeConfigSaveJournalled(fileName, &g_sip, sizeof g_sip);
}

}  // namespace orv
