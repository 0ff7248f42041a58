#pragma once
// The drive of a folder is the file system that holds it. Every question about a drive (room for a
// day file image, room for an archive, how full the recordings drive is) goes through the one
// query below, so a test can stand in a full, a read-only or a vanishing drive for any folder.
#include <cstdint>
#include <string>

namespace orv {

struct TDriveSpace {
  std::uint64_t FreeBytes = 0;   // what this process may still write
  std::uint64_t TotalBytes = 0;
  bool ReadOnly = false;
};

// Fills out for the drive of the folder; false when the folder is empty or the drive cannot be
// read (out is then all zero).
using DriveSpaceQuery = bool (*)(const std::string& folder, TDriveSpace& out);

// statvfs of the folder: free bytes are those available to an unprivileged process.
bool StatvfsDriveSpace(const std::string& folder, TDriveSpace& out);

// Installs the query (nullptr restores statvfs). Set at start-up or by a test, not while the
// housekeeping runs.
void SetDriveSpaceQuery(DriveSpaceQuery query);

// The drive of the folder through the installed query.
[[nodiscard]] bool QueryDriveSpace(const std::string& folder, TDriveSpace& out);

// Free bytes of the folder's drive; 0 when the folder is empty or its drive cannot be read.
std::uint64_t DriveFreeBytes(const std::string& folder);

// Round((total - free) x 100 / total) of the folder's drive, 0 for an empty folder or a drive
// that cannot be read.
int DriveUsedPercent(const std::string& folder);

}  // namespace orv
