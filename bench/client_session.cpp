// The client command sessions over loopback, with 1, 16 and 64 clients at once:
// - "~~K6STAT" round trips;
// - "~~%STATXRD" and "~~%STEXRD" latency (goal: "~~%STEXRD" under 20 ms);
// - "USER" with its key in the last of 512 accounts;
// - the memory that 512 idle sessions take (counter "KiB/session": resident set growth).
//
//   build/normal/bench_client_session
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/UFiles.h"
#include "core/UNetUsers.h"
#include "core/USafeConfig.h"
#include "core/USettingsStore.h"
#include "server/UAccounts.h"
#include "server/UClientSession.h"
#include "server/UServer.h"
#include "server/UStartup.h"
#include "tests/support/ClientPeer.h"
#include "tests/support/ClientServerKit.h"
#include "tests/support/EngineRun.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace orv;

constexpr char kKey[] = "0123456789ABCDEF";

std::uint16_t g_port = 0;
std::string g_wire;

// One engine for the whole program, with 511 other accounts before the clients' one.
void StartEngine() {
  static std::unique_ptr<test::EngineRun> engine;
  if (engine) return;
  g_port = test::FreeLoopbackPort();
  engine = std::make_unique<test::EngineRun>([](const std::string& folder) {
    (void)test::EnableClientServer(folder, g_port);
    // Every client of the benchmarks comes from the one loopback address: the caps are raised
    // through the client server's settings, as a site with many clients behind one address would.
    test::WriteText(folder + kClientServerFile, "MaxSessions=4096\nMaxSessionsPerAddress=4096\n");
  });
  for (int i = 0; i < kAccountSlots - 1; ++i) {
    TKontoD a{};
    (void)HexToKeyRecord("AAAA0000" + std::to_string(10000000 + i), a.KeyNr);
    a.Enabled = 1;
    a.ParvoRemote = 1;
    SetAccount(a, i);
  }
  TKontoD a{};
  (void)HexToKeyRecord(kKey, a.KeyNr);
  a.Enabled = a.ParvoRemote = 1;
  SetAccount(a, kAccountSlots - 1);
  g_wire = test::KeyRecordWire(a.KeyNr);
}

thread_local std::unique_ptr<test::ClientPeer> t_client;

test::ClientPeer& Client() {
  if (!t_client) {
    t_client = std::make_unique<test::ClientPeer>(g_port);
    t_client->SendLine("USER" + g_wire);
    (void)t_client->Line();
  }
  return *t_client;
}

void Setup(const benchmark::State& state) {
  if (state.thread_index() == 0) StartEngine();
}

void BM_K6Stat(benchmark::State& state) {
  Setup(state);
  auto& c = Client();
  for (auto _ : state) {
    c.SendLine("~~K6STAT");
    benchmark::DoNotOptimize(c.Line());
  }
}
BENCHMARK(BM_K6Stat)->Threads(1)->Threads(16)->Threads(64)->UseRealTime();

void BM_StatusCompressed(benchmark::State& state) {
  Setup(state);
  auto& c = Client();
  for (auto _ : state) {
    c.SendLine("~~%STATXRD");
    benchmark::DoNotOptimize(c.Block());
  }
}
BENCHMARK(BM_StatusCompressed)->Threads(1)->Threads(16)->Threads(64)->UseRealTime();

void BM_ChannelStateCompressed(benchmark::State& state) {
  Setup(state);
  auto& c = Client();
  for (auto _ : state) {
    c.SendLine("~~%STEXRD");
    benchmark::DoNotOptimize(c.Block());
  }
}
BENCHMARK(BM_ChannelStateCompressed)->Threads(1)->Threads(16)->Threads(64)->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_UserOver512Accounts(benchmark::State& state) {
  Setup(state);
  auto& c = Client();
  for (auto _ : state) {
    c.SendLine("USER" + g_wire);
    benchmark::DoNotOptimize(c.Line());
  }
}
BENCHMARK(BM_UserOver512Accounts)->Threads(1)->Threads(16)->Threads(64)->UseRealTime();

long ResidentKiB() {
  std::ifstream in("/proc/self/status");
  std::string key;
  long value = 0;
  while (in >> key) {
    if (key == "VmRSS:") {
      in >> value;
      return value;
    }
    in.ignore(4096, '\n');
  }
  return 0;
}

// The sessions of the other benchmarks' clients end in their own time once their threads have
// gone: the count is taken when it has stopped changing.
int SettledSessionCount() {
  int last = ClientSessionCount();
  for (int still = 0; still < 20;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const int now = ClientSessionCount();
    still = now == last ? still + 1 : 0;
    last = now;
  }
  return last;
}

// Waits up to 30 s for the session count to reach what done() wants.
bool SessionsReach(const std::function<bool(int)>& done) {
  for (int i = 0; i < 30000; ++i) {
    if (done(ClientSessionCount())) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

void BM_IdleSessions(benchmark::State& state) {
  StartEngine();
  for (auto _ : state) {
    const int open = SettledSessionCount();  // the other benchmarks' clients of this thread
    const long before = ResidentKiB();
    std::vector<std::unique_ptr<test::ClientPeer>> idle;
    for (int i = 0; i < 512; ++i) idle.push_back(std::make_unique<test::ClientPeer>(g_port));
    if (!SessionsReach([open](int n) { return n >= open + 512; })) {
      state.SkipWithError("the 512 sessions did not all start");
      break;
    }
    state.counters["KiB/session"] = static_cast<double>(ResidentKiB() - before) / 512;
    idle.clear();
    (void)SessionsReach([open](int n) { return n <= open; });
  }
}
BENCHMARK(BM_IdleSessions)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
