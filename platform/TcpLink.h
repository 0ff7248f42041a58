#pragma once
// A TCP client connection as a byte link, to a host and port set beforehand. A socket error or
// the peer's end of the stream closes the link, which then reads as not open, so the next Open
// connects afresh.
#include <cstdint>
#include <string>

#include "platform/ByteLink.h"
#include "platform/Socket.h"

namespace orv {

class TTcpLink : public TByteLink {
 public:
  TTcpLink() = default;
  TTcpLink(std::string host, std::uint16_t port) : host_(std::move(host)), port_(port) {}
  ~TTcpLink() override { Close(); }

  // Where the next Open connects; a connection elsewhere is closed.
  void SetTarget(const std::string& host, std::uint16_t port);
  const std::string& Host() const { return host_; }
  std::uint16_t Port() const { return port_; }

  std::uint32_t ConnectTimeoutMs = 5000;
  std::uint32_t SendTimeoutMs = 5000;

  bool Open() override;
  void Close() override { socket_.Close(); }
  bool IsOpen() const override { return socket_.Valid(); }
  long Write(const std::uint8_t* data, std::size_t len) override;
  long Waiting() override;
  long Read(std::uint8_t* data, std::size_t len) override;
  int WaitReadable(std::uint32_t ms) override;
  // Looks at up to len waiting bytes without taking them; results as Read.
  long Peek(std::uint8_t* data, std::size_t len);
  int Fd() const { return socket_.Fd(); }

 private:
  long Received(ssize_t n);

  std::string host_;
  std::uint16_t port_ = 0;
  TcpSocket socket_;
};

}  // namespace orv
