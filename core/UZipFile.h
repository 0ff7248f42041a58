#pragma once
// A small in-memory ZIP reader and writer (deflate members, no ZIP64), and the configuration
// backup archive written after every configuration save.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/DateTime.h"

namespace orv {

#pragma pack(push, 1)
struct TCommonFileHeader {
  std::uint16_t VersionNeededToExtract;
  std::uint16_t GeneralPurposeBitFlag;
  std::uint16_t CompressionMethod;
  std::uint32_t LastModFileTimeDate;  // MS-DOS time in the low half, date in the high half
  std::uint32_t Crc32;
  std::uint32_t CompressedSize;
  std::uint32_t UncompressedSize;
  std::uint16_t FilenameLength;
  std::uint16_t ExtraFieldLength;
};
struct TEndOfCentralDir {
  std::uint32_t EndOfCentralDirSignature;
  std::uint16_t NumberOfThisDisk;
  std::uint16_t NumberOfTheDiskWithTheStart;
  std::uint16_t TotalNumberOfEntriesOnThisDisk;
  std::uint16_t TotalNumberOfEntries;
  std::uint32_t SizeOfTheCentralDirectory;
  std::uint32_t OffsetOfStartOfCentralDirectory;
  std::uint16_t ZipfileCommentLength;
};
#pragma pack(pop)
static_assert(sizeof(TCommonFileHeader) == 26);
static_assert(offsetof(TCommonFileHeader, LastModFileTimeDate) == 6);
static_assert(offsetof(TCommonFileHeader, Crc32) == 10);
static_assert(offsetof(TCommonFileHeader, FilenameLength) == 22);
static_assert(sizeof(TEndOfCentralDir) == 22);
static_assert(offsetof(TEndOfCentralDir, SizeOfTheCentralDirectory) == 12);
static_assert(offsetof(TEndOfCentralDir, ZipfileCommentLength) == 20);

inline constexpr std::uint32_t kLocalFileHeaderSignature = 0x04034B50;
inline constexpr std::uint32_t kCentralFileHeaderSignature = 0x02014B50;
inline constexpr std::uint32_t kEndOfCentralDirSignature = 0x06054B50;

struct TLocalFile {
  std::uint32_t LocalFileHeaderSignature = kLocalFileHeaderSignature;
  TCommonFileHeader CommonFileHeader{};
  std::string filename;  // bytes, Windows-1250
  std::string extrafield;
  std::string CompressedData;  // raw deflate
};

struct TFileHeader {
  std::uint32_t CentralFileHeaderSignature = kCentralFileHeaderSignature;
  std::uint16_t VersionMadeBy = 0;
  TCommonFileHeader CommonFileHeader{};
  std::uint16_t FileCommentLength = 0;
  std::uint16_t DiskNumberStart = 0;
  std::uint16_t InternalFileAttributes = 0;
  std::uint32_t ExternalFileAttributes = 0;
  std::uint32_t RelativeOffsetOfLocalHeader = 0;
  std::string filename;
  std::string extrafield;
  std::string fileComment;
};

// MS-DOS date and time (date in the high 16 bits) of a date-time, and back.
std::uint32_t DateTimeToDosDateTime(TDateTime t);
TDateTime DosDateTimeToDateTime(std::uint32_t dos);

class TZipFile {
 public:
  std::vector<TLocalFile> Files;
  std::vector<TFileHeader> CentralDirectory;
  TEndOfCentralDir EndOfCentralDirectory{};
  std::string ZipFileComment;

  int Count() const { return static_cast<int>(Files.size()); }

  // Appends an empty member named `name` (Windows-1250 bytes).
  void AddFile(const std::string& name, std::uint32_t FAttribute = 0);

  // Compresses `value` into member i. False ("Index out of range.") for a bad index.
  bool SetUncompressed(int i, const std::string& value, std::string* error = nullptr);
  // Member i's content; nothing when the index is bad or the content fails its CRC ("CRC Error in
  // "NAME".").
  std::optional<std::string> GetUncompressed(int i, std::string* error = nullptr) const;

  TDateTime GetDateTime(int i) const;
  bool SetDateTime(int i, TDateTime t);
  std::string GetName(int i) const;
  bool SetName(int i, const std::string& name);

  std::string SaveToString();
  bool SaveToFile(const std::string& path);
  // Reads an archive. Malformed input is never an error: reading stops at the first word that is
  // not the expected signature, or at a record longer than the bytes left, keeping what it read.
  void LoadFromString(const std::string& data);
  bool LoadFromFile(const std::string& path);
};

// Packs the configuration files of the data folder, the prompts and the programs folders into
// "Rera_" + date and time + ".K5AA" in the data folder, under CallRegisterLock. False when the
// archive could not be written; the failure goes to the data folder's Files.log.
bool BackupConfiguration(const std::string& dataFolder, const std::string& promptsFolder,
                         const std::string& programsFolder);

// The archive's members in the order the backup adds them: adds every plain, non-hidden,
// non-empty file of `folder` whose name matches `mask` ("*.K5P", case-insensitive).
void ZipAddFilesByMask(TZipFile& zip, const std::string& mask, const std::string& folder);
void ZipAddFileFromDisk(TZipFile& zip, const std::string& path);

}  // namespace orv
