#pragma once
// The frame of the settings store: the 18 locks of the shared blocks, and two blocks of its own,
// the groups block (dynamic groups, number groups, access accounts, group rules) and the SIP table.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/RecordFields.h"
#include "core/ShortString.h"
#include "core/UKontoD.h"
#include "platform/Mutex.h"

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

// The locks themselves, each with its rank in the lock order (platform/LockOrder.h). K5Access is
// the exception: a K5 operation that holds it can call another that takes it again (a device
// routine that saves the instance table), so it is re-entrant.
#define ORV_SYNC_LOCKS(X)                                                                       \
  X(RecordingSettings) X(SystemStatus) X(ChannelState) X(NetUsers) X(BillingSettings)          \
  X(Profiles) X(RecordingState) X(ScriptLines) X(Groups) X(CallQueue) X(CallRegister)          \
  X(K5LineTable) X(BillingTables) X(MonitorBuffers) X(Database) X(CtiPlugin) X(SipTable)
struct SyncLocks {
#define ORV_SYNC_LOCK(Name) static inline constinit Mutex Name{lock_ranks::k##Name};
  ORV_SYNC_LOCKS(ORV_SYNC_LOCK)
#undef ORV_SYNC_LOCK
  static inline constinit RecursiveMutex K5Access{lock_ranks::kK5Access};
};

// RecordingSettingsLock() and the others, and for templates a tag type of each
// (RecordingSettingsLockTag::Lock()), both naming the lock to the thread-safety analysis.
#define ORV_SYNC_LOCK_ACCESS(Name)                                                  \
  inline Mutex& Name##Lock() RETURN_CAPABILITY(SyncLocks::Name) { return SyncLocks::Name; } \
  struct Name##LockTag {                                                             \
    static Mutex& Lock() RETURN_CAPABILITY(SyncLocks::Name) { return SyncLocks::Name; } \
  };
ORV_SYNC_LOCKS(ORV_SYNC_LOCK_ACCESS)
#undef ORV_SYNC_LOCK_ACCESS
inline RecursiveMutex& K5AccessLock() RETURN_CAPABILITY(SyncLocks::K5Access) {
  return SyncLocks::K5Access;
}
// The lock of a section by its number (not K5Access), for code that walks the table.
Mutex& SyncLock(SyncSection s);

// ---- Groups block -------------------------------------------------------------------------

// Described by the tables below (core/RecordFields.h): the packed structs, their offsets, and the
// accessors of the entries that have them (GetDynGroupState, SetRuleName, GetSipTableNumber, ...;
// entry n 0-255).

// A dynamic group entry (memory only).
#define ORV_FIELDS_TDynGroupEntry(R) \
  ORV_GS(R, State, std::uint8_t, , 0, INDEX, DynGroupState) /* 0 free, 1 new (asked for by a script), 2 taken */ \
  ORV_TEXT(R, Number, ShortString<16>, , 1, INDEX, DynGroupNumber) /* subscriber number */ \
  ORV_GS(R, Flag, std::uint8_t, , 18, INDEX, DynGroupFlag) \
  ORV_GS(R, RecordId, std::int32_t, , 19, INDEX, DynGroupRecordId) /* linked call-record value, 0 none */ \
  ORV_GS(R, Ttl, std::uint8_t, , 23, INDEX, DynGroupTtl) /* remaining uses; and DecDynGroupTtl */ \
  ORV_TEXT(R, Name, ShortString<16>, , 24, INDEX, DynGroupName) /* group name */ \
  ORV_GS(R, Value, std::int32_t, , 41, INDEX, DynGroupValue) /* the script's integer argument */

// A number group (NumerGrp.K5P). Its numbers have accessors of their own.
#define ORV_FIELDS_TNumberGroup(R) \
  ORV_TEXT(R, Name, ShortString<16>, , 0, INDEX, NumberGroupName) \
  ORV_RAW(R, Numbers, ShortString<16>, [8], 17)

// A group rule (RulesGrp.K5P).
#define ORV_FIELDS_TGroupRule(R) \
  ORV_TEXT(R, Name, ShortString<16>, , 0, INDEX, RuleName) /* compared with the numbers of the number groups */ \
  ORV_RAW(R, Reserved, std::uint8_t, , 17) \
  ORV_G(R, Incoming, std::uint8_t, , 18, INDEX, RuleIncoming) /* nonzero: applies to incoming (odd) call types */ \
  ORV_G(R, Outgoing, std::uint8_t, , 19, INDEX, RuleOutgoing) /* nonzero: applies to outgoing (even) call types */

#define ORV_FIELDS_TGroups(R) \
  ORV_RAW(R, DynGroups, TDynGroupEntry, [256], 0) \
  ORV_RAW(R, NumberGroups, TNumberGroup, [256], 11520) \
  ORV_RAW(R, Accounts, TKontoD, [512], 50688) \
  ORV_RAW(R, Rules, TGroupRule, [256], 2063360)

#define ORV_RECORD_TGroups(T, B)                                                                 \
  T(ORV_FIELDS_TGroups, TGroups, B, 0, 0, 0)                                                     \
  T(ORV_FIELDS_TDynGroupEntry, TDynGroupEntry, B, offsetof(TGroups, DynGroups), sizeof(TDynGroupEntry), 256) \
  T(ORV_FIELDS_TNumberGroup, TNumberGroup, B, offsetof(TGroups, NumberGroups), sizeof(TNumberGroup), 256) \
  T(ORV_FIELDS_TGroupRule, TGroupRule, B, offsetof(TGroups, Rules), sizeof(TGroupRule), 256)

