#pragma once
// Three settings records stored whole through the safe-config store, each behind its own lock:
// the network users of the client command server (NetUsers.K5P), the eight profile slots with
// their modes and location names (Profil.K5P), and the nine billing profiles (Rozlicz.K5P).
//
// Every accessor takes its record's lock for the copy in or out. Indices that reach an accessor
// from a client are checked: out of range, a getter returns 0 or an empty text and a setter writes
// nothing.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/DateTime.h"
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

#pragma pack(push, 1)

struct TNetUser {
  ShortString<16> Name;      // empty = no user; also the base name of its .XR6 register file
  ShortString<16> Password;  // the access password a remote client gives
  char Range[1025];          // register range, ANSI, ended by a zero byte
  std::uint8_t Voice;        // bit 0: the user's copies keep their recording reference
};

struct TNetUsers {
  std::uint8_t Reserved[5];
  std::uint8_t ServerEnabled;  // the client command server listens
  std::uint16_t ServerPort;
  TNetUser Users[32];
};

struct TBillingSettings {
  std::uint8_t Profile[8];    // mode of profile slot N at N - 1
  ShortString<8> Location[8];
};

struct TPlanEntry {
  ShortString<64> PlanName;
  ShortString<64> PrefixTable;   // .PRX
  ShortString<64> TariffTable;   // .TRF
  ShortString<64> HolidayTable;  // .SWX
  ShortString<64> ClipTable;     // .CLI
  ShortString<6> LocalPrefix;
  std::uint8_t CutLocalPrefix;
  ShortString<6> LocalInsertDigits;
  ShortString<6> OtherInsertDigits;
  TDateTime PlanChangeDate1;
  std::uint8_t NextPlan1;
  TDateTime PlanChangeDate2;
  std::uint8_t NextPlan2;
  ShortString<6> ClipInsertDigits;
  ShortString<16> PrefixCorrectionFrom[8];
  ShortString<16> PrefixCorrectionTo[8];  // empty = the prefix is deleted
  ShortString<64> OperatorName;
  std::uint8_t OperatorPlan;
  std::uint8_t OperatorBillingMode;
  ShortString<6> OutgoingPrefix;
  std::uint8_t CutOutgoingPrefix;
  ShortString<16> OperatorPrefix;
  std::uint8_t CutOperatorPrefix;
  ShortString<6> LegacyOperatorPrefix;  // only carried over from the legacy profile files
  std::uint8_t LegacyOperatorSwitch;
};

struct TBillingProfile {
  TPlanEntry Plans[16];
  std::uint8_t TransferCallMode;
  std::uint8_t LocalCallMode;
};

struct TProfiles {
  TBillingProfile Profile[9];
};

#pragma pack(pop)

static_assert(sizeof(TNetUser) == 1060);
static_assert(offsetof(TNetUser, Password) == 17);
static_assert(offsetof(TNetUser, Range) == 34);
static_assert(offsetof(TNetUser, Voice) == 1059);
static_assert(sizeof(TNetUsers) == kNetUsersSize);
static_assert(offsetof(TNetUsers, ServerEnabled) == 5);
static_assert(offsetof(TNetUsers, ServerPort) == 6);
static_assert(offsetof(TNetUsers, Users) == 8);

static_assert(sizeof(TBillingSettings) == kBillingSettingsSize);
static_assert(offsetof(TBillingSettings, Location) == 8);

