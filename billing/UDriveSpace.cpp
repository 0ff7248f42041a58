#include "billing/UDriveSpace.h"

#include <sys/statvfs.h>

#include <atomic>
#include <cmath>

namespace orv {
namespace {

std::atomic<DriveSpaceQuery> g_query{nullptr};

}  // namespace

bool StatvfsDriveSpace(const std::string& folder, TDriveSpace& out) {
  out = TDriveSpace{};
  struct statvfs st {};
  if (folder.empty() || ::statvfs(folder.c_str(), &st) != 0) return false;
  const std::uint64_t unit = st.f_frsize ? st.f_frsize : st.f_bsize;
  out.FreeBytes = static_cast<std::uint64_t>(st.f_bavail) * unit;
  out.TotalBytes = static_cast<std::uint64_t>(st.f_blocks) * unit;
  out.ReadOnly = (st.f_flag & ST_RDONLY) != 0;
  return true;
}

void SetDriveSpaceQuery(DriveSpaceQuery query) { g_query.store(query); }

bool QueryDriveSpace(const std::string& folder, TDriveSpace& out) {
  out = TDriveSpace{};
  if (folder.empty()) return false;
  const DriveSpaceQuery q = g_query.load();
  if (!(q ? q : &StatvfsDriveSpace)(folder, out)) {
    out = TDriveSpace{};
    return false;
  }
  return true;
}

std::uint64_t DriveFreeBytes(const std::string& folder) {
  TDriveSpace d;
  return QueryDriveSpace(folder, d) ? d.FreeBytes : 0;
}

int DriveUsedPercent(const std::string& folder) {
  TDriveSpace d;
  if (!QueryDriveSpace(folder, d) || d.TotalBytes == 0) return 0;
  const std::uint64_t free = d.FreeBytes > d.TotalBytes ? d.TotalBytes : d.FreeBytes;
  // Halves to even, as the original's Round.
  return static_cast<int>(std::nearbyint(static_cast<double>(d.TotalBytes - free) * 100.0 /
                                         static_cast<double>(d.TotalBytes)));
}

}  // namespace orv
