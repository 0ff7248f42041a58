#pragma once
// Three settings records stored whole through the safe-config store, each behind its own lock:
// the network users of the client command server (NetUsers.K5P), the eight profile slots with
// their modes and location names (Profil.K5P), and the nine billing profiles (Rozlicz.K5P).
//
// Each record is described once, by the tables below (core/RecordFields.h says how they are
// read): they give the packed structs, the check of every offset, and the accessors, Get and Set
// followed by the row's accessor name (GetNetUserName, SetRecorderProfile, GetProfilePlanName, ...).
// Network users are numbered 1-32, profile slots 1-8, billing profiles 0-8, their plan entries
// 0-15 and an entry's prefix corrections 1-8.
//
// Every accessor takes its record's lock for the copy in or out. Indices that reach an accessor
// from a client are checked: out of range, a getter returns 0 or an empty text and a setter writes
// nothing.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/DateTime.h"
#include "core/RecordFields.h"
#include "core/ShortString.h"

namespace orv {

inline constexpr std::size_t kNetUsersSize = 33928;
inline constexpr std::size_t kBillingSettingsSize = 80;
inline constexpr std::size_t kProfilesSize = 107298;
inline constexpr char kNetUsersFile[] = "NetUsers.K5P";
inline constexpr char kBillingSettingsFile[] = "Profil.K5P";
inline constexpr char kProfilesFile[] = "Rozlicz.K5P";

inline constexpr int kNetUserCount = 32;        // users 1-32
inline constexpr int kNetUserRangeMax = 1023;   // characters of a register range
inline constexpr int kProfileSlotCount = 8;     // profile slots 1-8
inline constexpr int kBillingProfileCount = 9;  // billing profiles 0-8
inline constexpr int kPlanEntryCount = 16;      // plan entries 0-15
inline constexpr int kPrefixCorrectionCount = 8;  // corrections 1-8

// A network user of the client command server (user 1-32). Range has accessors of its own.
#define ORV_FIELDS_TNetUser(X, ...)                                                               \
  X(__VA_ARGS__, Name, ShortString<16>, , 0, L, TEXT, NetUserName, SLOT) /* empty = no user; also the base name of its .XR6 register file */ \
  X(__VA_ARGS__, Password, ShortString<16>, , 17, L, TEXT, NetUserPassword, SLOT) /* the access password a remote client gives */ \
  X(__VA_ARGS__, Range, char, [1025], 34, L, NONE, _, ONE) /* register range, ANSI, ended by a zero byte */ \
  X(__VA_ARGS__, Voice, std::uint8_t, , 1059, L, GS, NetUserVoice, SLOT) /* bit 0: the user's copies keep their recording reference */

#define ORV_FIELDS_TNetUsers(X, ...)                                                        \
  X(__VA_ARGS__, Reserved, std::uint8_t, [5], 0, L, NONE, _, ONE)                          \
  X(__VA_ARGS__, ServerEnabled, std::uint8_t, , 5, L, GS, NetServerEnabled, ONE) /* the client command server listens */ \
  X(__VA_ARGS__, ServerPort, std::uint16_t, , 6, L, GS, NetServerPort, ONE)                \
  X(__VA_ARGS__, Users, TNetUser, [32], 8, L, NONE, _, ONE)

#define ORV_RECORD_TNetUsers(T, B)                                                           \
  T(ORV_FIELDS_TNetUsers, TNetUsers, B, 0, 0, 0)                                             \
  T(ORV_FIELDS_TNetUser, TNetUser, B, offsetof(TNetUsers, Users), sizeof(TNetUser), kNetUserCount)

// The eight profile slots (slot 1-8).
#define ORV_FIELDS_TBillingSettings(X, ...)                                                 \
  X(__VA_ARGS__, Profile, std::uint8_t, [8], 0, L, GS, RecorderProfile, SLOT) /* mode of profile slot N at N - 1 */ \
  X(__VA_ARGS__, Location, ShortString<8>, [8], 8, L, TEXT, RecorderLocation, SLOT)

#define ORV_RECORD_TBillingSettings(T, B) T(ORV_FIELDS_TBillingSettings, TBillingSettings, B, 0, 0, 0)

// One plan entry of a billing profile (profile 0-8, entry 0-15).
#define ORV_FIELDS_TPlanEntry(X, ...)                                                                   \
  X(__VA_ARGS__, PlanName, ShortString<64>, , 0, L, TEXT, ProfilePlanName, PLAN)                        \
  X(__VA_ARGS__, PrefixTable, ShortString<64>, , 65, L, TEXT, ProfilePrefixTable, PLAN) /* .PRX */      \
  X(__VA_ARGS__, TariffTable, ShortString<64>, , 130, L, TEXT, ProfileTariffTable, PLAN) /* .TRF */     \
  X(__VA_ARGS__, HolidayTable, ShortString<64>, , 195, L, TEXT, ProfileHolidayTable, PLAN) /* .SWX */   \
  X(__VA_ARGS__, ClipTable, ShortString<64>, , 260, L, TEXT, ProfileClipTable, PLAN) /* .CLI */         \
  X(__VA_ARGS__, LocalPrefix, ShortString<6>, , 325, L, TEXT, ProfileLocalPrefix, PLAN)                 \
  X(__VA_ARGS__, CutLocalPrefix, std::uint8_t, , 332, L, GS, ProfileCutLocalPrefix, PLAN)               \
  X(__VA_ARGS__, LocalInsertDigits, ShortString<6>, , 333, L, TEXT, ProfileLocalInsertDigits, PLAN)     \
  X(__VA_ARGS__, OtherInsertDigits, ShortString<6>, , 340, L, TEXT, ProfileOtherInsertDigits, PLAN)     \
  X(__VA_ARGS__, PlanChangeDate1, TDateTime, , 347, L, GS, ProfilePlanChangeDate1, PLAN)                \
  X(__VA_ARGS__, NextPlan1, std::uint8_t, , 355, L, GS, ProfileNextPlan1, PLAN)                         \
  X(__VA_ARGS__, PlanChangeDate2, TDateTime, , 356, L, GS, ProfilePlanChangeDate2, PLAN)                \
  X(__VA_ARGS__, NextPlan2, std::uint8_t, , 364, L, GS, ProfileNextPlan2, PLAN)                         \
  X(__VA_ARGS__, ClipInsertDigits, ShortString<6>, , 365, L, TEXT, ProfileClipInsertDigits, PLAN)       \
  X(__VA_ARGS__, PrefixCorrectionFrom, ShortString<16>, [8], 372, L, TEXT, ProfilePrefixCorrectionFrom, PLAN_SLOT) \
  X(__VA_ARGS__, PrefixCorrectionTo, ShortString<16>, [8], 508, L, TEXT, ProfilePrefixCorrectionTo, PLAN_SLOT) /* empty = the prefix is deleted */ \
  X(__VA_ARGS__, OperatorName, ShortString<64>, , 644, L, TEXT, ProfileOperatorName, PLAN)              \
  X(__VA_ARGS__, OperatorPlan, std::uint8_t, , 709, L, GS, ProfileOperatorPlan, PLAN)                   \
  X(__VA_ARGS__, OperatorBillingMode, std::uint8_t, , 710, L, GS, ProfileOperatorBillingMode, PLAN)     \
  X(__VA_ARGS__, OutgoingPrefix, ShortString<6>, , 711, L, TEXT, ProfileOutgoingPrefix, PLAN)           \
  X(__VA_ARGS__, CutOutgoingPrefix, std::uint8_t, , 718, L, GS, ProfileCutOutgoingPrefix, PLAN)         \
  X(__VA_ARGS__, OperatorPrefix, ShortString<16>, , 719, L, TEXT, ProfileOperatorPrefix, PLAN)          \
  X(__VA_ARGS__, CutOperatorPrefix, std::uint8_t, , 736, L, GS, ProfileCutOperatorPrefix, PLAN)         \
  X(__VA_ARGS__, LegacyOperatorPrefix, ShortString<6>, , 737, L, NONE, _, ONE) /* only carried over from the legacy profile files */ \
  X(__VA_ARGS__, LegacyOperatorSwitch, std::uint8_t, , 744, L, NONE, _, ONE)

// A billing profile (profile 0-8).
#define ORV_FIELDS_TBillingProfile(X, ...)                                                  \
  X(__VA_ARGS__, Plans, TPlanEntry, [16], 0, L, NONE, _, ONE)                              \
  X(__VA_ARGS__, TransferCallMode, std::uint8_t, , 11920, L, GS, ProfileTransferCallMode, INDEX) \
  X(__VA_ARGS__, LocalCallMode, std::uint8_t, , 11921, L, GS, ProfileLocalCallMode, INDEX)

#define ORV_FIELDS_TProfiles(X, ...) X(__VA_ARGS__, Profile, TBillingProfile, [9], 0, L, NONE, _, ONE)

#define ORV_RECORD_TProfiles(T, B)                                                                \
  T(ORV_FIELDS_TProfiles, TProfiles, B, 0, 0, 0)                                                  \
  T(ORV_FIELDS_TBillingProfile, TBillingProfile, B, offsetof(TProfiles, Profile),                 \
    sizeof(TBillingProfile), kBillingProfileCount)                                                \
  T(ORV_FIELDS_TPlanEntry, TPlanEntry, B, offsetof(TProfiles, Profile) + offsetof(TBillingProfile, Plans), \
    sizeof(TBillingProfile),                                                                      \
    (::orv::record::Grid{kBillingProfileCount, sizeof(TPlanEntry), kPlanEntryCount}))

#pragma pack(push, 1)
struct TNetUser {
  ORV_FIELDS_TNetUser(ORV_ROW_MEMBER, TNetUser, _, 0, 0, 0)
};
struct TNetUsers {
  ORV_FIELDS_TNetUsers(ORV_ROW_MEMBER, TNetUsers, _, 0, 0, 0)
};
struct TBillingSettings {
  ORV_FIELDS_TBillingSettings(ORV_ROW_MEMBER, TBillingSettings, _, 0, 0, 0)
};
struct TPlanEntry {
  ORV_FIELDS_TPlanEntry(ORV_ROW_MEMBER, TPlanEntry, _, 0, 0, 0)
};
struct TBillingProfile {
  ORV_FIELDS_TBillingProfile(ORV_ROW_MEMBER, TBillingProfile, _, 0, 0, 0)
};
struct TProfiles {
  ORV_FIELDS_TProfiles(ORV_ROW_MEMBER, TProfiles, _, 0, 0, 0)
};
#pragma pack(pop)

static_assert(sizeof(TNetUser) == 1060);
ORV_FIELDS_TNetUser(ORV_ROW_OFFSET, TNetUser, _, 0, 0, 0)
static_assert(sizeof(TNetUsers) == kNetUsersSize);
ORV_FIELDS_TNetUsers(ORV_ROW_OFFSET, TNetUsers, _, 0, 0, 0)
static_assert(sizeof(TBillingSettings) == kBillingSettingsSize);
ORV_FIELDS_TBillingSettings(ORV_ROW_OFFSET, TBillingSettings, _, 0, 0, 0)
static_assert(sizeof(TPlanEntry) == 745);
ORV_FIELDS_TPlanEntry(ORV_ROW_OFFSET, TPlanEntry, _, 0, 0, 0)
static_assert(sizeof(TBillingProfile) == 11922);
ORV_FIELDS_TBillingProfile(ORV_ROW_OFFSET, TBillingProfile, _, 0, 0, 0)
static_assert(sizeof(TProfiles) == kProfilesSize);
ORV_FIELDS_TProfiles(ORV_ROW_OFFSET, TProfiles, _, 0, 0, 0)

// ---- Network users ------------------------------------------------------------------------

ORV_RECORD_TNetUsers(ORV_TABLE_DECLARE, _)
// The characters up to the first zero byte (at most the whole field), converted from ANSI.
std::string GetNetUserRange(std::uint8_t user);
// Stores len ANSI bytes, cut to 1,023, always followed by a zero byte; null or 0 stores empty.
void SetNetUserRange(std::uint8_t user, const char* ansi, std::uint16_t len);

// The three records' files go through the safe-config store: a file that is there but does not
// load is kept aside (KeepDamagedFile), a save that does not hold is journalled.
void ReadNetUsers(void* dest);         // 33,928 bytes
void WriteNetUsers(const void* src);
[[nodiscard]] bool LoadNetUsersFile(const std::string& path);
[[nodiscard]] bool SaveNetUsersFile(const std::string& path);

// ---- Profile slots ------------------------------------------------------------------------

ORV_RECORD_TBillingSettings(ORV_TABLE_DECLARE, _)

void ReadBillingSettings(void* dest);  // 80 bytes
void WriteBillingSettings(const void* src);
[[nodiscard]] bool LoadBillingSettings(const std::string& path);
[[nodiscard]] bool SaveBillingSettings(const std::string& path);

// ---- Billing profiles ---------------------------------------------------------------------

ORV_RECORD_TProfiles(ORV_TABLE_DECLARE, _)

void ReadProfiles(void* dest);  // 107,298 bytes
void WriteProfiles(const void* src);
[[nodiscard]] bool LoadProfiles(const std::string& path);
[[nodiscard]] bool SaveProfiles(const std::string& path);

}  // namespace orv
