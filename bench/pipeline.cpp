// The register housekeeping's own work, without the timer's 100 ms between ticks (one finished
// call per tick makes 10 calls per second by design):
//   DrainBurst256   256 lone call records waiting at once, ticked until all are registered:
//                   calls per second of housekeeping time and the tick's p50 and p99.
//   Feed/N          N calls fed as fast as the pending table takes them, with export to the
//                   database (mode 3), the database stopped for the middle third of the run and
//                   started again: drain time, calls missing from the register (must be 0) and
//                   rows missing from the database (must be 0: the rows of the stopped spell wait
//                   in the spool and follow once it is back). Needs the test command's database
//                   server (ORV_MARIADB_*); skipped without it.
// Goal: a tick's own work in a few milliseconds. Each call handled writes the call journal twice
// (synced), so on a disk the tick's time is mostly those two writes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "billing/UFinishedCallOutput.h"
#include "billing/URegisters.h"
#include "billing/USqlDatabase.h"
#include "core/URecordingSettings.h"
#include "core/USettingsStore.h"
#include "core/UTextSetting.h"
#include "k5/UCallQueue.h"
#include "server/URegisterHousekeeping.h"
#include "tests/support/RegisterKit.h"
#include "tests/support/SqlServer.h"
#include "tests/support/TcpRelay.h"

namespace {

using namespace orv;
using Clock = std::chrono::steady_clock;

// Puts lone call records into free pending slots until n are in or the table is full.
int FeedPending(int n, int& serial) {
  std::lock_guard lock(CallQueueLock());
  int fed = 0;
  for (int i = 0; i < kPendingCallSlots && fed < n; ++i) {
    TPendingCallSlot& s = PendingCallSlotAt(i);
    if (s.State != kPendingFree) continue;
    s = ZeroPendingCallSlot();
    s.State = kPendingWaiting;
    s.PairingNumber = -1;
    s.Record = regtest::Call(std::to_string(1000 + serial++ % 9000), Now(), 30);
    ++fed;
  }
  return fed;
}

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[static_cast<std::size_t>(p * (v.size() - 1))];
}

std::size_t Registered() {
  std::error_code ec;
  const auto size = std::filesystem::file_size(GetDataFolder() + kMainRegisterName, ec);
  return ec ? 0 : size / sizeof(TRozRecEx);
}

void DrainBurst256(benchmark::State& state) {
  regtest::RegisterScope scope;
  test::ManualClock clock;
  SetTextSettingDefaults(MutableTextSettings(), scope.data.path());
  std::vector<double> tickUs;
  std::int64_t calls = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ClearPendingCallSlotsUsed();
    std::remove((scope.data / kMainRegisterName).c_str());
    std::remove((scope.data / kLocalRegisterName).c_str());
    int serial = 0;
    FeedPending(kPendingCallSlots, serial);
    state.ResumeTiming();
    while (CountUsedPendingCallSlots() != 0 || [] {
      std::lock_guard lock(CallQueueLock());
      return CountUsedFinishedCallSlots() != 0;
    }()) {
      const auto t0 = Clock::now();
      RegisterHousekeeping();
      tickUs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
      clock.Advance(100);
    }
    calls += kPendingCallSlots;
  }
  state.SetItemsProcessed(calls);
  state.counters["tick_p50_us"] = Percentile(tickUs, 0.5);
  state.counters["tick_p99_us"] = Percentile(tickUs, 0.99);
  ClearPendingCallSlotsUsed();
}
BENCHMARK(DrainBurst256)->Unit(benchmark::kMillisecond);

void Feed(benchmark::State& state) {
  const test::SqlServer* server = test::SqlServer::Get();
  if (!server) {
    state.SkipWithError(test::SqlServer::MissingMessage().c_str());
    return;
  }
  const int total = static_cast<int>(state.range(0));
  regtest::RegisterScope scope;
  test::ManualClock clock;
  SetTextSettingDefaults(MutableTextSettings(), scope.data.path());
  test::ScratchDatabase db(*server, false);
  test::TcpRelay relay(server->Host(), server->Port());
  if (!relay.Start()) {
    state.SkipWithError("relay");
    return;
  }
  CreateSqlObjects(db.Name());
  SetSqlHost(server->Host());
  SetSqlPort(relay.Port());
  SetSqlUser(server->User());
  SetSqlPassword(server->Password());
  SetAutoExportMode(kExportSqlCalls);
  PrepareDatabase();
  std::vector<double> tickUs;
  double seconds = 0;
  for (auto _ : state) {
    ClearPendingCallSlotsUsed();
    int serial = 0;
    bool stopped = false, restarted = false;
    const auto t0 = Clock::now();
    while (static_cast<int>(Registered()) < total) {
      if (serial < total) FeedPending(total - serial, serial);
      if (!stopped && serial >= total / 3) {
        relay.Stop();
        stopped = true;
      }
      if (stopped && !restarted && serial >= 2 * total / 3) {
        restarted = relay.Start();
      }
      const auto s = Clock::now();
      RegisterHousekeeping();
      PrepareDatabase();
      tickUs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - s).count());
      clock.Advance(100);
    }
    seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  }
  const long rows = std::stol(server->Value("SELECT COUNT(*) FROM rozmowy", db.Name()));
  state.counters["drain_s"] = seconds;
  state.counters["missing_from_register"] = static_cast<double>(total) - Registered();
  state.counters["rows_missing"] = static_cast<double>(total - rows);
  state.counters["tick_p50_us"] = Percentile(tickUs, 0.5);
  state.counters["tick_p99_us"] = Percentile(tickUs, 0.99);
  FreeSqlObjects();
  SetAutoExportMode(0);
  ClearPendingCallSlotsUsed();
}
BENCHMARK(Feed)->Arg(3000)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
