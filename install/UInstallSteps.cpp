#include "install/UInstallSteps.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>

#include "core/DateTime.h"
#include "core/Paths.h"
#include "core/USafeConfig.h"

extern char** environ;

namespace orv {
namespace {

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// A value of a desktop entry's string keys: backslash and control characters escaped.
std::string DesktopString(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: out += c;
    }
  }
  return out;
}

// One argument of a desktop entry's Exec key: quoted, with the characters the quoting reserves
// escaped, then escaped again as a string value; "%" doubled so no field code is read.
std::string DesktopExecArg(const std::string& arg) {
  std::string q = "\"";
  for (char c : arg) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') q += '\\';
    if (c == '%') {
      q += "%%";
      continue;
    }
    q += c;
  }
  q += '"';
  return DesktopString(q);
}

// A value of a unit file: "%" doubled so no specifier is read.
std::string UnitValue(const std::string& s) {
  std::string out;
  for (char c : s) out += c == '%' ? std::string("%%") : std::string(1, c);
  return out;
}

// A command line word of a unit file, quoted the way systemd reads ExecStart.
std::string UnitQuoted(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return UnitValue(out + "\"");
}

}  // namespace

TArch NativeArch() {
  struct utsname u {};
  if (::uname(&u) != 0) return TArch::kNone;
  const std::string m = u.machine;
  if (m == "x86_64") return TArch::kX64;
  if (m == "i386" || m == "i486" || m == "i586" || m == "i686") return TArch::kX86;
  return TArch::kNone;
}

const char* ArchSuffix(TArch arch) {
  switch (arch) {
    case TArch::kX86: return "_x86";
    case TArch::kX64: return "_x64";
    case TArch::kNone: break;
  }
  return "";
}

bool SkippedForArch(const std::string& fileName, TArch arch) {
  const std::string lower = Lower(fileName);
  if (lower.find("_x86") != std::string::npos && arch != TArch::kX86) return true;
  if (lower.find("_x64") != std::string::npos && arch != TArch::kX64) return true;
  return false;
}

std::optional<std::string> SafeSubDir(const std::string& subDir) {
  if (subDir.find('\0') != std::string::npos) return std::nullopt;
  std::string s = subDir;
  std::replace(s.begin(), s.end(), '\\', '/');
  if (!s.empty() && s[0] == '/') return std::nullopt;
  // "C:..." names a drive on the system the catalogue was made for.
  if (s.size() >= 2 && std::isalpha(static_cast<unsigned char>(s[0])) && s[1] == ':')
    return std::nullopt;
  std::string out;
  std::size_t start = 0;
  while (start <= s.size()) {
    std::size_t end = s.find('/', start);
    if (end == std::string::npos) end = s.size();
    const std::string level = s.substr(start, end - start);
    start = end + 1;
    if (level.empty() || level == ".") continue;
    if (level == "..") return std::nullopt;
    out += level + "/";
  }
  return out;
}

bool SafeFileName(const std::string& fileName) {
  if (fileName.empty() || fileName == "." || fileName == "..") return false;
  return fileName.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

bool DirectoryExists(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool CreateFolderPath(const std::string& path) {
  const std::string full = IncludeTrailingSlash(path);
  if (full.empty()) return false;
  // Each prefix up to and including a "/" is one level; the leading "/" of an absolute path is
  // the root, which exists.
  for (std::size_t pos = full.find('/', 1); pos != std::string::npos; pos = full.find('/', pos + 1)) {
    const std::string level = full.substr(0, pos);
    if (DirectoryExists(level)) continue;
    if (::mkdir(level.c_str(), 0755) != 0 && !(errno == EEXIST && DirectoryExists(level)))
      return false;
  }
  return DirectoryExists(full);
}

bool SaveBufferFile(const void* data, std::size_t count, const std::string& path, int mode) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, mode);
  if (fd < 0) return false;
  const bool whole = WriteFully(fd, data, count);
  return ::close(fd) == 0 && whole;
}

bool LoadBufferFile(void* buf, std::size_t count, const std::string& path) {
  std::memset(buf, 0, count);
  // Read-only: the file is only read here, so a write-protected one is read all the same.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  const std::size_t got = ReadFully(fd, buf, count);
  ::close(fd);
  return got == count;
}

TPlaceResult PlaceFile(const std::string& folder, const std::string& name,
                       const std::vector<std::vector<std::uint8_t>>& pieces, int mode) {
  const std::string dir = IncludeTrailingSlash(folder);
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  std::string tmp;
  int fd = -1;
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, ".%016llx", static_cast<unsigned long long>(rng()));
    tmp = dir + "." + name + suffix;
    fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return TPlaceResult::kCreate;
  bool ok = true;
  for (const auto& p : pieces) ok = ok && WriteFully(fd, p.data(), p.size());
  ok = ::fchmod(fd, static_cast<mode_t>(mode)) == 0 && ok;
  if (::close(fd) != 0) ok = false;
  if (!ok) {
    ::unlink(tmp.c_str());
    return TPlaceResult::kWrite;
  }
  // rename replaces whatever has the name, a link included, without following it.
  if (::rename(tmp.c_str(), (dir + name).c_str()) != 0) {
    ::unlink(tmp.c_str());
    return TPlaceResult::kCreate;
  }
  return TPlaceResult::kOk;
}

int ModeForContent(const std::vector<std::vector<std::uint8_t>>& pieces) {
  std::uint8_t head[4] = {};
  std::size_t n = 0;
  for (const auto& p : pieces)
    for (std::uint8_t b : p) {
      if (n == sizeof head) break;
      head[n++] = b;
    }
  const bool elf = n >= 4 && std::memcmp(head, "\x7f" "ELF", 4) == 0;
  const bool script = n >= 2 && head[0] == '#' && head[1] == '!';
  return elf || script ? 0755 : 0644;
}

