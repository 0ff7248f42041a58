#include "platform/FolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace orv {
namespace {

pid_t ReadHolder(int fd) {
  char text[24] = {};
  const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
  if (n <= 0) return 0;
  char* end = nullptr;
  const long pid = std::strtol(text, &end, 10);
  return end != text && pid > 0 && pid <= 0x7FFFFFFF ? static_cast<pid_t>(pid) : 0;
}

}  // namespace

TFolderLock::Result TFolderLock::Take(const std::string& folder, const std::string& name) {
  Release();
  holder_ = 0;
  error_ = 0;
  const std::string path = folder + name;
  bool writable = true;
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0 && (errno == EROFS || errno == EACCES || errno == EPERM)) {
    // A folder this program may only read: the lock of one that writes it still counts.
    writable = false;
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  }
  if (fd < 0) {
    error_ = errno;
    return Result::Unlocked;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    if (err == EWOULDBLOCK) holder_ = ReadHolder(fd);
    ::close(fd);
    if (err == EWOULDBLOCK) return Result::Held;
    error_ = err;
    return Result::Unlocked;
  }
  if (writable) {
    char text[24];
    const int len = std::snprintf(text, sizeof text, "%d\n", static_cast<int>(::getpid()));
    // Only told in a refusal: a failed write takes nothing from the lock.
    if (::ftruncate(fd, 0) == 0) (void)!::pwrite(fd, text, static_cast<std::size_t>(len), 0);
  }
  fd_ = fd;
  return Result::Taken;
}

void TFolderLock::Release() {
  if (fd_ < 0) return;
  // The file stays: removing it would let a program that opened it just before lock a file no
  // other program can find any more.
  ::close(fd_);
  fd_ = -1;
}

}  // namespace orv
