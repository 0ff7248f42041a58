/*
 * Works on paths as plain text, compares names without regard to case, and wraps the POSIX calls
 * for reading, writing and looking up files. Failures come back as false, 0, an empty result or a
 * fallback name. The read and write loops share one pattern: an interrupted call is repeated, and
 * a short transfer continues where it stopped.
 */
#include "core/Paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace orv {

std::string IncludeTrailingSlash(std::string_view folder) {
  std::string s(folder);
  // An empty folder stays empty, because a lone slash would turn the current folder into the root.
  if (!s.empty() && s.back() != '/') s += '/';
  return s;
}

std::string FinalSystemPath(const std::string& root, const std::string& path) {
  std::string r = root;
  while (!r.empty() && r.back() == '/') r.pop_back();
  if (r.empty()) return path;
  // The prefix test below needs a longer path, so the root itself would otherwise come back
  // unchanged.
  if (path == r) return "/";
  // The slash after the prefix keeps root /mnt/a from matching /mnt/ab; with that root, /mnt/a/etc
  // gives /etc.
  if (path.size() > r.size() && path.compare(0, r.size(), r) == 0 && path[r.size()] == '/')
    return path.substr(r.size());
  return path;
}

bool SameNameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // The cast matters: tolower is undefined for negative values, which a plain char can hold for
    // bytes above 127.
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

bool LessNoCase(std::string_view a, std::string_view b) {
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    const int ca = std::tolower(static_cast<unsigned char>(a[i]));
    const int cb = std::tolower(static_cast<unsigned char>(b[i]));
    if (ca != cb) return ca < cb;
  }
  return a.size() < b.size();
}

std::string ProgramFolder() {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return IncludeTrailingSlash(std::filesystem::current_path().string());
  return IncludeTrailingSlash(exe.parent_path().string());
}

int DriveUsagePercent(const std::string& folder) {
  struct statvfs st {};
  if (folder.empty() || statvfs(folder.c_str(), &st) != 0 || st.f_blocks == 0) return 0;
  const double used = static_cast<double>(st.f_blocks - st.f_bfree);
  // Blocks reserved for the superuser count neither as used nor as available: of 100 blocks with
  // 10 free and 5 available, 90 of 95 are used, giving 94.
  const double avail = used + static_cast<double>(st.f_bavail);
  return avail <= 0 ? 0 : static_cast<int>(used * 100.0 / avail);
}

std::size_t ReadFully(int fd, void* dest, std::size_t len) {
  auto* p = static_cast<unsigned char*>(dest);
  std::size_t got = 0;
  while (got < len) {
    const ssize_t n = ::read(fd, p + got, len - got);
    if (n < 0 && errno == EINTR) continue;
    // An error ends the loop just as the end of the file does, so callers see only a short count.
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got;
}

bool WriteFully(int fd, const void* data, std::size_t len) {
  const auto* p = static_cast<const unsigned char*>(data);
  while (len > 0) {
    const ssize_t n = ::write(fd, p, len);
    if (n < 0 && errno == EINTR) continue;
    // A write that returns 0 counts as failure, since repeating it could loop forever.
    if (n <= 0) return false;
    p += n;
    len -= static_cast<std::size_t>(n);
  }
  return true;
}

bool ReadWholeFile(const std::string& path, std::string& out) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = true;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ok = false;
      break;
    }
    if (n == 0) break;
    // Adds to whatever out already holds, and the part read before an error stays in it.
    out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return ok;
}

std::string ResolveNameNoCase(const std::string& folder, const std::string& name) {
  const std::string exact = folder + name;
  DIR* d = ::opendir(folder.empty() ? "." : folder.c_str());
  if (d == nullptr) return exact;
  std::string found;
  while (const dirent* e = ::readdir(d)) {
    if (std::strcmp(e->d_name, name.c_str()) == 0) {
      found = name;
      break;
    }
    // Keeps the first entry that differs only in case but goes on looking, since an exact match
    // later in the folder still wins.
    if (found.empty() && SameNameNoCase(e->d_name, name)) found = e->d_name;
  }
  ::closedir(d);
  return found.empty() ? exact : folder + found;
}

std::vector<unsigned char> ReadFileHead(const std::string& path, std::size_t max) {
  std::vector<unsigned char> buf;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return buf;
  buf.resize(max);
  // Cuts the buffer back to the bytes that really came, so a file shorter than max leaves no zero
  // padding.
  buf.resize(ReadFully(fd, buf.data(), max));
  ::close(fd);
  return buf;
}

}  // namespace orv
