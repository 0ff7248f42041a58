#include "platform/ByteLink.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <mutex>
#include <thread>

#include "platform/Mutex.h"
#include "platform/Socket.h"

namespace orv {

namespace {

constinit Mutex g_hookMutex{lock_ranks::kLinkWaitHook};
std::function<int(int, std::uint32_t)>& WaitHook() {
  static std::function<int(int, std::uint32_t)> hook;
  return hook;
}

thread_local TLinkWake* t_wake = nullptr;

}  // namespace

TLinkWake::TLinkWake() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

TLinkWake::~TLinkWake() {
  if (fd_ >= 0) ::close(fd_);
}

void TLinkWake::Signal() {
  if (fd_ < 0) return;
  const std::uint64_t one = 1;
  // A full counter (EAGAIN) already says "signalled".
  (void)!::write(fd_, &one, sizeof one);
}

bool TLinkWake::Take() {
  if (fd_ < 0) return false;
  std::uint64_t n = 0;
  return ::read(fd_, &n, sizeof n) == static_cast<ssize_t>(sizeof n) && n != 0;
}

void SetThreadLinkWake(TLinkWake* wake) { t_wake = wake; }

void TByteLink::Purge() {
  std::uint8_t sink[512];
  long left = Waiting();
  while (left > 0) {
    const long n = Read(sink, left < static_cast<long>(sizeof sink) ? static_cast<std::size_t>(left)
                                                                      : sizeof sink);
    if (n <= 0) return;
    left -= n;
  }
}

int TByteLink::ModemLines(std::uint32_t& lines) {
  lines = 0;
  return -ENOTTY;
}

int LinkWait(int fd, std::uint32_t ms) {
  std::function<int(int, std::uint32_t)> hook;
  {
    MutexLock l(g_hookMutex);
    hook = WaitHook();
  }
  if (hook) {
    if (t_wake == nullptr || ms <= 1) return hook(fd, ms);
    // A test's wait steps its manual clock; a link thread's long idle wait goes a millisecond at
    // a time and ends, as the real one does, when bytes come or a command is queued meanwhile
    // (in one step the clock would leap past the time-out the command's sender waits with).
    for (std::uint32_t left = ms; left > 0; --left) {
      if (t_wake->Take()) return 0;
      pollfd p{fd, POLLIN, 0};
      if (fd >= 0 && ::poll(&p, 1, 0) > 0) return 1;
      if (const int r = hook(fd, 1); r != 0) return r;
    }
    return 0;
  }
  if (t_wake != nullptr && t_wake->Fd() >= 0) {
    pollfd p[2] = {{t_wake->Fd(), POLLIN, 0}, {fd, POLLIN, 0}};
    const nfds_t n = fd < 0 ? 1 : 2;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          until - std::chrono::steady_clock::now());
      const int r = ::poll(p, n, left.count() > 0 ? static_cast<int>(left.count()) : 0);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) return 0;
      if (p[0].revents != 0) (void)t_wake->Take();
      return n == 2 && p[1].revents != 0 ? 1 : 0;
    }
  }
  if (fd < 0) {
    if (ms != 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return 0;
  }
  return PollFd(fd, false, ms) > 0 ? 1 : 0;
}

void SetLinkWaitHook(std::function<int(int fd, std::uint32_t ms)> hook) {
  MutexLock l(g_hookMutex);
  WaitHook() = std::move(hook);
}

}  // namespace orv
