#include "core/UNetUsers.h"

#include <cstring>
#include <mutex>

#include "core/LockedText.h"
#include "core/USafeConfig.h"
#include "core/USettingsStore.h"

namespace orv {

namespace {

// The records: zero-filled static storage, alive as long as the process.
TNetUsers gNetUsers;
TBillingSettings gBilling;
TProfiles gProfiles;

// One lock per record, taken for every field, single bytes too: a plain access racing a write
// would be a data race, and the lock is only ever held for a copy.
std::mutex& NetLock() { return NetUsersLock(); }
std::mutex& BillingLock() { return BillingSettingsLock(); }
std::mutex& ProfLock() { return ProfilesLock(); }
using Guard = std::lock_guard<std::mutex>;

constexpr bool InRange(unsigned n, unsigned first, unsigned last) {
  return n >= first && n <= last;
}
constexpr bool UserOk(std::uint8_t n) { return InRange(n, 1, kNetUserCount); }
constexpr bool SlotOk(std::uint8_t n) { return InRange(n, 1, kProfileSlotCount); }
constexpr bool PlanOk(std::uint8_t p, std::uint8_t e) {
  return p < kBillingProfileCount && e < kPlanEntryCount;
}

template <class T>
bool LoadRecord(std::mutex& m, const std::string& path, T& rec) {
  Guard g(m);
  return SafeConfigLoadOrKeep(path, &rec, static_cast<std::int32_t>(sizeof rec));
}

template <class T>
bool SaveRecord(std::mutex& m, const std::string& path, const T& rec) {
  Guard g(m);
  return SafeConfigSaveJournalled(path, &rec, static_cast<std::int32_t>(sizeof rec));
}

}  // namespace

// ---- Network users ------------------------------------------------------------------------

std::uint8_t GetNetServerEnabled() {
  Guard g(NetLock());
  return gNetUsers.ServerEnabled;
}
void SetNetServerEnabled(std::uint8_t v) {
  Guard g(NetLock());
  gNetUsers.ServerEnabled = v;
}
std::uint16_t GetNetServerPort() {
  Guard g(NetLock());
  return gNetUsers.ServerPort;
}
void SetNetServerPort(std::uint16_t v) {
  Guard g(NetLock());
  gNetUsers.ServerPort = v;
}

std::string GetNetUserName(std::uint8_t user) {
  if (!UserOk(user)) return {};
  return GetLockedText(NetLock(), gNetUsers.Users[user - 1].Name);
}
void SetNetUserName(std::uint8_t user, std::string_view v) {
  if (UserOk(user)) SetLockedText(NetLock(), gNetUsers.Users[user - 1].Name, v);
}
std::string GetNetUserPassword(std::uint8_t user) {
  if (!UserOk(user)) return {};
  return GetLockedText(NetLock(), gNetUsers.Users[user - 1].Password);
}
void SetNetUserPassword(std::uint8_t user, std::string_view v) {
  if (UserOk(user)) SetLockedText(NetLock(), gNetUsers.Users[user - 1].Password, v);
}

std::string GetNetUserRange(std::uint8_t user) {
  if (!UserOk(user)) return {};
  constexpr std::size_t kField = sizeof gNetUsers.Users[0].Range;
  char buf[kField];
  {
    Guard g(NetLock());
    std::memcpy(buf, gNetUsers.Users[user - 1].Range, kField);
  }
  // A range from outside may lack its zero byte: never read past the field.
  const void* end = std::memchr(buf, 0, kField);
  const std::size_t n =
      end ? static_cast<std::size_t>(static_cast<const char*>(end) - buf) : kField;
  return FromAnsi(std::string_view(buf, n));
}

void SetNetUserRange(std::uint8_t user, const char* ansi, std::uint16_t len) {
  if (!UserOk(user)) return;
  std::size_t n = ansi ? len : 0;
  if (n > kNetUserRangeMax) n = kNetUserRangeMax;
  Guard g(NetLock());
  char* range = gNetUsers.Users[user - 1].Range;
  if (n > 0) std::memcpy(range, ansi, n);
  range[n] = 0;
}

std::uint8_t GetNetUserVoice(std::uint8_t user) {
  if (!UserOk(user)) return 0;
  Guard g(NetLock());
  return gNetUsers.Users[user - 1].Voice;
}
void SetNetUserVoice(std::uint8_t user, std::uint8_t v) {
  if (!UserOk(user)) return;
  Guard g(NetLock());
  gNetUsers.Users[user - 1].Voice = v;
}

void ReadNetUsers(void* dest) {
  Guard g(NetLock());
  std::memcpy(dest, &gNetUsers, sizeof gNetUsers);
}
void WriteNetUsers(const void* src) {
  Guard g(NetLock());
  std::memcpy(&gNetUsers, src, sizeof gNetUsers);
}
bool LoadNetUsersFile(const std::string& path) { return LoadRecord(NetLock(), path, gNetUsers); }
bool SaveNetUsersFile(const std::string& path) { return SaveRecord(NetLock(), path, gNetUsers); }

// ---- Profile slots ------------------------------------------------------------------------

std::uint8_t GetRecorderProfile(std::uint8_t slot) {
  if (!SlotOk(slot)) return 0;
  Guard g(BillingLock());
  return gBilling.Profile[slot - 1];
}
void SetRecorderProfile(std::uint8_t slot, std::uint8_t v) {
  if (!SlotOk(slot)) return;
  Guard g(BillingLock());
  gBilling.Profile[slot - 1] = v;
}
std::string GetRecorderLocation(std::uint8_t slot) {
  if (!SlotOk(slot)) return {};
  return GetLockedText(BillingLock(), gBilling.Location[slot - 1]);
}
void SetRecorderLocation(std::uint8_t slot, std::string_view v) {
  if (SlotOk(slot)) SetLockedText(BillingLock(), gBilling.Location[slot - 1], v);
}

void ReadBillingSettings(void* dest) {
  Guard g(BillingLock());
  std::memcpy(dest, &gBilling, sizeof gBilling);
}
void WriteBillingSettings(const void* src) {
  Guard g(BillingLock());
  std::memcpy(&gBilling, src, sizeof gBilling);
}
bool LoadBillingSettings(const std::string& path) {
  return LoadRecord(BillingLock(), path, gBilling);
}
bool SaveBillingSettings(const std::string& path) {
  return SaveRecord(BillingLock(), path, gBilling);
}

// ---- Billing profiles ---------------------------------------------------------------------

#define ORV_PLAN_STRING(Name)                                                          \
  std::string GetProfile##Name(std::uint8_t p, std::uint8_t e) {                       \
    if (!PlanOk(p, e)) return {};                                                      \
    return GetLockedText(ProfLock(), gProfiles.Profile[p].Plans[e].Name);                    \
  }                                                                                    \
  void SetProfile##Name(std::uint8_t p, std::uint8_t e, std::string_view v) {          \
    if (PlanOk(p, e)) SetLockedText(ProfLock(), gProfiles.Profile[p].Plans[e].Name, v);      \
  }

