/*
 * Wraps TCP, local stream and UDP sockets so that failures come back as negative errno values, as
 * false or as an empty result. Waits go through PollFd, which counts against a steady clock, and
 * the transfers after them use MSG_DONTWAIT so that they cannot block even on a blocking
 * descriptor. Each object holds one descriptor, -1 when closed; Connect, ConnectLocal, Listen and
 * Bind close the old one first and store the new one only once it is fully set up.
 */
#include "platform/Socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace orv {
namespace {

// Milliseconds of a clock that is never set back or forward, so changing the system time does not
// stretch or cut a wait.
std::uint64_t MonoMs() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

// Resolves an address text for binding: a numeric IPv4 or IPv6 address, or "" for IPv4 any.
bool BindAddress(const std::string& address, std::uint16_t port, sockaddr_storage* ss,
                 socklen_t* len) {
  // Clearing first zeroes the fields that are not set below, such as the IPv6 scope and flow
  // fields.
  std::memset(ss, 0, sizeof(*ss));
  auto* v4 = reinterpret_cast<sockaddr_in*>(ss);
  auto* v6 = reinterpret_cast<sockaddr_in6*>(ss);
  // A successful inet_pton has already written the address into ss; host names are not looked up
  // here.
  if (address.empty() || inet_pton(AF_INET, address.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(port);
    if (address.empty()) v4->sin_addr.s_addr = htonl(INADDR_ANY);
    *len = sizeof(sockaddr_in);
    return true;
  }
  if (inet_pton(AF_INET6, address.c_str(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(port);
    *len = sizeof(sockaddr_in6);
    return true;
  }
  return false;
}

// The port the kernel really gave, which matters after binding to port 0. It is 0 for a closed
// descriptor, on an error, and for families without ports such as a local socket.
std::uint16_t LocalPortOf(int fd) {
  if (fd < 0) return 0;
  sockaddr_storage ss{};
  socklen_t len = sizeof(ss);
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&ss), &len) != 0) return 0;
  if (ss.ss_family == AF_INET) return ntohs(reinterpret_cast<sockaddr_in*>(&ss)->sin_port);
  if (ss.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6*>(&ss)->sin6_port);
  return 0;
}

}  // namespace

// Returns 1 when ready, 0 on time-out, or a negative errno value. A signal does not restart the
// time: with 60 ms given and an interruption after 20, the next poll waits the remaining 40.
int PollFd(int fd, bool forWrite, std::uint32_t timeoutMs) {
  if (fd < 0) return -EBADF;
  const std::uint64_t deadline = MonoMs() + timeoutMs;
  for (;;) {
    pollfd p{fd, static_cast<short>(forWrite ? POLLOUT : POLLIN), 0};
    const std::uint64_t now = MonoMs();
    const int wait = now >= deadline ? 0 : static_cast<int>(deadline - now);
    const int r = ::poll(&p, 1, wait);
    if (r > 0) return 1;  // ready, or an error/hang-up that the next call reports
    if (r == 0) return 0;
    if (errno != EINTR) return -errno;
  }
}

// The length is checked before the cast, so a short address is not read past its end; it gives an
// empty text, as any other family does.
std::string SockAddrText(const void* sa, unsigned len) {
  char text[INET6_ADDRSTRLEN] = {};
  const auto* base = static_cast<const sockaddr*>(sa);
  if (base->sa_family == AF_INET && len >= sizeof(sockaddr_in)) {
    inet_ntop(AF_INET, &static_cast<const sockaddr_in*>(sa)->sin_addr, text, sizeof(text));
  } else if (base->sa_family == AF_INET6 && len >= sizeof(sockaddr_in6)) {
    inet_ntop(AF_INET6, &static_cast<const sockaddr_in6*>(sa)->sin6_addr, text, sizeof(text));
  }
  return text;
}

// ---- TCP connection ----

