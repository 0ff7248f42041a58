#pragma once
// Settings files of older server versions: the recording settings in five shorter layouts and the
// network users of the 16-user form, converted to the current records when the server starts.
// A legacy file is only ever read; what it converts to reaches disk in the current form with the
// next save of all settings.
//
// The legacy network-user form is still spoken by clients ("~~INTERD", "~~INTEWR"), so its two
// conversions are here too.
//
// Legacy bytes come from outside (a file on disk, a client's block): every converter checks the
// length it is given and reads through a bounds-checked reader. Beyond that the converters take
// the content as it is, as the old versions wrote it.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "core/UNetUsers.h"
#include "core/URecordingSettings.h"

namespace orv {

// ---- Recording settings -------------------------------------------------------------------

inline constexpr std::size_t kRecordingSettings123699Size = 123699;
inline constexpr std::size_t kRecordingSettings123435Size = 123435;
inline constexpr std::size_t kRecordingSettings47819Size = 47819;
inline constexpr std::size_t kRecordingSettings35120Size = 35120;
inline constexpr std::size_t kOldRecConfig37892Size = 37892;  // 128 channels
inline constexpr std::size_t kOldRecConfig9700Size = 9700;    // 32 channels
inline constexpr char kOldRecConfigFile[] = "Nagryw.K5P";

inline constexpr char kOldRecConfigMessage[] = "Konwersja starej konfiguracji na nową.";
inline constexpr std::uint32_t kOldRecConfigMessageTimeoutMs = 60000;

// Each converter fills the whole block: zeros, then the fields the legacy layout holds. False,
// with the block all zero, when legacy is not exactly the layout's length.
[[nodiscard]] bool ConvertRecordingSettingsFrom123699(std::span<const std::uint8_t> legacy,
                                                      TRecordingSettings& block);
[[nodiscard]] bool ConvertRecordingSettingsFrom123435(std::span<const std::uint8_t> legacy,
                                                      TRecordingSettings& block);
[[nodiscard]] bool ConvertRecordingSettingsFrom47819(std::span<const std::uint8_t> legacy,
                                                     TRecordingSettings& block);
// The 37,892-byte Nagryw.K5P.
[[nodiscard]] bool MigrateSettings(std::span<const std::uint8_t> legacy, TRecordingSettings& block);
// The 9,700-byte Nagryw.K5P.
[[nodiscard]] bool ConvertOldRecConfig(std::span<const std::uint8_t> legacy,
                                       TRecordingSettings& block);
// In place: the block's first 35,120 bytes hold the legacy file; the rest becomes zero except the
// module identities taken over from their older place.
void ConvertRecordingSettingsFrom35120(TRecordingSettings& block);

// Where the recording settings of this start came from.
enum class RecordingSettingsOrigin {
  Current,      // Nagrywanie.K5P in the current layout
  From123699,   // Nagrywanie.K5P, converted
  From123435,
  From47819,
  From35120,
  From37892,    // Nagryw.K5P, converted
  From9700,
  Defaults,     // no settings file of any layout: the values the oldest conversion gives to zeros
  NotLoaded,    // a Nagryw.K5P longer than 9,700 bytes that loads in no layout: block left as it was
};

// True when an older file was converted (the block differs from any file on disk).
constexpr bool WasConverted(RecordingSettingsOrigin o) {
  return o != RecordingSettingsOrigin::Current && o != RecordingSettingsOrigin::Defaults &&
         o != RecordingSettingsOrigin::NotLoaded;
}

// The server's start-up load of the recording settings (dataFolder ends in '/'): the current
// file, else the older layouts from the newest to the oldest; the first that loads is converted
// and stored into the block with WriteRecordingSettings. An older layout is accepted only at its
// exact length; a file that loads in no layout is damaged and kept aside (KeepDamagedFile). The
// oldest Nagryw.K5P (9,700 bytes) is announced with a message box before its conversion; a fresh
// installation, where no such file exists, gets the same block silently. No file is written here
// beyond what the store's loads do (journal lines, a damaged file restored from its own copy or
// kept aside); the caller then applies ApplyRecordingFolderDefaults.
RecordingSettingsOrigin LoadOrUpgradeRecordingSettings(const std::string& dataFolder);

// ---- Network users ------------------------------------------------------------------------

inline constexpr std::size_t kNetUsersLegacySize = 21318;
inline constexpr int kNetUsersLegacyCount = 16;  // users 1-16
inline constexpr char kNetUsersLegacyFile[] = "Net.K5P";

inline constexpr char kNetUsersConvertedMessage[] =
    "Dokonano konwersji kont udostępnianej rejestracji na nowy format.";
inline constexpr std::uint32_t kNetUsersConvertedTimeoutMs = 30000;

#pragma pack(push, 1)
struct TNetUsersLegacy {
  std::uint8_t Unused0[3];
  std::uint8_t ServerEnabled;
  std::uint16_t ServerPort;
  TNetUser Users[16];
  std::uint8_t Unused16966[4352];  // written as zeros
};
#pragma pack(pop)
static_assert(sizeof(TNetUsersLegacy) == kNetUsersLegacySize);
static_assert(offsetof(TNetUsersLegacy, ServerEnabled) == 3);
static_assert(offsetof(TNetUsersLegacy, ServerPort) == 4);
static_assert(offsetof(TNetUsersLegacy, Users) == 6);
static_assert(offsetof(TNetUsersLegacy, Unused16966) == 16966);

// Copies the server switch, the port and users 1-16 into users; users 17-32 and the reserved
// bytes are left as they were (a start-up conversion passes a zeroed record, so they are empty).
void NetUsersFromLegacy(const TNetUsersLegacy& legacy, TNetUsers& users);
// The legacy form of users: switch, port and users 1-16; every other byte zero.
void NetUsersToLegacy(const TNetUsers& users, TNetUsersLegacy& legacy);

// A client's legacy block ("~~INTEWR"): replaces the switch, the port and users 1-16 of the
// network users and keeps users 17-32. False, changing nothing, when len is not 21,318.
[[nodiscard]] bool WriteNetUsersLegacyBlock(const void* data, std::size_t len);
// The legacy block a client reads ("~~INTERD"): 21,318 bytes.
void ReadNetUsersLegacyBlock(void* dest);

enum class NetUsersOrigin {
  Current,    // NetUsers.K5P
  Converted,  // Net.K5P, converted; users 17-32 empty
  NotLoaded,  // neither loads: the block holds what the failed load left (zeros without a file)
};

// The server's start-up load of the network users (dataFolder ends in '/'): NetUsers.K5P, else
// the legacy Net.K5P, converted, stored with WriteNetUsers and announced with a message box.
NetUsersOrigin LoadOrConvertNetUsers(const std::string& dataFolder);

// ---- Billing profiles ---------------------------------------------------------------------

// The nine profile files of the older versions, one per billing profile: K5T.K5C for profile 0,
// K5T.PF1 to K5T.PF8 for profiles 1-8. Each holds the profile's fields in another order: the 16
// plan parts, the 16 operator parts, the two call modes, the 16 CLIP insert-digit texts and the
// 16 prefix-correction sets, each an array of its own.
inline constexpr std::size_t kOldBillingProfileSize = 11922;
inline constexpr char kProfilesConvertedMessage[] =
    "Dokonano konwersji konfiguracji rozliczania na nowy format.";
inline constexpr std::uint32_t kProfilesConvertedTimeoutMs = 30000;

// "K5T.K5C" for profile 0, "K5T.PF1" .. "K5T.PF8" for profiles 1-8; empty outside 0-8.
std::string OldBillingProfileFile(int profile);

// Copies the fields of an old profile image into profile p (0-8) of profiles, field by field;
// texts keep at most their capacity and the bytes after them in the profile are left as they
// were. False, changing nothing, when the image is not 11,922 bytes or p is out of range.
[[nodiscard]] bool ConvertOldBillingProfile(std::span<const std::uint8_t> old, int profile,
                                            TProfiles& profiles);

enum class ProfilesOrigin {
  Current,    // Rozlicz.K5P
  Converted,  // from the old files (zeros where one is missing); Rozlicz.K5P written
  Defaults,   // no old file either (a fresh installation): zeros, Rozlicz.K5P written
  NotSaved,   // converted or zeros, but Rozlicz.K5P or its backup copy could not be written
};

// The server's start-up load of the billing profiles (dataFolder ends in '/'): Rozlicz.K5P, else
// the nine old profile files, each converted into its profile (a file that cannot be read as
// zeros), stored with WriteProfiles and saved as Rozlicz.K5P. The conversion is announced with a
// message box when at least one old file was read; a fresh installation, which has nothing to
// convert, gets its zeroed profiles and Rozlicz.K5P without holding the start-up for the box.
ProfilesOrigin LoadOrConvertProfiles(const std::string& dataFolder);

}  // namespace orv
