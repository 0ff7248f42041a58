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
#define ORV_FIELDS_TNetUser(R) \
  ORV_TEXT(R, Name, ShortString<16>, , 0, SLOT, NetUserName) /* empty = no user; also the base name of its .XR6 register file */ \
  ORV_TEXT(R, Password, ShortString<16>, , 17, SLOT, NetUserPassword) /* the access password a remote client gives */ \
  ORV_RAW(R, Range, char, [1025], 34) /* register range, ANSI, ended by a zero byte */ \
  ORV_GS(R, Voice, std::uint8_t, , 1059, SLOT, NetUserVoice) /* bit 0: the user's copies keep their recording reference */

#define ORV_FIELDS_TNetUsers(R) \
  ORV_RAW(R, Reserved, std::uint8_t, [5], 0) \
  ORV_GS(R, ServerEnabled, std::uint8_t, , 5, ONE, NetServerEnabled) /* the client command server listens */ \
  ORV_GS(R, ServerPort, std::uint16_t, , 6, ONE, NetServerPort) \
  ORV_RAW(R, Users, TNetUser, [32], 8)

#define ORV_RECORD_TNetUsers(T, B)                                                           \
  T(ORV_FIELDS_TNetUsers, TNetUsers, B, 0, 0, 0)                                             \
  T(ORV_FIELDS_TNetUser, TNetUser, B, offsetof(TNetUsers, Users), sizeof(TNetUser), kNetUserCount)

// The eight profile slots (slot 1-8).
#define ORV_FIELDS_TBillingSettings(R) \
  ORV_GS(R, Profile, std::uint8_t, [8], 0, SLOT, RecorderProfile) /* mode of profile slot N at N - 1 */ \
  ORV_TEXT(R, Location, ShortString<8>, [8], 8, SLOT, RecorderLocation)

#define ORV_RECORD_TBillingSettings(T, B) T(ORV_FIELDS_TBillingSettings, TBillingSettings, B, 0, 0, 0)

// One plan entry of a billing profile (profile 0-8, entry 0-15).
#define ORV_FIELDS_TPlanEntry(R) \
  ORV_TEXT(R, PlanName, ShortString<64>, , 0, PLAN, ProfilePlanName) \
  ORV_TEXT(R, PrefixTable, ShortString<64>, , 65, PLAN, ProfilePrefixTable) /* .PRX */ \
  ORV_TEXT(R, TariffTable, ShortString<64>, , 130, PLAN, ProfileTariffTable) /* .TRF */ \
  ORV_TEXT(R, HolidayTable, ShortString<64>, , 195, PLAN, ProfileHolidayTable) /* .SWX */ \
  ORV_TEXT(R, ClipTable, ShortString<64>, , 260, PLAN, ProfileClipTable) /* .CLI */ \
  ORV_TEXT(R, LocalPrefix, ShortString<6>, , 325, PLAN, ProfileLocalPrefix) \
  ORV_GS(R, CutLocalPrefix, std::uint8_t, , 332, PLAN, ProfileCutLocalPrefix) \
  ORV_TEXT(R, LocalInsertDigits, ShortString<6>, , 333, PLAN, ProfileLocalInsertDigits) \
  ORV_TEXT(R, OtherInsertDigits, ShortString<6>, , 340, PLAN, ProfileOtherInsertDigits) \
  ORV_GS(R, PlanChangeDate1, TDateTime, , 347, PLAN, ProfilePlanChangeDate1) \
  ORV_GS(R, NextPlan1, std::uint8_t, , 355, PLAN, ProfileNextPlan1) \
  ORV_GS(R, PlanChangeDate2, TDateTime, , 356, PLAN, ProfilePlanChangeDate2) \
  ORV_GS(R, NextPlan2, std::uint8_t, , 364, PLAN, ProfileNextPlan2) \
  ORV_TEXT(R, ClipInsertDigits, ShortString<6>, , 365, PLAN, ProfileClipInsertDigits) \
  ORV_TEXT(R, PrefixCorrectionFrom, ShortString<16>, [8], 372, PLAN_SLOT, ProfilePrefixCorrectionFrom) \
  ORV_TEXT(R, PrefixCorrectionTo, ShortString<16>, [8], 508, PLAN_SLOT, ProfilePrefixCorrectionTo) /* empty = the prefix is deleted */ \
  ORV_TEXT(R, OperatorName, ShortString<64>, , 644, PLAN, ProfileOperatorName) \
  ORV_GS(R, OperatorPlan, std::uint8_t, , 709, PLAN, ProfileOperatorPlan) \
  ORV_GS(R, OperatorBillingMode, std::uint8_t, , 710, PLAN, ProfileOperatorBillingMode) \
  ORV_TEXT(R, OutgoingPrefix, ShortString<6>, , 711, PLAN, ProfileOutgoingPrefix) \
  ORV_GS(R, CutOutgoingPrefix, std::uint8_t, , 718, PLAN, ProfileCutOutgoingPrefix) \
  ORV_TEXT(R, OperatorPrefix, ShortString<16>, , 719, PLAN, ProfileOperatorPrefix) \
  ORV_GS(R, CutOperatorPrefix, std::uint8_t, , 736, PLAN, ProfileCutOperatorPrefix) \
  ORV_RAW(R, LegacyOperatorPrefix, ShortString<6>, , 737) /* only carried over from the legacy profile files */ \
  ORV_RAW(R, LegacyOperatorSwitch, std::uint8_t, , 744)

