#include "platform/ByteLink.h"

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

}  // namespace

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
  if (hook) return hook(fd, ms);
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
