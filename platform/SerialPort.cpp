#include "platform/SerialPort.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string_view>

#include "platform/Mutex.h"

namespace orv {
namespace {

struct SpeedEntry {
  std::uint32_t baud;
  speed_t code;
};

constexpr SpeedEntry kSpeeds[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},
    {150, B150},         {200, B200},         {300, B300},         {600, B600},
    {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
    {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
    {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
};

bool SpeedCode(std::uint32_t baud, speed_t& code) {
  for (const auto& e : kSpeeds) {
    if (e.baud == baud) {
      code = e.code;
      return true;
    }
  }
  return false;
}

std::uint64_t MonotonicMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
}

// Waits for the events up to timeoutMs; 1 ready, 0 time-out, negative error. Signals do not cut
// the wait short.
int WaitFor(int fd, short events, std::uint32_t timeoutMs, short& revents) {
  const std::uint64_t deadline = MonotonicMs() + timeoutMs;
  for (;;) {
    const std::uint64_t now = MonotonicMs();
    const int left = now >= deadline ? 0 : static_cast<int>(deadline - now);
    pollfd p{fd, events, 0};
    const int r = ::poll(&p, 1, left);
    if (r > 0) {
      revents = p.revents;
      return 1;
    }
    if (r == 0) return 0;
    if (errno != EINTR) return -errno;
  }
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

constinit Mutex g_simLinesMutex{lock_ranks::kSimulatedSerialLines};
std::map<std::string, std::function<std::uint32_t()>>& SimLines() {
  static std::map<std::string, std::function<std::uint32_t()>> lines;
  return lines;
}

constinit Mutex g_lockFolderMutex{lock_ranks::kSerialLockFolder};
std::string& LockFolderSetting() {
  static std::string folder;
  return folder;
}

// What a lock file says of its holder: its process id, or 0 when the contents are no process id.
pid_t LockHolder(const std::string& lockFile) {
  const int fd = ::open(lockFile.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return 0;
  char text[32] = {};
  const ssize_t n = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  if (n <= 0) return 0;
  long pid = 0;
  std::size_t i = 0;
  while (i < static_cast<std::size_t>(n) && text[i] == ' ') ++i;
  const std::size_t digits = i;
  for (; i < static_cast<std::size_t>(n) && text[i] >= '0' && text[i] <= '9' && pid < 4194304 * 10L; ++i)
    pid = pid * 10 + (text[i] - '0');
  if (i == digits || (i < static_cast<std::size_t>(n) && text[i] != '\n')) return 0;
  return static_cast<pid_t>(pid);
}

bool ProcessExists(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

// Says once per run that the ports go without lock files, and why.
void ReportNoLockFolder(const std::string& folder, int err) {
  static std::atomic<bool> said{false};
  if (said.exchange(true)) return;
  std::fprintf(stderr,
               "Orvanta: w katalogu blokad %s nie można utworzyć pliku blokady portu (%s); porty "
               "szeregowe są otwierane na wyłączność bez niego.\n",
               folder.c_str(), std::strerror(err));
}

enum class LockResult { Taken, Held, NoFolder };

// Makes the lock file of the device (see the header): written whole under a name of its own,
// then linked to the lock's name, so nobody ever reads half a lock. A lock of a process that is
// gone is removed and the link tried once more.
LockResult TakeLockFile(const std::string& folder, const std::string& lockFile, int& err) {
  static std::atomic<unsigned> serial{0};
  const std::string own = folder + "LTMP." + std::to_string(::getpid()) + "." +
                          std::to_string(serial.fetch_add(1));
  char text[16];
  const int len = std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(::getpid()));
  for (int attempt = 0; attempt < 2; ++attempt) {
    const int fd = ::open(own.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
      err = errno;
      // A folder we may not write: still no port another program has locked.
      const pid_t holder = LockHolder(lockFile);
      return holder > 0 && ProcessExists(holder) ? LockResult::Held : LockResult::NoFolder;
    }
    const bool written = ::write(fd, text, static_cast<std::size_t>(len)) == len;
    ::close(fd);
    const int linked = written ? ::link(own.c_str(), lockFile.c_str()) : -1;
    err = errno;
    ::unlink(own.c_str());
    if (linked == 0) return LockResult::Taken;
    if (!written || err != EEXIST) return LockResult::NoFolder;
    const pid_t holder = LockHolder(lockFile);
    if (holder <= 0 || ProcessExists(holder)) return LockResult::Held;
    ::unlink(lockFile.c_str());  // its process is gone
  }
  return LockResult::Held;
}

}  // namespace

void SetSerialLockFolder(const std::string& folder) {
  MutexLock l(g_lockFolderMutex);
  LockFolderSetting() = folder.empty() || folder.back() == '/' ? folder : folder + "/";
}

std::string SerialLockFolder() {
  MutexLock l(g_lockFolderMutex);
  return LockFolderSetting().empty() ? std::string(kSerialLockFolder) : LockFolderSetting();
}

std::string SerialLockFileName(const std::string& devicePath) {
  std::error_code ec;
  std::string device = std::filesystem::canonical(devicePath, ec).string();
  if (ec) device = devicePath;
  constexpr std::string_view kDev = "/dev/";
  std::string name = device.rfind(kDev, 0) == 0 ? device.substr(kDev.size())
                                                 : std::filesystem::path(device).filename().string();
  for (char& c : name)
    if (c == '/') c = '_';
  return "LCK.." + name;
}

void SetSimulatedModemLines(const std::string& path, std::function<std::uint32_t()> lines) {
  MutexLock l(g_simLinesMutex);
  if (lines)
    SimLines()[path] = std::move(lines);
  else
    SimLines().erase(path);
}

bool SerialSpeedSupported(std::uint32_t baud) {
  speed_t code;
  return SpeedCode(baud, code);
}

SerialPort::~SerialPort() { Close(); }

int SerialPort::Open(const std::string& path, const SerialSettings& settings) {
  Close();
  if (::access(path.c_str(), F_OK) != 0) return -errno;  // no lock for a device that is not there
  // The lock file comes first: a held port is never opened, so its lines are never touched.
  const std::string folder = SerialLockFolder();
  const std::string lockFile = folder + SerialLockFileName(path);
  int err = 0;
  switch (TakeLockFile(folder, lockFile, err)) {
    case LockResult::Held: return -EBUSY;
    case LockResult::NoFolder: ReportNoLockFolder(folder, err); break;
    case LockResult::Taken: lockFile_ = lockFile; break;
  }
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int r = -errno;
    Close();
    return r;
  }
  fd_ = fd;
  path_ = path;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
    Close();
    return -EBUSY;
  }
  // Not every device is a tty that knows it; the lock file and flock still hold.
  (void)::ioctl(fd, TIOCEXCL);
  const int r = Configure(settings);
  if (r < 0) {
    Close();
    return r;
  }
  return 0;
}

int SerialPort::Adopt(int fd) {
  Close();
  if (fd < 0) return -EBADF;
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) return -errno;
  fd_ = fd;
  return 0;
}

void SerialPort::Close() {
  if (fd_ >= 0) {
    // The kernel keeps TIOCEXCL on the tty until its last descriptor closes; another descriptor
    // (a simulated peer's hold on its pseudo-terminal) would keep the port from everybody else.
    if (!path_.empty()) (void)::ioctl(fd_, TIOCNXCL);
    ::close(fd_);
    fd_ = -1;
  }
  path_.clear();
  if (!lockFile_.empty()) {
    ::unlink(lockFile_.c_str());
    lockFile_.clear();
  }
}

int SerialPort::Configure(const SerialSettings& s) {
  if (fd_ < 0) return -EBADF;
  termios t{};
  if (::tcgetattr(fd_, &t) < 0) return -errno;
  // A speed without a termios code (an exact one an operator typed) is framed at a standard
  // speed first and then set by its number.
  const bool byNumber = s.baud != 0 && !SerialSpeedSupported(s.baud);
  SerialSettings framing = s;
  if (byNumber) framing.baud = 38400;
  const int r = BuildSerialTermios(framing, t);
  if (r < 0) return r;
  if (::tcsetattr(fd_, TCSANOW, &t) < 0) return -errno;
  return byNumber ? SetSerialSpeedByNumber(fd_, s.baud) : 0;
}

int BuildSerialTermios(const SerialSettings& s, termios& t) {
  speed_t speed;
  if (!SpeedCode(s.baud, speed)) return -EINVAL;
  if (s.dataBits < 5 || s.dataBits > 8 || (s.stopBits != 1 && s.stopBits != 2)) return -EINVAL;
  ::cfmakeraw(&t);
  t.c_cflag |= CLOCAL | CREAD;
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  switch (s.dataBits) {
    case 5: t.c_cflag |= CS5; break;
    case 6: t.c_cflag |= CS6; break;
    case 7: t.c_cflag |= CS7; break;
    default: t.c_cflag |= CS8; break;
  }
  switch (s.parity) {
    case SerialParity::None: break;
    case SerialParity::Odd: t.c_cflag |= PARENB | PARODD; break;
    case SerialParity::Even: t.c_cflag |= PARENB; break;
    case SerialParity::Mark: t.c_cflag |= PARENB | CMSPAR | PARODD; break;
    case SerialParity::Space: t.c_cflag |= PARENB | CMSPAR; break;
  }
  if (s.parity != SerialParity::None) t.c_iflag |= INPCK;
  if (s.stopBits == 2) t.c_cflag |= CSTOPB;
  if (s.rtsCts) t.c_cflag |= CRTSCTS;
  t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  // With O_NONBLOCK and VMIN 1 an empty read gives EAGAIN and 0 means the line hung up; the
  // waiting is done by poll with a time-out.
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  if (::cfsetispeed(&t, speed) < 0 || ::cfsetospeed(&t, speed) < 0) return -errno;
  return 0;
}

long SerialPort::Read(void* buf, std::size_t len, std::uint32_t timeoutMs) {
  if (fd_ < 0) return -EBADF;
  if (len == 0) return 0;
  for (;;) {
    const ssize_t n = ::read(fd_, buf, len);
    if (n > 0) return static_cast<long>(n);
    if (n == 0) return -EPIPE;  // end of file: the other side is gone
    if (errno == EINTR) continue;
    if (errno == EIO) return -EPIPE;  // a pseudo-terminal whose other side closed
    if (errno != EAGAIN && errno != EWOULDBLOCK) return -errno;
    if (timeoutMs == 0) return 0;
    short rev = 0;
    const int w = WaitFor(fd_, POLLIN, timeoutMs, rev);
    if (w <= 0) return w;
    if ((rev & POLLIN) == 0) {
      if (rev & (POLLHUP | POLLERR)) return -EPIPE;
      if (rev & POLLNVAL) return -EBADF;
    }
    timeoutMs = 0;  // one wait only; the retry reads what arrived
  }
}

long SerialPort::Write(const void* buf, std::size_t len, std::uint32_t timeoutMs) {
  if (fd_ < 0) return -EBADF;
  const auto* p = static_cast<const unsigned char*>(buf);
  std::size_t done = 0;
  const std::uint64_t deadline = MonotonicMs() + timeoutMs;
  while (done < len) {
    const ssize_t n = ::write(fd_, p + done, len - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EIO) return -EPIPE;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return -errno;
    const std::uint64_t now = MonotonicMs();
    if (now >= deadline) break;
    short rev = 0;
    const int w = WaitFor(fd_, POLLOUT, static_cast<std::uint32_t>(deadline - now), rev);
    if (w < 0) return w;
    if (w == 0) break;
    if ((rev & POLLOUT) == 0 && (rev & (POLLHUP | POLLERR | POLLNVAL))) return -EPIPE;
  }
  return static_cast<long>(done);
}

long SerialPort::BytesWaiting() const {
  if (fd_ < 0) return -EBADF;
  int n = 0;
  if (::ioctl(fd_, FIONREAD, &n) < 0) return -errno;
  return n;
}

int SerialPort::ModemLines(std::uint32_t& lines) const {
  lines = 0;
  if (fd_ < 0) return -EBADF;
  if (!path_.empty()) {
    std::function<std::uint32_t()> sim;
    {
      MutexLock l(g_simLinesMutex);
      const auto it = SimLines().find(path_);
      if (it != SimLines().end()) sim = it->second;
    }
    if (sim) {
      lines = sim();
      return 0;
    }
  }
  int m = 0;
  if (::ioctl(fd_, TIOCMGET, &m) < 0) return -errno;
  if (m & TIOCM_CAR) lines |= kSerialLineCd;
  if (m & TIOCM_CTS) lines |= kSerialLineCts;
  if (m & TIOCM_DSR) lines |= kSerialLineDsr;
  if (m & TIOCM_RNG) lines |= kSerialLineRi;
  if (m & TIOCM_DTR) lines |= kSerialLineDtr;
  if (m & TIOCM_RTS) lines |= kSerialLineRts;
  return 0;
}

int SerialPort::SetModemLines(bool dtr, bool rts) {
  if (fd_ < 0) return -EBADF;
  int set = (dtr ? TIOCM_DTR : 0) | (rts ? TIOCM_RTS : 0);
  int clear = (dtr ? 0 : TIOCM_DTR) | (rts ? 0 : TIOCM_RTS);
  if (set && ::ioctl(fd_, TIOCMBIS, &set) < 0) return -errno;
  if (clear && ::ioctl(fd_, TIOCMBIC, &clear) < 0) return -errno;
  return 0;
}

int SerialPort::Flush() {
  if (fd_ < 0) return -EBADF;
  if (::tcflush(fd_, TCIOFLUSH) < 0) return -errno;
  return 0;
}

std::string SerialPortPathFromMap(unsigned n, std::string_view map) {
  if (n == 0) return {};
  while (!map.empty()) {
    const auto nl = map.find('\n');
    std::string_view l = Trim(map.substr(0, nl));
    map = nl == std::string_view::npos ? std::string_view() : map.substr(nl + 1);
    if (l.empty() || l.front() == '#' || l.front() == ';') continue;
    const auto eq = l.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string_view key = Trim(l.substr(0, eq));
    const std::string_view value = Trim(l.substr(eq + 1));
    if (key.empty() || key.size() > 5 || value.empty()) continue;
    unsigned k = 0;
    bool digits = true;
    for (char c : key) {
      if (c < '0' || c > '9') {
        digits = false;
        break;
      }
      k = k * 10 + static_cast<unsigned>(c - '0');
    }
    if (digits && k == n) return std::string(value);
  }
  return "/dev/ttyS" + std::to_string(n - 1);
}

std::string SerialPortPath(unsigned n, const std::string& dataFolder) {
  std::string folder = dataFolder;
  if (!folder.empty() && folder.back() != '/') folder += '/';
  std::ifstream f(folder + "ports.map", std::ios::binary);
  std::string text;
  // The map is a handful of lines; anything past 64 KB is not a port map.
  if (f) {
    text.resize(65536);
    f.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(f.gcount()));
  }
  return SerialPortPathFromMap(n, text);
}

}  // namespace orv
