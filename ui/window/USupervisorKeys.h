#pragma once
// The supervisor key ids: the keys whose holders may open the system window from the tray icon
// once access accounts exist. A setting of the installation, kept in the data folder's file
// kSupervisorKeysFile (mode 0600) as one line of up to six comma-separated ids
//   SupervisorKeyIds=0123456789ABCDEF,FEDCBA9876543210
// each 16 hexadecimal digits as the key reader reports them (upper case). Empty by default: none
// is built in. The ids are compared as texts, exactly, in constant time; an empty entry never
// matches, and no id is ever written to a log.
#include <array>
#include <string>
#include <string_view>

namespace orv {

inline constexpr char kSupervisorKeysFile[] = "KluczeNadzoru.cfg";
inline constexpr int kSupervisorKeyCount = 6;

// The ids of the file, blanks around them removed; empty entries where there are fewer (or no
// file). Ids beyond the sixth are not read.
std::array<std::string, kSupervisorKeyCount> ReadSupervisorKeyIds();
// The same from the file's text (its first 64 lines; the last "SupervisorKeyIds=" line counts).
std::array<std::string, kSupervisorKeyCount> ParseSupervisorKeyIds(std::string_view text);
// True when id is not empty and equals one of the ids. Every entry is compared, so the time does
// not tell which one matched.
bool IsSupervisorKeyId(std::string_view id);
// Writes the file (mode 0600) with the comma-separated ids; for the installer and tests.
[[nodiscard]] bool WriteSupervisorKeyIds(const std::string& keyIds);

}  // namespace orv
