#pragma once
// The frame of the settings store: the 18 locks of the shared blocks, and two blocks of its own,
// the groups block (dynamic groups, number groups, access accounts, group rules) and the SIP table.
#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

#include "core/ShortString.h"
#include "core/UKontoD.h"

namespace orv {

// The locks, numbered as they are created.
enum class SyncSection : int {
  RecordingSettings = 1,
  SystemStatus,
  ChannelState,
  NetUsers,
  BillingSettings,
  Profiles,
  RecordingState,
  ScriptLines,
  Groups,
  CallQueue,
  CallRegister,
  K5LineTable,
  BillingTables,
  MonitorBuffers,
  Database,
  K5Access,
  CtiPlugin,
  SipTable,
};
inline constexpr int kSyncSectionCount = 18;

// The locks have static storage: they exist before the first thread and outlive the last, so no
// thread can ever take a lock that was freed. Create and Free mark the span in which the start-up
// allows their use; Free runs after every engine thread has been joined.
void CreateSyncSections();
void FreeSyncSections();
bool SyncSectionsCreated();
// The lock of a section. K5Access is the exception: a K5 operation that holds it can call another
// that takes it again (a device routine that saves the instance table), so it is re-entrant and
// reached only through K5AccessLock().
std::mutex& SyncLock(SyncSection s);
std::recursive_mutex& K5AccessLock();

inline std::mutex& RecordingSettingsLock() { return SyncLock(SyncSection::RecordingSettings); }
inline std::mutex& SystemStatusLock() { return SyncLock(SyncSection::SystemStatus); }
inline std::mutex& ChannelStateLock() { return SyncLock(SyncSection::ChannelState); }
inline std::mutex& NetUsersLock() { return SyncLock(SyncSection::NetUsers); }
inline std::mutex& BillingSettingsLock() { return SyncLock(SyncSection::BillingSettings); }
inline std::mutex& ProfilesLock() { return SyncLock(SyncSection::Profiles); }
inline std::mutex& RecordingStateLock() { return SyncLock(SyncSection::RecordingState); }
inline std::mutex& ScriptLinesLock() { return SyncLock(SyncSection::ScriptLines); }
inline std::mutex& GroupsLock() { return SyncLock(SyncSection::Groups); }
inline std::mutex& CallQueueLock() { return SyncLock(SyncSection::CallQueue); }
inline std::mutex& CallRegisterLock() { return SyncLock(SyncSection::CallRegister); }
inline std::mutex& K5LineTableLock() { return SyncLock(SyncSection::K5LineTable); }
inline std::mutex& BillingTablesLock() { return SyncLock(SyncSection::BillingTables); }
inline std::mutex& MonitorBuffersLock() { return SyncLock(SyncSection::MonitorBuffers); }
inline std::mutex& DatabaseLock() { return SyncLock(SyncSection::Database); }
inline std::mutex& CtiPluginLock() { return SyncLock(SyncSection::CtiPlugin); }
inline std::mutex& SipTableLock() { return SyncLock(SyncSection::SipTable); }

// ---- Groups block -------------------------------------------------------------------------

#pragma pack(push, 1)
struct TDynGroupEntry {
  std::uint8_t State;            // 0 free, 1 new (asked for by a script), 2 taken
  ShortString<16> Number;        // subscriber number
  std::uint8_t Flag;
  std::int32_t RecordId;         // linked call-record value, 0 none
  std::uint8_t Ttl;              // remaining uses
  ShortString<16> Name;          // group name
  std::int32_t Value;            // the script's integer argument
};
struct TNumberGroup {
  ShortString<16> Name;
  ShortString<16> Numbers[8];
};
struct TGroupRule {
  ShortString<16> Name;          // compared with the numbers of the number groups
  std::uint8_t Reserved;
  std::uint8_t Incoming;         // nonzero: applies to incoming (odd) call types
  std::uint8_t Outgoing;         // nonzero: applies to outgoing (even) call types
};
struct TGroups {
  TDynGroupEntry DynGroups[256];
  TNumberGroup NumberGroups[256];
  TKontoD Accounts[512];
  TGroupRule Rules[256];
};
#pragma pack(pop)
static_assert(sizeof(TDynGroupEntry) == 45);
static_assert(offsetof(TDynGroupEntry, Number) == 1);
static_assert(offsetof(TDynGroupEntry, Flag) == 18);
static_assert(offsetof(TDynGroupEntry, RecordId) == 19);
static_assert(offsetof(TDynGroupEntry, Ttl) == 23);
static_assert(offsetof(TDynGroupEntry, Name) == 24);
static_assert(offsetof(TDynGroupEntry, Value) == 41);
static_assert(sizeof(TNumberGroup) == 153);
static_assert(sizeof(TGroupRule) == 20);
static_assert(offsetof(TGroupRule, Incoming) == 18);
static_assert(offsetof(TGroupRule, Outgoing) == 19);
static_assert(sizeof(TGroups::NumberGroups) == 39168);
static_assert(sizeof(TGroups::Accounts) == 2012672);
static_assert(sizeof(TGroups::Rules) == 5120);
static_assert(sizeof(TGroups::DynGroups) == 11520);

inline constexpr std::int32_t kNumerGrpFileSize = 39168;
inline constexpr std::int32_t kUserGrpFileSize = 2012672;
inline constexpr std::int32_t kRulesGrpFileSize = 5120;
inline constexpr int kAccountSlots = 512;

// The groups block itself, for an operation that must see and change several entries as one step
// (a group operation of a client or a script). Every access through it holds GroupsLock(); the
// accessors below take that lock themselves and must not be called while it is held.
TGroups& LockedGroups();

// Dynamic group entries (memory only).
std::uint8_t GetDynGroupState(std::uint8_t n);
void SetDynGroupState(std::uint8_t n, std::uint8_t v);
std::string GetDynGroupNumber(std::uint8_t n);
void SetDynGroupNumber(std::uint8_t n, const std::string& v);
std::uint8_t GetDynGroupFlag(std::uint8_t n);
void SetDynGroupFlag(std::uint8_t n, std::uint8_t v);
std::int32_t GetDynGroupRecordId(std::uint8_t n);
void SetDynGroupRecordId(std::uint8_t n, std::int32_t v);
std::uint8_t GetDynGroupTtl(std::uint8_t n);
void SetDynGroupTtl(std::uint8_t n, std::uint8_t v);
void DecDynGroupTtl(std::uint8_t n);
std::string GetDynGroupName(std::uint8_t n);
void SetDynGroupName(std::uint8_t n, const std::string& v);
std::int32_t GetDynGroupValue(std::uint8_t n);
void SetDynGroupValue(std::uint8_t n, std::int32_t v);
void ClearDynGroup(std::uint8_t n);
void ClearDynGroups();
// The process-wide index of the next entry a script fills; wraps from 255 to 0.
std::uint8_t GetDynGroupNextIndex();
void SetDynGroupNextIndex(std::uint8_t n);
// Returns the current index and advances it.
std::uint8_t TakeDynGroupNextIndex();

// Number groups (NumerGrp.K5P). m is the number 0-7; out of range reads empty and writes nothing.
std::string GetNumberGroupName(std::uint8_t n);
void SetNumberGroupName(std::uint8_t n, const std::string& v);
std::string GetNumberGroupNumber(std::uint8_t n, int m);
void SetNumberGroupNumber(std::uint8_t n, int m, const std::string& v);

// Access accounts (UserGrp.K5P), slots 0-511. A slot from 512 reads as a zeroed record and is
// never written.
void ClearAccount(std::uint16_t slot);
TKontoD ReadAccount(std::uint16_t slot);
void WriteAccount(std::uint16_t slot, const TKontoD& account);
// A copy of the account's 16-byte key record. (Handing out the address would let the caller read
// it while another thread writes the slot.)
std::array<std::uint8_t, 16> GetAccountKeyPtr(std::uint16_t slot);
std::string GetAccountLogin(std::uint16_t slot);
// Stores the account in the first slot whose key is all zero, in one hold of GroupsLock, so two
// adders never take the same slot. Returns the slot, or -1 when every slot is taken.
int AddAccountToFirstFreeSlot(const TKontoD& account);
// Removes a slot in one hold of GroupsLock: every later slot moves down one place and slot 511 is
// cleared, so no reader ever sees an account twice or misses one. False for a slot from 512.
bool RemoveAccountSlot(std::uint16_t slot);
std::string GetAccountGroup(std::uint16_t slot, int m);
void SetAccountGroup(std::uint16_t slot, int m, const std::string& v);

// Group rules (RulesGrp.K5P).
std::string GetRuleName(std::uint8_t n);
void SetRuleName(std::uint8_t n, const std::string& v);
std::uint8_t GetRuleIncoming(std::uint8_t n);
std::uint8_t GetRuleOutgoing(std::uint8_t n);
TGroupRule ReadRule(std::uint8_t n);
void WriteRule(std::uint8_t n, const TGroupRule& rule);

// The three group files, each loaded or saved through the safe-config store under GroupsLock.
// folder ends with '/' (or is empty for the current folder). A file that is there but does not
// load is kept aside (KeepDamagedFile); a save that does not hold is journalled.
bool LoadNumberGroups(const std::string& folder);
bool LoadAccounts(const std::string& folder);
bool LoadRules(const std::string& folder);
bool SaveNumberGroups(const std::string& folder);
bool SaveAccounts(const std::string& folder);
bool SaveRules(const std::string& folder);
// The three group files written from one copy of the groups block, taken in one hold of
// GroupsLock and written after it is released. True when every file and its store copy held.
bool SaveGroupFiles(const std::string& folder);
// One group file's part of the groups block: its file name, size and a copy of its bytes (the
// caller holds GroupsLock, so a deferred save can copy and clear its pending time in one hold).
enum class GroupFile : int { Numbers = 0, Accounts = 1, Rules = 2 };
const char* GroupFileName(GroupFile f);
std::int32_t GroupFileSize(GroupFile f);
void CopyGroupFileLocked(GroupFile f, void* out);

// ---- SIP table ----------------------------------------------------------------------------

#pragma pack(push, 1)
struct TSipRow {
  ShortString<16> Number;     // identification number
  ShortString<20> Name;       // identification name
  ShortString<16> Extension;  // extension number
  std::uint8_t Reserved;
};
struct TSipTable {
  std::uint8_t HeaderId;      // 26 in every copy sent to a client
  std::int32_t HeaderSize;    // 14,344 in every copy sent to a client
  std::uint8_t Options;       // bit 0: register only the numbers in the list
  std::uint8_t Reserved[2];
  TSipRow Rows[256];
};
#pragma pack(pop)
static_assert(sizeof(TSipRow) == 56);
static_assert(offsetof(TSipRow, Name) == 17);
static_assert(offsetof(TSipRow, Extension) == 38);
static_assert(sizeof(TSipTable) == 14344);
static_assert(offsetof(TSipTable, HeaderSize) == 1);
static_assert(offsetof(TSipTable, Options) == 5);
static_assert(offsetof(TSipTable, Rows) == 8);

inline constexpr std::uint8_t kSipTableOnlyListed = 0x01;

void SetSipTableHeaderId(std::uint8_t v);
void SetSipTableHeaderSize(std::int32_t v);
std::uint8_t GetSipTableOptions();
void SetSipTableOptions(std::uint8_t v);
std::string GetSipTableNumber(std::uint8_t row);
void SetSipTableNumber(std::uint8_t row, const std::string& v);
std::string GetSipTableName(std::uint8_t row);
void SetSipTableName(std::uint8_t row, const std::string& v);
std::string GetSipTableExtension(std::uint8_t row);
void SetSipTableExtension(std::uint8_t row, const std::string& v);
TSipTable ReadSipTable();
void WriteSipTable(const TSipTable& table);
// The copy sent to a client: the whole table with id 26 and size 14,344 set.
TSipTable ReadSipTableForClient();
// Through the safe-config store, as the group files.
bool LoadSipTable(const std::string& fileName);
bool SaveSipTable(const std::string& fileName);

}  // namespace orv
