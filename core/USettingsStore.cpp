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
std::atomic<bool> g_created{false};

struct NoAtomics {};
using GroupsBlock = record::Block<TGroups, NoAtomics, GroupsLockTag>;
using SipBlock = record::Block<TSipTable, NoAtomics, SipTableLockTag>;
constinit GroupsBlock gGroups{};
constinit SipBlock gSip{};
std::atomic<std::uint8_t> g_dynNext{0};

// The blocks' images; the caller holds their lock.
TGroups& Groups() REQUIRES(GroupsLock()) { return gGroups.ImageLocked(); }
TSipTable& Sip() REQUIRES(SipTableLock()) { return gSip.ImageLocked(); }
// The block by reference for a helper that takes GroupsLock itself before it touches it.
TGroups& GroupsField() { return gGroups.FieldAt<TGroups>(0); }

using Lock = MutexLock;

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

ORV_RECORD_TGroups(ORV_TABLE_DEFINE, gGroups)
ORV_RECORD_TSipTable(ORV_TABLE_DEFINE, gSip)

void CreateSyncSections() { g_created.store(true, std::memory_order_release); }
void FreeSyncSections() { g_created.store(false, std::memory_order_release); }
bool SyncSectionsCreated() { return g_created.load(std::memory_order_acquire); }

Mutex& SyncLock(SyncSection s) {
  switch (s) {
#define ORV_SYNC_LOCK_CASE(Name) \
  case SyncSection::Name: return SyncLocks::Name;
    ORV_SYNC_LOCKS(ORV_SYNC_LOCK_CASE)
#undef ORV_SYNC_LOCK_CASE
    case SyncSection::K5Access: break;
  }
  assert(false && "K5Access is reached through K5AccessLock()");
  return SyncLocks::RecordingSettings;
}


TGroups& LockedGroups() { return Groups(); }

// ---- Dynamic groups. Single bytes too are read under the lock: the entries are shared between
// the script interpreter and the pairing, and a plain concurrent access would be a data race.

void DecDynGroupTtl(std::uint8_t n) {
  Lock l(GroupsLock());
  --Groups().DynGroups[n].Ttl;
}
void ClearDynGroup(std::uint8_t n) {
  Lock l(GroupsLock());
  std::memset(&Groups().DynGroups[n], 0, sizeof(TDynGroupEntry));
}
void ClearDynGroups() {
  Lock l(GroupsLock());
  std::memset(Groups().DynGroups, 0, sizeof Groups().DynGroups);
}
std::uint8_t GetDynGroupNextIndex() { return g_dynNext.load(); }
void SetDynGroupNextIndex(std::uint8_t n) { g_dynNext.store(n); }
std::uint8_t TakeDynGroupNextIndex() { return g_dynNext.fetch_add(1); }

// ---- Number groups

std::string GetNumberGroupNumber(std::uint8_t n, int m) {
  if (!ValidMember(m)) return {};
  return GetLockedText(GroupsLock(), GroupsField().NumberGroups[n].Numbers[m]);
}
void SetNumberGroupNumber(std::uint8_t n, int m, const std::string& v) {
  if (ValidMember(m)) SetLockedText(GroupsLock(), GroupsField().NumberGroups[n].Numbers[m], v);
}

// ---- Accounts

