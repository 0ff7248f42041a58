#pragma once
// An IPv4 UDP socket with one fixed peer: bound to a local address and port, it sends each
// datagram to the peer's address without looking the name up again, and receives with a bounded
// wait. Made for links that exchange many small datagrams with one device, where a name lookup
// or an allocation per datagram would cost more than the datagram. Results: a count or 0 on
// success, a negative errno on failure.
#include <netinet/in.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace orv {

class TUdpEndpoint {
 public:
  TUdpEndpoint() = default;
  ~TUdpEndpoint() { Close(); }
  TUdpEndpoint(const TUdpEndpoint&) = delete;
  TUdpEndpoint& operator=(const TUdpEndpoint&) = delete;

  // Creates the socket (-errno when it cannot be had) and binds it to a dotted IPv4 address and
  // port (0: any free port). A socket whose bind failed stays open and unbound (-EADDRINUSE,
  // -EINVAL for an address text that does not parse).
  int Open(const std::string& address, std::uint16_t port);
  bool Valid() const { return fd_ >= 0; }
  int Fd() const { return fd_; }
  // Where Send goes: a dotted IPv4 address and a port. False when the text does not parse (the
  // peer is then unset and Send fails).
  bool SetPeer(const std::string& address, std::uint16_t port);
  void SetPeer(const sockaddr_in& peer) { peer_ = peer; }
  const sockaddr_in& Peer() const { return peer_; }
  // One datagram to the peer: bytes sent or -errno.
  ssize_t Send(const void* data, std::size_t len);
  ssize_t SendTo(const void* data, std::size_t len, const sockaddr_in& to);
  // Waits up to timeoutMs (real time) for one datagram: its length (cut to len), -ETIMEDOUT, or
  // -errno. The sender's address goes to from when given.
  ssize_t Receive(void* buf, std::size_t len, std::uint32_t timeoutMs, sockaddr_in* from = nullptr);
  std::uint16_t LocalPort() const;
  // Ends sending and wakes a receive in progress on another thread.
  void Shutdown();
  void Close();

 private:
  int fd_ = -1;
  sockaddr_in peer_{};
};

// "a.b.c.d" of an IPv4 socket address.
std::string Ipv4Text(const sockaddr_in& a);

}  // namespace orv
