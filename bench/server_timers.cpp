// The server's main-thread timer work and the monitor feeds, on a scratch data folder:
// - a bare first-timer tick with recording stopped (listener check, database preparation, no
//   deferred save due): the goal is well under 1 ms;
// - a deferred save of the 2 MB account table, and how long GroupsLock is held for its copy
//   (microseconds: the write runs after the lock is released);
// - the status report line (goal under 1 ms);
// - the disk-use rule's tick on a full disk with only today's recordings left, on registers of
//   100,000 and 1 million calls (it used to scan the whole register under CallRegisterLock on
//   every tick; it does so once, until the day, the drive's use or the register changes);
// - a monitor feed: one 200-byte packet written by a link thread and read by a client, far above
//   eight units' packet rates, no allocation per packet.
//
//   build/normal/bench_server_timers
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <vector>

#include "billing/URegisters.h"
#include "core/DateTime.h"
#include "core/Paths.h"
#include "core/UMonitorQueues.h"
#include "core/URecordingSettings.h"
#include "core/URecordingState.h"
#include "core/USettingsStore.h"
#include "server/UMonitorFeeds.h"
#include "server/URegisterHousekeeping.h"
#include "server/UServerAlarms.h"
#include "server/UServerTimer.h"
#include "tests/support/EngineRun.h"
#include "tests/support/RegisterKit.h"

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

void BM_DiskFullTodayOnlyTick(benchmark::State& state) {
  test::EngineRun engine;
  const TDateTime now = Now();
  {
    const int fd = ::open((engine / kMainRegisterName).c_str(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    constexpr std::int64_t kBlock = 2048;
    std::vector<TRozRecEx> block(kBlock, ZeroRozRec());
    for (std::int64_t first = 0; first < state.range(0); first += kBlock) {
      const std::int64_t n = std::min(kBlock, state.range(0) - first);
      for (std::int64_t i = 0; i < n; ++i) {
        TRozRecEx& r = block[static_cast<std::size_t>(i)];
        r.DataRozmowy = std::floor(now) + 0.25 * static_cast<double>(first + i) /
                                              static_cast<double>(state.range(0));
        r.RecSize = 40046;
      }
      (void)WriteFully(fd, block.data(), static_cast<std::size_t>(n) * sizeof(TRozRecEx));
    }
    ::close(fd);
  }
  const std::string rec = engine / "rec/";
  std::filesystem::create_directory(rec);
  SetRecMainDir(rec);
  regtest::FakeDrives drives;
  drives.Set(rec, 1, false, 100);  // 99 % used
  SetAutoDeleteRegistrations(1);
  SetDeleteRegistrationsAge(0);
  SetDeleteWhenBufferFull(90);
  // The first tick scans the register and finds nothing to delete (what every tick cost before).
  const auto t0 = std::chrono::steady_clock::now();
  AutoDeleteStep(now);
  state.counters["first_tick_ms"] =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  for (auto _ : state) AutoDeleteStep(now);
  SetAutoDeleteRegistrations(0);
  SetDeleteWhenBufferFull(0);
}
BENCHMARK(BM_DiskFullTodayOnlyTick)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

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
