#pragma once
// The engine on a scratch data folder with its client command server listening on a free loopback
// port and the client sessions started, for the protocol tests and benchmarks; and a client logged
// in with an account of the test's making.
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "core/UFiles.h"
#include "core/UNetUsers.h"
#include "core/USafeConfig.h"
#include "server/UAccounts.h"
#include "server/UClientSession.h"
#include "server/UServer.h"
#include "tests/support/ClientPeer.h"
#include "tests/support/ClientServerKit.h"
#include "tests/support/EngineRun.h"

namespace orv::test {

class SessionServer {
 public:
  // prepare runs on the data folder before the start, after the server settings are written.
  explicit SessionServer(const std::function<void(const std::string&)>& prepare = {}) {
    TcpListener probe;
    (void)probe.Listen("127.0.0.1", 0);
    port_ = probe.LocalPort();
    probe.Close();
    const std::uint16_t port = port_;
    engine_ = std::make_unique<EngineRun>([port, &prepare](const std::string& folder) {
      auto users = std::make_unique<TNetUsers>();
      std::memset(users.get(), 0, sizeof *users);
      users->ServerEnabled = 1;
      users->ServerPort = port;
      (void)SafeConfigSave(folder + kNetUsersFile, users.get(), sizeof *users);
      if (prepare) prepare(folder);
    });
    // Failed logins wait only a little here, and no cap gets in the way.
    StartClientSessions(TestSessionOptions());
  }
  // The sessions end and are joined before the engine shuts down.
  ~SessionServer() {
    StopClientSessions();
    engine_.reset();
  }
  SessionServer(const SessionServer&) = delete;
  SessionServer& operator=(const SessionServer&) = delete;

  std::uint16_t Port() const { return port_; }
  EngineRun& Engine() { return *engine_; }
  const std::string& Folder() const { return engine_->folder(); }

 private:
  std::uint16_t port_ = 0;
  std::unique_ptr<EngineRun> engine_;
};

// A client of the port logged in with the account, which is stored in slot `slot` first (fill the
// slots from 0: the login looks only as far as the used slots reach). The key id is the account's:
// give each account of a test a key of its own.
inline std::unique_ptr<ClientPeer> LoggedInClient(std::uint16_t port, TKontoD account, int slot) {
  account.Enabled = 1;
  account.ParvoRemote = 1;
  SetAccount(account, slot);
  auto c = std::make_unique<ClientPeer>(port);
  c->SendLine("USER" + KeyRecordWire(account.KeyNr));
  (void)c->Line();
  return c;
}

}  // namespace orv::test
