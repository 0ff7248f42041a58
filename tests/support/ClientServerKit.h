#pragma once
// Pieces for the tests and benchmarks that run the client command server: a free loopback port,
// the data folder's settings that switch the server on at that port (written before the engine
// starts), and remote accounts and their keys on the wire.
#include <cstring>
#include <memory>
#include <string>

#include "core/UFiles.h"
#include "core/UKontoD.h"
#include "core/UNetUsers.h"
#include "core/USafeConfig.h"
#include "platform/Socket.h"
#include "server/UClientSession.h"
#include "server/UServer.h"
#include "server/UStartup.h"
#include "tests/support/ClientPeer.h"

namespace orv::test {

// The session options of the protocol tests: sessions end with the server's listener, failed
// logins wait only guessDelayMs, and neither the session caps nor the cap on failed logins gets in
// the way of tests that open many clients, or log in wrongly on purpose, from the one loopback
// address. The tests of those caps set their own.
inline TClientSessionOptions TestSessionOptions(std::uint32_t guessDelayMs = 1) {
  TClientSessionOptions o;
  o.ListenerActive = [] { return Server() && Server()->ListenerActive(); };
  o.GuessDelayMs = guessDelayMs;
  o.MaxSessions = kMaxSessionsLimit;
  o.MaxSessionsPerAddress = kMaxSessionsLimit;
  o.LoginFailuresPerMinute = kMaxLoginFailuresPerMinute;
  return o;
}

// A loopback port that was free a moment ago; 0 when none could be had.
inline std::uint16_t FreeLoopbackPort() {
  TcpListener probe;
  if (probe.Listen("127.0.0.1", 0) != 0) return 0;
  return probe.LocalPort();
}

// The client server switched on at the port, in the data folder's settings.
inline bool EnableClientServer(const std::string& folder, std::uint16_t port) {
  auto users = std::make_unique<TNetUsers>();
  std::memset(users.get(), 0, sizeof *users);
  users->ServerEnabled = 1;
  users->ServerPort = port;
  return SafeConfigSave(folder + kNetUsersFile, users.get(), sizeof *users);
}

// The 32 hexadecimal digits a client sends for a key id (16 digits); empty for a bad key id.
inline std::string KeyIdWire(const std::string& keyId) {
  std::uint8_t record[16];
  if (!HexToKeyRecord(keyId, record)) return {};
  return KeyRecordWire(record);
}

// An enabled account of that key id that may work remotely, with no other right.
inline TKontoD RemoteAccount(const std::string& keyId, const std::string& login,
                             const std::string& password) {
  TKontoD a{};
  (void)HexToKeyRecord(keyId, a.KeyNr);
  (void)a.Login.Set(login);
  (void)a.Haslo.Set(password);
  a.Enabled = 1;
  a.ParvoRemote = 1;
  return a;
}

}  // namespace orv::test