TcpSocket& TcpSocket::operator=(TcpSocket&& o) noexcept {
  // Without this test, assigning a socket to itself would close its own connection. The source is
  // set to -1 so that just one object closes the descriptor.
  if (this != &o) {
    Close();
    fd_ = o.fd_;
    o.fd_ = -1;
  }
  return *this;
}

void TcpSocket::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void TcpSocket::Abort() {
  if (fd_ < 0) return;
  // Lingering switched on with a time of 0 makes close drop unsent data and reset a TCP connection
  // instead of ending it in the normal way.
  const linger reset{1, 0};
  (void)::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
  Close();
}

// Ends both directions but keeps the descriptor, so a thread waiting on it wakes up and its number
// cannot go to another file before Close.
void TcpSocket::Shutdown() {
  if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
}

// Tries the host's addresses in the order the resolver gives them until one connects. The time-out
// is shared by all attempts and starts after the name lookup; on failure the result is the error
// of the last attempt.
int TcpSocket::Connect(const std::string& host, std::uint16_t port, std::uint32_t timeoutMs) {
  Close();
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  const std::string service = std::to_string(port);
  if (host.empty() || getaddrinfo(host.c_str(), service.c_str(), &hints, &list) != 0 || !list)
    return -EHOSTUNREACH;
  const std::uint64_t deadline = MonoMs() + timeoutMs;
  int result = -ECONNREFUSED;
  for (addrinfo* ai = list; ai; ai = ai->ai_next) {
    const int fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC, ai->ai_protocol);
    if (fd < 0) {
      result = -errno;
      continue;
    }
    // The original flags are kept so that the descriptor can be made blocking again once
    // connected; it is non-blocking only to let the connect be timed.
    const int flags = fcntl(fd, F_GETFL, 0);
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    int r = ::connect(fd, ai->ai_addr, ai->ai_addrlen);
    if (r != 0 && errno == EINPROGRESS) {
      const std::uint64_t now = MonoMs();
      const int w = PollFd(fd, true, now >= deadline ? 0 : static_cast<std::uint32_t>(deadline - now));
      if (w == 1) {
        int err = 0;
        socklen_t el = sizeof(err);
        // A failed connect also makes the socket ready for writing, so readiness alone proves
        // nothing; SO_ERROR tells how it ended.
        getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &el);
        r = err == 0 ? 0 : -1;
        // errno is set by hand here and below because the common failure path reads its result
        // from there.
        errno = err;
      } else {
        r = -1;
        errno = w == 0 ? ETIMEDOUT : -w;
      }
    }
    if (r == 0) {
      fcntl(fd, F_SETFL, flags);
      const int one = 1;
      // Sends small pieces at once instead of holding them back until earlier data is
      // acknowledged.
      setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
      fd_ = fd;
      result = 0;
      break;
    }
    // Taken before the close, which may change errno.
    result = -errno;
    ::close(fd);
    if (MonoMs() >= deadline) break;
  }
  freeaddrinfo(list);
  return result;
}

// Returns the count, 0 when the other end has closed, or a negative error; -EAGAIN means nothing
// is waiting.
ssize_t TcpSocket::RecvNow(void* buf, std::size_t len) {
  if (fd_ < 0) return -EBADF;
  for (;;) {
    const ssize_t n = ::recv(fd_, buf, len, MSG_DONTWAIT);
    if (n >= 0) return n;
    if (errno != EINTR) return -errno;
  }
}

ssize_t TcpSocket::PeekNow(void* buf, std::size_t len) {
  if (fd_ < 0) return -EBADF;
  for (;;) {
    // MSG_PEEK leaves the bytes in the queue, so the next receive gets them again.
    const ssize_t n = ::recv(fd_, buf, len, MSG_DONTWAIT | MSG_PEEK);
    if (n >= 0) return n;
    if (errno != EINTR) return -errno;
  }
}

