// - MorvelSend on the engine thread: one copy and one lock (goal: well under 1 µs);
// - a "sql_quwery:" statement with ten substitutions, on the tests' database server (skipped
//   without it: run through scripts/test.sh's services or with ORV_MARIADB_* set);
// - engine word, "GET[" and "SET[" round trips with 1 and 16 clients, recording started
//   (goal: under 1 ms at p99; the p99 counter is of all the run's round trips together).
//
//   build/normal/bench_script_io
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/UChannelState.h"
#include "core/UFiles.h"
#include "core/UNetUsers.h"
#include "core/URecordingSettings.h"
#include "core/USafeConfig.h"
#include "cti/UMorvel.h"
#include "cti/UScriptDatabase.h"
#include "cti/UScriptIo.h"
#include "cti/UW8.h"
#include "server/UAccounts.h"
#include "server/UClientSession.h"
#include "server/UEngineControl.h"
#include "server/UServer.h"
#include "tests/support/ClientPeer.h"
#include "tests/support/EngineRun.h"
#include "tests/support/PooledSamples.h"
#include "tests/support/SessionServer.h"
#include "tests/support/SqlServer.h"

namespace {

using namespace orv;

// ---- the relay-box queue ----------------------------------------------------------------------

void BM_MorvelSend(benchmark::State& state) {
  // Nobody listens on port 1 of loopback: the sender's tries fail at once, and the queue, which
  // fills faster than they run, is emptied outside the timing.
  TMorvelTimeouts t;
  t.ConnectMs = 10, t.ReplyMs = 10, t.IdleMs = 1;
  // The first command of a queue starts the sender thread: that is done outside the timing.
  const auto restart = [&] {
    MorvelDone();
    MorvelInit(t);
    (void)MorvelSend("127.0.0.1", 1, "haslo", "12", 1);
  };
  restart();
  int n = 0;
  for (auto _ : state) {
    if (++n == 200) {
      state.PauseTiming();
      restart();
      n = 0;
      state.ResumeTiming();
    }
    benchmark::DoNotOptimize(MorvelSend("127.0.0.1", 1, "haslo", "12", 1));
  }
  MorvelDone();
}
BENCHMARK(BM_MorvelSend);

// ---- a statement with ten substitutions ----------------------------------------------------------

void BM_SqlTenSubstitutions(benchmark::State& state) {
  const test::SqlServer* server = test::SqlServer::Get();
  if (!server) {
    state.SkipWithError(test::SqlServer::MissingMessage().c_str());
    return;
  }
  (void)server->Run("CREATE DATABASE IF NOT EXISTS quelda");
  SetSqlHost(server->Host());
  SetSqlPort(server->Port());
  SetSqlUser(server->User());
  SetSqlPassword(server->Password());
  constexpr std::uint16_t ch = 3;
  SetCurrentScriptChannel(ch);
  for (std::uint8_t i = 0; i < 5; ++i) {
    SetScriptVar(ch, i, i * 11);
    SetScriptStr(ch, i, "tekst 'z' cudzysłowem");
  }
  (void)ScriptSql("sql_connect");
  TStepEnd e = ScriptSql("sql_query:select 1");
  while (e == TStepEnd::Stay) e = ScriptSql("sql_query:select 1");
  const std::string line =
      "sql_quwery:SELECT {var0},{var1},{var2},{var3},{var4},'{str0}','{str1}','{str2}','{str3}',"
      "'{str4}'";
  for (auto _ : state) {
    if (ScriptSql(line) != TStepEnd::Next) {
      state.SkipWithError("the statement failed");
      break;
    }
  }
  (void)FreeScriptDatabase(ch, 10000);
  SetCurrentScriptChannel(0);
}
BENCHMARK(BM_SqlTenSubstitutions)->Unit(benchmark::kMicrosecond);

// ---- round trips over loopback ---------------------------------------------------------------

// Made by the first round trip and ended when the program ends, before the session table goes.
test::SessionServer* g_server = nullptr;
thread_local std::unique_ptr<test::ClientPeer> t_client;

void StartEngine() {
  static std::unique_ptr<test::SessionServer> server;
  if (server) return;
  server = std::make_unique<test::SessionServer>();
  g_server = server.get();
  const std::string dir = g_server->Folder();
  for (const char* d : {"rec/", "buf/", "prompts/", "programs/"})
    std::filesystem::create_directories(dir + d);
  SetRecMainDir(dir + "rec/");
  SetRecBufferDir(dir + "buf/");
  SetPromptsDir(dir + "prompts/");
  SetProgramsDir(dir + "programs/");
  (void)StartRecording(0);
}

test::ClientPeer& Client() {
  if (!t_client) {
    TKontoD a{};
    (void)HexToKeyRecord("0123456789ABCDEF", a.KeyNr);
    a.KonfK6 = a.EditMakro = 1;
    t_client = test::LoggedInClient(g_server->Port(), a, 0);
  }
  return *t_client;
}

// Before the clients' threads start: a thread that came first would find no engine yet.
void StartEngineFirst(const benchmark::State&) { StartEngine(); }

// The run's round trips of all its client threads together.
test::PooledSamples g_roundTrips;

void RoundTrips(benchmark::State& state, const std::string& line) {
  auto& c = Client();
  std::vector<double> us;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    c.SendLine(line);
    benchmark::DoNotOptimize(c.Line());
    us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0)
                     .count());
  }
  // Given by the run's last thread only (the counters of the threads are summed).
  const std::vector<double> all = g_roundTrips.Add(us, state.threads());
  if (!all.empty()) state.counters["p99_us"] = test::Percentile(all, 0.99);
}

void BM_EngineWord(benchmark::State& state) { RoundTrips(state, "~~POLW8ERCL007"); }
BENCHMARK(BM_EngineWord)->Setup(StartEngineFirst)->Threads(1)->Threads(16)->UseRealTime();
void BM_GetVariable(benchmark::State& state) { RoundTrips(state, "GET[7]var1"); }
BENCHMARK(BM_GetVariable)->Setup(StartEngineFirst)->Threads(1)->Threads(16)->UseRealTime();
void BM_SetVariable(benchmark::State& state) { RoundTrips(state, "SET[7]var1=5"); }
BENCHMARK(BM_SetVariable)->Setup(StartEngineFirst)->Threads(1)->Threads(16)->UseRealTime();

}  // namespace
