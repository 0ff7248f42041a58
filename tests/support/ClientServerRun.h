#pragma once
// The client command server for a test suite: the engine started on a scratch data folder with
// the client listener on a free loopback port, sessions whose failed logins wait only a little,
// and clients logged in with an account of the rights a test names.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/UFiles.h"
#include "core/UKontoD.h"
#include "core/UNetUsers.h"
#include "core/USafeConfig.h"
#include "core/USettingsStore.h"
#include "platform/Socket.h"
#include "server/UAccounts.h"
#include "server/UClientSession.h"
#include "server/UServer.h"
#include "server/UStartup.h"
#include "tests/support/ClientPeer.h"
#include "tests/support/ClientServerKit.h"
#include "tests/support/EngineRun.h"

namespace orv::test {

class ClientServerSuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    port_ = FreeLoopbackPort();
    ASSERT_NE(port_, 0);
    engine_ = new EngineRun(
        [](const std::string& folder) { ASSERT_TRUE(EnableClientServer(folder, port_)); });
    StartClientSessions(TestSessionOptions());
  }
  static void TearDownTestSuite() {
    delete engine_;
    engine_ = nullptr;
  }
  // Every test starts without accounts, and leaves none to the tests of other suites.
  void SetUp() override {
    ASSERT_NE(Server(), nullptr);
    ClearAccounts();
  }
  void TearDown() override { ClearAccounts(); }
  static void ClearAccounts() {
    for (int i = 0; i < kAccountSlots; ++i) ClearAccount(static_cast<std::uint16_t>(i));
  }

  static std::string Dir() { return engine_->folder(); }

  // A client logged in with a remote account that holds the given rights.
  std::unique_ptr<ClientPeer> LoggedIn(const std::vector<std::uint8_t TKontoD::*>& rights) {
    TKontoD a = RemoteAccount("0123456789ABCDEF", "zdalny", "");
    for (auto r : rights) a.*r = 1;
    AddAccount(a);
    auto c = std::make_unique<ClientPeer>(port_);
    EXPECT_TRUE(c->Connected());
    c->SendLine("USER" + KeyRecordWire(a.KeyNr));
    EXPECT_EQ(c->Line(), "OK");
    return c;
  }

  static inline std::uint16_t port_ = 0;
  static inline EngineRun* engine_ = nullptr;
};

}  // namespace orv::test
