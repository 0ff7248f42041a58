// The server's main-thread timer work and the monitor feeds, on a scratch data folder:
// - a bare first-timer tick with recording stopped (listener check, database preparation, no
//   deferred save due): the goal is well under 1 ms;
// - a deferred save of the 2 MB account table, and how long GroupsLock is held for its copy
//   (microseconds: the write runs after the lock is released);
// - the status report line (goal under 1 ms);
// - a monitor feed: one 200-byte packet written by a link thread and read by a client, far above
//   eight units' packet rates, no allocation per packet.
//
//   build/normal/bench_server_timers
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "core/DateTime.h"
#include "core/UMonitorQueues.h"
#include "core/URecordingState.h"
#include "core/USettingsStore.h"
#include "server/UMonitorFeeds.h"
#include "server/UServerAlarms.h"
#include "server/UServerTimer.h"
#include "tests/support/EngineRun.h"

namespace {

using namespace orv;

void BM_Timer1BareTick(benchmark::State& state) {
  test::EngineRun engine;  // each case its own scratch folder, removed when it ends
  for (auto _ : state) Timer1Timer();
}
BENCHMARK(BM_Timer1BareTick)->Unit(benchmark::kMicrosecond);

void BM_AccountTableDeferredSave(benchmark::State& state) {
  test::EngineRun engine;
  std::vector<unsigned char> copy(static_cast<std::size_t>(GroupFileSize(GroupFile::Accounts)));
  double longestCopyUs = 0;
  for (auto _ : state) {
    {
      const auto t0 = std::chrono::steady_clock::now();
      std::lock_guard l(GroupsLock());
      CopyGroupFileLocked(GroupFile::Accounts, copy.data());
      longestCopyUs = std::max(
          longestCopyUs,
          std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    }
    SetUserGroupSaveTime(Now() - 1.0 / 86400);
    RunDeferredSaves(Now());
  }
  state.counters["lock_hold_us"] = longestCopyUs;
}
BENCHMARK(BM_AccountTableDeferredSave)->Unit(benchmark::kMillisecond);

void BM_BuildStatusReport(benchmark::State& state) {
  test::EngineRun engine;
  for (auto _ : state) benchmark::DoNotOptimize(BuildStatusReportLine("OK = ", Now()));
}
BENCHMARK(BM_BuildStatusReport)->Unit(benchmark::kMicrosecond);

void BM_FeedWriteRead(benchmark::State& state) {
  CreateMonitorQueues();
  std::vector<std::uint8_t> packet(200, 0x33);
  std::vector<std::uint8_t> dest(kMonitorReadBytes);
  for (auto _ : state) {
    (void)SipMonitorQueue().WrPacket(packet.data(), 200, 40);
    benchmark::DoNotOptimize(ReadSipMonitor(dest.data(), dest.size()));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FeedWriteRead);

}  // namespace
