#pragma once
// A small datagram client and the process-wide broadcast client through which the IP-module
// finder and the client commands look for K5 network modules: one request broadcast to port
// 9084, the modules' answers read back to back. The class takes no lock; the broadcast client is
// reached only through the locked interface (UK5Locked), which holds K5AccessLock.
//
// Result codes: 0 or more success (a byte count for the data operations); -1 the socket could
// not be made, or no broadcast client exists; -2 Deactivate on an inactive client; -3 not
// active, or the broadcast option would not switch on; -4 a send failed and the socket closed.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/Socket.h"

namespace orv {

inline constexpr std::uint16_t kK5IpModuleUdpPort = 9084;
inline constexpr std::size_t kK5UdpLineDatagramMax = 65536;
inline constexpr char kK5UdpBroadcastAddress[] = "255.255.255.255";

// Where broadcasts go: the limited broadcast address and the modules' port. Settings, so that
// tests aim them at a loopback receiver; a broadcast to any other port is refused (-3).
void SetK5UdpBroadcastTarget(const std::string& address, std::uint16_t port);
std::string K5UdpBroadcastAddress();
std::uint16_t K5UdpBroadcastPort();

class TUDPClient {
 public:
  TUDPClient() = default;
  ~TUDPClient() { (void)Deactivate(); }
  TUDPClient(const TUDPClient&) = delete;
  TUDPClient& operator=(const TUDPClient&) = delete;

  bool Activated() const { return socket_.Valid(); }
  std::int32_t Activate();
  std::int32_t Deactivate();

  std::int32_t WriteBuf(const std::uint8_t* Buf, std::int32_t Len, const std::string& IP,
                        std::uint16_t Port);
  // Gathers datagrams back to back into Buf (BufSize bytes of room) until Len bytes are there,
  // each at most MaxLen bytes, waiting up to TimeOut ms; the count gathered.
  std::int32_t ReadBuf(std::uint8_t* Buf, std::size_t BufSize, std::int32_t Len,
                       std::int32_t MaxLen, std::uint32_t TimeOut);
  std::int32_t BroadcastBuf(const std::uint8_t* Buf, std::int32_t Len, std::uint16_t Port);

  std::int32_t WriteLn(const std::string& Txt, const std::string& IP, std::uint16_t Port);
  std::int32_t ReadLn(std::string& Txt, std::uint32_t TimeOut);
  std::int32_t BroadcastLn(const std::string& Txt, std::uint16_t Port);

 private:
  UdpSocket socket_;
};

// The broadcast client.
std::int32_t K5UdpCreate();
std::int32_t K5UdpFree();
std::int32_t K5UdpBroadcast(const std::uint8_t* Buf, std::int32_t Len, std::uint16_t Port);
std::int32_t K5UdpRead(std::uint8_t* Buf, std::size_t BufSize, std::int32_t Len,
                       std::int32_t MaxLen, std::uint32_t TimeOut);

}  // namespace orv