#pragma pack(push, 1)
struct TDynGroupEntry {
  ORV_FIELDS_TDynGroupEntry((ORV_ROW_MEMBER, TDynGroupEntry, _, 0, 0, 0))
};
struct TNumberGroup {
  ORV_FIELDS_TNumberGroup((ORV_ROW_MEMBER, TNumberGroup, _, 0, 0, 0))
};
struct TGroupRule {
  ORV_FIELDS_TGroupRule((ORV_ROW_MEMBER, TGroupRule, _, 0, 0, 0))
};
struct TGroups {
  ORV_FIELDS_TGroups((ORV_ROW_MEMBER, TGroups, _, 0, 0, 0))
};
#pragma pack(pop)
static_assert(sizeof(TDynGroupEntry) == 45);
ORV_FIELDS_TDynGroupEntry((ORV_ROW_OFFSET, TDynGroupEntry, _, 0, 0, 0))
static_assert(sizeof(TNumberGroup) == 153);
ORV_FIELDS_TNumberGroup((ORV_ROW_OFFSET, TNumberGroup, _, 0, 0, 0))
static_assert(sizeof(TGroupRule) == 20);
ORV_FIELDS_TGroupRule((ORV_ROW_OFFSET, TGroupRule, _, 0, 0, 0))
ORV_FIELDS_TGroups((ORV_ROW_OFFSET, TGroups, _, 0, 0, 0))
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
TGroups& LockedGroups() REQUIRES(GroupsLock());

// The entries' field accessors: dynamic groups, number group names, group rules.
ORV_RECORD_TGroups(ORV_TABLE_DECLARE, _)
ORV_DESCRIBE_RECORD(TGroups)

// Dynamic group entries (memory only).
void DecDynGroupTtl(std::uint8_t n);
void ClearDynGroup(std::uint8_t n);
void ClearDynGroups();
// The process-wide index of the next entry a script fills; wraps from 255 to 0.
std::uint8_t GetDynGroupNextIndex();
void SetDynGroupNextIndex(std::uint8_t n);
// Returns the current index and advances it.
std::uint8_t TakeDynGroupNextIndex();

// Number groups (NumerGrp.K5P). m is the number 0-7; out of range reads empty and writes nothing.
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

// Group rules (RulesGrp.K5P), whole.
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
void CopyGroupFileLocked(GroupFile f, void* out) REQUIRES(GroupsLock());

// ---- SIP table ----------------------------------------------------------------------------

// One row of the SIP table (row 0-255).
#define ORV_FIELDS_TSipRow(R) \
  ORV_TEXT(R, Number, ShortString<16>, , 0, INDEX, SipTableNumber) /* identification number */ \
  ORV_TEXT(R, Name, ShortString<20>, , 17, INDEX, SipTableName) /* identification name */ \
  ORV_TEXT(R, Extension, ShortString<16>, , 38, INDEX, SipTableExtension) /* extension number */ \
  ORV_RAW(R, Reserved, std::uint8_t, , 55)

#define ORV_FIELDS_TSipTable(R) \
  ORV_S(R, HeaderId, std::uint8_t, , 0, ONE, SipTableHeaderId) /* 26 in every copy sent to a client */ \
  ORV_S(R, HeaderSize, std::int32_t, , 1, ONE, SipTableHeaderSize) /* 14,344 in every copy sent to a client */ \
  ORV_GS(R, Options, std::uint8_t, , 5, ONE, SipTableOptions) /* bit 0: register only the numbers in the list */ \
  ORV_RAW(R, Reserved, std::uint8_t, [2], 6) \
  ORV_RAW(R, Rows, TSipRow, [256], 8)

#define ORV_RECORD_TSipTable(T, B)                                                          \
  T(ORV_FIELDS_TSipTable, TSipTable, B, 0, 0, 0)                                            \
  T(ORV_FIELDS_TSipRow, TSipRow, B, offsetof(TSipTable, Rows), sizeof(TSipRow), 256)

#pragma pack(push, 1)
struct TSipRow {
  ORV_FIELDS_TSipRow((ORV_ROW_MEMBER, TSipRow, _, 0, 0, 0))
};
struct TSipTable {
  ORV_FIELDS_TSipTable((ORV_ROW_MEMBER, TSipTable, _, 0, 0, 0))
};
#pragma pack(pop)
static_assert(sizeof(TSipRow) == 56);
ORV_FIELDS_TSipRow((ORV_ROW_OFFSET, TSipRow, _, 0, 0, 0))
static_assert(sizeof(TSipTable) == 14344);
ORV_FIELDS_TSipTable((ORV_ROW_OFFSET, TSipTable, _, 0, 0, 0))

inline constexpr std::uint8_t kSipTableOnlyListed = 0x01;

ORV_RECORD_TSipTable(ORV_TABLE_DECLARE, _)
ORV_DESCRIBE_RECORD(TSipTable)
TSipTable ReadSipTable();
void WriteSipTable(const TSipTable& table);
// The copy sent to a client: the whole table with id 26 and size 14,344 set.
TSipTable ReadSipTableForClient();
// Through the safe-config store, as the group files.
bool LoadSipTable(const std::string& fileName);
bool SaveSipTable(const std::string& fileName);

}  // namespace orv
