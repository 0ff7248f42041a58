/*
 * Lists the mounted drives, finds the one a folder lies on and turns free space into recording
 * time. TSystemDrives reads the mount table again on each question about drives, so nothing is
 * cached; TRootedDrives wraps another source and translates paths below a root folder on the way
 * in and out. The free functions work through TDriveInfo and so serve either one. A drive is named
 * by its mount point with a closing slash, and the prefix tests depend on that slash.
 */
#include "install/UInstallDrives.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <cstdio>

#include "core/Paths.h"

namespace orv {
namespace {

struct TMount {
  std::string device;
  std::string point;  // ending in "/"
};

// A field of /proc/self/mounts: blanks and backslashes come as three-digit octal escapes.
std::string Unescape(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // "\040" is 4 * 8 = 32, a blank. A backslash without three octal digits after it is kept as it
    // stands.
    if (s[i] == '\\' && i + 3 < s.size()) {
      const std::string oct = s.substr(i + 1, 3);
      if (oct.size() == 3 && std::all_of(oct.begin(), oct.end(), [](char c) { return c >= '0' && c <= '7'; })) {
        out += static_cast<char>(std::stoi(oct, nullptr, 8));
        i += 3;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

std::vector<TMount> ReadMounts() {
  std::vector<TMount> mounts;
  std::string text;
  // An unreadable table gives an empty list: Drives then has no entries and DriveOf answers "/"
  // for any absolute path.
  if (!ReadWholeFile("/proc/self/mounts", text)) return mounts;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    // The line is split before unescaping, because a blank inside a field is still an escape here.
    const std::size_t a = line.find(' ');
    if (a == std::string::npos) continue;
    const std::size_t b = line.find(' ', a + 1);
    if (b == std::string::npos) continue;
    mounts.push_back({Unescape(line.substr(0, a)), IncludeTrailingSlash(Unescape(line.substr(a + 1, b - a - 1)))});
  }
  return mounts;
}

// Both sides must end in "/": "/data/" then holds "/data/x/" but not "/database/".
bool UnderFolder(const std::string& path, const std::string& folder) {
  return path.size() >= folder.size() && path.compare(0, folder.size(), folder) == 0;
}

class TSystemDrives final : public TDriveInfo {
 public:
  std::vector<std::string> Drives() const override {
    std::vector<std::string> out;
    for (const TMount& m : ReadMounts()) {
      // Mounts without a device node, such as proc or tmpfs, are left out. A point mounted over
      // twice is listed once.
      if (m.device.rfind("/dev/", 0) != 0) continue;
      if (std::find(out.begin(), out.end(), m.point) == out.end()) out.push_back(m.point);
    }
    return out;
  }
  bool Space(const std::string& drive, std::int64_t& size, std::int64_t& free) const override {
    struct statvfs v {};
    if (::statvfs(drive.c_str(), &v) != 0) return false;
    // statvfs counts blocks in f_frsize units. f_bavail leaves out the blocks reserved for root,
    // so free can be less than what is really unused.
    size = static_cast<std::int64_t>(v.f_blocks) * static_cast<std::int64_t>(v.f_frsize);
    free = static_cast<std::int64_t>(v.f_bavail) * static_cast<std::int64_t>(v.f_frsize);
    return true;
  }
  // The longest mount point that holds the path wins: with "/" and "/var/" mounted, "/var/lib/x"
  // gives "/var/". The path need not exist, and all mounts count here, not only those Drives
  // lists.
  std::string DriveOf(const std::string& path) const override {
    if (path.empty() || path[0] != '/') return "";
    const std::string p = IncludeTrailingSlash(path);
    std::string best = "/";
    for (const TMount& m : ReadMounts())
      if (UnderFolder(p, m.point) && m.point.size() > best.size()) best = m.point;
    return best;
  }
};

class TRootedDrives final : public TDriveInfo {
 public:
  // Closing slashes are dropped so that root_ joins directly to paths that start with "/"; a root
  // of "/" becomes empty and changes nothing.
  TRootedDrives(std::unique_ptr<TDriveInfo> system, std::string root)
      : system_(std::move(system)), root_(std::move(root)) {
    while (!root_.empty() && root_.back() == '/') root_.pop_back();
  }
  std::vector<std::string> Drives() const override {
    std::vector<std::string> out;
    for (const std::string& d : system_->Drives()) out.push_back(root_ + d);
    return out;
  }
  bool Space(const std::string& drive, std::int64_t& size, std::int64_t& free) const override {
    return system_->Space(Strip(drive), size, free);
  }
  std::string DriveOf(const std::string& path) const override {
    // With the root "/tmp/r", "/tmp/r/var/x" is asked as "/var/x", and an answer of "/var/"
    // returns as "/tmp/r/var/". Paths outside the root go to the wrapped source untouched.
    if (root_.empty() || !UnderFolder(IncludeTrailingSlash(path), root_ + "/")) return system_->DriveOf(path);
    const std::string d = system_->DriveOf(Strip(path));
    return d.empty() ? d : root_ + d;
  }

 private:
  std::string Strip(const std::string& path) const {
    if (!root_.empty() && UnderFolder(IncludeTrailingSlash(path), root_ + "/")) {
      const std::string rest = path.substr(root_.size());
      // The root folder itself, given without a closing slash, leaves nothing and stands for "/".
      return rest.empty() ? "/" : rest;
    }
    return path;
  }
  std::unique_ptr<TDriveInfo> system_;
  std::string root_;
};

}  // namespace

std::unique_ptr<TDriveInfo> SystemDrives() { return std::make_unique<TSystemDrives>(); }

std::unique_ptr<TDriveInfo> RootedDrives(std::unique_ptr<TDriveInfo> system, const std::string& root) {
  return std::make_unique<TRootedDrives>(std::move(system), root);
}

std::vector<TRecDrv> ScanRecordDrives(const TDriveInfo& drives) {
  std::vector<TRecDrv> out;
  for (const std::string& d : drives.Drives()) {
    TRecDrv r;
    r.Drv = d;
    std::int64_t size = 0, free = 0;
    // A drive whose space cannot be read stays in the list with the sizes TRecDrv starts with.
    if (drives.Space(d, size, free) && size >= 0) {
      r.Size = size;
      r.Free = free;
    }
    out.push_back(r);
  }
  // Most free space first; drives with equal space keep the order of the mount table.
  std::stable_sort(out.begin(), out.end(), [](const TRecDrv& a, const TRecDrv& b) { return a.Free > b.Free; });
  return out;
}

std::string CapacityText(std::int64_t freeBytes, std::int64_t bytesPerHour) {
  // bytesPerHour must not be zero. A month is 732 hours, or 30.5 days: 2000 hours give 2 months
  // and 536 hours over, which is 22 days and 8 hours, "2m 22d 08g".
  const std::int64_t h = freeBytes / bytesPerHour;
  const std::int64_t months = h / 732;
  const std::int64_t rest = h % 732;
  char text[64];
  std::snprintf(text, sizeof text, "%lldm %02lldd %02lldg", static_cast<long long>(months),
                static_cast<long long>(rest / 24), static_cast<long long>(rest % 24));
  return text;
}

std::string CapacityOfFolder(const TDriveInfo& drives, const std::string& folder,
                             std::int64_t bytesPerHour) {
  const std::string drive = drives.DriveOf(folder);
  // Only a folder without a drive shows "--"; a drive that cannot be measured goes on with -1
  // bytes, which whole-number division turns into zero hours for any rate above 1.
  if (drive.empty()) return "--";
  std::int64_t size = 0, free = -1;
  if (!drives.Space(drive, size, free)) free = -1;
  return CapacityText(free, bytesPerHour);
}

bool SameDrive(const TDriveInfo& drives, const std::string& a, const std::string& b) {
  // Two folders without a drive count as one drive, as two empty drive parts compare equal.
  return drives.DriveOf(a) == drives.DriveOf(b);
}

TDefaultFolders DefaultFolders(const std::string& root) {
  // Without its closing slashes a root of "/" gives the same folders as an empty one, such as
  // "/opt/QD/Parvo".
  std::string r = root;
  while (!r.empty() && r.back() == '/') r.pop_back();
  return {r + "/opt/QD/Parvo", r + "/usr/local/share/applications/Parvo", r + "/var/lib/QD/Parvo"};
}

std::string DefaultRecordingFolder(const std::string& drive, const std::string& name) {
  // An empty drive falls back to "/", and the result ends in a slash.
  return IncludeTrailingSlash(drive.empty() ? "/" : drive) + "Quelda/" + name + "/";
}

}  // namespace orv
