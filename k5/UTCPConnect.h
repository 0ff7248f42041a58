#pragma once
// The TCP client that a K5 instance keeps for its network module, its Lumo service and the
// network recorder's text commands: a TCP byte link whose host and port are the texts the
// instance options give. A socket error never reaches the caller: it disconnects the client,
// which then simply reads as not connected, so the next operation connects afresh.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/TcpLink.h"

namespace orv {

inline constexpr std::uint32_t kK5TcpConnectTimeoutMs = 5000;
inline constexpr std::uint32_t kK5TcpSendTimeoutMs = 5000;

class TTCPConnect final : public TTcpLink {
 public:
  TTCPConnect() {
    ConnectTimeoutMs = kK5TcpConnectTimeoutMs;
    SendTimeoutMs = kK5TcpSendTimeoutMs;
  }
  TTCPConnect(const TTCPConnect&) = delete;
  TTCPConnect& operator=(const TTCPConnect&) = delete;

  std::string RemoteHost;
  std::string RemotePort;  // decimal text, as the instance options give it

  bool Connected() const { return IsOpen(); }
  // Connects to RemoteHost:RemotePort when not connected; the connected state afterwards.
  bool Connect();
  void Disconnect() { Close(); }

  // Sends all bytes; the count sent, or -1 after an error (the client is then disconnected).
  long SendBuf(const void* data, std::size_t len);
  // Looks at up to len waiting bytes without taking them; 0 when none are there. The end of the
  // stream or an error disconnects and gives 0.
  std::size_t PeekBuf(void* buf, std::size_t len);
  // Takes up to len waiting bytes without waiting; 0 when none (errors disconnect).
  std::size_t ReceiveBuf(void* buf, std::size_t len);
};

}  // namespace orv
