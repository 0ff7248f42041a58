#pragma once
// A desktop client of the server's command protocol for tests and benchmarks: it sends lines and
// blocks and reads reply lines, blocks and raw bytes, written from the protocol's description
// (CR LF lines, decimal size lines, zlib streams) and sharing no code with the server's session.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/Socket.h"

namespace orv::test {

class ClientPeer {
 public:
  // Connects to the loopback port; Connected() says whether it worked.
  explicit ClientPeer(std::uint16_t port) { ok_ = sock_.Connect("127.0.0.1", port, 2000) == 0; }
  // The same from another loopback address (127.0.0.2, ...), as a second client machine would.
  // A receiveBuffer above 0 fixes the socket's receive buffer at about that many bytes, so a
  // client that stops reading holds the server's send back after little more than that.
  ClientPeer(std::uint16_t port, const std::string& fromAddress, int receiveBuffer = 0) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in from{}, to{};
    from.sin_family = to.sin_family = AF_INET;
    to.sin_port = htons(port);
    if (fd >= 0 && receiveBuffer > 0)
      (void)::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    ok_ = fd >= 0 && ::inet_pton(AF_INET, fromAddress.c_str(), &from.sin_addr) == 1 &&
          ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr) == 1 &&
          ::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) == 0 &&
          ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
    if (fd >= 0) sock_ = TcpSocket(fd);
  }
  bool Connected() const { return ok_; }

  bool Send(const std::string& bytes) { return sock_.SendAll(bytes.data(), bytes.size(), 5000); }
  bool SendLine(const std::string& line) { return Send(line + "\r\n"); }

  // The next reply line without CR LF; "<closed>" when the server closed or went silent.
  std::string Line(std::uint32_t timeoutMs = 5000) {
    std::string line;
    for (;;) {
      const auto at = buf_.find("\r\n");
      if (at != std::string::npos) {
        line = buf_.substr(0, at);
        buf_.erase(0, at + 2);
        return line;
      }
      if (!Fill(timeoutMs)) return "<closed>";
    }
  }
  // n raw bytes; fewer when the server closed.
  std::string Bytes(std::size_t n, std::uint32_t timeoutMs = 5000) {
    while (buf_.size() < n)
      if (!Fill(timeoutMs)) break;
    const std::string out = buf_.substr(0, n);
    buf_.erase(0, out.size());
    return out;
  }
  // A size line and its bytes.
  std::string Block() {
    const std::string size = Line();
    if (size == "<closed>") return size;
    return Bytes(static_cast<std::size_t>(std::stoull(size)));
  }
  // A compressed block, inflated; empty when it does not inflate.
  std::string InflatedBlock(std::size_t expected) {
    const std::string packed = Block();
    std::string out(expected + 1, '\0');
    uLongf len = static_cast<uLongf>(out.size());
    if (uncompress(reinterpret_cast<Bytef*>(out.data()), &len,
                   reinterpret_cast<const Bytef*>(packed.data()), packed.size()) != Z_OK)
      return {};
    out.resize(len);
    return out;
  }
  // True when the server closes the connection within the wait.
  bool Closed(std::uint32_t timeoutMs = 5000) {
    for (;;) {
      if (!buf_.empty()) return false;
      char c[256];
      const ssize_t n = sock_.Recv(c, sizeof c, timeoutMs);
      if (n == 0 || (n < 0 && n != -ETIMEDOUT)) return true;
      if (n < 0) return false;
      buf_.append(c, static_cast<std::size_t>(n));
    }
  }
  void Close() { sock_.Close(); }
  std::uint16_t LocalPort() const { return sock_.LocalPort(); }

 private:
  bool Fill(std::uint32_t timeoutMs) {
    char c[65536];
    const ssize_t n = sock_.Recv(c, sizeof c, timeoutMs);
    if (n <= 0) return false;
    buf_.append(c, static_cast<std::size_t>(n));
    return true;
  }

  TcpSocket sock_;
  bool ok_ = false;
  std::string buf_;
};

// The wire form of a key id: the 32 hexadecimal digits of its 16-byte record.
inline std::string KeyRecordWire(const std::uint8_t* record) {
  static const char* d = "0123456789ABCDEF";
  std::string s;
  for (int i = 0; i < 16; ++i) {
    s += d[record[i] >> 4];
    s += d[record[i] & 15];
  }
  return s;
}

}  // namespace orv::test
