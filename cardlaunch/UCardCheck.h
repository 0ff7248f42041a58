#pragma once
// The card launcher's checks: the header file of a K5AT memory card says whether the card holds
// recordings; the launcher starts the desktop client in card-reading mode ("-mcr"). Both card
// files are looked up in the card root (letter case ignored, as on the card's own file system).
#include <string>

#include "core/UCardHeader.h"

namespace orv {

inline constexpr char kCardHeaderFile[] = "K5AT_FS.FSX";
inline constexpr char kCardDataFile[] = "K5AT_DT.FSX";
inline constexpr char kCardFormatMark[] = "K5ATFxFs";  // the header's Id, 8 characters
inline constexpr char kCardStatusStart[] = "Status karty :";

enum class TCardStatus {
  kNoCard,         // the header file cannot be opened
  kReadError,      // fewer than 20 header bytes
  kUnknownFormat,  // Id is not the format mark
  kNoData,         // the data file cannot be opened
  kEmpty,          // Sec_st equals Sec_wr
  kRecordings,
};

const char* CardStatusText(TCardStatus status);

struct TCardCheck {
  TCardStatus Status = TCardStatus::kNoCard;
  TSD_MMC_K5AT Header{};  // zero-filled unless 20 bytes were read
};

// Checks the card whose root is folder ("" or ending in "/"). Both files are opened read-only,
// so a write-protected card is read all the same.
TCardCheck CheckCard(const std::string& folder);

// Whether the start button may start the client: only for a header with the format mark that
// records written blocks (Sec_st differs from Sec_wr); otherwise it beeps. The data file is not
// looked at.
bool MayStartReading(const TSD_MMC_K5AT& header);

// Where the client is, from the key=value file beside the launcher.
inline constexpr char kLauncherConfigFile[] = "Mebrin.ini";
struct TCardLauncherConfig {
  std::string Program = "/opt/QD/Parvo32/Parvo32";  // Program=
  std::string WorkDir = "/opt/QD/Parvo32/";         // WorkDir=
  std::string WebAddress;                           // WebAddress=
};
// Reads the file; keys are matched without regard to letter case, unknown keys and "#" lines are
// skipped, a missing file or key keeps the default.
TCardLauncherConfig ReadLauncherConfig(const std::string& path);
TCardLauncherConfig ParseLauncherConfig(const std::string& text);

// Starts the client with "-mcr" in its working folder, without a shell, and does not wait.
bool StartCardReader(const TCardLauncherConfig& config);

// Only web addresses (http, https) are handed to the desktop to open.
bool IsWebAddress(const std::string& address);

}  // namespace orv
