#include "core/UNetUsers.h"

#include <cstring>
#include <mutex>

#include "core/USafeConfig.h"
#include "core/USettingsStore.h"

namespace orv {

namespace {

// One lock per record, taken for every field, single bytes too: a plain access racing a write
// would be a data race, and the lock is only ever held for a copy.
struct NoAtomics {};
using NetUsersBlock = record::Block<TNetUsers, NoAtomics, NetUsersLockTag>;
using BillingBlock = record::Block<TBillingSettings, NoAtomics, BillingSettingsLockTag>;
using ProfilesBlock = record::Block<TProfiles, NoAtomics, ProfilesLockTag>;

// The records: zero-filled static storage, alive as long as the process.
constinit NetUsersBlock gNetUsers{};
constinit BillingBlock gBilling{};
constinit ProfilesBlock gProfiles{};

using Guard = MutexLock;

bool UserOk(std::uint8_t n) { return n >= 1 && n <= kNetUserCount; }

template <class Block>
void ReadWhole(Block& b, void* dest, std::size_t size) {
  Guard g(b.Lock());
  std::memcpy(dest, b.Bytes(), size);
}
template <class Block>
void WriteWhole(Block& b, const void* src, std::size_t size) {
  Guard g(b.Lock());
  std::memcpy(b.Bytes(), src, size);
}
template <class Block>
bool LoadRecord(Block& b, const std::string& path, std::size_t size) {
  Guard g(b.Lock());
  return SafeConfigLoadOrKeep(path, b.Bytes(), static_cast<std::int32_t>(size));
}
template <class Block>
bool SaveRecord(Block& b, const std::string& path, std::size_t size) {
  Guard g(b.Lock());
  return SafeConfigSaveJournalled(path, b.Bytes(), static_cast<std::int32_t>(size));
}

}  // namespace

ORV_RECORD_TNetUsers(ORV_TABLE_DEFINE, gNetUsers)
ORV_RECORD_TBillingSettings(ORV_TABLE_DEFINE, gBilling)
ORV_RECORD_TProfiles(ORV_TABLE_DEFINE, gProfiles)

// ---- Network users ------------------------------------------------------------------------

std::string GetNetUserRange(std::uint8_t user) {
  if (!UserOk(user)) return {};
  constexpr std::size_t kField = sizeof(TNetUser::Range);
  char buf[kField];
  {
    Guard g(gNetUsers.Lock());
    std::memcpy(buf, gNetUsers.ImageLocked().Users[user - 1].Range, kField);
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
  Guard g(gNetUsers.Lock());
  char* range = gNetUsers.ImageLocked().Users[user - 1].Range;
  if (n > 0) std::memcpy(range, ansi, n);
  range[n] = 0;
}

void ReadNetUsers(void* dest) { ReadWhole(gNetUsers, dest, sizeof(TNetUsers)); }
void WriteNetUsers(const void* src) { WriteWhole(gNetUsers, src, sizeof(TNetUsers)); }
bool LoadNetUsersFile(const std::string& path) {
  return LoadRecord(gNetUsers, path, sizeof(TNetUsers));
}
bool SaveNetUsersFile(const std::string& path) {
  return SaveRecord(gNetUsers, path, sizeof(TNetUsers));
}

// ---- Profile slots ------------------------------------------------------------------------

void ReadBillingSettings(void* dest) { ReadWhole(gBilling, dest, sizeof(TBillingSettings)); }
void WriteBillingSettings(const void* src) { WriteWhole(gBilling, src, sizeof(TBillingSettings)); }
bool LoadBillingSettings(const std::string& path) {
  return LoadRecord(gBilling, path, sizeof(TBillingSettings));
}
bool SaveBillingSettings(const std::string& path) {
  return SaveRecord(gBilling, path, sizeof(TBillingSettings));
}

// ---- Billing profiles ---------------------------------------------------------------------

void ReadProfiles(void* dest) { ReadWhole(gProfiles, dest, sizeof(TProfiles)); }
void WriteProfiles(const void* src) { WriteWhole(gProfiles, src, sizeof(TProfiles)); }
bool LoadProfiles(const std::string& path) { return LoadRecord(gProfiles, path, sizeof(TProfiles)); }
bool SaveProfiles(const std::string& path) { return SaveRecord(gProfiles, path, sizeof(TProfiles)); }

}  // namespace orv
