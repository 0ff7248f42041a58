#include "k5/UTCPConnect.h"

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
  if (IsOpen()) return true;
  std::uint16_t port = 0;
  if (RemoteHost.empty() || !ParsePort(RemotePort, port)) return false;
  SetTarget(RemoteHost, port);
  return Open();
}

long TTCPConnect::SendBuf(const void* data, std::size_t len) {
  const long n = Write(static_cast<const std::uint8_t*>(data), len);
  return n >= 0 ? n : -1;
}

std::size_t TTCPConnect::PeekBuf(void* buf, std::size_t len) {
  const long n = Peek(static_cast<std::uint8_t*>(buf), len);
  return n > 0 ? static_cast<std::size_t>(n) : 0;
}

std::size_t TTCPConnect::ReceiveBuf(void* buf, std::size_t len) {
  const long n = Read(static_cast<std::uint8_t*>(buf), len);
  return n > 0 ? static_cast<std::size_t>(n) : 0;
}

}  // namespace orv
