// The IP modules' answers to the finder's broadcast: datagrams of any number and size gathered
// back to back into the caller's buffer by the broadcast client (with the wanted count, the
// largest datagram and the room the caller gives), and the text-line form of the client. A
// module on loopback answers the broadcast with the datagrams of the input. Nothing may be
// written outside the caller's buffer, and the gathering must end.
//
// Input: wanted count, largest datagram and room (one byte each, scaled), then datagrams of a
// 16-bit little-endian length and that many bytes.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "k5/UUDPClient.h"
#include "platform/Socket.h"
#include "tests/support/TestSupport.h"

using namespace orv;

namespace {

UdpSocket& Module() {
  static UdpSocket* s = [] {
    auto* u = new UdpSocket;
    if (u->Bind("127.0.0.1", 0) != 0) std::abort();
    SetK5UdpBroadcastTarget("127.0.0.1", u->LocalPort());
    return u;
  }();
  return *s;
}

// Takes the request, then sends the input's datagrams to whoever sent it.
void Answer(const std::uint8_t* d, std::size_t n) {
  std::vector<std::uint8_t> req(70000);
  std::string host;
  std::uint16_t port = 0;
  if (Module().RecvFrom(req.data(), req.size(), 1000, &host, &port) < 0) std::abort();
  std::size_t pos = 0;
  while (pos + 2 <= n) {
    std::size_t len = d[pos] | std::size_t{d[pos + 1]} << 8;
    pos += 2;
    len = std::min(len, n - pos);
    (void)Module().SendTo(d + pos, len, host, port);
    pos += len;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static test::ManualClock clock;  // the gathering's deadline stands still: only data ends it
  (void)Module();
  if (size < 4) return 0;
  const std::int32_t len = data[0] * 64;
  const std::int32_t maxLen = data[1] * 64 - 64;  // 0 and below: nothing is read
  const std::size_t room = std::size_t{data[2]} * 64;
  const bool lines = (data[3] & 1) != 0;
  data += 4;
  size -= 4;

  if (lines) {
    TUDPClient client;
    if (client.Activate() != 0) return 0;
    (void)client.WriteLn("FIND", "127.0.0.1", Module().LocalPort());
    Answer(data, size);
    std::string text;
    const std::int32_t got = client.ReadLn(text, 0);
    if (got < 0 || static_cast<std::size_t>(got) != text.size()) __builtin_trap();
    return 0;
  }

  (void)K5UdpCreate();
  const std::uint8_t request[] = {'Z', '5', 'E', 'R'};
  if (K5UdpBroadcast(request, sizeof request, Module().LocalPort()) == sizeof request) {
    Answer(data, size);
    std::vector<std::uint8_t> buf(room);  // exactly the room given, for the sanitizers
    const std::int32_t got = K5UdpRead(buf.data(), buf.size(), len, maxLen, 0);
    if (got < 0 || static_cast<std::size_t>(got) > room) __builtin_trap();
  }
  (void)K5UdpFree();
  return 0;
}