static_assert(sizeof(TPlanEntry) == 745);
static_assert(offsetof(TPlanEntry, PrefixTable) == 65);
static_assert(offsetof(TPlanEntry, TariffTable) == 130);
static_assert(offsetof(TPlanEntry, HolidayTable) == 195);
static_assert(offsetof(TPlanEntry, ClipTable) == 260);
static_assert(offsetof(TPlanEntry, LocalPrefix) == 325);
static_assert(offsetof(TPlanEntry, CutLocalPrefix) == 332);
static_assert(offsetof(TPlanEntry, LocalInsertDigits) == 333);
static_assert(offsetof(TPlanEntry, OtherInsertDigits) == 340);
static_assert(offsetof(TPlanEntry, PlanChangeDate1) == 347);
static_assert(offsetof(TPlanEntry, NextPlan1) == 355);
static_assert(offsetof(TPlanEntry, PlanChangeDate2) == 356);
static_assert(offsetof(TPlanEntry, NextPlan2) == 364);
static_assert(offsetof(TPlanEntry, ClipInsertDigits) == 365);
static_assert(offsetof(TPlanEntry, PrefixCorrectionFrom) == 372);
static_assert(offsetof(TPlanEntry, PrefixCorrectionTo) == 508);
static_assert(offsetof(TPlanEntry, OperatorName) == 644);
static_assert(offsetof(TPlanEntry, OperatorPlan) == 709);
static_assert(offsetof(TPlanEntry, OperatorBillingMode) == 710);
static_assert(offsetof(TPlanEntry, OutgoingPrefix) == 711);
static_assert(offsetof(TPlanEntry, CutOutgoingPrefix) == 718);
static_assert(offsetof(TPlanEntry, OperatorPrefix) == 719);
static_assert(offsetof(TPlanEntry, CutOperatorPrefix) == 736);
static_assert(offsetof(TPlanEntry, LegacyOperatorPrefix) == 737);
static_assert(offsetof(TPlanEntry, LegacyOperatorSwitch) == 744);
static_assert(sizeof(TBillingProfile) == 11922);
static_assert(offsetof(TBillingProfile, TransferCallMode) == 11920);
static_assert(offsetof(TBillingProfile, LocalCallMode) == 11921);
static_assert(sizeof(TProfiles) == kProfilesSize);

// ---- Network users (user 1-32) ------------------------------------------------------------

std::uint8_t GetNetServerEnabled();
void SetNetServerEnabled(std::uint8_t v);
std::uint16_t GetNetServerPort();
void SetNetServerPort(std::uint16_t v);
std::string GetNetUserName(std::uint8_t user);
void SetNetUserName(std::uint8_t user, std::string_view v);
std::string GetNetUserPassword(std::uint8_t user);
void SetNetUserPassword(std::uint8_t user, std::string_view v);
// The characters up to the first zero byte (at most the whole field), converted from ANSI.
std::string GetNetUserRange(std::uint8_t user);
// Stores len ANSI bytes, cut to 1,023, always followed by a zero byte; null or 0 stores empty.
void SetNetUserRange(std::uint8_t user, const char* ansi, std::uint16_t len);
std::uint8_t GetNetUserVoice(std::uint8_t user);
void SetNetUserVoice(std::uint8_t user, std::uint8_t v);

// The three records' files go through the safe-config store: a file that is there but does not
// load is kept aside (KeepDamagedFile), a save that does not hold is journalled.
void ReadNetUsers(void* dest);         // 33,928 bytes
void WriteNetUsers(const void* src);
[[nodiscard]] bool LoadNetUsersFile(const std::string& path);
[[nodiscard]] bool SaveNetUsersFile(const std::string& path);

// ---- Profile slots (slot 1-8) -------------------------------------------------------------

std::uint8_t GetRecorderProfile(std::uint8_t slot);
void SetRecorderProfile(std::uint8_t slot, std::uint8_t v);
std::string GetRecorderLocation(std::uint8_t slot);
void SetRecorderLocation(std::uint8_t slot, std::string_view v);

void ReadBillingSettings(void* dest);  // 80 bytes
void WriteBillingSettings(const void* src);
[[nodiscard]] bool LoadBillingSettings(const std::string& path);
[[nodiscard]] bool SaveBillingSettings(const std::string& path);

// ---- Billing profiles (profile 0-8, plan entry 0-15, correction 1-8) ----------------------

