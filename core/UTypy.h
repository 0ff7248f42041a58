#pragma once
// Process-wide tables that the start-up sets to their first values: the data folder, the engine
// information record, the version block and the port names.
#include <array>
#include <cstdint>
#include <string>

#include "core/DateTime.h"
#include "core/ShortString.h"

namespace orv {

// ---- Data folder

// The folder of all data and settings files, ending in '/'; the process's current folder from
// the first start-up step on.
std::string GetDataFolder();
// Sets the data folder from the program folder and its K6_Inf.K5P, and makes it the current
// folder. Returns false when the folder could not be made current (the program folder is then
// used instead).
bool LoadWorkFolder();
// The same for a given program folder (what LoadWorkFolder does with the running program's).
bool LoadWorkFolderFrom(const std::string& programFolder);


// ---- Engine information (memory only)

enum class EngineText : int { K6 = 0, K5, P7, W8, Fifth, Sixth };
enum class DriveUsage : int { Recordings = 0, Buffer, Data };

#pragma pack(push, 1)
struct TEngineInfo {
  ShortString<16> VersionText[6];
  std::uint8_t ScriptVersion;      // major in the high nibble, minor in the low
  std::uint8_t InstallerKey1[16];  // key records written by the operator login
  std::uint8_t InstallerKey2[16];
  std::uint8_t DriveUsage[3];      // per cent used: recordings, buffer, data folder drives
};
#pragma pack(pop)
static_assert(sizeof(TEngineInfo) == 6 * 17 + 1 + 32 + 3);

inline constexpr std::uint8_t kScriptLanguageVersion = 0x23;

void InitEngineInfo();
TEngineInfo ReadEngineInfo();
std::string GetEngineVersionText(EngineText which);
std::uint8_t GetScriptLanguageVersion();
std::array<std::uint8_t, 16> GetInstallerKey(int n);  // n = 1 or 2
void SetInstallerKey(int n, const std::array<std::uint8_t, 16>& key);
std::uint8_t GetDriveUsage(DriveUsage which);
void SetDriveUsage(DriveUsage which, std::uint8_t percent);

// ---- Version block: 64 bytes, eight 8-byte entries, all zero.
inline constexpr std::size_t kVersionBlockSize = 64;
void InitVersionBlock();
std::array<std::uint8_t, kVersionBlockSize> ReadVersionBlock();

// ---- One second as a date-time value (a sample count at 8,000 per second becomes a time offset).
TDateTime OneSecond();

// ---- Port names "Port 001" to "Port 256"
void BuildPortNames();
// Port n, 1-256; empty for any other number.
std::string GetPortName(int n);

}  // namespace orv
