#pragma once
// Drives for the recording-folder page: the mount points of block devices stand for the
// fixed drives, a folder's "drive" is the mount point of the file system that holds it, and the
// page estimates how many hours of recordings fit on the recordings drive.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace orv {

struct TRecDrv {
  std::string Drv;        // the mount point, ending in "/"
  std::int64_t Size = 0;  // total bytes
  std::int64_t Free = 0;  // bytes free for an unprivileged user
};

class TDriveInfo {
 public:
  virtual ~TDriveInfo() = default;
  // Mount points of block devices, each ending in "/".
  virtual std::vector<std::string> Drives() const = 0;
  // Total and free bytes of the file system at the mount point; false when they cannot be read.
  virtual bool Space(const std::string& drive, std::int64_t& size, std::int64_t& free) const = 0;
  // The mount point (ending in "/") of the file system that holds the path, which need not
  // exist yet; "" for a path that is not absolute.
  virtual std::string DriveOf(const std::string& path) const = 0;
};

// The machine's drives, from /proc/self/mounts and statvfs.
std::unique_ptr<TDriveInfo> SystemDrives();
// The drives as seen from an installation into root: every mount point and every default
// folder lies under root, and a path under root has the drive of the same path without it.
std::unique_ptr<TDriveInfo> RootedDrives(std::unique_ptr<TDriveInfo> system, const std::string& root);

// The drives sorted by free space, most first (`SetRecordDrive`).
std::vector<TRecDrv> ScanRecordDrives(const TDriveInfo& drives);

// Bytes an hour of recording takes without and with compression.
inline constexpr std::int64_t kBytesPerHourRaw = 28800000;
inline constexpr std::int64_t kBytesPerHourCompressed = 5850000;

// "<months>m <days>d <hours>g" for the free bytes (-1 when unknown), a month counted as 732
// hours: "23m 21d 21g".
std::string CapacityText(std::int64_t freeBytes, std::int64_t bytesPerHour);
// The estimate for the drive of a folder: "--" when the folder has no drive.
std::string CapacityOfFolder(const TDriveInfo& drives, const std::string& folder,
                             std::int64_t bytesPerHour);
// Whether both folders lie on one drive (the recordings should have their own).
bool SameDrive(const TDriveInfo& drives, const std::string& a, const std::string& b);

// The default folders of the wizard's pages, under root ("" for the machine itself).
struct TDefaultFolders {
  std::string DirProg, DirLink, DirData;
};
TDefaultFolders DefaultFolders(const std::string& root);
// A recording folder's default: the drive + "Quelda/" + name + "/".
std::string DefaultRecordingFolder(const std::string& drive, const std::string& name);

}  // namespace orv
