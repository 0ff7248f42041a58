#pragma once
// The folder-info file beside each installed program: it tells the program where its data
// folder is. The installer writes it; the server and Lumo read it at start.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "core/ShortString.h"

namespace orv {

#pragma pack(push, 1)
struct TFolderInfo {
  std::uint16_t RecSize;       // always 515; readers do not check it
  std::uint8_t Reserved;       // 0
  ShortString<255> ProgramDir; // program folder with its trailing separator
  ShortString<255> DataDir;    // data folder with its trailing separator
};
#pragma pack(pop)
static_assert(sizeof(TFolderInfo) == 515);
static_assert(offsetof(TFolderInfo, RecSize) == 0);
static_assert(offsetof(TFolderInfo, Reserved) == 2);
static_assert(offsetof(TFolderInfo, ProgramDir) == 3);
static_assert(offsetof(TFolderInfo, DataDir) == 259);

inline constexpr std::uint16_t kFolderInfoSize = 515;

// The folder-info file names, one per product, in the product's program folder.
inline constexpr const char* kServerFolderInfoFile = "K6_Inf.K5P";
inline constexpr const char* kLumoFolderInfoFile = "LUMO_Inf.K5P";
inline constexpr const char* kClientFolderInfoFile = "K5AT_Inf.K5P";
inline constexpr const char* kOstrelFolderInfoFile = "OSTREL_Inf.K5P";

// A record for the installer: both folders get their trailing '/', are converted to
// Windows-1250 and, like the installer always did, cut at 255 characters; bytes after each
// string stay zero.
TFolderInfo MakeFolderInfo(const std::string& programDir, const std::string& dataDir);

// Writes the 515 bytes of the record as a new file (replacing one that exists).
[[nodiscard]] bool WriteFolderInfo(const std::string& path, const TFolderInfo& info);

// The data folder of a folder-info file, in UTF-8 with a trailing '/': nothing when the file
// cannot be read, does not hold exactly 515 bytes, or names no folder. RecSize and ProgramDir
// are not checked, as no reader ever did.
std::optional<std::string> ReadFolderInfoDataDir(const std::string& path);

}  // namespace orv
