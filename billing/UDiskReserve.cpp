#include "billing/UDiskReserve.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <vector>

#include "billing/UDriveSpace.h"
#include "core/UFiles.h"
#include "core/UTypy.h"
#include "platform/Mutex.h"

namespace orv {
namespace {

constinit Mutex g_lock{lock_ranks::kDiskReserve};
std::atomic<bool> g_armed{false};
std::atomic<bool> g_held{false};


std::string ReservePath() { return GetDataFolder() + kDiskReserveFile; }

bool FillFile(int fd, std::uint64_t bytes) {
  if (::posix_fallocate(fd, 0, static_cast<off_t>(bytes)) == 0) return true;
  // A file system without fallocate: written out.
  std::vector<char> block(1 << 16, 0);
  for (std::uint64_t done = 0; done < bytes;) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), bytes - done));
    const ssize_t w = ::pwrite(fd, block.data(), n, static_cast<off_t>(done));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    done += static_cast<std::uint64_t>(w);
  }
  return true;
}

bool SameDevice(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  return !a.empty() && !b.empty() && ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 &&
         sa.st_dev == sb.st_dev;
}

}  // namespace

bool NoSpaceError(int err) { return err == ENOSPC || err == EDQUOT; }

bool ArmDiskReserve() {
  MutexLock l(g_lock);
  g_armed.store(true);
  const std::string path = ReservePath();
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && static_cast<std::uint64_t>(st.st_size) >= kDiskReserveBytes) {
    g_held.store(true);
    return true;
  }
  TDriveSpace drive;
  if (!QueryDriveSpace(GetDataFolder(), drive) || drive.ReadOnly ||
      drive.FreeBytes < 2 * kDiskReserveBytes) {
    g_held.store(false);
    return false;
  }
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const bool ok = FillFile(fd, kDiskReserveBytes) && ::fdatasync(fd) == 0;
  ::close(fd);
  if (!ok) ::unlink(path.c_str());
  g_held.store(ok);
  return ok;
}

bool ReleaseDiskReserve() {
  MutexLock l(g_lock);
  if (!g_held.load()) return false;
  g_held.store(false);
  const bool removed = ::unlink(ReservePath().c_str()) == 0;
  // Said where the operator looks; the disk alarms go on as they are.
  if (removed) WriteOvlLog("Dysk katalogu danych pełny: rezerwa miejsca dla rejestrów zwolniona", 0);
  return removed;
}

bool DiskReserveHeld() { return g_held.load(); }

std::uint64_t DiskReserveMargin(const std::string& folder) {
  if (!g_armed.load()) return 0;
  return SameDevice(folder, GetDataFolder()) ? kDiskReserveBytes : 0;
}

void ResetDiskReserve() {
  MutexLock l(g_lock);
  g_armed.store(false);
  g_held.store(false);
}

}  // namespace orv
