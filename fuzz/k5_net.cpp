// What comes back over TCP to the K5 side: the answer lines of a network recorder or Lumo
// service to DATACNT, DATACNF and DATASET, the DATACNT/DATAGET exchange that reads its data
// stream, the IP module's settings page, and the reply frames of the recorder's commands over its
// network module. A peer on loopback answers each request with the next piece of the input;
// it runs inside the link's waits, so the whole exchange stays on one thread. None may read
// outside its input, write outside its buffers, or wait without end (time passes on the manual
// clock whenever the link waits and nothing is there).
//
// Input: the operation, its argument, then pieces of a 16-bit little-endian length and that many
// bytes.
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/USystemStatus.h"
#include "k5/UK5Command.h"
#include "k5/UK5Config.h"
#include "k5/UK5Data.h"
#include "k5/UK5Inst.h"
#include "k5/UK5Link.h"
#include "k5/URejInst.h"
#include "platform/Socket.h"
#include "tests/support/TestSupport.h"

using namespace orv;

namespace {

constexpr std::uint8_t kInst = 2;

struct Peer {
  TcpListener listener;
  std::vector<std::unique_ptr<TcpSocket>> conns;
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
  std::size_t pos = 0;
  bool fed = false;

  void FeedNext(TcpSocket& to) {
    if (pos + 2 > size) {
      pos = size;
      to.Shutdown();  // nothing more to say: the stream ends
      return;
    }
    std::size_t n = data[pos] | std::size_t{data[pos + 1]} << 8;
    pos += 2;
    n = std::min(n, size - pos);
    if (n > 0 && to.SendAll(data + pos, n, 100)) fed = true;
    pos += n;
  }
};

Peer& ThePeer() {
  static Peer* p = new Peer;  // lives for the process: the link's waits reach it at any time
  return *p;
}

test::ManualClock& Clock() {
  static test::ManualClock clock;
  return clock;
}

// The link's waits: take new connections and what was sent on them (a request is answered with
// the next piece), then report what the link's socket holds.
int Wait(int fd, std::uint32_t ms) {
  Peer& p = ThePeer();
  for (TcpSocket s = p.listener.Accept(0); s.Valid(); s = p.listener.Accept(0))
    p.conns.push_back(std::make_unique<TcpSocket>(std::move(s)));
  char sink[512];
  for (auto& c : p.conns) {
    bool asked = false;
    for (ssize_t n; c->Valid() && (n = c->RecvNow(sink, sizeof sink)) != -EAGAIN;) {
      if (n <= 0) {
        c->Close();
        break;
      }
      asked = true;
    }
    if (asked) p.FeedNext(*c);
  }
  if (fd >= 0) {
    pollfd q{fd, POLLIN, 0};
    if (::poll(&q, 1, p.fed ? 20 : 0) > 0 && (q.revents & (POLLIN | POLLHUP)) != 0) {
      p.fed = false;
      return 1;
    }
  }
  p.fed = false;
  Clock().Advance(ms == 0 ? 1 : ms);
  return 0;
}

std::string Setup() {
  (void)Clock();
  Peer& p = ThePeer();
  if (p.listener.Listen("127.0.0.1", 0) != 0) std::abort();
  const std::string port = std::to_string(p.listener.LocalPort());
  InitK5InstanceStates();
  InitSystemStatus();  // the engine stands still: the data stream is the client's to switch
  SetLinkWaitHook(Wait);
  SetK5IpModuleSearchTarget("127.0.0.1", port);
  return port;
}

ShortString<255> Short(const std::string& s) {
  ShortString<255> out;
  (void)out.SetRaw(s);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string port = Setup();
  if (size < 2) return 0;
  const std::uint8_t op = data[0] % 8;
  const std::uint8_t arg = data[1];
  Peer& p = ThePeer();
  p.data = data + 2;
  p.size = size - 2;
  p.pos = 0;
  p.fed = false;

  (void)UpdateK5InstRec(kInst, [&](TK5InstRec& r) {
    r.LinkKind = op == 3 ? kLinkFile : kLinkNetwork;
    r.FileMode = kFileModeLumo;
    r.LumoHost.SetRaw(" 127.0.0.1 ");
    r.LumoPort = p.listener.LocalPort();
    r.NetAddress.SetRaw("127.0.0.1");
    r.NetPort = p.listener.LocalPort();
  });
  const ShortString<255> host = Short("127.0.0.1"), portText = Short(port);
  std::vector<std::uint8_t> buf(kK5ReadDataMin + 1);
  std::vector<std::uint8_t> image(kK5BlockCount * kK5BlockSize);

  switch (op) {
    case 0: (void)K5DataCount(kInst, host, portText); break;
    case 1: (void)K5DataConfig(kInst, host, portText); break;
    case 2: (void)K5DataSet(kInst, host, portText, arg, 4000000000u, 255, 0); break;
    case 3:
    case 7:
      // Switched on (DATACNT, or the recorder's stream command), then read a few times.
      if (K5SetDataMode(kInst, true)) {
        for (int i = 0; i < 1 + arg % 4; ++i) {
          if (K5ReadData(kInst, buf.data(), buf.size() - 1) > buf.size()) __builtin_trap();
        }
        (void)K5SetDataMode(kInst, false);
      }
      break;
    case 4: {
      Z5ErModuleInfo info;
      (void)K5Connect(kInst, true, &info);
      break;
    }
    case 5: {
      K5BufferState state;
      (void)K5ReadBufferState(kInst, state);
      break;
    }
    default: (void)K5ReadConfig(kInst, image.data(), arg % kK5BlockCount); break;
  }
  K5CloseLinks(kInst);
  p.conns.clear();
  return 0;
}