ssize_t TcpSocket::Recv(void* buf, std::size_t len, std::uint32_t timeoutMs) {
  const int w = WaitReadable(timeoutMs);
  if (w < 0) return w;
  if (w == 0) return -ETIMEDOUT;
  const ssize_t n = RecvNow(buf, len);
  // The wait can report data that is gone by the time of the read; that counts as a time-out, so
  // callers have one code for nothing received.
  return n == -EAGAIN ? -ETIMEDOUT : n;
}

int TcpSocket::ConnectLocal(const std::string& path) {
  Close();
  sockaddr_un a{};
  if (path.empty()) return -ENOENT;
  // The size must stay below the array's, so that the zero byte ending the path still fits.
  if (path.size() >= sizeof a.sun_path) return -ENAMETOOLONG;
  a.sun_family = AF_UNIX;
  std::memcpy(a.sun_path, path.data(), path.size());
  // Not blocking while connecting: a server whose queue is full refuses at once.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -errno;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    const int err = errno;
    ::close(fd);
    return -err;
  }
  // Only the connect had to be non-blocking; other flags are kept as they are.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL, 0) & ~O_NONBLOCK);
  fd_ = fd;
  return 0;
}

// The time-out applies to each piece, so a slow sender can stretch the whole call well past it.
// The count is less than len when the other end closes or a piece fails: 8 wanted, 3 received and
// then a close returns 3.
std::size_t TcpSocket::RecvExact(void* buf, std::size_t len, std::uint32_t pieceTimeoutMs) {
  auto* p = static_cast<unsigned char*>(buf);
  std::size_t got = 0;
  while (got < len) {
    const ssize_t n = Recv(p + got, len - got, pieceTimeoutMs);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got;
}

// The time-out starts anew each time the send buffer is full. After false, part of the data may
// already be sent, so the stream cannot simply be carried on with a repeat.
bool TcpSocket::SendAll(const void* data, std::size_t len, std::uint32_t timeoutMs) {
  if (fd_ < 0) return false;
  const auto* p = static_cast<const unsigned char*>(data);
  std::size_t done = 0;
  while (done < len) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error; otherwise SIGPIPE would by
    // default end the process.
    const ssize_t n = ::send(fd_, p + done, len - done, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (PollFd(fd_, true, timeoutMs) != 1) return false;
      continue;
    }
    return false;
  }
  return true;
}

std::string TcpSocket::PeerAddress() const {
  if (fd_ < 0) return {};
  sockaddr_storage ss{};
  socklen_t len = sizeof(ss);
  // A local socket's peer has no numeric address, so it yields an empty text like a failure does.
  if (getpeername(fd_, reinterpret_cast<sockaddr*>(&ss), &len) != 0) return {};
  return SockAddrText(&ss, len);
}

std::uint16_t TcpSocket::LocalPort() const { return LocalPortOf(fd_); }

// ---- TCP listener ----

int TcpListener::Listen(const std::string& address, std::uint16_t port, int backlog) {
  Close();
  sockaddr_storage ss;
  socklen_t len = 0;
  if (!BindAddress(address, port, &ss, &len)) return -EINVAL;
  const int fd = ::socket(ss.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -errno;
  const int one = 1;
  // Lets a restarted server bind its port again while old connections still linger in TIME_WAIT.
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
  if (::bind(fd, reinterpret_cast<sockaddr*>(&ss), len) != 0 || ::listen(fd, backlog) != 0) {
    const int e = errno;
    ::close(fd);
    return -e;
  }
  fd_ = fd;
  return 0;
}

TcpSocket TcpListener::Accept(std::uint32_t timeoutMs) {
  int error = 0;
  return Accept(timeoutMs, error);
}

// A time-out gives an invalid socket with error at 0; a failed accept4 gives one with its negative
// errno value.
TcpSocket TcpListener::Accept(std::uint32_t timeoutMs, int& error) {
  error = 0;
  if (PollFd(fd_, false, timeoutMs) != 1) return TcpSocket();
  for (;;) {
    const int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd >= 0) {
      // Accepted non-blocking so a vanished client cannot hang the accept; the connection
      // itself is used blocking with polled waits.
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL, 0) & ~O_NONBLOCK);
      const int one = 1;
      setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
      return TcpSocket(fd);
    }
    if (errno != EINTR) {
      error = -errno;
      return TcpSocket();
    }
  }
}

