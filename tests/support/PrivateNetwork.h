#pragma once
// Moves the calling thread into a network namespace of its own with its loopback up, and back at
// the end. Threads the calling thread starts meanwhile (an engine's) stay in it: a test can run a
// server on a port the machine uses, or take the loopback down under a connection, so that its
// peer vanishes without a FIN or a reset reaching anyone. Root only: ok() is false elsewhere.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace orv::test {

class PrivateNetwork {
 public:
  PrivateNetwork() {
    saved_ = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    if (saved_ < 0 || ::unshare(CLONE_NEWNET) != 0) return;
    entered_ = true;
    ok_ = SetLoopback(true);
  }
  ~PrivateNetwork() {
    if (entered_ && ::setns(saved_, CLONE_NEWNET) != 0)
      ADD_FAILURE() << "the thread did not get back to its network namespace";
    if (saved_ >= 0) ::close(saved_);
  }
  PrivateNetwork(const PrivateNetwork&) = delete;
  PrivateNetwork& operator=(const PrivateNetwork&) = delete;
  bool ok() const { return ok_; }

  // The namespace's loopback up or down (a new namespace's starts down); raised and lowered here
  // rather than through iproute2's "ip".
  bool SetLoopback(bool up) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    ifreq ifr{};
    std::strncpy(ifr.ifr_name, "lo", IFNAMSIZ - 1);
    bool done = ::ioctl(fd, SIOCGIFFLAGS, &ifr) == 0;
    if (done) {
      ifr.ifr_flags = static_cast<short>(up ? ifr.ifr_flags | IFF_UP : ifr.ifr_flags & ~IFF_UP);
      done = ::ioctl(fd, SIOCSIFFLAGS, &ifr) == 0;
    }
    ::close(fd);
    return done;
  }

 private:
  int saved_ = -1;
  bool entered_ = false;
  bool ok_ = false;
};

}  // namespace orv::test
