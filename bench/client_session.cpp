// The client command sessions over loopback, with 1, 16 and 64 clients at once:
// - "~~K6STAT" round trips;
// - "~~%STATXRD" and "~~%STEXRD" latency (goal: "~~%STEXRD" under 20 ms);
// - "USER" with its key in the last of 512 accounts;
// - the memory that 512 idle sessions take (counter "KiB/session": resident set growth, each
//   session on a thread of its own, from a heap given back to the system), in any order;
// - each client sends "GET[", "SET[" and "~~%STEXRD" in turn while the script engine runs an
//   operand-heavy pass over every channel without pause: the variable round trips (goal: p99
//   under 1 ms with 16 clients; p50_us, p99_us) and the compressed channel state beside them
//   (stexrd_p50_ms, stexrd_p99_ms); each of all the clients' round trips together.
//
//   build/normal/bench_client_session
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/UChannelState.h"
#include "core/UFiles.h"
#include "core/UNetUsers.h"
#include "core/URecordingSettings.h"
#include "core/URecordingState.h"
#include "core/USafeConfig.h"
#include "core/UScriptLines.h"
#include "core/USettingsStore.h"
#include "core/USystemStatus.h"
#include "core/UTypy.h"
#include "cti/UScriptInterpreter.h"
#include "cti/UScriptProgram.h"
#include "cti/UW8.h"
#include "server/UAccounts.h"
#include "server/UClientSession.h"
#include "server/UServer.h"
#include "server/UStartup.h"
#include "tests/support/ClientPeer.h"
#include "tests/support/ClientServerKit.h"
#include "tests/support/EngineRun.h"
#include "tests/support/PooledSamples.h"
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
  a.EditMakro = 1;  // the script variables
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

// The script engine's work while the clients talk: every channel on operand-heavy lines (a text
// mask, a braced global variable), stepped as the engine thread steps them, without its pause.
class ScriptLoad {
 public:
  ScriptLoad() {
    const std::string dir = GetDataFolder() + "programs/";
    std::filesystem::create_directories(dir);
    SetProgramsDir(dir);
    for (std::uint16_t c = 1; c <= kChannelCount; ++c) {
      SetChannelControlMode(c, 1);
      std::ofstream f(dir + ChannelProgramFileName(c), std::ios::binary);
      f << "if(str1^'12*')var1=1\r\nif(gl_var{var2}=0)var3=1\r\nrestart\r\n";
      f.close();
      SetScriptStr(c, 1, "1234567");
      LoadChannelProgram(c);
    }
    thread_ = std::thread([this] {
      while (!stop_.load()) {
        for (int round = 0; round < 16; ++round)
          for (std::uint16_t c = 1; c <= kChannelCount; ++c) {
            SetCurrentScriptChannel(c);
            RunProgramStep();
          }
        passes_.fetch_add(1);
      }
      SetCurrentScriptChannel(0);
    });
  }
  ~ScriptLoad() {
    stop_.store(true);
    thread_.join();
    for (std::uint16_t c = 1; c <= kChannelCount; ++c) {
      FreeScriptLines(c);
      SetChannelControlMode(c, 0);
    }
  }
  std::uint64_t Passes() const { return passes_.load(); }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<std::uint64_t> passes_{0};
  std::thread thread_;
};

std::unique_ptr<ScriptLoad> g_load;

// Before the clients' threads start, and after they all ended.
void StartScriptLoad(const benchmark::State&) {
  StartEngine();
  g_load = std::make_unique<ScriptLoad>();
}
void StopScriptLoad(const benchmark::State&) { g_load.reset(); }

test::PooledSamples g_variableTrips;
test::PooledSamples g_stateTrips;

void BM_ScriptVariablesWhileScriptsRun(benchmark::State& state) {
  auto& c = Client();
  std::vector<double> us, stexrdMs;
  int k = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    const int kind = k++ % 3;
    switch (kind) {
      case 0:
        c.SendLine("GET[7]var1");
        benchmark::DoNotOptimize(c.Line());
        break;
      case 1:
        c.SendLine("SET[7]var4=5");
        benchmark::DoNotOptimize(c.Line());
        break;
      default:
        c.SendLine("~~%STEXRD");
        benchmark::DoNotOptimize(c.Block());
        break;
    }
    const auto took = std::chrono::steady_clock::now() - t0;
    if (kind < 2)
      us.push_back(std::chrono::duration<double, std::micro>(took).count());
    else
      stexrdMs.push_back(std::chrono::duration<double, std::milli>(took).count());
  }
  // Of all the run's round trips together, given by its last thread (the counters are summed).
  const std::vector<double> variables = g_variableTrips.Add(us, state.threads());
  const std::vector<double> states = g_stateTrips.Add(stexrdMs, state.threads());
  if (!variables.empty()) {
    state.counters["p50_us"] = test::Percentile(variables, 0.5);
    state.counters["p99_us"] = test::Percentile(variables, 0.99);
  }
  if (!states.empty()) {
    state.counters["stexrd_p50_ms"] = test::Percentile(states, 0.5);
    state.counters["stexrd_p99_ms"] = test::Percentile(states, 0.99);
  }
  if (state.thread_index() == 0) state.counters["passes"] = static_cast<double>(g_load->Passes());
}
BENCHMARK(BM_ScriptVariablesWhileScriptsRun)->Setup(StartScriptLoad)->Teardown(StopScriptLoad)
    ->Threads(1)->Threads(16)->UseRealTime()->MinTime(2.0);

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

