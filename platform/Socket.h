#pragma once
// Small POSIX sockets: TCP client and server connections and UDP datagrams. Sockets stay
// blocking; every wait goes through poll with a bounded time-out, so no thread ever hangs on a
// peer. Results: counts or 0 on success, a negative errno on failure.
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace orv {

// Waits up to timeoutMs until fd is readable (or writable). 1 ready, 0 time-out, <0 -errno.
int PollFd(int fd, bool forWrite, std::uint32_t timeoutMs);

// "a.b.c.d" or "x:y::z" of a socket address; empty when it is neither.
std::string SockAddrText(const void* sockaddr, unsigned len);

class TcpSocket {
 public:
  TcpSocket() = default;
  explicit TcpSocket(int fd) : fd_(fd) {}
  ~TcpSocket() { Close(); }
  TcpSocket(TcpSocket&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
  TcpSocket& operator=(TcpSocket&& o) noexcept;
  TcpSocket(const TcpSocket&) = delete;
  TcpSocket& operator=(const TcpSocket&) = delete;

  bool Valid() const { return fd_ >= 0; }
  int Fd() const { return fd_; }

  // Connects to host (name or address) and port, trying each address the name resolves to,
  // within timeoutMs in all. 0, or -errno (-EHOSTUNREACH when the name does not resolve).
  int Connect(const std::string& host, std::uint16_t port, std::uint32_t timeoutMs);
  // Connects to a stream socket at a path of the file system (a Unix socket, a local program's
  // server), without waiting: every call below then works on it as on a TCP connection. 0, or
  // -errno (-ENAMETOOLONG when the path does not fit a socket address, -EAGAIN when the server's
  // queue of connections is full).
  int ConnectLocal(const std::string& path);
  void Close();
  // Closes with a reset: nothing still queued for the peer is sent or retried, and the
  // connection is gone at once (for a peer that has gone silent).
  void Abort();
  // Ends both directions; safe from another thread to wake a wait on this socket.
  void Shutdown();

  // 1 when bytes (or the end of the stream) are waiting, 0 on time-out, <0 on error.
  int WaitReadable(std::uint32_t timeoutMs) const { return PollFd(fd_, false, timeoutMs); }
  // One receive of what is waiting, without waiting: >0 bytes, 0 peer closed, <0 -errno
  // (-EAGAIN when nothing is there).
  ssize_t RecvNow(void* buf, std::size_t len);
  // Looks at up to len waiting bytes without taking them; same results as RecvNow.
  ssize_t PeekNow(void* buf, std::size_t len);
  // Waits up to timeoutMs for the first byte, then takes what is waiting, up to len:
  // >0 bytes, 0 peer closed, -ETIMEDOUT, or another -errno.
  ssize_t Recv(void* buf, std::size_t len, std::uint32_t timeoutMs);
  // Takes exactly len bytes, waiting up to pieceTimeoutMs for each piece; returns how many
  // arrived before a wait ran out or the stream ended.
  std::size_t RecvExact(void* buf, std::size_t len, std::uint32_t pieceTimeoutMs);
  // Sends every byte, waiting up to timeoutMs for room each time. False on error or time-out.
  [[nodiscard]] bool SendAll(const void* data, std::size_t len, std::uint32_t timeoutMs);
  [[nodiscard]] bool SendText(const std::string& text, std::uint32_t timeoutMs) {
    return SendAll(text.data(), text.size(), timeoutMs);
  }

  std::string PeerAddress() const;
  std::uint16_t LocalPort() const;

 private:
  int fd_ = -1;
};

class TcpListener {
 public:
  TcpListener() = default;
  ~TcpListener() { Close(); }
  TcpListener(const TcpListener&) = delete;
  TcpListener& operator=(const TcpListener&) = delete;

  // Listens on address ("0.0.0.0", "::", "127.0.0.1", ...) and port (0: any free port).
  // 0, or -errno (-EADDRINUSE when the port is taken, -EINVAL for a bad address).
  int Listen(const std::string& address, std::uint16_t port, int backlog = 32);
  bool Valid() const { return fd_ >= 0; }
  // Waits up to timeoutMs for a connection; an invalid socket on time-out or error.
  TcpSocket Accept(std::uint32_t timeoutMs);
  // The same; error is 0 on success and on time-out, else -errno of the failed accept
  // (-EMFILE and -ENFILE when no descriptor is left for the connection).
  TcpSocket Accept(std::uint32_t timeoutMs, int& error);
  std::uint16_t LocalPort() const;
  void Close();

 private:
  int fd_ = -1;
};

class UdpSocket {
 public:
  UdpSocket() = default;
  ~UdpSocket() { Close(); }
  UdpSocket(const UdpSocket&) = delete;
  UdpSocket& operator=(const UdpSocket&) = delete;

  // Binds to address and port (0: any free port). 0 or -errno.
  int Bind(const std::string& address, std::uint16_t port);
  bool Valid() const { return fd_ >= 0; }
  int SetBroadcast(bool on);
  // Sends one datagram; bytes sent or -errno.
  ssize_t SendTo(const void* data, std::size_t len, const std::string& host, std::uint16_t port);
  // Waits up to timeoutMs for one datagram: its length (cut to len), -ETIMEDOUT, or -errno.
  ssize_t RecvFrom(void* buf, std::size_t len, std::uint32_t timeoutMs, std::string* fromHost,
                   std::uint16_t* fromPort);
  std::uint16_t LocalPort() const;
  void Close();

 private:
  int fd_ = -1;
};

}  // namespace orv