int ModeForFile(const std::string& name, const std::vector<std::vector<std::uint8_t>>& pieces) {
  return IsPrivateFileName(name) ? 0600 : ModeForContent(pieces);
}

bool SameContent(const std::string& path, const std::vector<std::vector<std::uint8_t>>& pieces) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  std::size_t total = 0;
  for (const auto& p : pieces) total += p.size();
  bool same = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) == total;
  std::vector<std::uint8_t> buf;
  for (const auto& p : pieces) {
    if (!same) break;
    buf.resize(p.size());
    same = ReadFully(fd, buf.data(), buf.size()) == buf.size() && buf == p;
  }
  ::close(fd);
  return same;
}

std::string BuildDesktopEntry(const std::string& name, const std::string& description,
                              const std::string& target, const std::string& workDir) {
  std::string e = "[Desktop Entry]\n";
  e += "Type=Application\n";
  e += "Name=" + DesktopString(name) + "\n";
  e += "Comment=" + DesktopString(description) + "\n";
  e += "Exec=" + DesktopExecArg(target) + "\n";
  e += "Path=" + DesktopString(workDir) + "\n";
  e += "Terminal=false\n";
  return e;
}

std::string BuildServerUnit(const std::string& programPath) {
  const std::string workDir = IncludeTrailingSlash(std::filesystem::path(programPath).parent_path().string());
  std::string u;
  u += "[Unit]\n";
  u += "Description=Orvanta_Prg - serwer nagrywania rozmów Quelda\n";
  u += "After=network-online.target\n";
  u += "Wants=network-online.target\n";
  u += "\n[Service]\n";
  u += "Type=simple\n";
  u += "ExecStart=" + UnitQuoted(programPath) + "\n";
  // The server finds its data folder through K6_Inf.K5P beside the program.
  u += "WorkingDirectory=" + UnitValue(workDir) + "\n";
  // No display on a service: the window lives on the offscreen platform.
  u += "Environment=QT_QPA_PLATFORM=offscreen\n";
  u += "KillSignal=SIGTERM\n";
  // The shut-down waits up to 30 s for each of the four engine threads.
  u += "TimeoutStopSec=150\n";
  u += "Restart=on-failure\n";
  u += "RestartSec=60\n";
  u += "\n[Install]\n";
  u += "WantedBy=multi-user.target\n";
  return u;
}

std::optional<std::pair<unsigned, unsigned>> AccountIds(const std::string& root, const std::string& name) {
  std::string r = root;
  while (!r.empty() && r.back() == '/') r.pop_back();
  std::string text;
  if (!ReadWholeFile(r + "/etc/passwd", text)) return std::nullopt;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    // name:password:uid:gid:...
    std::vector<std::string> f;
    std::size_t a = start;
    while (f.size() < 4) {
      std::size_t c = text.find(':', a);
      if (c == std::string::npos || c > end) break;
      f.push_back(text.substr(a, c - a));
      a = c + 1;
    }
    start = end + 1;
    if (f.size() < 4 || f[0] != name) continue;
    char* e1 = nullptr;
    char* e2 = nullptr;
    const unsigned long uid = std::strtoul(f[2].c_str(), &e1, 10);
    const unsigned long gid = std::strtoul(f[3].c_str(), &e2, 10);
    if (f[2].empty() || f[3].empty() || *e1 != '\0' || *e2 != '\0') return std::nullopt;
    return std::make_pair(static_cast<unsigned>(uid), static_cast<unsigned>(gid));
  }
  return std::nullopt;
}

bool CreateServiceAccount(const std::string& root, const std::string& name, const std::string& description,
                          const std::string& folder, bool newFolder, const std::string& sysusers,
                          std::uint32_t waitMs) {
  std::string r = root;
  while (!r.empty() && r.back() == '/') r.pop_back();
  const std::string dir = r + "/etc/sysusers.d/";
  const std::string entryPath = dir + name + ".conf";
  // A system user with its own group, no home ("/") and no login shell.
  const std::string entry = "u " + name + " - \"" + description + "\" - -\n";
  if (!CreateFolderPath(dir) || !SaveBufferFile(entry.data(), entry.size(), entryPath)) return false;
  std::vector<std::string> args;
  if (!r.empty()) args.push_back("--root=" + r);
  args.push_back(entryPath);
  if (sysusers.empty() || !RunAndWait(sysusers, args, waitMs)) return false;
  const auto ids = AccountIds(r, name);
  if (!ids) return false;
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool given = ::fstat(fd, &st) == 0;
  if (given && st.st_uid != ids->first)
    given = newFolder && ::fchown(fd, static_cast<uid_t>(ids->first), static_cast<gid_t>(ids->second)) == 0;
  ::close(fd);
  return given;
}

bool RunAndWait(const std::string& program, const std::vector<std::string>& args,
                std::uint32_t waitMs) {
  std::vector<std::string> words;
  words.push_back(program);
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  pid_t pid = -1;
  const int rc = ::posix_spawn(&pid, program.c_str(), &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) return false;
  const std::uint64_t deadline = TickMs() + waitMs;
  int status = 0;
  for (;;) {
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (r < 0 && errno != EINTR) return false;
    if (TickMs() >= deadline) {
      ::kill(pid, SIGKILL);
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      return false;
    }
    ::usleep(10 * 1000);
  }
}

}  // namespace orv