// Waits until the session count holds still for 300 ms: the sessions of the clients that the
// earlier cases' threads left behind end a while after their sockets closed, and counting on top
// of a count that still falls never reaches its goal. False after 20 s.
bool SessionsSettled() {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  int last = ClientSessionCount();
  auto still = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const int now = ClientSessionCount();
    if (now != last) {
      last = now;
      still = std::chrono::steady_clock::now();
    } else if (std::chrono::steady_clock::now() - still >= std::chrono::milliseconds(300)) {
      return true;
    }
  }
  return false;
}

// Waits for the session count to reach (more) or fall to (!more) n, as long as it moves: false
// when it stood still for 10 s, or after 2 minutes.
bool SessionCountReaches(int n, bool more) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::minutes(2);
  int last = ClientSessionCount();
  auto moved = Clock::now();
  while (more ? ClientSessionCount() < n : ClientSessionCount() > n) {
    const auto now = Clock::now();
    if (ClientSessionCount() != last) {
      last = ClientSessionCount();
      moved = now;
    }
    if (now > deadline || now - moved > std::chrono::seconds(10)) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Opens n idle clients a step at a time, each step no larger than the listener's backlog and
// waited for until its sessions run: a connection beyond the backlog waits a second or more for
// its handshake, and a few of those make the first sessions meet their idle time-out (15 s)
// before the last one opens.
bool OpenIdleClients(std::vector<std::unique_ptr<test::ClientPeer>>& into, int n) {
  constexpr int kStep = 16;
  const int base = ClientSessionCount();
  for (int i = 0; i < n; i += kStep) {
    const int k = std::min(kStep, n - i);
    for (int j = 0; j < k; ++j) into.push_back(std::make_unique<test::ClientPeer>(g_port));
    if (!SessionCountReaches(base + i + k, true)) return false;
  }
  return true;
}

void BM_IdleSessions(benchmark::State& state) {
  StartEngine();
  for (auto _ : state) {
    if (!SessionsSettled()) return state.SkipWithError("the earlier clients' sessions do not end");
    const int open = ClientSessionCount();  // the clients still open on this thread
    // The first threads of the process also set up the allocator's per-thread arenas (up to
    // eight a core), a cost of the process and not of a session: a round of 512 opened and
    // closed first leaves them set up whatever ran before.
    {
      std::vector<std::unique_ptr<test::ClientPeer>> warm;
      const bool opened = OpenIdleClients(warm, 512);
      warm.clear();
      if (!opened || !SessionCountReaches(open, false))
        return state.SkipWithError("the first round of idle sessions did not open and end");
    }
    // The threads that earlier cases' sessions left waiting for a connection are taken by clients
    // that are not counted, so the 512 counted sessions start threads of their own (stacks
    // included) whatever ran before.
    std::vector<std::unique_ptr<test::ClientPeer>> fillers;
    const int kept = IdleClientSessionThreadCount();
    const bool filled = OpenIdleClients(fillers, kept);
    // Heap that earlier cases freed stays resident and would take the sessions' allocations
    // unseen: it goes back to the system first.
    malloc_trim(0);
    const long before = ResidentKiB();
    std::vector<std::unique_ptr<test::ClientPeer>> idle;
    const bool all = filled && OpenIdleClients(idle, 512);
    const int reached = ClientSessionCount() - open - kept;
    state.counters["KiB/session"] = static_cast<double>(ResidentKiB() - before) / 512;
    idle.clear();
    fillers.clear();
    const bool ended = SessionCountReaches(open, false);
    if (!filled) return state.SkipWithError("the threads kept from earlier sessions were not taken");
    if (!all) {
      const std::string why = "only " + std::to_string(reached) + " of 512 idle clients got a session";
      return state.SkipWithError(why.c_str());
    }
    if (!ended) return state.SkipWithError("the idle sessions did not end");
  }
}
BENCHMARK(BM_IdleSessions)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