std::uint16_t TcpListener::LocalPort() const { return LocalPortOf(fd_); }

void TcpListener::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

// ---- UDP ----

int UdpSocket::Bind(const std::string& address, std::uint16_t port) {
  Close();
  sockaddr_storage ss;
  socklen_t len = 0;
  if (!BindAddress(address, port, &ss, &len)) return -EINVAL;
  const int fd = ::socket(ss.ss_family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -errno;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&ss), len) != 0) {
    const int e = errno;
    ::close(fd);
    return -e;
  }
  fd_ = fd;
  return 0;
}

int UdpSocket::SetBroadcast(bool on) {
  // Without this option the kernel refuses to send to a broadcast address.
  const int v = on ? 1 : 0;
  return setsockopt(fd_, SOL_SOCKET, SO_BROADCAST, &v, sizeof(v)) == 0 ? 0 : -errno;
}

ssize_t UdpSocket::SendTo(const void* data, std::size_t len, const std::string& host,
                          std::uint16_t port) {
  if (fd_ < 0) return -EBADF;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* list = nullptr;
  const std::string service = std::to_string(port);
  if (getaddrinfo(host.c_str(), service.c_str(), &hints, &list) != 0 || !list)
    return -EHOSTUNREACH;
  // Stays the result when the host has no address of the family this socket was bound with.
  ssize_t result = -EAFNOSUPPORT;
  sockaddr_storage own{};
  socklen_t ol = sizeof(own);
  getsockname(fd_, reinterpret_cast<sockaddr*>(&own), &ol);
  for (addrinfo* ai = list; ai; ai = ai->ai_next) {
    // An IPv4 socket cannot send to an IPv6 address, so addresses of other families are passed
    // over. The first match is the only one tried, whether its send works or not.
    if (ai->ai_family != own.ss_family) continue;
    const ssize_t n = ::sendto(fd_, data, len, MSG_NOSIGNAL, ai->ai_addr, ai->ai_addrlen);
    result = n >= 0 ? n : -errno;
    break;
  }
  freeaddrinfo(list);
  return result;
}

// One call takes one datagram: what exceeds len is cut off and lost. 0 is an empty datagram here
// and not the end of a connection.
ssize_t UdpSocket::RecvFrom(void* buf, std::size_t len, std::uint32_t timeoutMs,
                            std::string* fromHost, std::uint16_t* fromPort) {
  const int w = PollFd(fd_, false, timeoutMs);
  if (w < 0) return w;
  if (w == 0) return -ETIMEDOUT;
  sockaddr_storage ss{};
  socklen_t sl = sizeof(ss);
  const ssize_t n =
      ::recvfrom(fd_, buf, len, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&ss), &sl);
  // The kernel may drop a datagram with a bad checksum after poll has reported it; the read then
  // finds nothing and this counts as a time-out.
  if (n < 0) return errno == EAGAIN ? -ETIMEDOUT : -errno;
  if (fromHost) *fromHost = SockAddrText(&ss, sl);
  if (fromPort) {
    *fromPort = ss.ss_family == AF_INET
                    ? ntohs(reinterpret_cast<sockaddr_in*>(&ss)->sin_port)
                    : ss.ss_family == AF_INET6
                          ? ntohs(reinterpret_cast<sockaddr_in6*>(&ss)->sin6_port)
                          : 0;
  }
  return n;
}

std::uint16_t UdpSocket::LocalPort() const { return LocalPortOf(fd_); }

void UdpSocket::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace orv
