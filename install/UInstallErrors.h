#pragma once
// The installation's error codes and their texts (shown on the error page), and the install
// kinds with their texts in the kind list.
#include <cstdint>

namespace orv {

enum class TInstallError : std::int8_t {
  kNone = -1,
  kOsVersion = 0,
  kOpenInstaller = 1,
  kReadInstaller = 2,
  kCreateFile = 3,
  kWriteFile = 4,
  kMagic = 5,
  kDamaged = 6,
  kDecompress = 7,
  kCreateProgramDir = 8,
  kNoProgramDir = 9,
  kCreateLinkDir = 10,
  kNoLinkDir = 11,
  kCreateDataDir = 12,
  kNoDataDir = 13,
  kCreateDir = 14,
  kFileSize = 15,
  kFileCrc = 16,
  kCreateShortcut = 17,
  kCreateBufDir = 18,
  kCreatePlyDir = 19,
  kCreateArcDir = 20,
  kCreatePrgDir = 21,
  kCreateComDir = 22,
  kCreateRecDir = 23,
  kReadRecSettings = 24,
  kWriteRecSettings = 25,
  kWriteFolderInfo = 26,
};

inline constexpr int kInstallErrorCount = 27;

// The text of codes 0..26; "" for kNone.
const char* InstallErrorText(TInstallError e);

inline constexpr int kInstallKindCount = 7;
inline constexpr int kKindServer = 2;  // the recording server: folder page, recording folders
inline constexpr int kKindLumo = 5;
// The recording server's USB variant (its files are the "_x86" builds): installed as kind 2 is,
// with the variant's builds whatever the machine. Its catalogue lines carry the digit 6.
inline constexpr int kKindServerUsb = 6;

// Kinds 2 and 6: the folder page, the recording folders and the server's unit.
constexpr bool IsServerKind(int kind) { return kind == kKindServer || kind == kKindServerUsb; }

// The kind list's texts, in kind order.
const char* InstallKindText(int kind);

}  // namespace orv