#define ORV_PLAN_VALUE(Name, Type)                                                     \
  Type GetProfile##Name(std::uint8_t p, std::uint8_t e) {                              \
    if (!PlanOk(p, e)) return 0;                                                       \
    Guard g(ProfLock());                                                               \
    return gProfiles.Profile[p].Plans[e].Name;                                         \
  }                                                                                    \
  void SetProfile##Name(std::uint8_t p, std::uint8_t e, Type v) {                      \
    if (!PlanOk(p, e)) return;                                                         \
    Guard g(ProfLock());                                                               \
    gProfiles.Profile[p].Plans[e].Name = v;                                            \
  }

#define ORV_PLAN_CORRECTION(Name)                                                              \
  std::string GetProfile##Name(std::uint8_t p, std::uint8_t e, std::uint8_t k) {               \
    if (!PlanOk(p, e) || !InRange(k, 1, kPrefixCorrectionCount)) return {};                    \
    return GetLockedText(ProfLock(), gProfiles.Profile[p].Plans[e].Name[k - 1]);                     \
  }                                                                                            \
  void SetProfile##Name(std::uint8_t p, std::uint8_t e, std::uint8_t k, std::string_view v) {  \
    if (!PlanOk(p, e) || !InRange(k, 1, kPrefixCorrectionCount)) return;                       \
    SetLockedText(ProfLock(), gProfiles.Profile[p].Plans[e].Name[k - 1], v);                         \
  }

ORV_PLAN_STRING(PlanName)
ORV_PLAN_STRING(PrefixTable)
ORV_PLAN_STRING(TariffTable)
ORV_PLAN_STRING(HolidayTable)
ORV_PLAN_STRING(ClipTable)
ORV_PLAN_STRING(LocalPrefix)
ORV_PLAN_VALUE(CutLocalPrefix, std::uint8_t)
ORV_PLAN_STRING(LocalInsertDigits)
ORV_PLAN_STRING(OtherInsertDigits)
ORV_PLAN_VALUE(PlanChangeDate1, TDateTime)
ORV_PLAN_VALUE(NextPlan1, std::uint8_t)
ORV_PLAN_VALUE(PlanChangeDate2, TDateTime)
ORV_PLAN_VALUE(NextPlan2, std::uint8_t)
ORV_PLAN_STRING(ClipInsertDigits)
ORV_PLAN_CORRECTION(PrefixCorrectionFrom)
ORV_PLAN_CORRECTION(PrefixCorrectionTo)
ORV_PLAN_STRING(OperatorName)
ORV_PLAN_VALUE(OperatorPlan, std::uint8_t)
ORV_PLAN_VALUE(OperatorBillingMode, std::uint8_t)
ORV_PLAN_STRING(OutgoingPrefix)
ORV_PLAN_VALUE(CutOutgoingPrefix, std::uint8_t)
ORV_PLAN_STRING(OperatorPrefix)
ORV_PLAN_VALUE(CutOperatorPrefix, std::uint8_t)

std::uint8_t GetProfileTransferCallMode(std::uint8_t p) {
  if (p >= kBillingProfileCount) return 0;
  Guard g(ProfLock());
  return gProfiles.Profile[p].TransferCallMode;
}
void SetProfileTransferCallMode(std::uint8_t p, std::uint8_t v) {
  if (p >= kBillingProfileCount) return;
  Guard g(ProfLock());
  gProfiles.Profile[p].TransferCallMode = v;
}
std::uint8_t GetProfileLocalCallMode(std::uint8_t p) {
  if (p >= kBillingProfileCount) return 0;
  Guard g(ProfLock());
  return gProfiles.Profile[p].LocalCallMode;
}
void SetProfileLocalCallMode(std::uint8_t p, std::uint8_t v) {
  if (p >= kBillingProfileCount) return;
  Guard g(ProfLock());
  gProfiles.Profile[p].LocalCallMode = v;
}

void ReadProfiles(void* dest) {
  Guard g(ProfLock());
  std::memcpy(dest, &gProfiles, sizeof gProfiles);
}
void WriteProfiles(const void* src) {
  Guard g(ProfLock());
  std::memcpy(&gProfiles, src, sizeof gProfiles);
}
bool LoadProfiles(const std::string& path) { return LoadRecord(ProfLock(), path, gProfiles); }
bool SaveProfiles(const std::string& path) { return SaveRecord(ProfLock(), path, gProfiles); }

}  // namespace orv
