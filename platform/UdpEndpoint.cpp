/*
 * Sends and receives single IPv4 datagrams: a send never waits, and a receive polls first. Open
 * replaces an earlier socket but leaves the stored peer alone, so the peer can be set before or
 * after it.
 */
#include "platform/UdpEndpoint.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/Socket.h"

namespace orv {

int TUdpEndpoint::Open(const std::string& address, std::uint16_t port) {
  Close();
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -errno;
  // Stored before the bind, so Close still finds the descriptor when the address or port is
  // refused.
  fd_ = fd;
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(port);
  if (inet_pton(AF_INET, address.c_str(), &local.sin_addr) != 1) return -EINVAL;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) return -errno;
  return 0;
}

bool TUdpEndpoint::SetPeer(const std::string& address, std::uint16_t port) {
  // A cleared peer has family 0, which SendTo rejects with -EDESTADDRREQ, so a failed parse cannot
  // leave the old peer in use.
  peer_ = sockaddr_in{};
  sockaddr_in p{};
  p.sin_family = AF_INET;
  p.sin_port = htons(port);
  if (inet_pton(AF_INET, address.c_str(), &p.sin_addr) != 1) return false;
  peer_ = p;
  return true;
}

ssize_t TUdpEndpoint::Send(const void* data, std::size_t len) { return SendTo(data, len, peer_); }

ssize_t TUdpEndpoint::SendTo(const void* data, std::size_t len, const sockaddr_in& to) {
  if (fd_ < 0) return -EBADF;
  if (to.sin_family != AF_INET) return -EDESTADDRREQ;
  // With MSG_DONTWAIT a full send buffer gives -EAGAIN at once instead of holding up the caller.
  const ssize_t n = ::sendto(fd_, data, len, MSG_NOSIGNAL | MSG_DONTWAIT,
                             reinterpret_cast<const sockaddr*>(&to), sizeof to);
  return n >= 0 ? n : -errno;
}

ssize_t TUdpEndpoint::Receive(void* buf, std::size_t len, std::uint32_t timeoutMs, sockaddr_in* from) {
  const int w = PollFd(fd_, false, timeoutMs);
  if (w < 0) return w;
  if (w == 0) return -ETIMEDOUT;
  sockaddr_in src{};
  socklen_t sl = sizeof src;
  // The datagram can be gone by now, for example when another thread took it. MSG_DONTWAIT then
  // gives EAGAIN, reported as a time-out, where a blocking call would wait past timeoutMs.
  const ssize_t n = ::recvfrom(fd_, buf, len, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&src), &sl);
  if (n < 0) return errno == EAGAIN ? -ETIMEDOUT : -errno;
  if (from) *from = src;
  return n;
}

std::uint16_t TUdpEndpoint::LocalPort() const {
  if (fd_ < 0) return 0;
  sockaddr_in a{};
  socklen_t l = sizeof a;
  if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &l) != 0) return 0;
  return ntohs(a.sin_port);
}

void TUdpEndpoint::Shutdown() {
  if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
}

void TUdpEndpoint::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

std::string Ipv4Text(const sockaddr_in& a) {
  char text[INET_ADDRSTRLEN] = {};
  if (!inet_ntop(AF_INET, &a.sin_addr, text, sizeof text)) return {};
  return text;
}

}  // namespace orv
