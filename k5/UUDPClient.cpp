#include "k5/UUDPClient.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "core/DateTime.h"
#include "platform/Mutex.h"

namespace orv {

namespace {

constinit Mutex g_targetMutex{lock_ranks::kUdpTarget};
std::string& TargetAddress() {
  static std::string address = kK5UdpBroadcastAddress;
  return address;
}
std::uint16_t g_targetPort GUARDED_BY(g_targetMutex) = kK5IpModuleUdpPort;

// Only the K5 locked interface reaches it (under K5AccessLock).
TUDPClient* g_client = nullptr;

std::string AsLine(const std::string& txt) {
  if (txt.empty() || txt.back() != '\n') return txt + '\n';
  return txt;
}

}  // namespace

void SetK5UdpBroadcastTarget(const std::string& address, std::uint16_t port) {
  MutexLock l(g_targetMutex);
  TargetAddress() = address;
  g_targetPort = port;
}

std::string K5UdpBroadcastAddress() {
  MutexLock l(g_targetMutex);
  return TargetAddress();
}

std::uint16_t K5UdpBroadcastPort() {
  MutexLock l(g_targetMutex);
  return g_targetPort;
}

std::int32_t TUDPClient::Activate() {
  if (Activated()) return 0;
  // The socket gets its local port now rather than at the first send; nothing else differs.
  if (socket_.Bind("0.0.0.0", 0) != 0) {
    socket_.Close();
    return -1;
  }
  return 0;
}

std::int32_t TUDPClient::Deactivate() {
  if (!Activated()) return -2;
  socket_.Close();
  return 0;
}

std::int32_t TUDPClient::WriteBuf(const std::uint8_t* Buf, std::int32_t Len,
                                  const std::string& IP, std::uint16_t Port) {
  if (!Activated()) return -3;
  if (Buf == nullptr || Len < 0) return -4;
  const ssize_t n = socket_.SendTo(Buf, static_cast<std::size_t>(Len), IP, Port);
  if (n < 0) {
    (void)Deactivate();
    return -4;
  }
  return static_cast<std::int32_t>(n);
}

std::int32_t TUDPClient::ReadBuf(std::uint8_t* Buf, std::size_t BufSize, std::int32_t Len,
                                 std::int32_t MaxLen, std::uint32_t TimeOut) {
  if (!Activated()) return -3;
  if (Buf == nullptr || MaxLen <= 0) return 0;
  const std::uint64_t deadline = TickMs() + TimeOut;
  std::size_t count = 0;
  do {
    if (TickMs() > deadline) break;
    const std::size_t room = std::min<std::size_t>(static_cast<std::size_t>(MaxLen), BufSize - count);
    if (room == 0) break;  // the caller's buffer is full
    const ssize_t n = socket_.RecvFrom(Buf + count, room, TimeOut, nullptr, nullptr);
    if (n < 0) break;
    count += static_cast<std::size_t>(n);
  } while (count < static_cast<std::size_t>(std::max(Len, 0)));
  return static_cast<std::int32_t>(count);
}

std::int32_t TUDPClient::BroadcastBuf(const std::uint8_t* Buf, std::int32_t Len,
                                      std::uint16_t Port) {
  if (!Activated()) return -3;
  if (socket_.SetBroadcast(true) != 0) return -3;
  ssize_t sent = -1;
  if (Buf != nullptr && Len >= 0)
    sent = socket_.SendTo(Buf, static_cast<std::size_t>(Len), K5UdpBroadcastAddress(), Port);
  const std::int32_t result = sent < 0 ? -1 : static_cast<std::int32_t>(sent);
  if (socket_.SetBroadcast(false) != 0) return result;
  if (sent < 0) {
    (void)Deactivate();
    return -4;
  }
  return result;
}

std::int32_t TUDPClient::WriteLn(const std::string& Txt, const std::string& IP,
                                 std::uint16_t Port) {
  const std::string line = AsLine(Txt);
  return WriteBuf(reinterpret_cast<const std::uint8_t*>(line.data()),
                  static_cast<std::int32_t>(line.size()), IP, Port);
}

std::int32_t TUDPClient::ReadLn(std::string& Txt, std::uint32_t TimeOut) {
  Txt.clear();
  if (!Activated()) return -3;
  std::vector<std::uint8_t> buf(kK5UdpLineDatagramMax);
  const std::uint64_t deadline = TickMs() + TimeOut;
  std::int32_t total = 0;
  while (Txt.empty() || Txt.back() != '\n') {
    if (TickMs() > deadline) break;
    const ssize_t n = socket_.RecvFrom(buf.data(), buf.size(), TimeOut, nullptr, nullptr);
    if (n < 0) break;
    Txt.append(reinterpret_cast<const char*>(buf.data()), static_cast<std::size_t>(n));
    total += static_cast<std::int32_t>(n);
  }
  return total;
}

std::int32_t TUDPClient::BroadcastLn(const std::string& Txt, std::uint16_t Port) {
  const std::string line = AsLine(Txt);
  return BroadcastBuf(reinterpret_cast<const std::uint8_t*>(line.data()),
                      static_cast<std::int32_t>(line.size()), Port);
}

std::int32_t K5UdpCreate() {
  if (g_client == nullptr) g_client = new TUDPClient();
  return 0;
}

std::int32_t K5UdpFree() {
  delete g_client;
  g_client = nullptr;
  return 0;
}

std::int32_t K5UdpBroadcast(const std::uint8_t* Buf, std::int32_t Len, std::uint16_t Port) {
  if (g_client == nullptr) return -1;
  // Broadcasts reach the modules' port only: a client cannot aim one at other services.
  if (Port != K5UdpBroadcastPort()) return -3;
  (void)g_client->Activate();
  return g_client->BroadcastBuf(Buf, Len, Port);
}

std::int32_t K5UdpRead(std::uint8_t* Buf, std::size_t BufSize, std::int32_t Len,
                       std::int32_t MaxLen, std::uint32_t TimeOut) {
  if (g_client == nullptr) return -1;
  return g_client->ReadBuf(Buf, BufSize, Len, MaxLen, TimeOut);
}

}  // namespace orv
