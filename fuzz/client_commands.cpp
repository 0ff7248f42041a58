// The command handlers behind the client protocol's framing: one whole session over the bytes of
// an input, logged in first with an account of the right that the first byte picks (none, each
// single right, every right but the site administrator's, every right, or no login at all). The
// rest of the input is what the client sends: command lines with their arguments, count lines and
// the blocks they announce, for every family (settings and account blocks, groups, K6, the K5
// relay, data-folder files, "TXD[]" and "EXE[]", CTI, engine words, channel programs).
//
// The engine runs on a scratch folder with every device kind off. Whatever a command could reach
// outside that folder is pointed back into it: the recording, programs and prompts folders are
// set again before each input, serial ports map to a path that does not exist, the K5 broadcast
// goes to loopback and there is no display for the remote desktop. An input is bounded below the
// size of the recording settings block, so no input can move those folders elsewhere. Where the
// process may, it runs in a network namespace of its own, so a host a command names (the K5
// relay's network recorders) is never reached.
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/UKontoD.h"
#include "core/URecordingSettings.h"
#include "core/URecordingState.h"
#include "k5/UUDPClient.h"
#include "server/UAccounts.h"
#include "server/UClientSession.h"
#include "tests/support/ClientPeer.h"
#include "tests/support/ClientServerKit.h"
#include "tests/support/EngineRun.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace orv;

// The recording settings block is 125,619 bytes: no input reaches it whole.
constexpr std::size_t kMaxInput = 100000;

using Right = std::uint8_t TKontoD::*;
const Right kRights[] = {&TKontoD::KonfAdm,   &TKontoD::KonfK6,   &TKontoD::KonfK5,
                         &TKontoD::KonfInter, &TKontoD::KonfRozl, &TKontoD::EditMakro,
                         &TKontoD::Play,      &TKontoD::RozImp,   &TKontoD::RozArchE,
                         &TKontoD::RozArchI,  &TKontoD::RozDel};
constexpr std::size_t kRightCount = sizeof kRights / sizeof kRights[0];
// Accounts: one without a right, one per right, all but KonfAdm, all; then "no login".
constexpr std::size_t kAccounts = kRightCount + 3;

std::string KeyOf(std::size_t account) {
  char key[17];
  std::snprintf(key, sizeof key, "00000000F%07zX", account);
  return key;
}

TKontoD AccountOf(std::size_t i) {
  TKontoD a = test::RemoteAccount(KeyOf(i), "konto" + std::to_string(i), "");
  if (i >= 1 && i <= kRightCount) a.*kRights[i - 1] = 1;
  if (i > kRightCount) {
    const std::size_t first = offsetof(TKontoD, EAbonent), end = offsetof(TKontoD, Group);
    std::memset(reinterpret_cast<std::uint8_t*>(&a) + first, 1, end - first);
    if (i == kRightCount + 1) a.KonfAdm = 0;
  }
  return a;
}

struct World {
  test::EngineRun engine;
  std::string folder;
  TClientSessionOptions options;

  World()
      : engine([](const std::string& f) {
          std::string map;
          for (int n = 1; n <= 255; ++n) map += std::to_string(n) + "=" + f + "noport\n";
          test::WriteText(f + "ports.map", map);
        }) {
    folder = engine.folder();
    for (const char* d : {"rec/", "spare/", "programs/", "prompts/", "buf/"})
      std::filesystem::create_directories(folder + d);
    options = test::TestSessionOptions(0);
    options.ListenerActive = {};
    options.IdleMs = 100;
    SetK5UdpBroadcastTarget("127.0.0.1", 9);
  }

  // What an earlier input may have moved is put back.
  void Reset() {
    SetRecMainDir(folder + "rec/");
    SetRecSpare1Dir(folder + "spare/");
    SetRecSpare2Dir("");
    SetProgramsDir(folder + "programs/");
    SetPromptsDir(folder + "prompts/");
    SetRecBufferDir(folder + "buf/");
    for (std::size_t i = 0; i < kAccounts; ++i) SetAccount(AccountOf(i), static_cast<int>(i));
  }
};

World& TheWorld() {
  // Made once and kept: the engine lives as long as the process.
  static World* world = [] {
    ::unsetenv("DISPLAY");
    (void)::unshare(CLONE_NEWNET);  // before any thread of the engine, which inherits it
    return new World();
  }();
  return *world;
}

// Writes the client's bytes, reads and drops whatever the server answers, and closes its side
// when all is written; returns when the server has closed the connection.
void Converse(int fd, const std::string& bytes) {
  std::size_t sent = 0;
  bool open = true;
  char sink[65536];
  for (;;) {
    pollfd p{fd, static_cast<short>(POLLIN | (open ? POLLOUT : 0)), 0};
    if (::poll(&p, 1, 10000) <= 0) return;  // a server that says nothing for 10 s: give up
    if (p.revents & (POLLIN | POLLHUP | POLLERR)) {
      const ssize_t n = ::read(fd, sink, sizeof sink);
      if (n <= 0) return;
    }
    if (open && (p.revents & POLLOUT)) {
      const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n > 0) sent += static_cast<std::size_t>(n);
      if (n < 0 && errno != EAGAIN) open = false;
      if (sent == bytes.size()) open = false;
      if (!open) ::shutdown(fd, SHUT_WR);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > kMaxInput) return 0;
  World& world = TheWorld();
  world.Reset();
  const std::size_t account = data[0] % (kAccounts + 1);
  std::string stream;
  if (account < kAccounts) {
    std::uint8_t record[16];
    (void)HexToKeyRecord(KeyOf(account), record);
    stream = "USER" + test::KeyRecordWire(record) + "\r\n";
  }
  stream.append(reinterpret_cast<const char*>(data + 1), size - 1);

  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return 0;
  std::thread server([&world, fd = pair[0]] {
    TClientSession session(TcpSocket(fd), world.options);
    session.Run();
  });
  Converse(pair[1], stream);
  ::close(pair[1]);
  server.join();
  return 0;
}