std::string GetProfilePlanName(std::uint8_t profile, std::uint8_t entry);
void SetProfilePlanName(std::uint8_t profile, std::uint8_t entry, std::string_view v);
std::string GetProfilePrefixTable(std::uint8_t profile, std::uint8_t entry);
void SetProfilePrefixTable(std::uint8_t profile, std::uint8_t entry, std::string_view v);
std::string GetProfileTariffTable(std::uint8_t profile, std::uint8_t entry);
void SetProfileTariffTable(std::uint8_t profile, std::uint8_t entry, std::string_view v);
std::string GetProfileHolidayTable(std::uint8_t profile, std::uint8_t entry);
void SetProfileHolidayTable(std::uint8_t profile, std::uint8_t entry, std::string_view v);
std::string GetProfileClipTable(std::uint8_t profile, std::uint8_t entry);
void SetProfileClipTable(std::uint8_t profile, std::uint8_t entry, std::string_view v);
std::string GetProfileLocalPrefix(std::uint8_t profile, std::uint8_t entry);
void SetProfileLocalPrefix(std::uint8_t profile, std::uint8_t entry, std::string_view v);
std::uint8_t GetProfileCutLocalPrefix(std::uint8_t profile, std::uint8_t entry);
void SetProfileCutLocalPrefix(std::uint8_t profile, std::uint8_t entry, std::uint8_t v);
std::string GetProfileLocalInsertDigits(std::uint8_t profile, std::uint8_t entry);
void SetProfileLocalInsertDigits(std::uint8_t profile, std::uint8_t entry, std::string_view v);
std::string GetProfileOtherInsertDigits(std::uint8_t profile, std::uint8_t entry);
void SetProfileOtherInsertDigits(std::uint8_t profile, std::uint8_t entry, std::string_view v);
TDateTime GetProfilePlanChangeDate1(std::uint8_t profile, std::uint8_t entry);
void SetProfilePlanChangeDate1(std::uint8_t profile, std::uint8_t entry, TDateTime v);
std::uint8_t GetProfileNextPlan1(std::uint8_t profile, std::uint8_t entry);
void SetProfileNextPlan1(std::uint8_t profile, std::uint8_t entry, std::uint8_t v);
TDateTime GetProfilePlanChangeDate2(std::uint8_t profile, std::uint8_t entry);
void SetProfilePlanChangeDate2(std::uint8_t profile, std::uint8_t entry, TDateTime v);
std::uint8_t GetProfileNextPlan2(std::uint8_t profile, std::uint8_t entry);
void SetProfileNextPlan2(std::uint8_t profile, std::uint8_t entry, std::uint8_t v);
std::string GetProfileClipInsertDigits(std::uint8_t profile, std::uint8_t entry);
void SetProfileClipInsertDigits(std::uint8_t profile, std::uint8_t entry, std::string_view v);
std::string GetProfilePrefixCorrectionFrom(std::uint8_t profile, std::uint8_t entry,
                                           std::uint8_t correction);
void SetProfilePrefixCorrectionFrom(std::uint8_t profile, std::uint8_t entry,
                                    std::uint8_t correction, std::string_view v);
std::string GetProfilePrefixCorrectionTo(std::uint8_t profile, std::uint8_t entry,
                                         std::uint8_t correction);
void SetProfilePrefixCorrectionTo(std::uint8_t profile, std::uint8_t entry,
                                  std::uint8_t correction, std::string_view v);
std::string GetProfileOperatorName(std::uint8_t profile, std::uint8_t entry);
void SetProfileOperatorName(std::uint8_t profile, std::uint8_t entry, std::string_view v);
std::uint8_t GetProfileOperatorPlan(std::uint8_t profile, std::uint8_t entry);
void SetProfileOperatorPlan(std::uint8_t profile, std::uint8_t entry, std::uint8_t v);
std::uint8_t GetProfileOperatorBillingMode(std::uint8_t profile, std::uint8_t entry);
void SetProfileOperatorBillingMode(std::uint8_t profile, std::uint8_t entry, std::uint8_t v);
std::string GetProfileOutgoingPrefix(std::uint8_t profile, std::uint8_t entry);
void SetProfileOutgoingPrefix(std::uint8_t profile, std::uint8_t entry, std::string_view v);
std::uint8_t GetProfileCutOutgoingPrefix(std::uint8_t profile, std::uint8_t entry);
void SetProfileCutOutgoingPrefix(std::uint8_t profile, std::uint8_t entry, std::uint8_t v);
std::string GetProfileOperatorPrefix(std::uint8_t profile, std::uint8_t entry);
void SetProfileOperatorPrefix(std::uint8_t profile, std::uint8_t entry, std::string_view v);
std::uint8_t GetProfileCutOperatorPrefix(std::uint8_t profile, std::uint8_t entry);
void SetProfileCutOperatorPrefix(std::uint8_t profile, std::uint8_t entry, std::uint8_t v);
std::uint8_t GetProfileTransferCallMode(std::uint8_t profile);
void SetProfileTransferCallMode(std::uint8_t profile, std::uint8_t v);
std::uint8_t GetProfileLocalCallMode(std::uint8_t profile);
void SetProfileLocalCallMode(std::uint8_t profile, std::uint8_t v);

void ReadProfiles(void* dest);  // 107,298 bytes
void WriteProfiles(const void* src);
[[nodiscard]] bool LoadProfiles(const std::string& path);
[[nodiscard]] bool SaveProfiles(const std::string& path);

}  // namespace orv
