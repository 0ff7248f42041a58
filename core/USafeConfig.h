#pragma once
// Settings records stored whole as one file each, with zlib-compressed, time-stamped, CRC-checked
// copies in the _Store subfolder and a journal Files.log beside the file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/DateTime.h"

namespace orv {

#pragma pack(push, 1)
struct TSafeConfigHeader {
  char Magic[8];                 // "QueldaMg", no length byte, no terminator
  std::int32_t DataLength;       // length of the record
  std::uint32_t DataCrc32;       // Crc32 of the record
  std::int32_t CompressedLength; // bytes of the zlib stream that follows
  TDateTime SavedAt;             // written, never read
};
#pragma pack(pop)
static_assert(sizeof(TSafeConfigHeader) == 28);
static_assert(offsetof(TSafeConfigHeader, DataLength) == 8);
static_assert(offsetof(TSafeConfigHeader, DataCrc32) == 12);
static_assert(offsetof(TSafeConfigHeader, CompressedLength) == 16);
static_assert(offsetof(TSafeConfigHeader, SavedAt) == 20);

inline constexpr char kSafeConfigMagic[8] = {'Q', 'u', 'e', 'l', 'd', 'a', 'M', 'g'};

// The client server's own settings file in the data folder (server/UClientSession.h).
inline constexpr char kClientServerFile[] = "KlientSerwer.cfg";

// Names the programs write 0600 because they may hold passwords or key ids: the settings records
// (".K5P"), their backup archives (".K5AA"), "quelda.inf" and the client server's settings file.
// Case-insensitive, as the names were on the original's file system.
bool IsPrivateFileName(std::string_view name);

// Writes the record to fileName, adding a copy in _Store when the newest copy differs.
// False when the file, or the copy that protects it, could not be written whole; the journal
// says which.
bool SafeConfigSave(const std::string& fileName, const void* data, std::int32_t len);

// Fills dest with the record, checking its length and CRC against the newest copy and
// restoring it from the newest intact copy when needed. True when dest holds a checked or
// restored record. A file longer than len is taken for its first len bytes. A file that a copy
// replaces is kept aside first (KeepDamagedFile); where it cannot be, it is left as it is.
bool SafeConfigLoad(const std::string& fileName, void* dest, std::int32_t len);
// The same for a layout that is told apart by its length (the older settings layouts): a file of
// any other length is damaged, so only an intact copy of exactly len bytes can stand in for it.
bool SafeConfigLoadExact(const std::string& fileName, void* dest, std::int32_t len);

// For a load that falls back to defaults because the file and every copy failed, and for a file
// that a copy replaces: moves the damaged file aside as FILE + ".damaged-" + the 14-digit local
// date and time (a suffix when that name is taken), mode 0600, journals the new name in
// Files.log, and returns it. Nothing ever deletes it, so saving later cannot destroy what was
// left of the file. Empty when there was no file or it could not be moved (then it was not
// overwritten either: the folder is read-only).
std::string KeepDamagedFile(const std::string& fileName);
// Copies a file that is about to be changed by someone other than its program (an installation)
// aside as FILE + ".old-" + the 14-digit local date and time (a suffix when that name is taken),
// mode 0600, and journals the new name in Files.log. Returns it; empty when the file is not a
// regular file or could not be copied whole (then no copy is left).
std::string CopyFileAside(const std::string& fileName);
// SafeConfigLoad for a record whose caller falls back to defaults when it fails: a file that is
// there but cannot be loaded is kept aside first.
bool SafeConfigLoadOrKeep(const std::string& fileName, void* dest, std::int32_t len);

// SafeConfigSave for the server's settings records: a save that will not hold (the file or the
// copy that protects it could not be written) is also written to the operator's journal
// Parvo32.OVL of the file's folder (the data folder), so it is not lost in Files.log alone. The
// result is SafeConfigSave's.
bool SafeConfigSaveJournalled(const std::string& fileName, const void* data, std::int32_t len);

// Removes the temporary files (*.tmp~) that a save killed half-way left in the folder (ending in
// '/', or empty for the current folder) and in its _Store. A temporary file that a live writer
// holds (in this or another process) is left alone. Returns how many were removed; each is
// journalled in the folder's Files.log.
int RemoveStaleTempFiles(const std::string& folder);

// The pieces of a settings file name in the store: "dir/_Store/", "_" + name, ".ext".
struct StoreName {
  std::string storeFolder;
  std::string prefix;
  std::string ext;
  std::string folder;  // the settings file's own folder (where Files.log lives)
};
StoreName SplitStoreName(const std::string& fileName);

// Full names of the copies of a file, oldest first (sorted case-insensitively).
std::vector<std::string> ListStoreBackups(const std::string& fileName);

// Appends one line (date, time, message) to Files.log in the folder (ending in '/', or empty for
// the current folder); errors on the journal are ignored.
void AppendFilesLog(const std::string& folder, const std::string& message);

// Writes a whole file through a temporary file (path + ".tmp~") in the same folder and a rename,
// so that a reader never sees it half-written; the file and then its folder are flushed, so a
// save that returned true survives a power cut. mode is the permission of a newly created file.
bool WriteFileAtomic(const std::string& path, const void* data, std::size_t len,
                     unsigned mode = 0600);

}  // namespace orv