// A billing profile (profile 0-8).
#define ORV_FIELDS_TBillingProfile(R) \
  ORV_RAW(R, Plans, TPlanEntry, [16], 0) \
  ORV_GS(R, TransferCallMode, std::uint8_t, , 11920, INDEX, ProfileTransferCallMode) \
  ORV_GS(R, LocalCallMode, std::uint8_t, , 11921, INDEX, ProfileLocalCallMode)

#define ORV_FIELDS_TProfiles(R) ORV_RAW(R, Profile, TBillingProfile, [9], 0)

#define ORV_RECORD_TProfiles(T, B)                                                                \
  T(ORV_FIELDS_TProfiles, TProfiles, B, 0, 0, 0)                                                  \
  T(ORV_FIELDS_TBillingProfile, TBillingProfile, B, offsetof(TProfiles, Profile),                 \
    sizeof(TBillingProfile), kBillingProfileCount)                                                \
  T(ORV_FIELDS_TPlanEntry, TPlanEntry, B, offsetof(TProfiles, Profile) + offsetof(TBillingProfile, Plans), \
    sizeof(TBillingProfile),                                                                      \
    (::orv::record::Grid{kBillingProfileCount, sizeof(TPlanEntry), kPlanEntryCount}))

#pragma pack(push, 1)
struct TNetUser {
  ORV_FIELDS_TNetUser((ORV_ROW_MEMBER, TNetUser, _, 0, 0, 0))
};
struct TNetUsers {
  ORV_FIELDS_TNetUsers((ORV_ROW_MEMBER, TNetUsers, _, 0, 0, 0))
};
struct TBillingSettings {
  ORV_FIELDS_TBillingSettings((ORV_ROW_MEMBER, TBillingSettings, _, 0, 0, 0))
};
struct TPlanEntry {
  ORV_FIELDS_TPlanEntry((ORV_ROW_MEMBER, TPlanEntry, _, 0, 0, 0))
};
struct TBillingProfile {
  ORV_FIELDS_TBillingProfile((ORV_ROW_MEMBER, TBillingProfile, _, 0, 0, 0))
};
struct TProfiles {
  ORV_FIELDS_TProfiles((ORV_ROW_MEMBER, TProfiles, _, 0, 0, 0))
};
#pragma pack(pop)

static_assert(sizeof(TNetUser) == 1060);
ORV_FIELDS_TNetUser((ORV_ROW_OFFSET, TNetUser, _, 0, 0, 0))
static_assert(sizeof(TNetUsers) == kNetUsersSize);
ORV_FIELDS_TNetUsers((ORV_ROW_OFFSET, TNetUsers, _, 0, 0, 0))
static_assert(sizeof(TBillingSettings) == kBillingSettingsSize);
ORV_FIELDS_TBillingSettings((ORV_ROW_OFFSET, TBillingSettings, _, 0, 0, 0))
static_assert(sizeof(TPlanEntry) == 745);
ORV_FIELDS_TPlanEntry((ORV_ROW_OFFSET, TPlanEntry, _, 0, 0, 0))
static_assert(sizeof(TBillingProfile) == 11922);
ORV_FIELDS_TBillingProfile((ORV_ROW_OFFSET, TBillingProfile, _, 0, 0, 0))
static_assert(sizeof(TProfiles) == kProfilesSize);
ORV_FIELDS_TProfiles((ORV_ROW_OFFSET, TProfiles, _, 0, 0, 0))

// ---- Network users ------------------------------------------------------------------------

ORV_RECORD_TNetUsers(ORV_TABLE_DECLARE, _)
ORV_DESCRIBE_RECORD(TNetUsers)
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
ORV_DESCRIBE_RECORD(TBillingSettings)

void ReadBillingSettings(void* dest);  // 80 bytes
void WriteBillingSettings(const void* src);
[[nodiscard]] bool LoadBillingSettings(const std::string& path);
[[nodiscard]] bool SaveBillingSettings(const std::string& path);

// ---- Billing profiles ---------------------------------------------------------------------

ORV_RECORD_TProfiles(ORV_TABLE_DECLARE, _)
ORV_DESCRIBE_RECORD(TProfiles)

void ReadProfiles(void* dest);  // 107,298 bytes
void WriteProfiles(const void* src);
[[nodiscard]] bool LoadProfiles(const std::string& path);
[[nodiscard]] bool SaveProfiles(const std::string& path);

}  // namespace orv
