#pragma once
// Small file procedures shared by the subsystems, the two text journals of the data folder, the
// configuration-change marker, the account templates of the login commands and the codec of the
// 16-byte key records. File names are relative to the current (data) folder unless absolute.
#include <cstdint>
#include <string>

#include "core/DateTime.h"
#include "core/UKontoD.h"
#include "platform/Mutex.h"

namespace orv {

inline constexpr char kOvlJournalName[] = "Parvo32.OVL";
inline constexpr char kLogSysJournalName[] = "LogSys.Log";
inline constexpr char kChangeMarkerName[] = "Change.set";

// Deletes the file, retrying up to `attempts` times `waitMs` apart while it still exists. With a
// lock, each try is made holding it and the pauses between tries are not.
inline constexpr int kDeleteFileTries = 100;
inline constexpr std::uint32_t kDeleteFileRetryMs = 100;
void DeleteFileRetry(const std::string& FileName, int attempts = kDeleteFileTries,
                     std::uint32_t waitMs = kDeleteFileRetryMs, Mutex* lock = nullptr);

// Zeroes count bytes of Buf, then reads exactly count bytes from the start of the file. False
// when fewer were read; unless Silent, the failure is shown in a message box.
[[nodiscard]] bool ReadFileToBuf(void* Buf, std::int32_t Count, const std::string& FileName,
                                 bool Silent);

// Copies Source into a new Dest in 64 KiB blocks with short pauses between them, so a large copy
// does not starve the recording threads of the disk. With Move the source is deleted afterwards.
[[nodiscard]] bool CopyFileChunked(const std::string& Source, const std::string& Dest, bool Move);

// Size in bytes; 0 when the file cannot be opened.
std::int64_t FileSizeByName(const std::string& FileName);

// Creates (or empties) Change.set in the data folder.
void TouchChangeMarker();
void TouchChangeMarkerIn(const std::string& folder);

// Appends "yyyy-mm-dd hh:mm:ss  Text" to Parvo32.OVL; Time 0 stands for now.
void WriteOvlLog(const std::string& Text, TDateTime Time);
void WriteOvlLogIn(const std::string& folder, const std::string& Text, TDateTime Time);
// Appends "date time Text" to LogSys.Log.
void WriteLogSys(const std::string& Text);
void WriteLogSysIn(const std::string& folder, const std::string& Text);

// The account templates handed out by the login commands.
void InitInstallerAccount(TKontoD& Account);
void InitLimitedAccount(TKontoD& Account);
// The account of the last remote login.
TKontoD ReadRemoteAccount();
void WriteRemoteAccount(const TKontoD& Account);
void SetInstallerAccount();

// Key id text (16 hex digits) to a key record. A text that is not 16 characters gives a zero
// record (true); a pair that is not hexadecimal gives false and a zero record.
[[nodiscard]] bool HexToKeyRecord(const std::string& KeyId, std::uint8_t* Record);
std::string KeyRecordToHex(const std::uint8_t* Record);

}  // namespace orv
