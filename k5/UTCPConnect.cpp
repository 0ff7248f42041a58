#include "k5/UTCPConnect.h"

#include <cerrno>

namespace orv {

namespace {

bool ParsePort(const std::string& text, std::uint16_t& port) {
  if (text.empty() || text.size() > 5) return false;
  unsigned v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<unsigned>(c - '0');
  }
  if (v == 0 || v > 65535) return false;
  port = static_cast<std::uint16_t>(v);
  return true;
}

}  // namespace

bool TTCPConnect::Connect() {
  if (socket_.Valid()) return true;
  std::uint16_t port = 0;
  if (RemoteHost.empty() || !ParsePort(RemotePort, port)) return false;
  TcpSocket s;
  if (s.Connect(RemoteHost, port, kK5TcpConnectTimeoutMs) != 0) return false;
  socket_ = std::move(s);
  return true;
}

long TTCPConnect::SendBuf(const void* data, std::size_t len) {
  if (!socket_.Valid()) return -1;
  if (!socket_.SendAll(data, len, kK5TcpSendTimeoutMs)) {
    socket_.Close();
    return -1;
  }
  return static_cast<long>(len);
}

std::size_t TTCPConnect::PeekBuf(void* buf, std::size_t len) {
  if (!socket_.Valid() || len == 0) return 0;
  const ssize_t n = socket_.PeekNow(buf, len);
  if (n > 0) return static_cast<std::size_t>(n);
  if (n == -EAGAIN || n == -EWOULDBLOCK) return 0;
  socket_.Close();  // the peer closed, or the socket failed
  return 0;
}

std::size_t TTCPConnect::ReceiveBuf(void* buf, std::size_t len) {
  if (!socket_.Valid() || len == 0) return 0;
  const ssize_t n = socket_.RecvNow(buf, len);
  if (n > 0) return static_cast<std::size_t>(n);
  if (n == -EAGAIN || n == -EWOULDBLOCK) return 0;
  socket_.Close();
  return 0;
}

}  // namespace orv
