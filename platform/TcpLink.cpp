/*
 * Keeps one TCP connection and turns socket results into link results: a count, 0 for nothing yet,
 * or a negative errno. Receive and peek results pass through Received, which closes the link at
 * the end of the stream or on an error, so a later Open can connect again.
 */
#include "platform/TcpLink.h"

#include <sys/ioctl.h>

#include <cerrno>

namespace orv {

void TTcpLink::SetTarget(const std::string& host, std::uint16_t port) {
  if (host == host_ && port == port_) return;
  Close();
  host_ = host;
  port_ = port;
}

bool TTcpLink::Open() {
  if (socket_.Valid()) return true;
  if (host_.empty() || port_ == 0) return false;
  TcpSocket s;
  if (s.Connect(host_, port_, ConnectTimeoutMs) != 0) return false;
  socket_ = std::move(s);
  return true;
}

long TTcpLink::Write(const std::uint8_t* data, std::size_t len) {
  if (!socket_.Valid()) return -ENOTCONN;
  if (!socket_.SendAll(data, len, SendTimeoutMs)) {
    // Part of the data may already have gone out, so the stream cannot be resumed at a known
    // point.
    Close();
    return -EPIPE;
  }
  return static_cast<long>(len);
}

long TTcpLink::Received(ssize_t n) {
  if (n > 0) return static_cast<long>(n);
  if (n == -EAGAIN || n == -EWOULDBLOCK) return 0;
  Close();  // the peer closed, or the socket failed
  return n == 0 ? -EPIPE : static_cast<long>(n);
}

long TTcpLink::Waiting() {
  if (!socket_.Valid()) return -ENOTCONN;
  int n = 0;
  if (::ioctl(socket_.Fd(), FIONREAD, &n) == 0 && n > 0) return n;
  // Nothing queued: a readable socket then holds the end of the stream.
  if (socket_.WaitReadable(0) <= 0) return 0;
  std::uint8_t b;
  // Data that arrived since the count above gives 1 and stays queued; the end of the stream gives
  // -EPIPE.
  return Received(socket_.PeekNow(&b, 1));
}

long TTcpLink::Read(std::uint8_t* data, std::size_t len) {
  if (!socket_.Valid()) return -ENOTCONN;
  // A zero-length receive returns 0, which Received would take for the peer's close.
  if (len == 0) return 0;
  return Received(socket_.RecvNow(data, len));
}

long TTcpLink::Peek(std::uint8_t* data, std::size_t len) {
  if (!socket_.Valid()) return -ENOTCONN;
  if (len == 0) return 0;
  return Received(socket_.PeekNow(data, len));
}

int TTcpLink::WaitReadable(std::uint32_t ms) {
  if (!socket_.Valid()) return -ENOTCONN;
  return LinkWait(socket_.Fd(), ms);
}

}  // namespace orv