void ClearAccount(std::uint16_t slot) {
  if (!ValidSlot(slot)) return;
  Lock l(GroupsLock());
  std::memset(&Groups().Accounts[slot], 0, sizeof(TKontoD));
}
TKontoD ReadAccount(std::uint16_t slot) {
  TKontoD a;
  std::memset(&a, 0, sizeof a);
  if (!ValidSlot(slot)) return a;
  Lock l(GroupsLock());
  std::memcpy(&a, &Groups().Accounts[slot], sizeof a);
  return a;
}
void WriteAccount(std::uint16_t slot, const TKontoD& account) {
  if (!ValidSlot(slot)) return;
  TKontoD copy;
  std::memcpy(&copy, &account, sizeof copy);  // outside the lock: the caller's record may be shared
  Lock l(GroupsLock());
  std::memcpy(&Groups().Accounts[slot], &copy, sizeof copy);
}
std::array<std::uint8_t, 16> GetAccountKeyPtr(std::uint16_t slot) {
  std::array<std::uint8_t, 16> key{};
  if (!ValidSlot(slot)) return key;
  Lock l(GroupsLock());
  std::memcpy(key.data(), Groups().Accounts[slot].KeyNr, key.size());
  return key;
}
std::string GetAccountLogin(std::uint16_t slot) {
  if (!ValidSlot(slot)) return {};
  return GetLockedText(GroupsLock(), GroupsField().Accounts[slot].Login);
}
int AddAccountToFirstFreeSlot(const TKontoD& account) {
  TKontoD copy;
  std::memcpy(&copy, &account, sizeof copy);
  static constexpr std::uint8_t kFree[16] = {};
  Lock l(GroupsLock());
  for (int slot = 0; slot < kAccountSlots; ++slot) {
    if (std::memcmp(Groups().Accounts[slot].KeyNr, kFree, sizeof kFree) != 0) continue;
    std::memcpy(&Groups().Accounts[slot], &copy, sizeof copy);
    return slot;
  }
  return -1;
}
bool RemoveAccountSlot(std::uint16_t slot) {
  if (!ValidSlot(slot)) return false;
  Lock l(GroupsLock());
  std::memmove(&Groups().Accounts[slot], &Groups().Accounts[slot + 1],
               sizeof(TKontoD) * (kAccountSlots - 1 - slot));
  std::memset(&Groups().Accounts[kAccountSlots - 1], 0, sizeof(TKontoD));
  return true;
}
std::string GetAccountGroup(std::uint16_t slot, int m) {
  if (!ValidSlot(slot) || !ValidMember(m)) return {};
  return GetLockedText(GroupsLock(), GroupsField().Accounts[slot].Group[m]);
}
void SetAccountGroup(std::uint16_t slot, int m, const std::string& v) {
  if (ValidSlot(slot) && ValidMember(m)) SetLockedText(GroupsLock(), GroupsField().Accounts[slot].Group[m], v);
}

// ---- Rules

TGroupRule ReadRule(std::uint8_t n) {
  Lock l(GroupsLock());
  return Groups().Rules[n];
}
void WriteRule(std::uint8_t n, const TGroupRule& rule) {
  const TGroupRule copy = rule;
  Lock l(GroupsLock());
  Groups().Rules[n] = copy;
}

bool LoadNumberGroups(const std::string& folder) {
  return LoadPart(folder + "NumerGrp.K5P", GroupsField().NumberGroups, kNumerGrpFileSize);
}
bool LoadAccounts(const std::string& folder) {
  return LoadPart(folder + "UserGrp.K5P", GroupsField().Accounts, kUserGrpFileSize);
}
bool LoadRules(const std::string& folder) {
  return LoadPart(folder + "RulesGrp.K5P", GroupsField().Rules, kRulesGrpFileSize);
}
bool SaveNumberGroups(const std::string& folder) {
  return SavePart(folder + "NumerGrp.K5P", GroupsField().NumberGroups, kNumerGrpFileSize);
}
bool SaveAccounts(const std::string& folder) {
  return SavePart(folder + "UserGrp.K5P", GroupsField().Accounts, kUserGrpFileSize);
}
bool SaveRules(const std::string& folder) {
  return SavePart(folder + "RulesGrp.K5P", GroupsField().Rules, kRulesGrpFileSize);
}

bool SaveGroupFiles(const std::string& folder) {
  // 2 MB: on the heap. The lock is held for the copy only, never while a file is written.
  auto copy = std::make_unique<TGroups>();
  {
    Lock l(GroupsLock());
    std::memcpy(copy.get(), &Groups(), sizeof(TGroups));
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
  const void* part = f == GroupFile::Numbers    ? static_cast<const void*>(Groups().NumberGroups)
                     : f == GroupFile::Accounts ? static_cast<const void*>(Groups().Accounts)
                                                : static_cast<const void*>(Groups().Rules);
  std::memcpy(out, part, static_cast<std::size_t>(GroupFileSize(f)));
}

// ---- SIP table

TSipTable ReadSipTable() {
  Lock l(SipTableLock());
  return Sip();
}
void WriteSipTable(const TSipTable& table) {
  const TSipTable copy = table;
  Lock l(SipTableLock());
  Sip() = copy;
}
TSipTable ReadSipTableForClient() {
  Lock l(SipTableLock());
  Sip().HeaderId = 26;
  Sip().HeaderSize = static_cast<std::int32_t>(sizeof(TSipTable));
  return Sip();
}
bool LoadSipTable(const std::string& fileName) {
  Lock l(SipTableLock());
  return SafeConfigLoadOrKeep(fileName, &Sip(), sizeof(TSipTable));
}
bool SaveSipTable(const std::string& fileName) {
  Lock l(SipTableLock());
  return SafeConfigSaveJournalled(fileName, &Sip(), sizeof(TSipTable));
}

}  // namespace orv
